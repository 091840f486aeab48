// The names that reach the sync folders from the page, from a pairing code or from a peer: only
// the closed forms pass, so no name can become a path outside a business's folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sync/names.h"

namespace quintara::sync {
namespace {

// The accepted cases show letters, digits, hyphens and underscores, up to 100 characters. Refused
// are 101 characters, empty, a leading hyphen or underscore, separators, dots, spaces, a NUL and
// non-ASCII letters.
TEST(SyncNames, BusinessIdsAreTheFormsThePageMakes) {
  // The length-10 constructor keeps the embedded NUL, so the check must look at the whole string
  // and not stop at the first zero byte.
  const std::pair<std::string, bool> cases[] = {
      {"business-1", true},
      {"business-3f2a9c1e-0b7d-4e6a-9f00-123456789abc", true},
      {"Primary_2", true},
      {std::string(100, 'a'), true},
      {std::string(101, 'a'), false},
      {"", false},
      {"..", false},
      {"-business", false},
      {"_business", false},
      {"business/1", false},
      {"../business-1", false},
      {"business\\1", false},
      {"business 1", false},
      {std::string("business\0x", 10), false},
      {"negócio", false},
  };
  // Streaming the id names the failing case in the test output.
  for (const auto& [id, valid] : cases) EXPECT_EQ(valid_business_id(id), valid) << id;
}

// A valid id has eight hyphen-separated groups of seven upper-case characters. Changing one
// character, whether in the data or in a check character, must make it fail. So must lower case,
// missing hyphens, a "1" in a group, or a short last group.
TEST(SyncNames, EngineIdsNeedTheirGroupsAndCheckCharacters) {
  const std::pair<std::string, bool> cases[] = {
      // Made by the engine itself.
      {"WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMAY", true},
      {"6N5GYOG-MSO2Z2Y-6JEAAW4-PATRIUJ-TPVMJH4-4R3UQTG-2JIEUOX-QHS4IQU", true},
      {"ASSW5UO-BWHG7PO-WH7JBII-2HEO7VM-SNO7VU5-ZRJAS2X-J3E6NNV-LAA2EQ3", true},
      // One character mistyped, in the data and in a check character.
      {"WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWXTMAY", false},
      {"WCGNZHK-MLC4XH5-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMAY", false},
      {"wcgnzhk-mlc4xh4-skr6zt6-hpp67x7-geneah4-j2v4jdl-okoznmf-wwwtmay", false},
      {"WCGNZHKMLC4XH4SKR6ZT6HPP67X7GENEAH4J2V4JDLOKOZNMFWWWTMAY", false},
      {"WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMA1", false},
      {"WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMA", false},
      {"", false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(valid_engine_id(id), valid) << id;
}

TEST(SyncNames, WritersAreLowercaseHexKeys) {
  // A writer name is exactly 64 lower-case hex characters, so it cannot carry a dot or a
  // separator.
  EXPECT_TRUE(valid_writer_name(std::string(64, 'a')));
  EXPECT_TRUE(
      valid_writer_name("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
  // These are refused: one character too few or too many, upper-case hex, and names ending in ".."
  // or "/".
  for (const std::string& name : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                  std::string(62, 'a') + "..", std::string(63, 'a') + "/"}) {
    EXPECT_FALSE(valid_writer_name(name)) << name;
  }
}

TEST(SyncNames, SegmentFileNamesCarryTheirSequenceAndNothingElse) {
  // A file name is the sequence zero-padded to twelve digits plus ".qseg".
  EXPECT_EQ(segment_file_name(42), "000000000042.qseg");
  EXPECT_EQ(sequence_of("000000000042.qseg"), 42u);
  // 999999999999 is the largest value that fits in twelve digits, and it must round-trip.
  EXPECT_EQ(sequence_of(segment_file_name(999999999999)), 999999999999u);
  // Refused cases include sequence zero, eleven or thirteen digits, extra suffixes, a leading dot,
  // a non-digit, an upper-case extension, path parts, a conflict-copy name and a sign, even where
  // the digits alone would parse.
  for (const char* other :
       {"000000000000.qseg", "00000000042.qseg", "0000000000042.qseg", "000000000042.qseg.tmp",
        ".000000000042.qseg", "00000000004x.qseg", "000000000042.QSEG", "../00000000042.qseg",
        "000000000042.sync-conflict-20260101-000000-ABCDEFG.qseg", "+00000000042.qseg"}) {
    EXPECT_EQ(sequence_of(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace quintara::sync
