// The page's durable key-value store: one SQLite database, one row per key. Toolkit-free, so that
// it is tested without a display; the web process extension only converts strings around it.
//
// Durability: write-ahead log with synchronous=FULL, one transaction per call, so a call that
// returned is on disk even if every process of the application is killed right after it.
// Several processes (two windows of the program) may open the same file; each call sees what the
// others committed before it.
//
// Revisions: every row carries a revision, a number from 1 to 2^53 - 1 (so that the page holds it
// exactly), and every write through this store gives its row the next number of one counter kept
// in the same file, in the same transaction. A guarded save then compares only that number.
// A build that knew no revisions writes the value alone; a trigger stored in the file clears the
// revision of every row written so, and a row without a revision is guarded by its text, so no
// writer goes unseen.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quintara::webext {

enum class StoreFailure {
  // The disk or the database's page limit is full, or a value is larger than SQLite can hold:
  // the page sees it as its storage quota being exceeded.
  full,
  // The database or its folder cannot be written (a read-only mount, no permission).
  read_only,
  // Anything else: the file cannot be opened, is locked for too long, is damaged.
  other,
};

struct StoreError {
  StoreFailure kind = StoreFailure::other;
  // SQLite's own description, for whoever diagnoses the failure.
  std::string message;
};

template <typename T>
class StoreResult {
 public:
  StoreResult(T value) : data_(std::move(value)) {}           // NOLINT(google-explicit-constructor)
  StoreResult(StoreError error) : data_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(data_); }
  const T& value() const { return std::get<T>(data_); }
  T& value() { return std::get<T>(data_); }
  const StoreError& error() const { return std::get<StoreError>(data_); }

 private:
  std::variant<T, StoreError> data_;
};

struct Done {};
using StoreStatus = StoreResult<Done>;

// A row's revision; nothing for a row written by a build that kept none.
using Revision = std::optional<std::int64_t>;
// The largest revision: the largest integer a page number holds exactly. The next one is 1.
constexpr std::int64_t kLargestRevision = (std::int64_t{1} << 53) - 1;
// The revision that comes after `last` (0: none yet) in the file's counter.
constexpr std::int64_t next_revision(std::int64_t last) {
  return last >= kLargestRevision || last < 0 ? 1 : last + 1;
}

struct StoreOptions {
  std::filesystem::path path;
  // How long a call waits while another process holds the write lock.
  std::chrono::milliseconds busy_timeout{10000};
  // After a checkpoint the log is cut back to this size, so one large write does not leave a
  // log of its size on disk for good.
  std::int64_t journal_size_limit = std::int64_t{4} << 20;
  // Caps the database's size in pages; none in the application (the disk is the limit).
  std::optional<std::uint32_t> max_page_count;
  // Opens an existing database for reading only, as it is on a medium that cannot be written.
  bool read_only = false;
};

class KvStore {
 public:
  // Opens or creates the database file; its folder must exist.
  static StoreResult<std::unique_ptr<KvStore>> open(const StoreOptions& options);

  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  // Keys and values are byte strings (the page's texts as UTF-8); embedded NULs are kept.
  // Hands the stored value to `found`, valid only during that call, so a large value is not
  // copied once more on its way to the page; answers whether the key was there.
  StoreResult<bool> read(std::string_view key,
                         const std::function<void(std::string_view value)>& found);
  // As read, with the row's revision.
  StoreResult<bool> read_with_revision(
      std::string_view key,
      const std::function<void(std::string_view value, Revision revision)>& found);
  StoreStatus put(std::string_view key, std::string_view value);
  // Writes `value` only when the key still holds `expected` (nothing: the key is absent), in one
  // transaction that holds the write lock from the read to the write, so no other process can
  // save in between. Answers whether it wrote; a refusal changes nothing.
  StoreResult<bool> compare_and_set(std::string_view key, std::optional<std::string_view> expected,
                                    std::string_view value);
  // Writes `value` only when the key's revision is still `expected` (0: the key is absent), in one
  // transaction as compare_and_set; answers the key's new revision, or nothing when the stored
  // revision was another (also when the row has none). A refusal changes nothing.
  StoreResult<Revision> compare_revision_and_set(std::string_view key, std::int64_t expected,
                                                 std::string_view value);
  // Removing an absent key is no error.
  StoreStatus remove(std::string_view key);
  // Every key, in byte order.
  StoreResult<std::vector<std::string>> keys();
  // How many bytes the database file takes on disk.
  StoreResult<std::int64_t> used_bytes();

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  explicit KvStore(sqlite3* db) : db_(db) {}
  static StoreResult<std::unique_ptr<KvStore>> open_for_reading(const StoreOptions& options);
  StoreError error_from(int code) const;
  StoreResult<bool> has_revision_column();
  StoreStatus add_revisions();
  StoreStatus prepare_statements(bool revisions);
  StoreStatus run_write(sqlite3_stmt* statement);
  StoreResult<bool> holds(std::string_view key, std::optional<std::string_view> expected);
  StoreResult<Revision> stored_revision(std::string_view key);
  StoreResult<std::int64_t> write_revised(std::string_view key, std::string_view value);
  template <typename T, typename Body>
  StoreResult<T> in_write_transaction(Body body);

  sqlite3* db_;
  // Opened for reading only: every write is refused before it reaches SQLite, and a file made
  // before revisions existed is read as it is (its rows have none).
  bool read_only_ = false;
  Statement get_;
  Statement revision_;
  Statement last_revision_;
  Statement set_last_revision_;
  Statement put_;
  Statement remove_;
  Statement keys_;
};

}  // namespace quintara::webext
