#include "webext/kv_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quintara::webext {
namespace {

namespace fs = std::filesystem;

const std::string kTenMiB(std::size_t{10} << 20, 'x');

// A fresh folder per test, removed afterwards.
class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quintara-kv-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  StoreOptions options() const {
    StoreOptions result;
    result.path = folder_ / "quintara.sqlite";
    return result;
  }

  std::unique_ptr<KvStore> open(const StoreOptions& with) {
    auto opened = KvStore::open(with);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  std::unique_ptr<KvStore> open() { return open(options()); }

  std::uintmax_t wal_size() const {
    std::error_code missing;
    const auto size = fs::file_size(folder_ / "quintara.sqlite-wal", missing);
    return missing ? 0 : size;
  }

  fs::path folder_;
};

std::optional<std::string> get(KvStore& store, std::string_view key) {
  std::optional<std::string> value;
  auto found = store.read(key, [&](std::string_view bytes) { value = std::string(bytes); });
  EXPECT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.ok() && found.value(), value.has_value());
  return value;
}

TEST_F(KvStoreTest, KeepsEveryKindOfTextByteForByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quintara-comercial-v1", R"({"version":3,"settings":{"business":"Meu negócio"}})"},
      {"empty", ""},
      {"acentos", "Pão de queijo, café e açúcar"},
      {"emoji 😀", "bolo 🎂 e 🇧🇷"},
      {std::string("nul\0key", 7), std::string("a\0b\0", 4)},
      {"", "a value under the empty key"},
      {"large", kTenMiB},
  };
  auto store = open();
  for (const auto& [key, value] : cases) ASSERT_TRUE(store->put(key, value).ok()) << key;
  for (const auto& [key, value] : cases) EXPECT_EQ(get(*store, key), value) << key;

  store.reset();
  auto reopened = open();
  for (const auto& [key, value] : cases) EXPECT_EQ(get(*reopened, key), value) << key;
}

TEST_F(KvStoreTest, ReplacesRemovesAndListsKeysInByteOrder) {
  auto store = open();
  EXPECT_EQ(get(*store, "absent"), std::nullopt);
  EXPECT_TRUE(store->remove("absent").ok());

  ASSERT_TRUE(store->put("b", "1").ok());
  ASSERT_TRUE(store->put("a", "2").ok());
  ASSERT_TRUE(store->put("é", "3").ok());
  ASSERT_TRUE(store->put("b", "replaced").ok());
  EXPECT_EQ(get(*store, "b"), "replaced");
  EXPECT_EQ(store->keys().value(), (std::vector<std::string>{"a", "b", "é"}));

  ASSERT_TRUE(store->remove("a").ok());
  EXPECT_EQ(get(*store, "a"), std::nullopt);
  EXPECT_EQ(store->keys().value(), (std::vector<std::string>{"b", "é"}));
}

TEST_F(KvStoreTest, TwoConnectionsSeeEachOthersWritesAtTheNextCall) {
  auto first = open();
  auto second = open();
  ASSERT_TRUE(first->put("k", "from first").ok());
  EXPECT_EQ(get(*second, "k"), "from first");
  ASSERT_TRUE(second->put("k", "from second").ok());
  EXPECT_EQ(get(*first, "k"), "from second");
  ASSERT_TRUE(first->remove("k").ok());
  EXPECT_EQ(second->keys().value(), std::vector<std::string>{});
}

TEST_F(KvStoreTest, CompareAndSetWritesOnlyOverTheTextItWasGiven) {
  struct Case {
    const char* name;
    std::optional<std::string> stored, expected;
    bool writes;
  };
  const std::vector<Case> cases = {
      {"the same text", "old", "old", true},
      {"nothing over nothing", std::nullopt, std::nullopt, true},
      {"another text", "newer", "old", false},
      {"a text where none is", std::nullopt, "old", false},
      {"nothing where a text is", "old", std::nullopt, false},
      {"an empty text is a text", "", std::nullopt, false},
      {"a longer text", "old", "old ", false},
  };
  auto store = open();
  for (const auto& c : cases) {
    if (c.stored)
      ASSERT_TRUE(store->put("k", *c.stored).ok());
    else
      ASSERT_TRUE(store->remove("k").ok());
    std::optional<std::string_view> expected;
    if (c.expected) expected = *c.expected;
    const auto written = store->compare_and_set("k", expected, "mine");
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().message;
    EXPECT_EQ(written.value(), c.writes) << c.name;
    EXPECT_EQ(get(*store, "k"), c.writes ? std::optional<std::string>("mine") : c.stored) << c.name;
  }
}

TEST_F(KvStoreTest, TwoProcessesSavingInATightLoopNeverLoseAChange) {
  // Each connection stands for one window: read, change, compare-and-set; a refusal is the
  // conflict the page reports, and that window reads again. Every write that landed counts once.
  ASSERT_TRUE(open()->put("counter", "0").ok());
  std::atomic<int> landed{0};
  auto window = [&] {
    auto store = open();
    for (int i = 0; i < 150; ++i) {
      const auto seen = get(*store, "counter").value_or("");
      const auto next = std::to_string(std::stoi(seen) + 1);
      const auto written = store->compare_and_set("counter", std::string_view(seen), next);
      ASSERT_TRUE(written.ok()) << written.error().message;
      if (written.value()) ++landed;
    }
  };
  std::thread first(window), second(window);
  first.join();
  second.join();
  EXPECT_GE(landed.load(), 150);
  EXPECT_EQ(get(*open(), "counter"), std::to_string(landed.load()));
}

TEST_F(KvStoreTest, TellsHowMuchOfTheDiskItTakes) {
  auto store = open();
  const auto empty = store->used_bytes();
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(store->put("k", std::string(std::size_t{1} << 20, 'x')).ok());
  EXPECT_GT(store->used_bytes().value(), empty.value() + (std::int64_t{1} << 20) - 1);
}

TEST_F(KvStoreTest, AFullDatabaseRefusesTheWriteAsFullAndKeepsTheOldValue) {
  auto with = options();
  with.max_page_count = 64;  // 256 KiB of 4 KiB pages
  auto store = open(with);
  ASSERT_TRUE(store->put("k", "old").ok());

  const auto refused = store->put("k", std::string(std::size_t{1} << 20, 'y'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreFailure::full);
  EXPECT_FALSE(refused.error().message.empty());
  EXPECT_EQ(get(*store, "k"), "old");

  ASSERT_TRUE(store->put("k", "new").ok());
  EXPECT_EQ(get(*store, "k"), "new");
}

TEST_F(KvStoreTest, AWriteLockHeldTooLongFailsAsAnOrdinaryFailure) {
  auto with = options();
  with.busy_timeout = std::chrono::milliseconds(50);
  auto store = open(with);
  // Another connection takes the write lock, as another window's write would.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(with.path.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  const auto refused = store->put("k", "v");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreFailure::other);
  EXPECT_EQ(refused.error().message, "database is locked");

  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_TRUE(store->put("k", "v").ok());
}

TEST_F(KvStoreTest, AFolderThatDoesNotExistFailsToOpenWithSqlitesReason) {
  auto with = options();
  with.path = folder_ / "missing" / "quintara.sqlite";
  const auto opened = KvStore::open(with);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, StoreFailure::other);
  EXPECT_EQ(opened.error().message, "unable to open database file");
}

TEST_F(KvStoreTest, UsesAWriteAheadLog) {
  auto store = open();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(options().path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(raw);
}

// The log holds a whole transaction, so one large write makes it large; the next writes after
// its checkpoint start the log over and cut it back to the limit instead of keeping its size.
TEST_F(KvStoreTest, TheLogIsCutBackAfterALargeWrite) {
  const std::int64_t unbounded = -1;  // SQLite's default
  const std::int64_t one_mib = std::int64_t{1} << 20;
  const std::string large(2 * one_mib, 'x');
  for (const std::int64_t limit : {unbounded, one_mib}) {
    auto with = options();
    with.journal_size_limit = limit;
    auto store = open(with);
    ASSERT_TRUE(store->put("large", large).ok());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->put("small", std::to_string(i)).ok());
    if (limit == unbounded) {
      EXPECT_GT(wal_size(), large.size());
    } else {
      EXPECT_LE(wal_size(), static_cast<std::uintmax_t>(limit));
    }
    EXPECT_EQ(get(*store, "large"), large);
  }
}

}  // namespace
}  // namespace quintara::webext
