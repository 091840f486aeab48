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
    "CREATE TABLE IF NOT EXISTS items (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);";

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
    if (code != SQLITE_OK) return store->error_from(code);
    const int checked = sqlite3_exec(db, "SELECT 1 FROM items LIMIT 1", nullptr, nullptr, nullptr);
    if (checked != SQLITE_OK) {
      if (!immutable) first = store->error_from(checked);
      continue;
    }
    auto prepared = store->prepare_statements();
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
  auto prepared = store->prepare_statements();
  if (!prepared.ok()) return prepared.error();
  return store;
}

KvStore::~KvStore() {
  get_.reset();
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

StoreStatus KvStore::prepare_statements() {
  const std::pair<Statement*, const char*> statements[] = {
      {&get_, "SELECT value FROM items WHERE key = ?1"},
      {&put_,
       "INSERT INTO items (key, value) VALUES (?1, ?2) "
       "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
      {&remove_, "DELETE FROM items WHERE key = ?1"},
      {&keys_, "SELECT key FROM items ORDER BY key"},
  };
  for (const auto& [slot, sql] : statements) {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) return error_from(code);
    slot->reset(statement);
  }
  return Done{};
}

// One statement in autocommit mode is one transaction: committed and synced when it returns,
// rolled back whole when it fails. Inside compare_and_set it joins that transaction instead.
StoreStatus KvStore::run_write(sqlite3_stmt* statement) {
  const int code = sqlite3_step(statement);
  if (code != SQLITE_DONE) return error_from(code);
  return Done{};
}

StoreResult<bool> KvStore::read(std::string_view key,
                                const std::function<void(std::string_view value)>& found) {
  StatementUse use(get_.get());
  int code = bind_bytes(get_.get(), 1, key);
  if (code != SQLITE_OK) return error_from(code);
  code = sqlite3_step(get_.get());
  if (code == SQLITE_DONE) return false;
  if (code != SQLITE_ROW) return error_from(code);
  found(column_bytes(get_.get(), 0));
  return true;
}

StoreStatus KvStore::put(std::string_view key, std::string_view value) {
  StatementUse use(put_.get());
  int code = bind_bytes(put_.get(), 1, key);
  if (code == SQLITE_OK) code = bind_bytes(put_.get(), 2, value);
  if (code != SQLITE_OK) return error_from(code);
  return run_write(put_.get());
}

// Whether the key now holds exactly `expected`; nothing expected means the key is absent.
StoreResult<bool> KvStore::holds(std::string_view key, std::optional<std::string_view> expected) {
  bool same = !expected.has_value();
  auto found = read(key, [&](std::string_view stored) { same = expected && stored == *expected; });
  if (!found.ok()) return found.error();
  return found.value() ? same : !expected.has_value();
}

StoreResult<bool> KvStore::compare_and_set(std::string_view key,
                                           std::optional<std::string_view> expected,
                                           std::string_view value) {
  // IMMEDIATE takes the write lock before the read: another process's save waits for this one
  // (busy timeout) instead of slipping in between the comparison and the write.
  int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return error_from(code);
  auto outcome = [&]() -> StoreResult<bool> {
    auto same = holds(key, expected);
    if (!same.ok() || !same.value()) return same;
    auto written = put(key, value);
    if (!written.ok()) return written.error();
    return true;
  }();
  if (outcome.ok() && outcome.value()) {
    code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return true;
    outcome = error_from(code);
  }
  // A failed or refused write leaves the stored value as it was.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return outcome;
}

StoreStatus KvStore::remove(std::string_view key) {
  StatementUse use(remove_.get());
  const int code = bind_bytes(remove_.get(), 1, key);
  if (code != SQLITE_OK) return error_from(code);
  return run_write(remove_.get());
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
