// The program's native commands as the shell sees them: a table of names with their one text
// argument, and one entry point that runs a call and answers it exactly once.
//
// Toolkit-free: the shell hands in what the commands need from the platform (its dialogs and a way
// back to the UI thread), so the commands run in tests without a display.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quintara::snapshots {
class SnapshotStore;
}

namespace quintara::commands {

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
};

// The command table: the name of the one text argument a command takes ("content" for
// save_backup and save_backup_part, "message" for confirm_restore, "id" for read_snapshot; "" for a
// command that takes none), or nothing for a name that is not a command.
std::optional<std::string_view> argument_name(std::string_view command);

// Runs one call. Called on the UI thread; `reply` is called exactly once, on the UI thread, also
// when the command fails inside or `command` is not in the table. Calls may overlap.
void run(Environment& env, std::string_view command, const Text& argument, const Reply& reply);
void run(Environment& env, std::string_view command, std::string argument, const Reply& reply);

// The page that handed over parts of a backup is gone (a new page loads): its parts go too, so
// they can never lead another save's text.
void discard_backup_parts(Environment& env);

}  // namespace quintara::commands
