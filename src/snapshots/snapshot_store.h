// Automatic snapshots of the page's storage database, kept in a folder of their own beside it.
//
// A snapshot is SQLite's online backup of the live database: it reads one consistent state while
// the page goes on writing (the log lets readers and a writer work at once), so taking one never
// blocks or tears a save. It is written to a temporary file, synced and renamed into place, so a
// failed snapshot leaves nothing behind and the storage untouched. Toolkit-free: the shell calls
// it at start-up, the commands list and read snapshots, and the updater takes one before it
// installs.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../result.h"

namespace quintara::snapshots {

using Clock = std::chrono::system_clock;

// The sentences the page shows unchanged.
inline constexpr std::string_view kSnapshotNotTaken =
    "Não foi possível guardar a cópia automática dos dados.";
inline constexpr std::string_view kSnapshotUnknown = "Cópia automática não encontrada.";
inline constexpr std::string_view kSnapshotDamaged =
    "Esta cópia automática está danificada e não pode ser restaurada.";
inline constexpr std::string_view kSnapshotEmpty = "Esta cópia automática não tem negócios salvos.";

struct SnapshotInfo {
  std::string id;
  Clock::time_point taken_at;
  // How many businesses it holds; nothing when the file cannot be read.
  std::optional<int> businesses;
};

// The moment as the page reads it: ISO 8601 in UTC with milliseconds ("2026-12-13T22:23:14.123Z").
std::string iso_time(Clock::time_point moment);

// Where the page's storage lives inside the web view's data folder, and its snapshots beside it.
std::filesystem::path storage_database(const std::filesystem::path& web_view_folder);
std::filesystem::path snapshot_folder(const std::filesystem::path& web_view_folder);

class SnapshotStore {
 public:
  // `root_key` is the page's root storage key: the first business's record, and the registry
  // under it + ":businesses-v1".
  SnapshotStore(std::filesystem::path database, std::filesystem::path folder, std::string root_key);

  // Whether a start-up snapshot is due: none yet, or the newest is a day old or more.
  bool due(Clock::time_point now);
  // Takes a snapshot now and rotates the folder. A database that holds no business yet (nothing
  // was ever stored) gives no snapshot and no failure.
  Status take(Clock::time_point now);
  // Newest first.
  std::vector<SnapshotInfo> list();
  // The snapshot as the text of a backup of every business, for the page's restore. Only an id
  // that `list` gives is accepted; anything else, a path above all, is refused.
  Result<std::string> read(std::string_view id);

  // The failure of the last snapshot taken, if it failed; cleared by the next that succeeds.
  std::optional<std::string> last_failure();

 private:
  std::vector<SnapshotInfo> list_locked();
  void rotate_locked();

  std::filesystem::path database_;
  std::filesystem::path folder_;
  std::string root_key_;
  std::optional<std::string> last_failure_;
  std::mutex mutex_;
};

}  // namespace quintara::snapshots
