// This computer's signing keys and the signed segment files: what a reader accepts, and every
// way a segment from a peer's folder is refused (tampered, a gap, a foreign key, hostile names).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sync/device_keys.h"
#include "sync/names.h"
#include "sync/segment_file.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The file is read in binary mode, so the bytes come back unchanged for exact comparison.
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, const std::string& text) {
  // The file is truncated and written in binary, so it holds exactly `text`, even when `text` is
  // shorter than before.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class SyncSegmentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the root first clears anything left by an earlier run with the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The three key files are created here, which the permission test then inspects.
    ana_ = load_or_create_keys(root_ / "ana.key").value();
    bia_ = load_or_create_keys(root_ / "bia.key").value();
    stranger_ = load_or_create_keys(root_ / "stranger.key").value();
  }
  void TearDown() override { fs::remove_all(root_); }

  // What Bia reads of the business, with Ana paired, after the sequences in `after`.
  Reading bia_reads(const std::map<std::string, std::uint64_t>& after = {}) {
    // Bia is the reader, and only Ana's public key is passed as a paired writer.
    auto reading =
        folders_.read_new("business-1", {ana_.public_key}, bia_.public_key, after, 1 << 20);
    EXPECT_TRUE(reading.ok());
    // On failure the EXPECT records it and an empty Reading comes back, so callers fail on its
    // contents instead of calling value() on an error.
    return reading.ok() ? reading.value() : Reading{};
  }

  // Ana writes `count` segments, each a list of one operation numbered from 1.
  void ana_writes(int count) {
    for (int i = 1; i <= count; ++i) {
      const auto written =
          folders_.write_next("business-1", ana_, R"([{"op":)" + std::to_string(i) + "}]");
      ASSERT_TRUE(written.ok()) << written.error();
    }
  }

  fs::path ana_file(std::uint64_t sequence) {
    // A writer's segments sit under the business folder, in a folder named after that writer's
    // public key.
    return folders_.business_folder("business-1") / writer_name(ana_.public_key) /
           segment_file_name(sequence);
  }

  static std::vector<std::uint64_t> sequences(const Reading& reading) {
    std::vector<std::uint64_t> found;
    for (const auto& segment : reading.segments) found.push_back(segment.sequence);
    return found;
  }

  fs::path root_ = fs::temp_directory_path() / ("sync-segments-test-" + std::to_string(::getpid()));
  // folders_ is declared after root_, so it is built from an already set root.
  SegmentFolders folders_{root_ / "sync"};
  DeviceKeys ana_, bia_, stranger_;
};

TEST_F(SyncSegmentsTest, KeysAreMadeOncePrivateAndRefusedWhenDamaged) {
  const fs::path file = root_ / "ana.key";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Only the owner's read and write bits may be set.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto again = load_or_create_keys(file);
  ASSERT_TRUE(again.ok());
  // Loading an existing file gives back the same key instead of making a new one.
  EXPECT_EQ(again.value().public_key, ana_.public_key);
  EXPECT_NE(ana_.public_key, bia_.public_key);

  // The 64 bytes of the secret key are taken as the file's contents. The test treats its last byte
  // as lying in the public half.
  std::string secret(reinterpret_cast<const char*>(ana_.secret_key.data()), 64);
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"cut", secret.substr(0, 63)},
      {"public half changed", secret.substr(0, 63) + static_cast<char>(secret[63] ^ 1)},
  };
  for (const auto& [name, text] : damaged) {
    write_text(file, text);
    const auto loaded = load_or_create_keys(file);
    ASSERT_FALSE(loaded.ok()) << name;
    EXPECT_EQ(loaded.error(), kKeysUnusable);
    // The damaged file must still hold the damaged text, so a load never overwrites it with a
    // fresh key.
    EXPECT_EQ(read_text(file), text) << name << ": a damaged key must not be replaced";
  }
}

TEST_F(SyncSegmentsTest, APeerReadsTheWritersSegmentsInOrderFromWhereItStopped) {
  ana_writes(3);
  const Reading all = bia_reads();
  EXPECT_EQ(sequences(all), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_TRUE(all.refused.empty());
  ASSERT_EQ(all.segments.size(), 3u);
  EXPECT_EQ(all.segments[1].writer, writer_name(ana_.public_key));
  EXPECT_EQ(all.segments[1].body, R"([{"op":2}])");

  // Passing Ana's writer name with 2 resumes after sequence 2, so only 3 is returned; with 3,
  // nothing is returned.
  EXPECT_EQ(sequences(bia_reads({{writer_name(ana_.public_key), 2}})),
            (std::vector<std::uint64_t>{3}));
  EXPECT_TRUE(bia_reads({{writer_name(ana_.public_key), 3}}).segments.empty());
  // Only whole files: nothing of the writing is left beside the segments.
  EXPECT_EQ(std::distance(fs::directory_iterator(ana_file(1).parent_path()), {}), 3);
}

TEST_F(SyncSegmentsTest, RefusesFromTheFirstBadSegmentOnAndReportsWhy) {
  const auto swap_first = [](std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced.
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;  // done to Ana's segment 2 of 3
    std::string_view reason;
  };
  // Each case damages segment 2 of 3. Segment 1 must still be delivered, while segment 3 is
  // withheld although it is intact, because reading stops at the first refusal.
  const std::vector<Case> cases = {
      {"a changed operation",
       [&] { write_text(ana_file(2), swap_first(read_text(ana_file(2)), "2}", "9}")); },
       kSegmentTampered},
      {"a missing segment", [&] { fs::remove(ana_file(2)); }, kSegmentMissing},
      {"a cut file",
       [&] {
         const auto text = read_text(ana_file(2));
         // Dropping the last 10 bytes leaves a file that cannot be decoded whole.
         write_text(ana_file(2), text.substr(0, text.size() - 10));
       },
       kSegmentDamaged},
      {"a segment of another business",
       [&] { write_text(ana_file(2), encode_segment("business-2", ana_, 2, "[]")); },
       kSegmentTampered},
      {"a segment with another sequence",
       [&] { fs::copy_file(ana_file(3), ana_file(2), fs::copy_options::overwrite_existing); },
       kSegmentDamaged},
      {"a stranger's segment under Ana's name",
       [&] {
         // The stranger's signature is kept while the writer name is swapped to Ana's, so the
         // check against Ana's key fails.
         write_text(ana_file(2),
                    swap_first(encode_segment("business-1", stranger_, 2, "[]"),
                               writer_name(stranger_.public_key), writer_name(ana_.public_key)));
       },
       kSegmentTampered},
      {"a link to a file outside",
       [&] {
         write_text(root_ / "outside", encode_segment("business-1", ana_, 2, "[]"));
         fs::remove(ana_file(2));
         // The linked file holds a correctly signed segment; it is refused only because the path
         // is a link.
         fs::create_symlink(root_ / "outside", ana_file(2));
       },
       kSegmentUnsafe},
  };
  for (const auto& c : cases) {
    // Each case starts from a clean business folder, so one case's damage cannot carry into the
    // next.
    fs::remove_all(folders_.business_folder("business-1"));
    ana_writes(3);
    c.damage();
    const Reading reading = bia_reads();
    EXPECT_EQ(sequences(reading), (std::vector<std::uint64_t>{1})) << c.name;
    ASSERT_EQ(reading.refused.size(), 1u) << c.name;
    EXPECT_EQ(reading.refused[0].writer, writer_name(ana_.public_key)) << c.name;
    EXPECT_EQ(reading.refused[0].sequence, 2u) << c.name;
    EXPECT_EQ(reading.refused[0].reason, c.reason) << c.name;
  }
}

TEST_F(SyncSegmentsTest, AWriterThatIsNotPairedIsReportedAndNotRead) {
  ana_writes(1);
  // The stranger writes under its own writer name, which is missing from the paired keys that
  // bia_reads passes.
  ASSERT_TRUE(folders_.write_next("business-1", stranger_, "[]").ok());
  const Reading reading = bia_reads();
  EXPECT_EQ(sequences(reading), (std::vector<std::uint64_t>{1}));
  ASSERT_EQ(reading.refused.size(), 1u);
  EXPECT_EQ(reading.refused[0].writer, writer_name(stranger_.public_key));
  EXPECT_EQ(reading.refused[0].reason, kWriterNotPaired);
}

TEST_F(SyncSegmentsTest, NamesFromThePageOrAPeerNeverLeadOutsideTheBusinessFolder) {
  for (const char* business : {"../business-1", "..", "", "business-1/../../x", "/etc"}) {
    // Every one of these names must be refused before any file is written or read.
    EXPECT_EQ(folders_.write_next(business, ana_, "[]").error(), kBadBusiness) << business;
    EXPECT_EQ(folders_.read_new(business, {}, bia_.public_key, {}, 1).error(), kBadBusiness);
  }
  // A peer replaced this computer's writer folder, and Ana's, with links to a folder outside.
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(folders_.prepare("business-1").ok());
  const fs::path business = folders_.business_folder("business-1");
  // A directory link replaces Bia's own writer folder. The write must fail and leave `outside`
  // empty.
  fs::create_directory_symlink(outside, business / writer_name(bia_.public_key));
  EXPECT_EQ(folders_.write_next("business-1", bia_, "[]").error(), kSegmentNotWritten);
  EXPECT_TRUE(fs::is_empty(outside));

  // A correctly signed segment is placed outside, then Ana's writer folder is linked to it. The
  // reader must report it as unsafe rather than read it.
  write_text(outside / segment_file_name(1), encode_segment("business-1", ana_, 1, "[]"));
  fs::create_directory_symlink(outside, business / writer_name(ana_.public_key));
  const Reading reading = bia_reads();
  EXPECT_TRUE(reading.segments.empty());
  ASSERT_EQ(reading.refused.size(), 1u);
  EXPECT_EQ(reading.refused[0].reason, kSegmentUnsafe);
}

TEST_F(SyncSegmentsTest, WritesOnlyListsOfOperations) {
  // An object, an empty body, cut JSON, null and a string holding "[]" are all refused, because
  // only a list is accepted.
  for (const char* body : {"{}", "", "[1,", "null", "\"[]\""}) {
    EXPECT_EQ(folders_.write_next("business-1", ana_, body).error(), kBadOperations) << body;
  }
  // 8u << 20 is 8388608 spaces before a valid list, and this oversized body is refused too.
  EXPECT_EQ(folders_.write_next("business-1", ana_, std::string(8u << 20, ' ') + "[]").error(),
            kBadOperations);
  // A list with a non-ASCII character is accepted and becomes sequence 1 of a fresh writer.
  EXPECT_EQ(folders_.write_next("business-1", ana_, R"([{"rule":"venda","input":["ç"]}])").value(),
            1u);
}

}  // namespace
}  // namespace quintara::sync
