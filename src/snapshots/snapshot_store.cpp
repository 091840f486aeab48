/*
 * Takes, lists, rotates and reads back copies of the page's SQLite storage, each a .sqlite file
 * named by its UTC moment. take copies the live database with SQLite's backup into a hidden
 * partial file, syncs it and renames it into place, then rotate_locked deletes what to_remove
 * picks. read turns a snapshot back into the page's multi-business backup JSON from the registry,
 * each business's state and its companion records in the items table. Every public method holds
 * mutex_, and the *_locked helpers expect it held.
 */
#include "snapshot_store.h"

#include <fcntl.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "../json_reader.h"
#include "rotation.h"

namespace quintara::snapshots {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A finished snapshot is <id>.sqlite; one being written is .<id>.partial, which list_locked never
// picks up.
constexpr std::string_view kExtension = ".sqlite";
constexpr std::string_view kPartial = ".partial";
// Eight date digits, six time digits and three millisecond digits, as id_of writes them;
// regex_match requires the whole text to match.
const std::regex kIdPattern(R"(\d{8}-\d{6}-\d{3})");
// One to 100 letters, digits or hyphens, so a business id can be spliced into keys and JSON text
// without escaping.
const std::regex kBusinessIdPattern(R"([A-Za-z0-9-]{1,100})");

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// sqlite3_open_v2 may hand back a handle even when it fails, so the handle is owned before the
// code is checked and is closed on either path.
Result<Database> open_database(const fs::path& path, int flags) {
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Database db(raw);
  // The handle's message is more specific when there is one; with no handle, only the code's
  // generic text is left.
  if (code != SQLITE_OK) return Error{raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code)};
  return db;
}

// The id is the moment in UTC to the millisecond, so ids sort as the snapshots were taken.
std::string id_of(Clock::time_point moment) {
  // Example: 2026-12-13 22:23:14.123 UTC gives 1797200594123 ms, whose 1797200594 seconds format
  // as 20261213-222314 and whose remainder gives -123.
  const auto ms = std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

std::optional<Clock::time_point> moment_of(const std::string& id) {
  // Anything not shaped like an id is refused, which also keeps the fixed-offset substr calls
  // below within the text.
  if (!std::regex_match(id, kIdPattern)) return std::nullopt;
  std::tm utc{};
  utc.tm_year = std::stoi(id.substr(0, 4)) - 1900;
  utc.tm_mon = std::stoi(id.substr(4, 2)) - 1;
  utc.tm_mday = std::stoi(id.substr(6, 2));
  utc.tm_hour = std::stoi(id.substr(9, 2));
  utc.tm_min = std::stoi(id.substr(11, 2));
  utc.tm_sec = std::stoi(id.substr(13, 2));
  // timegm reads the fields as UTC, the inverse of the gmtime_r in id_of; the milliseconds are
  // added after the whole seconds.
  const std::time_t seconds = timegm(&utc);
  return Clock::from_time_t(seconds) + milliseconds(std::stoi(id.substr(16, 3)));
}

// The day number of the moment's local calendar date.
std::int64_t local_day(Clock::time_point moment) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  local.tm_hour = 12;  // noon, clear of any daylight-saving shift
  // Re-reading the local fields as if they were UTC maps the local date to its own day: 2026-12-13
  // local at 12:xx becomes that date's noon in UTC, and dividing by 86400 drops the part of the
  // day.
  return static_cast<std::int64_t>(timegm(&local)) / 86400;
}

// Flushes a file, or with O_DIRECTORY a folder's entries, to disk.
Status sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Error{std::generic_category().message(errno)};
  const int synced = ::fsync(fd);
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  ::close(fd);
  if (synced != 0) return Error{std::generic_category().message(error)};
  return ok_status();
}

// SQLite's online backup of the whole live database into `target`, in one step so the copy is
// one consistent state; a write lock held by the page only makes it wait and try again.
Status copy_online(const fs::path& database, const fs::path& target) {
  auto source = open_database(database, SQLITE_OPEN_READWRITE);
  if (!source.ok()) return Error{source.error()};
  // Up to 10 seconds of waiting inside SQLite whenever the source is locked.
  sqlite3_busy_timeout(source.value().get(), 10000);
  auto copy = open_database(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!copy.ok()) return Error{copy.error()};
  sqlite3* to = copy.value().get();
  // Copies the main database of the live file into the main database of the target, replacing
  // whatever the target held; every early return below closes both databases through their owners.
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", source.value().get(), "main");
  if (backup == nullptr) return Error{sqlite3_errmsg(to)};
  int code = SQLITE_OK;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A step of -1 copies every page at once, so the copy is a single state. BUSY or LOCKED
    // retries up to 100 times, 50 ms apart, for about 5 seconds beyond SQLite's own waiting.
    code = sqlite3_backup_step(backup, -1);
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Always finished, whatever the outcome, to release the backup; only DONE counts as a complete
  // copy.
  sqlite3_backup_finish(backup);
  if (code != SQLITE_DONE) return Error{sqlite3_errstr(code)};
  // A snapshot is a plain file on its own: no log beside it, read without writing anything.
  if (sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Error{sqlite3_errmsg(to)};
  }
  return ok_status();
}

// The stored text of `key`, or nothing when the key is absent. Fails when the file cannot be
// read as a database.
Result<std::optional<std::string>> stored_text(sqlite3* db, const std::string& key) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM items WHERE key = ?1", -1, &raw, nullptr) !=
      SQLITE_OK) {
    return Error{sqlite3_errmsg(db)};
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  // The key is bound as bytes, so it matches rows whose key holds those bytes. SQLITE_STATIC is
  // enough because `key` outlives the step.
  sqlite3_bind_blob64(raw, 1, key.data(), key.size(), SQLITE_STATIC);
  const int code = sqlite3_step(raw);
  if (code == SQLITE_DONE) return std::optional<std::string>();
  if (code != SQLITE_ROW) return Error{sqlite3_errmsg(db)};
  // SQLite returns a null pointer for a zero-length value, which becomes an empty text here.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(raw, 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(raw, 0));
  return std::optional<std::string>(std::string(data == nullptr ? "" : data, size));
}

// One complete JSON record and nothing else, as every business record the page writes.
bool is_json_record(std::string_view text) {
  // Leading whitespace is skipped; anything else first, an array or a bare value among them, is
  // not a record.
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '{') return false;
  rapidjson::BaseReaderHandler<> ignore;
  rapidjson::MemoryStream stream(text.data(), text.size());
  json::Reader reader;
  // Iterative parsing does not recurse however deep the record nests; invalid UTF-8 is an error.
  constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  // Parsed without error and read to the very end of the text.
  return !reader.Parse<flags>(stream, ignore).IsError() && stream.Tell() == text.size();
}

// The ids of the archive records a business's stored state names (the years of its manifest,
// `archive.years[].id`), in its order, read without building the state in memory.
class ArchiveIds : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ArchiveIds> {
 public:
  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    key_.assign(text, length);
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    // Example: in {"archive":{"years":[{"id":"archive-2025"}]}}, the id's path is "", "archive",
    // "years", "[]", and the innermost container is an object.
    const bool in_year = path_.size() == 4 && path_[1] == "archive" && path_[2] == "years";
    if (in_year && !arrays_.back() && key_ == "id") ids_.emplace_back(text, length);
    return true;
  }
  bool StartObject() { return open(false); }
  bool EndObject(rapidjson::SizeType /*members*/) { return close(); }
  bool StartArray() { return open(true); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return close(); }

  [[nodiscard]] const std::vector<std::string>& ids() const { return ids_; }

 private:
  bool open(bool array) {
    // An element of an array is named "[]"; a member takes the key just read. Clearing key_ keeps
    // a string that opens a container from inheriting the key before it.
    path_.push_back(arrays_.empty() || !arrays_.back() ? key_ : "[]");
    arrays_.push_back(array);
    key_.clear();
    return true;
  }
  bool close() {
    path_.pop_back();
    arrays_.pop_back();
    return true;
  }

  // One name per open container, from the root down.
  std::vector<std::string> path_;
  // Whether each open container in path_ is an array.
  std::vector<bool> arrays_;
  // The last key read; a string counts as an id only when this is "id".
  std::string key_;
  std::vector<std::string> ids_;
};

// Only ids of this shape become part of a storage key; the others are skipped.
const std::regex kArchiveIdPattern(R"(archive-[A-Za-z0-9-]{1,80})");

std::vector<std::string> archive_ids(std::string_view state) {
  ArchiveIds handler;
  rapidjson::MemoryStream stream(state.data(), state.size());
  json::Reader reader;
  // The parse result is not checked: ids found before any error in the state are still returned.
  reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
  return handler.ids();
}

// What travels beside a business's state in its backup entry: its record for its accountant
// and the archive records its manifest names, each as stored. A record missing or broken is
// left out, and the page's check of the backup names what is wrong.
Result<std::string> companions(sqlite3* db, const std::string& root, const std::string& business,
                               std::string_view state) {
  // Each part begins with a comma, because read appends the text right after the business's state
  // inside its entry object. Example:
  // ,"accounting":{...},"archives":[{"id":"archive-2025","record":{...}}].
  std::string text;
  auto accounting = stored_text(db, root + ":accounting:" + business);
  if (!accounting.ok()) return Error{accounting.error()};
  if (accounting.value() && is_json_record(*accounting.value())) {
    text += R"(,"accounting":)" + *accounting.value();
  }
  const auto ids = archive_ids(state);
  // A state that names no archive ids gets no "archives" member. Ids that name nothing usable
  // leave an empty array.
  if (ids.empty()) return text;
  text += R"(,"archives":[)";
  const std::string prefix = root + ":archive:" + business + ":";
  bool first = true;
  for (const auto& id : ids) {
    if (!std::regex_match(id, kArchiveIdPattern)) continue;
    auto record = stored_text(db, prefix + id);
    // A database failure fails the whole entry, unlike a missing or broken record.
    if (!record.ok()) return Error{record.error()};
    if (!record.value() || !is_json_record(*record.value())) continue;
    text += first ? "" : ",";
    first = false;
    text += R"({"id":")" + id + R"(","record":)" + *record.value() + "}";
  }
  return text + "]";
}

// The registry's business ids in its order, and the id it marks active.
struct Entries {
  std::vector<std::string> ids;
  std::string active;
};

// The businesses a snapshot lists, as the page's registry names them. Nothing: no business was
// ever stored. Fails on a registry the page would not accept as one.
Result<std::optional<Entries>> entries_of(sqlite3* db, const std::string& root) {
  auto registry = stored_text(db, root + ":businesses-v1");
  if (!registry.ok()) return Error{registry.error()};
  // With no registry, a stored root record means the single business named "primary"; neither key
  // means nothing was ever stored.
  if (!registry.value()) {
    auto first = stored_text(db, root);
    if (!first.ok()) return Error{first.error()};
    if (!first.value()) return std::optional<Entries>();
    return std::optional<Entries>(Entries{{"primary"}, "primary"});
  }
  // Parsed without exceptions: malformed text yields a discarded value, which is not an object and
  // so fails the check below.
  const auto json = nlohmann::json::parse(*registry.value(), nullptr, false);
  if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array() ||
      !json.contains("activeId") || !json["activeId"].is_string()) {
    return Error{"registry"};
  }
  Entries entries;
  entries.active = json["activeId"].get<std::string>();
  for (const auto& entry : json["entries"]) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
      return Error{"registry"};
    }
    auto id = entry["id"].get<std::string>();
    // Any one bad id refuses the whole registry.
    if (!std::regex_match(id, kBusinessIdPattern)) return Error{"registry"};
    entries.ids.push_back(std::move(id));
  }
  return std::optional<Entries>(std::move(entries));
}

std::optional<int> count_businesses(const fs::path& path, const std::string& root) {
  auto db = open_database(path, SQLITE_OPEN_READONLY);
  if (!db.ok()) return std::nullopt;
  auto entries = entries_of(db.value().get(), root);
  if (!entries.ok()) return std::nullopt;
  // Nothing for a file or registry that cannot be read; 0 when no business was ever stored.
  return entries.value() ? static_cast<int>(entries.value()->ids.size()) : 0;
}

}  // namespace

std::string iso_time(Clock::time_point moment) {
  const std::string id = id_of(moment);
  // Reorders the id's fields: 20261213-222314-123 becomes 2026-12-13T22:23:14.123Z.
  return id.substr(0, 4) + "-" + id.substr(4, 2) + "-" + id.substr(6, 2) + "T" + id.substr(9, 2) +
         ":" + id.substr(11, 2) + ":" + id.substr(13, 2) + "." + id.substr(16, 3) + "Z";
}

fs::path storage_database(const fs::path& web_view_folder) {
  return web_view_folder / "storage" / "quintara.sqlite";
}

fs::path snapshot_folder(const fs::path& web_view_folder) { return web_view_folder / "snapshots"; }

SnapshotStore::SnapshotStore(fs::path database, fs::path folder, std::string root_key)
    : database_(std::move(database)), folder_(std::move(folder)), root_key_(std::move(root_key)) {}

bool SnapshotStore::due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto all = list_locked();
  // list_locked is newest first, so the front is the newest. A clock set back behind it gives a
  // negative age, so nothing is due.
  return all.empty() || now - all.front().taken_at >= std::chrono::hours(24);
}

Status SnapshotStore::take(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::error_code error;
  // Only an empty store is skipped: an unreadable count is no value, which is not equal to 0, so a
  // snapshot is still attempted.
  if (!fs::exists(database_, error) || count_businesses(database_, root_key_) == 0) {
    return ok_status();
  }
  // Every failure from here on is remembered for last_failure and reported with the same sentence.
  const auto failed = [this]() -> Status {
    last_failure_ = std::string(kSnapshotNotTaken);
    return Error{std::string(kSnapshotNotTaken)};
  };
  fs::create_directories(folder_, error);
  if (error) return failed();
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
  // What a crash left halfway is never a snapshot.
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    // A name like .20261213-222314-123.partial has the extension .partial.
    if (entry.path().extension() == kPartial) fs::remove(entry.path(), error);
  }
  std::string id = id_of(now);
  // Two snapshots in the same millisecond: the moment is moved on 1 ms at a time until the name is
  // free.
  while (fs::exists(folder_ / (id + std::string(kExtension)), error)) {
    now += milliseconds(1);
    id = id_of(now);
  }
  const fs::path partial = folder_ / ("." + id + std::string(kPartial));
  const fs::path final_path = folder_ / (id + std::string(kExtension));
  // Copy, then flush the copy, then rename it in one step within the folder, so a finished name
  // only ever points to a complete, synced file. Any failing step stops the rest.
  const bool written = copy_online(database_, partial).ok() && sync_path(partial, O_RDONLY).ok() &&
                       ::rename(partial.c_str(), final_path.c_str()) == 0;
  if (!written) {
    fs::remove(partial, error);
    return failed();
  }
  (void)sync_path(folder_, O_RDONLY | O_DIRECTORY);
  // After the folder's entries were flushed above (their result ignored), rotation runs over the
  // list that includes the new snapshot. Being newest, that snapshot is always among the days
  // kept.
  rotate_locked();
  last_failure_.reset();
  return ok_status();
}

std::vector<SnapshotInfo> SnapshotStore::list() {
  std::lock_guard lock(mutex_);
  return list_locked();
}

std::vector<SnapshotInfo> SnapshotStore::list_locked() {
  std::vector<SnapshotInfo> all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    // Partial files, folders and unrelated files are passed over, as are stems that do not parse
    // as ids.
    if (!entry.is_regular_file(error) || entry.path().extension() != kExtension) continue;
    const std::string id = entry.path().stem().string();
    const auto moment = moment_of(id);
    if (!moment) continue;
    // Each listing opens every snapshot to count its businesses.
    all.push_back({id, *moment, count_businesses(entry.path(), root_key_)});
  }
  // Ids are zero-padded UTC times, so descending text order is newest first.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
  return all;
}

void SnapshotStore::rotate_locked() {
  std::vector<Dated> dated;
  for (const auto& snapshot : list_locked()) {
    // The day is the local calendar day; the moment in milliseconds breaks ties within it.
    dated.push_back(
        {snapshot.id, local_day(snapshot.taken_at),
         std::chrono::duration_cast<milliseconds>(snapshot.taken_at.time_since_epoch()).count()});
  }
  std::error_code ignored;
  for (const auto& id : to_remove(std::move(dated))) {
    fs::remove(folder_ / (id + std::string(kExtension)), ignored);
  }
}

Result<std::string> SnapshotStore::read(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto all = list_locked();
  // The id must equal one a listing gives, so no other path can be reached through it.
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.id == id; });
  if (found == all.end()) return Error{std::string(kSnapshotUnknown)};
  const Error damaged{std::string(kSnapshotDamaged)};

  auto db = open_database(folder_ / (found->id + std::string(kExtension)), SQLITE_OPEN_READONLY);
  if (!db.ok()) return damaged;
  sqlite3* handle = db.value().get();
  bool intact = false;
  // A clean file reports exactly one row, "ok", which sets the flag. Any other report leaves or
  // turns it false.
  sqlite3_exec(
      handle, "PRAGMA quick_check",
      [](void* flag, int, char** values, char**) {
        *static_cast<bool*>(flag) = values[0] != nullptr && std::string_view(values[0]) == "ok";
        return 0;
      },
      &intact, nullptr);
  if (!intact) return damaged;
  auto entries = entries_of(handle, root_key_);
  if (!entries.ok()) return damaged;
  // A snapshot with neither registry nor root record has no business to restore.
  if (!entries.value()) return Error{std::string(kSnapshotEmpty)};

  // The page's own backup record, with each business's stored text as its state: the page
  // validates all of it before anything is restored.
  std::string text = R"({"kind":"quintara-multi-backup","version":1,"exportedAt":)";
  // Example start:
  // {"kind":"quintara-multi-backup","version":1,"exportedAt":"2026-12-13T22:23:14.123Z","activeId":"primary","businesses":[...]}.
  text += nlohmann::json(iso_time(found->taken_at)).dump();
  text += R"(,"activeId":)" + nlohmann::json(entries.value()->active).dump();
  text += R"(,"businesses":[)";
  bool first = true;
  for (const auto& business : entries.value()->ids) {
    // The business "primary" lives at the root key itself; any other one lives under
    // <root>:business:<id>.
    const std::string key = business == "primary" ? root_key_ : root_key_ + ":business:" + business;
    auto state = stored_text(handle, key);
    // One business missing its state, or holding a state that is not a record, makes the whole
    // snapshot damaged.
    if (!state.ok() || !state.value() || !is_json_record(*state.value())) return damaged;
    text += first ? "" : ",";
    first = false;
    auto beside = companions(handle, root_key_, business, *state.value());
    if (!beside.ok()) return damaged;
    // The business id matched kBusinessIdPattern, so it goes between quotes as is.
    text += R"({"id":")" + business + R"(","state":)";
    text += *state.value();
    text += beside.value();
    text += "}";
  }
  text += "]}";
  return text;
}

std::optional<std::string> SnapshotStore::last_failure() {
  std::lock_guard lock(mutex_);
  return last_failure_;
}

}  // namespace quintara::snapshots
