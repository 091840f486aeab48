/*
 * Tests KvStore, a SQLite-backed store of byte keys and values. It offers plain put, read, remove
 * and keys, saves guarded by the stored text or by a per-write revision number, and a disk-usage
 * query. Its options cover path, read-only, page limit, busy timeout and journal size limit. Each
 * test gets a fresh mkdtemp folder and opens connections on one file there, so a test's
 * connections share one database. Helpers read values and revisions through the callback API,
 * while run_sql writes the file from its own SQLite handle. Revision tests cover wraparound, files
 * without revisions and concurrent writers.
 */
#include "webext/kv_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quintara::webext {
namespace {

namespace fs = std::filesystem;

// 10 << 20 is 10 × 1,048,576 bytes, a value spanning many database pages.
const std::string kTenMiB(std::size_t{10} << 20, 'x');

// A fresh folder per test, removed afterwards.
class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer; a non-const
    // string's data() gives one.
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

  // A failed open is recorded as a test failure, and the helper returns null instead of a store.
  std::unique_ptr<KvStore> open(const StoreOptions& with) {
    auto opened = KvStore::open(with);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  std::unique_ptr<KvStore> open() { return open(options()); }

  // A missing -wal file counts as size 0, so this works whether or not SQLite has made the log
  // yet.
  std::uintmax_t wal_size() const {
    std::error_code missing;
    const auto size = fs::file_size(folder_ / "quintara.sqlite-wal", missing);
    return missing ? 0 : size;
  }

  fs::path folder_;
};

// The callback sets value only when a row is found. The check ties the returned found flag to
// whether it ran, so every read through this helper also checks that the two agree.
std::optional<std::string> get(KvStore& store, std::string_view key) {
  std::optional<std::string> value;
  auto found = store.read(key, [&](std::string_view bytes) { value = std::string(bytes); });
  EXPECT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.ok() && found.value(), value.has_value());
  return value;
}

TEST_F(KvStoreTest, KeepsEveryKindOfTextByteForByte) {
  // The NUL cases give their lengths explicitly so the strings keep the bytes after each NUL.
  // Together with the empty key, the empty value and multibyte UTF-8 text, all must come back
  // unchanged.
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

  // Closing and reopening shows the values reached the file, not just the open connection.
  store.reset();
  auto reopened = open();
  for (const auto& [key, value] : cases) EXPECT_EQ(get(*reopened, key), value) << key;
}

TEST_F(KvStoreTest, ReplacesRemovesAndListsKeysInByteOrder) {
  auto store = open();
  EXPECT_EQ(get(*store, "absent"), std::nullopt);
  // Removing an absent key is not an error.
  EXPECT_TRUE(store->remove("absent").ok());

  ASSERT_TRUE(store->put("b", "1").ok());
  ASSERT_TRUE(store->put("a", "2").ok());
  ASSERT_TRUE(store->put("é", "3").ok());
  ASSERT_TRUE(store->put("b", "replaced").ok());
  EXPECT_EQ(get(*store, "b"), "replaced");
  // Keys come back in byte order. The UTF-8 lead byte of "é" is above every ASCII letter, so it
  // sorts after "b". Writing "b" twice leaves one entry holding the later value.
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
  // A removal through one connection is seen by the other at its next call.
  EXPECT_EQ(second->keys().value(), std::vector<std::string>{});
}

TEST_F(KvStoreTest, CompareAndSetWritesOnlyOverTheTextItWasGiven) {
  struct Case {
    const char* name;
    std::optional<std::string> stored, expected;
    bool writes;
  };
  // compare_and_set writes only when the stored text equals the expected one exactly, with nullopt
  // meaning absent. An empty text does not match absent, and "old " with its trailing space does
  // not match "old".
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
    // The owned optional string becomes the optional string_view the call takes, keeping nullopt
    // as nullopt.
    std::optional<std::string_view> expected;
    if (c.expected) expected = *c.expected;
    const auto written = store->compare_and_set("k", expected, "mine");
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().message;
    EXPECT_EQ(written.value(), c.writes) << c.name;
    // After a refusal the key must hold what it held before, including staying absent.
    EXPECT_EQ(get(*store, "k"), c.writes ? std::optional<std::string>("mine") : c.stored) << c.name;
  }
}

TEST_F(KvStoreTest, TwoProcessesSavingInATightLoopNeverLoseAChange) {
  // Each connection stands for one window: read, change, compare-and-set; a refusal is the
  // conflict the page reports, and that window reads again. Every write that landed counts once.
  ASSERT_TRUE(open()->put("counter", "0").ok());
  // Counts the successful swaps from both threads together.
  std::atomic<int> landed{0};
  auto window = [&] {
    auto store = open();
    for (int i = 0; i < 150; ++i) {
      const auto seen = get(*store, "counter").value_or("");
      // Each success writes one more than the value read. With no lost update the final counter
      // equals the number of swaps that landed; for example, 150 + 148 successes leave "298".
      const auto next = std::to_string(std::stoi(seen) + 1);
      const auto written = store->compare_and_set("counter", std::string_view(seen), next);
      ASSERT_TRUE(written.ok()) << written.error().message;
      if (written.value()) ++landed;
    }
  };
  std::thread first(window), second(window);
  first.join();
  second.join();
  // At least 150 of the 300 attempts must land, and the stored counter must equal the landed
  // count.
  EXPECT_GE(landed.load(), 150);
  EXPECT_EQ(get(*open(), "counter"), std::to_string(landed.load()));
}

// The revision of `key` as a guarded save would compare it: 0 when absent, -1 for a row that has
// none.
std::int64_t revision_of(KvStore& store, std::string_view key) {
  // Starts at 0 because the callback does not run for an absent key. A row whose revision is empty
  // gives -1 through value_or.
  std::int64_t revision = 0;
  auto found = store.read_with_revision(
      key, [&](std::string_view, Revision row) { revision = row.value_or(-1); });
  EXPECT_TRUE(found.ok()) << found.error().message;
  return revision;
}

// Runs SQL on the file from a connection of its own, as another build of the program would.
void run_sql(const fs::path& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  // A separate handle means the store's own connections see this change only through the file.
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(raw);
}

// A text as the store binds it: bytes.
std::string blob(std::string_view text) { return "CAST('" + std::string(text) + "' AS BLOB)"; }

// What the build before revisions ran for setItem: the value alone.
std::string older_build_put(std::string_view key, std::string_view value) {
  // On conflict this sets only value and leaves any revision alone. The revision test still
  // expects a store whose revision was read to refuse a save after this write.
  return "INSERT INTO items (key, value) VALUES (" + blob(key) + ", " + blob(value) +
         ") ON CONFLICT (key) DO UPDATE SET value = excluded.value;";
}

TEST_F(KvStoreTest, EveryWriterGivesTheKeyANewRevisionSoAnOlderOneIsRefused) {
  // Each writer writes "theirs" after the window read the key; the window's guarded save with
  // the revision it read is then refused, and the writer's value stays.
  struct Case {
    const char* name;
    std::function<void(KvStore& same, KvStore& other)> write;
    std::optional<std::string> stays;
  };
  // Captured by reference by the two older-build cases, which write through run_sql.
  const auto path = options().path;
  // The cases include writing the very same text and removing then writing anew. In each one the
  // guarded save must be refused, so a refusal does not depend on the value having changed.
  const std::vector<Case> cases = {
      {"a plain write", [](KvStore& same, KvStore&) { ASSERT_TRUE(same.put("k", "theirs").ok()); },
       "theirs"},
      {"another window's plain write",
       [](KvStore&, KvStore& other) { ASSERT_TRUE(other.put("k", "theirs").ok()); }, "theirs"},
      {"a save guarded by the text",
       [](KvStore&, KvStore& other) {
         ASSERT_TRUE(other.compare_and_set("k", get(other, "k"), "theirs").value());
       },
       "theirs"},
      {"another window's save guarded by the revision",
       [](KvStore&, KvStore& other) {
         ASSERT_TRUE(
             other.compare_revision_and_set("k", revision_of(other, "k"), "theirs").value());
       },
       "theirs"},
      {"a write of the same text",
       [](KvStore&, KvStore& other) { ASSERT_TRUE(other.put("k", "mine before").ok()); },
       "mine before"},
      {"a removal", [](KvStore&, KvStore& other) { ASSERT_TRUE(other.remove("k").ok()); },
       std::nullopt},
      {"a removal and a write anew",
       [](KvStore&, KvStore& other) {
         ASSERT_TRUE(other.remove("k").ok());
         ASSERT_TRUE(other.put("k", "theirs").ok());
       },
       "theirs"},
      {"an older build's write, which knows no revisions",
       [&](KvStore&, KvStore&) { run_sql(path, older_build_put("k", "theirs")); }, "theirs"},
      {"an older build's removal and write anew",
       [&](KvStore&, KvStore&) {
         run_sql(path, "DELETE FROM items WHERE key = " + blob("k") + ";" +
                           older_build_put("k", "theirs"));
       },
       "theirs"},
  };
  auto same = open();
  auto other = open();
  for (const auto& c : cases) {
    // Each case starts with same writing the key, so read is a real positive revision, which the
    // case's writer then makes stale.
    ASSERT_TRUE(same->put("k", "mine before").ok());
    const std::int64_t read = revision_of(*same, "k");
    ASSERT_GT(read, 0) << c.name;
    c.write(*same, *other);
    const auto refused = same->compare_revision_and_set("k", read, "mine");
    ASSERT_TRUE(refused.ok()) << c.name << ": " << refused.error().message;
    // A refusal is an empty optional; a success would hold the new revision.
    EXPECT_EQ(refused.value(), std::nullopt) << c.name;
    EXPECT_EQ(get(*same, "k"), c.stays) << c.name;
  }
}

TEST_F(KvStoreTest, ARevisionGuardedSaveWritesOverItsOwnRevisionAndAnswersTheNext) {
  auto store = open();
  // An expected revision of 0 means absent, so this creates the key. The answer is the new
  // revision, equal to what a read now reports.
  const auto created = store->compare_revision_and_set("k", 0, "first");
  ASSERT_TRUE(created.ok()) << created.error().message;
  ASSERT_TRUE(created.value().has_value());
  EXPECT_EQ(*created.value(), revision_of(*store, "k"));
  // Once the key exists, 0 no longer matches, so the save is refused.
  EXPECT_EQ(store->compare_revision_and_set("k", 0, "again").value(), std::nullopt);

  const auto saved = store->compare_revision_and_set("k", *created.value(), "second");
  ASSERT_TRUE(saved.value().has_value());
  EXPECT_NE(*saved.value(), *created.value());
  EXPECT_EQ(get(*store, "k"), "second");
  // The revision from before "second" is stale now, so the save is refused and "second" stays.
  EXPECT_EQ(store->compare_revision_and_set("k", *created.value(), "stale").value(), std::nullopt);
  EXPECT_EQ(get(*store, "k"), "second");

  // Another key's writes draw from the same counter, so no two writes give the same revision.
  ASSERT_TRUE(store->put("other", "x").ok());
  EXPECT_NE(revision_of(*store, "other"), *saved.value());
}

TEST_F(KvStoreTest, TheRevisionStartsOverAtOneAfterTheLargestAPageHoldsExactly) {
  // The steps are 0 → 1, 1 → 2 and kLargestRevision - 1 → kLargestRevision. After that,
  // kLargestRevision → 1 and -7 → 1, so each result shown lies between 1 and kLargestRevision.
  const std::pair<std::int64_t, std::int64_t> steps[] = {
      {0, 1}, {1, 2}, {kLargestRevision - 1, kLargestRevision}, {kLargestRevision, 1}, {-7, 1}};
  for (const auto& [last, next] : steps) EXPECT_EQ(next_revision(last), next) << last;

  auto store = open();
  // Setting row id 1 of the revisions table directly makes the next write take kLargestRevision
  // and the one after it wrap around.
  run_sql(options().path, "INSERT OR REPLACE INTO revisions (id, last) VALUES (1, " +
                              std::to_string(kLargestRevision - 1) + ");");
  ASSERT_TRUE(store->put("k", "a").ok());
  EXPECT_EQ(revision_of(*store, "k"), kLargestRevision);
  const auto wrapped = store->compare_revision_and_set("k", kLargestRevision, "b");
  ASSERT_TRUE(wrapped.ok());
  // The write after the largest gets revision 1, and kLargestRevision then becomes a stale
  // revision like any other.
  EXPECT_EQ(wrapped.value(), Revision{1});
  EXPECT_EQ(store->compare_revision_and_set("k", kLargestRevision, "c").value(), std::nullopt);
  EXPECT_EQ(store->compare_revision_and_set("k", 1, "c").value(), Revision{2});
  EXPECT_EQ(get(*store, "k"), "c");
}

TEST_F(KvStoreTest, AFileFromBeforeRevisionsIsReadAsItIsAndGuardedByTextUntilWritten) {
  // Builds an items table with only key and value columns and two rows, so neither row has a
  // revision.
  run_sql(options().path,
          "CREATE TABLE items (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);"
          "INSERT INTO items VALUES (" +
              blob("k") + ", " + blob("old") + "), (" + blob("other") + ", " + blob("x") + ");");
  {
    auto with = options();
    // A read-only open must still read such a file and report -1 for its revision. It refuses a
    // write with the read_only kind.
    with.read_only = true;
    auto reader = open(with);
    EXPECT_EQ(get(*reader, "k"), "old");
    EXPECT_EQ(revision_of(*reader, "k"), -1);
    const auto refused = reader->put("k", "new");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, StoreFailure::read_only);
  }
  auto store = open();
  EXPECT_EQ(get(*store, "k"), "old");
  EXPECT_EQ(revision_of(*store, "k"), -1);
  // No revision is one that no save holds: every revision guarded save is refused.
  for (const std::int64_t held : {std::int64_t{0}, std::int64_t{1}}) {
    EXPECT_EQ(store->compare_revision_and_set("k", held, "mine").value(), std::nullopt) << held;
  }
  // A text-guarded save still works on such a row and gives it a positive revision, while the
  // untouched "other" stays at -1.
  ASSERT_TRUE(store->compare_and_set("k", std::string_view("old"), "mine").value());
  EXPECT_GT(revision_of(*store, "k"), 0);
  EXPECT_EQ(revision_of(*store, "other"), -1);
}

TEST_F(KvStoreTest, TwoProcessesSavingByRevisionInATightLoopNeverLoseAChange) {
  ASSERT_TRUE(open()->put("counter", "0").ok());
  std::atomic<int> landed{0};
  auto window = [&] {
    auto store = open();
    for (int i = 0; i < 150; ++i) {
      std::string seen;
      // The counter was written by put, so the read gives a revision and value() below holds one.
      Revision revision;
      ASSERT_TRUE(store
                      ->read_with_revision("counter",
                                           [&](std::string_view value, Revision row) {
                                             seen = value;
                                             revision = row;
                                           })
                      .ok());
      const auto next = std::to_string(std::stoi(seen) + 1);
      const auto written = store->compare_revision_and_set("counter", revision.value(), next);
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
  // Usage above empty + 2^20 - 1 means it grew by at least the whole 1 MiB value.
  EXPECT_GT(store->used_bytes().value(), empty.value() + (std::int64_t{1} << 20) - 1);
}

TEST_F(KvStoreTest, AFullDatabaseRefusesTheWriteAsFullAndKeepsTheOldValue) {
  auto with = options();
  with.max_page_count = 64;  // 256 KiB of 4 KiB pages
  auto store = open(with);
  ASSERT_TRUE(store->put("k", "old").ok());

  // A 1 MiB value cannot fit in 64 pages. The write fails as full, the old value stays, and the
  // next small write on the same store succeeds.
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
  // A short busy timeout makes the wait for the held lock end quickly.
  with.busy_timeout = std::chrono::milliseconds(50);
  auto store = open(with);
  // Another connection takes the write lock, as another window's write would.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(with.path.c_str(), &raw), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock on this handle until ROLLBACK. The store's put waits up
  // to busy_timeout, then fails as kind other with SQLite's own message.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  const auto refused = store->put("k", "v");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreFailure::other);
  EXPECT_EQ(refused.error().message, "database is locked");

  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  // Once the lock is released, writes succeed again on the same store.
  EXPECT_TRUE(store->put("k", "v").ok());
}

TEST_F(KvStoreTest, AFolderThatDoesNotExistFailsToOpenWithSqlitesReason) {
  auto with = options();
  // SQLite does not make missing folders, so the open fails as kind other with SQLite's message.
  with.path = folder_ / "missing" / "quintara.sqlite";
  const auto opened = KvStore::open(with);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, StoreFailure::other);
  EXPECT_EQ(opened.error().message, "unable to open database file");
}

TEST_F(KvStoreTest, UsesAWriteAheadLog) {
  auto store = open();
  sqlite3* raw = nullptr;
  // WAL mode is kept in the database file, so a separate connection reporting "wal" shows the
  // store set it on the file.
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
  // The loop runs twice. The unbounded limit is the control: the log stays over 2 MiB after the
  // small writes. The 1 MiB limit must cut it to at most that.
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
    // The large value must still read back whole after the log is cut.
    EXPECT_EQ(get(*store, "large"), large);
  }
}

}  // namespace
}  // namespace quintara::webext
