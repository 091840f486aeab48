// Every call the page makes to the host, as the shell sees it: a table of names with the
// permission each needs and its one argument, and one entry point that checks a call, runs it and
// answers it exactly once. The updater's operations are rows of the same table.
//
// Toolkit-free: the shell hands in what the commands need from the platform (its dialogs, a way
// back to the UI thread and a reader of the page's arguments), so the commands run in tests
// without a display, and a second backend reuses the checks unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quintara {
struct AppDescription;
}

namespace quintara::snapshots {
class SnapshotStore;
}

namespace quintara::sync {
class SyncService;
}

namespace quintara::commands {

class Updater;

// ok: `value` is JSON text ("true"/"false"); !ok: `value` is the bare failure text for the page.
struct Answer {
  bool ok;
  std::string value;
};
using Reply = std::function<void(Answer)>;

struct SaveDialogOptions {
  std::string title, filter_name, extension, proposed_name;
};

// The system's dialogs. Both are asynchronous and are called on the UI thread; each calls `done`
// exactly once, on the UI thread. (A `done` dropped uncalled still gets the page's call answered,
// as a failed save or a declined question, but that is a safety net, not a protocol.)
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // `done` receives the chosen path, already carrying `extension` when the user typed a name
  // without one, or nothing when the dialog was cancelled or closed.
  virtual void ask_save_path(const SaveDialogOptions& options,
                             std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  virtual void ask_yes_no(const std::string& title, const std::string& text,
                          std::function<void(bool yes)> done) = 0;
};

// Runs a task on the UI thread; callable from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

// A text argument. It may stay in memory the shell owns, so that a backup of hundreds of MB is not
// copied on its way in: `owner` keeps `view` alive for as long as the command needs it.
struct Text {
  std::string_view view;
  std::shared_ptr<const void> owner;

  // A text that owns its bytes.
  static Text own(std::string text);
};

// The first parts of a backup text, handed over one by one before the save_backup call that
// carries its last part: a text near 1 GB never crosses the bridge, nor sits in the host, as
// more than one copy. UI thread only.
struct BackupParts {
  std::vector<Text> parts;
  std::size_t bytes = 0;
};

struct Environment {
  Environment(Dialogs& dialogs_in, PostToMain post,
              std::shared_ptr<snapshots::SnapshotStore> snapshots_in = nullptr)
      : dialogs(dialogs_in), post_to_main(std::move(post)), snapshots(std::move(snapshots_in)) {}

  Dialogs& dialogs;
  PostToMain post_to_main;
  // The automatic snapshots of the page's storage; none where the host keeps none.
  std::shared_ptr<snapshots::SnapshotStore> snapshots;
  // The parts handed over for the next save_backup.
  BackupParts backup_parts;
  // The updater service behind the updater's rows; none where the host runs without one.
  std::shared_ptr<Updater> updater;
  // Sync between two computers of one business behind the sync rows; none where the host runs
  // without it.
  std::shared_ptr<sync::SyncService> sync;
};

// The arguments of one page call as the backend received them, read by name as the table's row
// declares. A text may be borrowed from the page's memory (a backup of hundreds of MB).
class PageArguments {
 public:
  virtual ~PageArguments() = default;
  // The argument `name` when it is a text.
  virtual std::optional<Text> text(std::string_view name) const = 0;
  // The argument `name` when it is a whole number.
  virtual std::optional<std::int64_t> whole_number(std::string_view name) const = 0;
};

// The command table: the name of the one argument a command takes ("content" for save_backup and
// save_backup_part, "message" for confirm_restore, "id" for read_snapshot, "handle" for the
// updater's download, progress, install and close, "business", "code", "device", "operations" or
// "after" for the sync rows; "" for a command that takes none), or nothing for a name that is not a
// command.
std::optional<std::string_view> argument_name(std::string_view command);

// The name of the second, optional text argument a command takes ("name" for save_spreadsheet:
// the file name its save dialog proposes; "name" for sync_pair, "business" for
// sync_write_segment and sync_read_segments), "" for none, or nothing for a name that is
// not a command.
std::optional<std::string_view> option_name(std::string_view command);

// The permission the application description must grant a window for `command`, or nothing for
// a name that is not a command.
std::optional<std::string_view> permission_of(std::string_view command);

// The one entry of a page's call, on the UI thread: `command` (nothing when the page sent no
// name) must be in the table and permitted to the window `window_label`, and its argument must
// be there as the row declares; otherwise the call is refused with the table's sentence. Answers
// exactly once, on the UI thread.
void dispatch(Environment& env, const AppDescription& description, const std::string& window_label,
              const std::optional<std::string>& command, const PageArguments& arguments,
              const Reply& reply);

// Runs one call. Called on the UI thread; `reply` is called exactly once, on the UI thread, also
// when the command fails inside or `command` is not in the table. Calls may overlap.
void run(Environment& env, std::string_view command, const Text& argument, const Reply& reply);
void run(Environment& env, std::string_view command, std::string argument, const Reply& reply);
// The same with the row's second text (see `option_name`), as the page sent it, or nothing.
void run(Environment& env, std::string_view command, const Text& argument,
         const std::optional<std::string>& option, const Reply& reply);

// The page that handed over parts of a backup is gone (a new page loads): its parts go too, so
// they can never lead another save's text.
void discard_backup_parts(Environment& env);

}  // namespace quintara::commands
