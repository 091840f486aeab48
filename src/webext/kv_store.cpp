#include "kv_store.h"

#include <cerrno>
#include <string>

namespace quintara::webext {
namespace {

// Settings that are per connection, then the one table. journal_mode=WAL is stored in the file,
// but asking again is free and covers a file made by an older build. The page cache (16 MiB at
// most, in KiB) holds a whole business record, so reading back what this process wrote last
// costs no system calls; SQLite's default of 2 MiB is smaller than a year of records.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "PRAGMA cache_size=-16384;"
    "CREATE TABLE IF NOT EXISTS items (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL, "
    "revision INTEGER);";

// The counter revisions are drawn from, and the trigger that clears the revision of a row whose
// value was written without one (by a build that knew no revisions, during an update or after a
// return to it): such a row is then guarded by its text, never by a revision it no longer
// matches. This store always writes a new revision with the value, so the trigger never fires
// for it and a large value is written once.
constexpr const char* kRevisions =
    "CREATE TABLE IF NOT EXISTS revisions (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "last INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS items_written_without_revision "
    "AFTER UPDATE OF value ON items "
    "WHEN NEW.revision IS OLD.revision AND NEW.revision IS NOT NULL "
    "BEGIN UPDATE items SET revision = NULL WHERE key = NEW.key; END;";

// Resets a statement however the call ends, so no read snapshot outlives the call (a snapshot
// held open would keep every process from checkpointing the log).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// A zero-length blob must be bound from a non-null pointer, or SQLite binds NULL instead.
int bind_bytes(sqlite3_stmt* statement, int index, std::string_view bytes) {
  return sqlite3_bind_blob64(statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                             SQLITE_STATIC);
}

std::string_view column_bytes(sqlite3_stmt* statement, int column) {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  return data == nullptr ? std::string_view()
                         : std::string_view(data, static_cast<std::size_t>(size));
}

bool is_out_of_space(int code, int system_errno) {
  const int primary = code & 0xff;
  if (primary == SQLITE_FULL || primary == SQLITE_TOOBIG) return true;
  return primary == SQLITE_IOERR && (system_errno == ENOSPC || system_errno == EDQUOT);
}

bool is_read_only(int code, int system_errno) {
  const int primary = code & 0xff;
  if (primary == SQLITE_READONLY) return true;
  const bool refused = system_errno == EROFS || system_errno == EACCES || system_errno == EPERM;
  return refused && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR);
}

// The database as an SQLite address that promises nobody changes the file: the only way to read a
// write-ahead-log database whose folder cannot hold the log's shared-memory file.
std::string immutable_address(const std::filesystem::path& path) {
  std::string address = "file:";
  for (const unsigned char c : path.string()) {
    if (c == '?' || c == '#' || c == '%' || c < 0x20) {
      constexpr const char* kHex = "0123456789ABCDEF";
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 0xf];
    } else {
      address += static_cast<char>(c);
    }
  }
  return address + "?immutable=1";
}

// How a store opened for reading refuses a write, in SQLite's own words.
StoreError read_only_refusal() {
  return StoreError{StoreFailure::read_only, "attempt to write a readonly database"};
}

}  // namespace

// Reads the file as it is; when its log cannot be opened beside it (no shared-memory file, and
// none can be made), reads the database file alone, which holds everything a clean close left.
StoreResult<std::unique_ptr<KvStore>> KvStore::open_for_reading(const StoreOptions& options) {
  StoreError first;
  for (const bool immutable : {false, true}) {
    sqlite3* db = nullptr;
    const std::string address = immutable ? immutable_address(options.path) : options.path.string();
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_URI;
    const int code = sqlite3_open_v2(address.c_str(), &db, flags, nullptr);
    std::unique_ptr<KvStore> store(new KvStore(db));
    store->read_only_ = true;
    if (code != SQLITE_OK) return store->error_from(code);
    const int checked = sqlite3_exec(db, "SELECT 1 FROM items LIMIT 1", nullptr, nullptr, nullptr);
    if (checked != SQLITE_OK) {
      if (!immutable) first = store->error_from(checked);
      continue;
    }
    auto revisions = store->has_revision_column();
    if (!revisions.ok()) return revisions.error();
    auto prepared = store->prepare_statements(revisions.value());
    if (!prepared.ok()) return prepared.error();
    return store;
  }
  return first;
}

StoreResult<std::unique_ptr<KvStore>> KvStore::open(const StoreOptions& options) {
  if (options.read_only) return open_for_reading(options);
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(options.path.c_str(), &db, flags, nullptr);
  // The handle exists from here on, also after a failed open, and is owned by the store.
  std::unique_ptr<KvStore> store(new KvStore(db));
  if (code != SQLITE_OK) return store->error_from(code);

  sqlite3_busy_timeout(db, static_cast<int>(options.busy_timeout.count()));
  std::string pragmas =
      "PRAGMA journal_size_limit=" + std::to_string(options.journal_size_limit) + ";";
  if (options.max_page_count) {
    pragmas += "PRAGMA max_page_count=" + std::to_string(*options.max_page_count) + ";";
  }
  for (const std::string& sql : {std::string(kSchema), pragmas}) {
    const int exec_code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (exec_code != SQLITE_OK) return store->error_from(exec_code);
  }
  auto revised = store->add_revisions();
  if (!revised.ok()) return revised.error();
  auto prepared = store->prepare_statements(true);
  if (!prepared.ok()) return prepared.error();
  return store;
}

KvStore::~KvStore() {
  get_.reset();
  revision_.reset();
  last_revision_.reset();
  set_last_revision_.reset();
  put_.reset();
  remove_.reset();
  keys_.reset();
  // The last connection to close checkpoints the log into the database and removes it.
  sqlite3_close(db_);
}

StoreError KvStore::error_from(int code) const {
  const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : code;
  const int system_errno = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  StoreError error;
  if (is_out_of_space(extended, system_errno) || is_out_of_space(code, system_errno)) {
    error.kind = StoreFailure::full;
  } else if (is_read_only(extended, system_errno) || is_read_only(code, system_errno)) {
    error.kind = StoreFailure::read_only;
  } else {
    error.kind = StoreFailure::other;
  }
  error.message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  return error;
}

// Whether the file's table has its revision column (a file made before revisions has not).
StoreResult<bool> KvStore::has_revision_column() {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(
      db_, "SELECT count(*) FROM pragma_table_info('items') WHERE name = 'revision'", -1, &raw,
      nullptr);
  if (code != SQLITE_OK) return error_from(code);
  Statement statement(raw);
  code = sqlite3_step(raw);
  if (code != SQLITE_ROW) return error_from(code);
  return sqlite3_column_int64(raw, 0) > 0;
}

// Gives a file made before revisions its column, counter and trigger, once, in one transaction
// (another process may be opening the same file); its rows keep no revision until written.
StoreStatus KvStore::add_revisions() {
  return in_write_transaction<Done>([&]() -> StoreStatus {
    auto present = has_revision_column();
    if (!present.ok()) return present.error();
    std::string sql = present.value() ? "" : "ALTER TABLE items ADD COLUMN revision INTEGER;";
    sql += kRevisions;
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return error_from(code);
    return Done{};
  });
}

StoreStatus KvStore::prepare_statements(bool revisions) {
  const std::pair<Statement*, const char*> reading[] = {
      {&get_, revisions ? "SELECT value, revision FROM items WHERE key = ?1"
                        : "SELECT value, NULL FROM items WHERE key = ?1"},
      {&keys_, "SELECT key FROM items ORDER BY key"},
  };
  const std::pair<Statement*, const char*> writing[] = {
      {&revision_, "SELECT revision FROM items WHERE key = ?1"},
      {&last_revision_, "SELECT last FROM revisions WHERE id = 1"},
      {&set_last_revision_,
       "INSERT INTO revisions (id, last) VALUES (1, ?1) "
       "ON CONFLICT (id) DO UPDATE SET last = excluded.last"},
      {&put_,
       "INSERT INTO items (key, value, revision) VALUES (?1, ?2, ?3) "
       "ON CONFLICT (key) DO UPDATE SET value = excluded.value, revision = excluded.revision"},
      {&remove_, "DELETE FROM items WHERE key = ?1"},
  };
  std::vector<std::pair<Statement*, const char*>> statements(std::begin(reading),
                                                             std::end(reading));
  if (!read_only_) statements.insert(statements.end(), std::begin(writing), std::end(writing));
  for (const auto& [slot, sql] : statements) {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) return error_from(code);
    slot->reset(statement);
  }
  return Done{};
}

// One statement of a write transaction; the transaction commits or rolls back as a whole.
StoreStatus KvStore::run_write(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code != SQLITE_DONE) return error_from(code);
  return Done{};
}

// Runs `body` in one transaction that takes the write lock at once (another process's write
// waits for it, within the busy timeout), commits it when `body` answers a value (synced when
// this returns) and rolls it back whole when `body` or the commit fails.
template <typename T, typename Body>
StoreResult<T> KvStore::in_write_transaction(Body body) {
  if (read_only_) return read_only_refusal();
  int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return error_from(code);
  StoreResult<T> outcome = body();
  if (outcome.ok()) {
    code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return outcome;
    outcome = error_from(code);
  }
  // A failed write leaves the stored value as it was.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return outcome;
}

StoreResult<bool> KvStore::read(std::string_view key,
                                const std::function<void(std::string_view value)>& found) {
  return read_with_revision(key, [&](std::string_view value, Revision) { found(value); });
}

StoreResult<bool> KvStore::read_with_revision(
    std::string_view key,
    const std::function<void(std::string_view value, Revision revision)>& found) {
  StatementUse use(get_.get());
  int code = bind_bytes(get_.get(), 1, key);
  if (code != SQLITE_OK) return error_from(code);
  code = sqlite3_step(get_.get());
  if (code == SQLITE_DONE) return false;
  if (code != SQLITE_ROW) return error_from(code);
  Revision revision;
  if (sqlite3_column_type(get_.get(), 1) == SQLITE_INTEGER) {
    revision = sqlite3_column_int64(get_.get(), 1);
  }
  found(column_bytes(get_.get(), 0), revision);
  return true;
}

// The key's revision inside a write transaction: 0 when the key is absent, nothing when its row
// has none.
StoreResult<Revision> KvStore::stored_revision(std::string_view key) {
  StatementUse use(revision_.get());
  int code = bind_bytes(revision_.get(), 1, key);
  if (code != SQLITE_OK) return error_from(code);
  code = sqlite3_step(revision_.get());
  if (code == SQLITE_DONE) return Revision{0};
  if (code != SQLITE_ROW) return error_from(code);
  if (sqlite3_column_type(revision_.get(), 0) != SQLITE_INTEGER) return Revision{};
  return Revision{sqlite3_column_int64(revision_.get(), 0)};
}

// Writes the value with the counter's next revision, inside a write transaction; answers it.
StoreResult<std::int64_t> KvStore::write_revised(std::string_view key, std::string_view value) {
  std::int64_t last = 0;
  {
    StatementUse use(last_revision_.get());
    const int code = sqlite3_step(last_revision_.get());
    if (code == SQLITE_ROW) {
      last = sqlite3_column_int64(last_revision_.get(), 0);
    } else if (code != SQLITE_DONE) {
      return error_from(code);
    }
  }
  const std::int64_t revision = next_revision(last);
  {
    StatementUse use(set_last_revision_.get());
    const int code = sqlite3_bind_int64(set_last_revision_.get(), 1, revision);
    if (code != SQLITE_OK) return error_from(code);
    auto counted = run_write(set_last_revision_.get());
    if (!counted.ok()) return counted.error();
  }
  StatementUse use(put_.get());
  int code = bind_bytes(put_.get(), 1, key);
  if (code == SQLITE_OK) code = bind_bytes(put_.get(), 2, value);
  if (code == SQLITE_OK) code = sqlite3_bind_int64(put_.get(), 3, revision);
  if (code != SQLITE_OK) return error_from(code);
  auto written = run_write(put_.get());
  if (!written.ok()) return written.error();
  return revision;
}

StoreStatus KvStore::put(std::string_view key, std::string_view value) {
  return in_write_transaction<Done>([&]() -> StoreStatus {
    auto written = write_revised(key, value);
    if (!written.ok()) return written.error();
    return Done{};
  });
}

// Whether the key now holds exactly `expected`; nothing expected means the key is absent.
StoreResult<bool> KvStore::holds(std::string_view key, std::optional<std::string_view> expected) {
  bool same = !expected.has_value();
  auto found = read(key, [&](std::string_view stored) { same = expected && stored == *expected; });
  if (!found.ok()) return found.error();
  return found.value() ? same : !expected.has_value();
}

// The write lock is taken before the read: another process's save waits for this one instead of
// slipping in between the comparison and the write.
StoreResult<bool> KvStore::compare_and_set(std::string_view key,
                                           std::optional<std::string_view> expected,
                                           std::string_view value) {
  return in_write_transaction<bool>([&]() -> StoreResult<bool> {
    auto same = holds(key, expected);
    if (!same.ok() || !same.value()) return same;
    auto written = write_revised(key, value);
    if (!written.ok()) return written.error();
    return true;
  });
}

StoreResult<Revision> KvStore::compare_revision_and_set(std::string_view key, std::int64_t expected,
                                                        std::string_view value) {
  return in_write_transaction<Revision>([&]() -> StoreResult<Revision> {
    auto current = stored_revision(key);
    if (!current.ok()) return current.error();
    if (current.value() != expected) return Revision{};
    auto written = write_revised(key, value);
    if (!written.ok()) return written.error();
    return Revision{written.value()};
  });
}

StoreStatus KvStore::remove(std::string_view key) {
  return in_write_transaction<Done>([&]() -> StoreStatus {
    StatementUse use(remove_.get());
    const int code = bind_bytes(remove_.get(), 1, key);
    if (code != SQLITE_OK) return error_from(code);
    return run_write(remove_.get());
  });
}

StoreResult<std::vector<std::string>> KvStore::keys() {
  StatementUse use(keys_.get());
  std::vector<std::string> result;
  int code = SQLITE_OK;
  while ((code = sqlite3_step(keys_.get())) == SQLITE_ROW) {
    result.emplace_back(column_bytes(keys_.get(), 0));
  }
  if (code != SQLITE_DONE) return error_from(code);
  return result;
}

StoreResult<std::int64_t> KvStore::used_bytes() {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(
      db_, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1, &raw,
      nullptr);
  if (code != SQLITE_OK) return error_from(code);
  Statement statement(raw);
  code = sqlite3_step(raw);
  if (code != SQLITE_ROW) return error_from(code);
  return static_cast<std::int64_t>(sqlite3_column_int64(raw, 0));
}

}  // namespace quintara::webext
