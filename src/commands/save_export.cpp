/*
 * Saves an export in three steps that all answer one shared Call. The prepare function runs on a
 * thread of its own. The UI thread then opens the save dialog with the prepared bytes. The write
 * to the chosen path runs on another thread before the page is answered. A cancelled dialog
 * answers false instead of failing. Thrown exceptions and write errors reach the page in the
 * caller's not_saved wording, and a thread that never reports answers as an EIO write failure.
 */
#include "save_export.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "backup_file.h"
#include "worker.h"

namespace quintara::commands {
namespace {

using NotSaved = std::string (*)(const std::string&);
using Bytes = std::shared_ptr<const ExportBytes>;

// A thread that never reports counts as a failed write.
Error failed_write(NotSaved not_saved) {
  // Built up front, before any thread starts: the system's EIO text inside the caller's sentence.
  return Error{not_saved(std::generic_category().message(EIO))};
}

void finish(const std::shared_ptr<Call>& call, const Status& result) {
  if (result.ok()) {
    call->succeed(true);
  } else {
    call->fail(result.error());
  }
}

void write(const std::shared_ptr<Call>& call, NotSaved not_saved, Bytes bytes,
           std::filesystem::path path) {
  on_own_thread(
      call->post_to_main(),
      [not_saved, bytes = std::move(bytes), path = std::move(path)]() -> Status {
        try {
          auto written = write_backup_file(path, bytes->pieces);
          // The writer's system description is put inside the caller's sentence.
          if (!written.ok()) return Error{not_saved(written.error())};
          return written;
        } catch (...) {
          return Error{not_saved(describe_current_exception())};
        }
      },
      [call](const Status& result) { finish(call, result); }, failed_write(not_saved));
}

void ask_where(Environment& env, const std::shared_ptr<Call>& call, const SaveDialogOptions& dialog,
               NotSaved not_saved, Bytes bytes) {
  env.dialogs.ask_save_path(dialog, [call, not_saved, bytes = std::move(bytes)](
                                        std::optional<std::filesystem::path> path) {
    try {
      // A cancelled or closed dialog is no failure: the page gets false.
      if (!path) return call->succeed(false);
      write(call, not_saved, bytes, std::move(*path));
    } catch (...) {
      call->fail(not_saved(describe_current_exception()));
    }
  });
}

}  // namespace

void save_export(Environment& env, SaveExport what, const std::shared_ptr<Call>& call) {
  const NotSaved not_saved = what.not_saved;
  // The checked bytes cross from the checking thread to the UI thread here; taken out of it there,
  // so the content is let go as soon as its write ends.
  auto prepared = std::make_shared<std::optional<Bytes>>();
  on_own_thread(
      call->post_to_main(),
      [prepare = std::move(what.prepare), not_saved, prepared]() -> Status {
        try {
          auto bytes = prepare();
          if (!bytes.ok()) return Error{bytes.error()};
          *prepared = std::make_shared<const ExportBytes>(std::move(bytes.value()));
          return ok_status();
        } catch (...) {
          return Error{not_saved(describe_current_exception())};
        }
      },
      [&env, call, dialog = std::move(what.dialog), not_saved, prepared](const Status& checked) {
        try {
          // A prepare error, such as a backup check's text, reaches the page unwrapped.
          if (!checked.ok()) return call->fail(checked.error());
          // Reached only after prepare succeeded, so prepared holds a value here.
          Bytes bytes = std::move(prepared->value());
          prepared->reset();
          ask_where(env, call, dialog, not_saved, std::move(bytes));
        } catch (...) {
          call->fail(not_saved(describe_current_exception()));
        }
      },
      failed_write(not_saved));
}

}  // namespace quintara::commands
