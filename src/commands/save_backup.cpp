#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "backup_check.h"
#include "backup_commands.h"
#include "backup_file.h"
#include "messages.h"
#include "worker.h"

namespace quintara::commands {
namespace {

// A writing thread that never reports counts as a failed write.
Error failed_write() { return Error{backup_not_saved(std::generic_category().message(EIO))}; }

SaveDialogOptions save_dialog_options() {
  return {std::string(kSaveDialogTitle), std::string(kSaveDialogFilter),
          std::string(kSaveDialogExtension), std::string(kSaveDialogProposedName)};
}

void finish(const std::shared_ptr<Call>& call, const Status& result) {
  if (result.ok()) {
    call->succeed(true);
  } else {
    call->fail(result.error());
  }
}

void write(const std::shared_ptr<Call>& call, Text text, std::filesystem::path path) {
  on_own_thread(
      call->post_to_main(),
      [text = std::move(text), path = std::move(path)]() -> Status {
        try {
          auto written = write_backup_file(path, text.view);
          if (!written.ok()) return Error{backup_not_saved(written.error())};
          return written;
        } catch (...) {
          return Error{backup_not_saved(describe_current_exception())};
        }
      },
      [call](const Status& result) { finish(call, result); }, failed_write());
}

void ask_where(Environment& env, const std::shared_ptr<Call>& call, Text text) {
  env.dialogs.ask_save_path(save_dialog_options(), [call, text = std::move(text)](
                                                       std::optional<std::filesystem::path> path) {
    try {
      if (!path) return call->succeed(false);
      write(call, text, std::move(*path));
    } catch (...) {
      call->fail(backup_not_saved(describe_current_exception()));
    }
  });
}

}  // namespace

std::string backup_not_saved(const std::string& description) {
  return std::string(kBackupNotSaved) + " " + description;
}

void save_backup(Environment& env, const Text& text, const std::shared_ptr<Call>& call) {
  // The text is shared, never copied: it may be close to 1 GB, held once from the page's call to
  // the end of the write.
  on_own_thread(
      call->post_to_main(),
      [text]() -> Status {
        try {
          return check_backup(text.view);
        } catch (...) {
          return Error{backup_not_saved(describe_current_exception())};
        }
      },
      [&env, call, text](const Status& checked) {
        try {
          if (!checked.ok()) return call->fail(checked.error());
          ask_where(env, call, text);
        } catch (...) {
          call->fail(backup_not_saved(describe_current_exception()));
        }
      },
      failed_write());
}

}  // namespace quintara::commands
