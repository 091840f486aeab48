// The automatic snapshots over a real page storage database: taking, rotating, listing, reading
// back as a backup, and refusing what is not a listed snapshot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "snapshots/rotation.h"
#include "snapshots/snapshot_store.h"
#include "webext/kv_store.h"

namespace quintara::snapshots {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

// The root key holds the first business's state. The registry and every other business are stored
// under the root followed by a colon-separated suffix, and kSecondKey is the key the registry
// names for business-2.
constexpr const char* kRoot = "quintara-comercial-v1";
const std::string kRegistryKey = std::string(kRoot) + ":businesses-v1";
const std::string kSecondKey = std::string(kRoot) + ":business:business-2";

// A minimal version-1 state in which only the business name varies, so read-back can be compared
// byte for byte.
std::string state_named(const std::string& name) {
  return R"({"version":1,"settings":{"business":")" + name + R"("},"sales":[]})";
}

// Two entries with business-2 active. Each entry's key is the one store_two_businesses writes that
// business's state under.
std::string registry_text() {
  return R"({"kind":"quintara-businesses","version":1,"activeId":"business-2","entries":[)"
         R"({"id":"primary","key":"quintara-comercial-v1","name":"Doçaria"},)"
         R"({"id":"business-2","key":"quintara-comercial-v1:business:business-2","name":"Café"}]})";
}

// Parses the text with strptime and converts it with timegm, so the result is UTC whatever the
// machine's time zone.
Clock::time_point at(const char* utc) {
  std::tm when{};
  strptime(utc, "%Y-%m-%d %H:%M:%S", &when);
  return Clock::from_time_t(timegm(&when));
}

class SnapshotsTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in pattern's own buffer, which is why data() is passed and pattern
  // then names the created folder. Each test therefore gets a fresh folder that TearDown removes.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quintara-snapshots-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "storage");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Opens the same database path that store() gives SnapshotStore, so what is written here is what
  // snapshots copy.
  std::unique_ptr<webext::KvStore> page_storage() {
    webext::StoreOptions options;
    options.path = storage_database(folder_);
    auto opened = webext::KvStore::open(options);
    EXPECT_TRUE(opened.ok());
    return std::move(opened.value());
  }

  // The handle opened here is released on return, before any snapshot is taken.
  void store_two_businesses() {
    auto storage = page_storage();
    ASSERT_TRUE(storage->put(kRoot, state_named("Doçaria")).ok());
    ASSERT_TRUE(storage->put(kSecondKey, state_named("Café")).ok());
    ASSERT_TRUE(storage->put(kRegistryKey, registry_text()).ok());
  }

  // The arguments are the page storage database, the folder for snapshot files, and the root key.
  SnapshotStore store() { return {storage_database(folder_), snapshot_folder(folder_), kRoot}; }

  // The error_code overload leaves the iteration empty instead of throwing when the snapshot
  // folder does not exist yet.
  std::set<std::string> files() const {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(snapshot_folder(folder_), missing)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

TEST(Rotation, KeepsTheNewestOfSevenDaysAndOfFourWeeksBeforeThem) {
  // One snapshot a day for 60 days, two on the last day.
  std::vector<Dated> all;
  for (int day = 0; day < 60; ++day) {
    // Dated holds an id, a day number and a time value. Times are the day times 100, so ordering
    // by time matches ordering by day.
    all.push_back({"d" + std::to_string(day), 20000 + day, (20000 + day) * 100});
  }
  // This one falls on the same day as d59 but later, so d59 is removed as not the newest of its
  // day.
  all.push_back({"d59-later", 20059, 20059 * 100 + 50});
  // to_remove returns the ids to delete, and `kept` is whatever remains.
  const auto removed = to_remove(all);
  std::set<std::string> kept;
  for (const auto& s : all) kept.insert(s.id);
  for (const auto& id : removed) kept.erase(id);
  // Days 53..58 and the later one of day 59; then the newest left of each of four weeks, which
  // start on Mondays (day 20052 is a Monday, so day 20051 closes the week before).
  EXPECT_EQ(kept, (std::set<std::string>{"d59-later", "d58", "d57", "d56", "d55", "d54", "d53",
                                         "d52", "d51", "d44", "d37"}));
}

TEST(Rotation, KeepsEverythingWhileThereIsLittle) {
  // With fewer snapshots than the two tiers hold, nothing is removed. Two on the same day still
  // keep only the later one, so "morning" goes even here.
  EXPECT_TRUE(to_remove({{"a", 1, 1}, {"b", 2, 2}, {"c", 9, 9}}).empty());
  EXPECT_EQ(to_remove({{"morning", 5, 1}, {"evening", 5, 2}}), std::vector<std::string>{"morning"});
}

TEST_F(SnapshotsTest, TakesListsAndReadsBackEveryBusinessByteForByte) {
  store_two_businesses();
  auto snapshots = store();
  const auto now = at("2026-12-13 10:00:00");
  // A first snapshot is due at once. After a take, the next is due only when a full 24 hours have
  // passed, not at 23.
  EXPECT_TRUE(snapshots.due(now));
  ASSERT_TRUE(snapshots.take(now).ok());
  EXPECT_FALSE(snapshots.due(now + hours(23)));
  EXPECT_TRUE(snapshots.due(now + hours(24)));

  const auto listed = snapshots.list();
  ASSERT_EQ(listed.size(), 1u);
  // The id is the UTC time as date, then time of day, then milliseconds, so 2026-12-13 10:00:00
  // gives 20261213-100000-000.
  EXPECT_EQ(listed[0].id, "20261213-100000-000");
  EXPECT_EQ(listed[0].taken_at, now);
  // The count comes from the registry's two entries.
  EXPECT_EQ(listed[0].businesses, 2);
  EXPECT_EQ(iso_time(now), "2026-12-13T10:00:00.000Z");

  const auto text = snapshots.read(listed[0].id);
  ASSERT_TRUE(text.ok()) << text.error();
  // The backup takes activeId from the registry, lists the businesses in registry order, and
  // embeds each stored state exactly as stored rather than reserialized.
  EXPECT_EQ(
      text.value(),
      R"({"kind":"quintara-multi-backup","version":1,"exportedAt":"2026-12-13T10:00:00.000Z",)"
      R"("activeId":"business-2","businesses":[{"id":"primary","state":)" +
          state_named("Doçaria") + R"(},{"id":"business-2","state":)" + state_named("Café") +
          "}]}");
}

// With only the root key and no registry, the snapshot still holds one business, with id
// "primary", and that business is the active one.
TEST_F(SnapshotsTest, AFirstBusinessWithoutARegistryIsOneBusiness) {
  ASSERT_TRUE(page_storage()->put(kRoot, state_named("Doçaria")).ok());
  auto snapshots = store();
  ASSERT_TRUE(snapshots.take(at("2026-12-13 10:00:00")).ok());
  const auto text = snapshots.read(snapshots.list()[0].id);
  ASSERT_TRUE(text.ok());
  const auto backup = nlohmann::json::parse(text.value());
  EXPECT_EQ(backup["activeId"], "primary");
  EXPECT_EQ(backup["businesses"].size(), 1u);
}

TEST_F(SnapshotsTest, ABusinessIsReadBackWithItsAccountingRecordAndEveryArchiveRecordItNames) {
  // The manifest names two records; a third under the same business, named by nothing, stays out.
  const std::string state =
      R"({"version":4,"settings":{"business":"Doçaria"},"sales":[],"archive":{"cutoff":"2024-01-01",)"
      R"("years":[{"id":"archive-a","year":2022,"counts":{"sales":1}},{"id":"archive-b","year":2023}]}})";
  const std::string first = R"({"kind":"quintara-archive","year":2022,"sales":[{"id":"s1"}]})";
  const std::string second = R"({"kind":"quintara-archive","year":2023,"sales":[]})";
  const std::string accounting = R"({"cnpj":""})";
  {
    // The handle lives only in this block, so it closes before the snapshot is taken.
    auto storage = page_storage();
    ASSERT_TRUE(storage->put(kRoot, state).ok());
    ASSERT_TRUE(storage->put(std::string(kRoot) + ":accounting:primary", accounting).ok());
    ASSERT_TRUE(storage->put(std::string(kRoot) + ":archive:primary:archive-a", first).ok());
    ASSERT_TRUE(storage->put(std::string(kRoot) + ":archive:primary:archive-b", second).ok());
    ASSERT_TRUE(storage->put(std::string(kRoot) + ":archive:primary:archive-c", second).ok());
  }
  auto snapshots = store();
  ASSERT_TRUE(snapshots.take(at("2026-12-13 10:00:00")).ok());
  const auto text = snapshots.read(snapshots.list()[0].id);
  ASSERT_TRUE(text.ok()) << text.error();
  // Accounting and archives follow the state inside the business entry. Archives come in the order
  // of the state's archive.years list, each record embedded as stored, and archive-c is left out.
  EXPECT_EQ(
      text.value(),
      R"({"kind":"quintara-multi-backup","version":1,"exportedAt":"2026-12-13T10:00:00.000Z",)"
      R"("activeId":"primary","businesses":[{"id":"primary","state":)" +
          state + R"(,"accounting":)" + accounting + R"(,"archives":[{"id":"archive-a","record":)" +
          first + R"(},{"id":"archive-b","record":)" + second + "}]}]}");
}

// Empty storage is not an error: the take succeeds, nothing is listed, and no failure is recorded.
TEST_F(SnapshotsTest, NothingStoredYetGivesNoSnapshotAndNoFailure) {
  auto snapshots = store();
  EXPECT_TRUE(snapshots.take(at("2026-12-13 10:00:00")).ok());
  EXPECT_TRUE(snapshots.list().empty());
  EXPECT_EQ(snapshots.last_failure(), std::nullopt);
}

TEST_F(SnapshotsTest, RotationLeavesSevenDailyAndFourWeeklyFiles) {
  store_two_businesses();
  auto snapshots = store();
  const auto first = at("2026-09-01 12:00:00");
  // Forty-five daily takes at the same hour span more than the seven days and four weeks that are
  // kept.
  for (int day = 0; day < 45; ++day) ASSERT_TRUE(snapshots.take(first + hours(24 * day)).ok());
  // Both the listing and the files on disk shrink to kDailyKept + kWeeklyKept, so rotated
  // snapshots leave no files behind.
  EXPECT_EQ(snapshots.list().size(), static_cast<std::size_t>(kDailyKept + kWeeklyKept));
  EXPECT_EQ(files().size(), static_cast<std::size_t>(kDailyKept + kWeeklyKept));
}

TEST_F(SnapshotsTest, ASnapshotTakenWhileThePageWritesIsWholeAndReadable) {
  store_two_businesses();
  // The flag is read by the writer thread on each pass and cleared only after all takes are done.
  std::atomic<bool> writing{true};
  // A second thread rewrites the root record through its own connection, with a few hundred KB
  // each time, while the snapshots are taken.
  std::thread page([&] {
    auto storage = page_storage();
    for (int n = 0; writing; ++n) {
      // A record of a few hundred KB, rewritten as fast as the disk allows.
      const std::string state =
          state_named("Doçaria " + std::to_string(n) + std::string(300000, ' '));
      ASSERT_TRUE(storage->put(kRoot, state).ok());
    }
  });
  auto snapshots = store();
  const auto first = at("2026-12-13 10:00:00");
  // Five takes a day apart, each one racing the writer.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(snapshots.take(first + hours(24 * i)).ok());
  writing = false;
  page.join();
  for (const auto& snapshot : snapshots.list()) {
    const auto text = snapshots.read(snapshot.id);
    ASSERT_TRUE(text.ok()) << text.error();
    const auto backup = nlohmann::json::parse(text.value());
    // Each snapshot must parse as JSON and show a whole version-1 state, whichever rewrite it
    // caught.
    EXPECT_EQ(backup["businesses"][0]["state"]["version"], 1);
  }
}

TEST_F(SnapshotsTest, ADamagedSnapshotIsRefusedWithItsSentence) {
  store_two_businesses();
  auto snapshots = store();
  ASSERT_TRUE(snapshots.take(at("2026-12-13 10:00:00")).ok());
  ASSERT_TRUE(snapshots.take(at("2026-12-14 10:00:00")).ok());
  const auto listed = snapshots.list();
  // One cut short, one overwritten in the middle of its pages.
  fs::resize_file(snapshot_folder(folder_) / (listed[0].id + ".sqlite"), 1000);
  {
    // The second file gets 4096 bytes of 0xAB from offset 4096. Opening it with both in and out
    // keeps the rest of the file instead of truncating it.
    std::fstream file(snapshot_folder(folder_) / (listed[1].id + ".sqlite"),
                      std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(4096);
    file << std::string(4096, '\xAB');
  }
  // Both the truncated file and the overwritten one must be refused with kSnapshotDamaged.
  for (const auto& snapshot : listed) {
    const auto text = snapshots.read(snapshot.id);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), kSnapshotDamaged);
  }
}

// Only an id that list() returned is read. A file name, relative climbs, the storage database's
// absolute path, an id one millisecond off, and ids with dots added all give kSnapshotUnknown.
TEST_F(SnapshotsTest, OnlyAListedIdIsRead) {
  store_two_businesses();
  auto snapshots = store();
  ASSERT_TRUE(snapshots.take(at("2026-12-13 10:00:00")).ok());
  const std::string id = snapshots.list()[0].id;
  // A real .sqlite file is placed beside the snapshot folder, so "../outside" names something that
  // exists and is still refused.
  std::ofstream(folder_ / "outside.sqlite") << "x";
  const std::vector<std::string> others = {"",
                                           id + ".sqlite",
                                           "../storage/quintara",
                                           storage_database(folder_).string(),
                                           "20261213-100000-001",
                                           "../outside",
                                           id + "/..",
                                           "." + id};
  for (const auto& other : others) {
    const auto text = snapshots.read(other);
    ASSERT_FALSE(text.ok()) << other;
    EXPECT_EQ(text.error(), kSnapshotUnknown) << other;
  }
  // The listed id itself still reads, which shows the refusals are not caused by a broken store.
  EXPECT_TRUE(snapshots.read(id).ok());
}

TEST_F(SnapshotsTest, AFailedSnapshotLeavesNothingBehindAndIsReported) {
  store_two_businesses();
  // The snapshot folder's place is taken by a file: nothing can be written there.
  std::ofstream(snapshot_folder(folder_)) << "not a folder";
  auto snapshots = store();
  // With a file where the snapshot folder should be, take fails with kSnapshotNotTaken, and
  // last_failure keeps that same sentence.
  const auto taken = snapshots.take(at("2026-12-13 10:00:00"));
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), kSnapshotNotTaken);
  EXPECT_EQ(snapshots.last_failure(), std::string(kSnapshotNotTaken));
  // Once the file is gone, the next take succeeds and last_failure is cleared.
  fs::remove(snapshot_folder(folder_));
  ASSERT_TRUE(snapshots.take(at("2026-12-13 11:00:00")).ok());
  EXPECT_EQ(snapshots.last_failure(), std::nullopt);
  // The failed take must leave the page's own record unchanged.
  std::string stored;
  ASSERT_TRUE(page_storage()->read(kRoot, [&](std::string_view v) { stored = v; }).ok());
  EXPECT_EQ(stored, state_named("Doçaria"));
}

}  // namespace
}  // namespace quintara::snapshots
