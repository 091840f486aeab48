#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// The backup's text: the parts handed over before the call, then the call's own text. Shared,
// never copied: it may be close to 1 GB, held once from the page's calls to the end of the write.
using Pieces = std::shared_ptr<const std::vector<Text>>;

std::vector<std::string_view> views_of(const std::vector<Text>& pieces) {
  std::vector<std::string_view> views;
  views.reserve(pieces.size());
  for (const auto& piece : pieces) views.push_back(piece.view);
  return views;
}

void finish(const std::shared_ptr<Call>& call, const Status& result) {
  if (result.ok()) {
    call->succeed(true);
  } else {
    call->fail(result.error());
  }
}

void write(const std::shared_ptr<Call>& call, Pieces text, std::filesystem::path path) {
  on_own_thread(
      call->post_to_main(),
      [text = std::move(text), path = std::move(path)]() -> Status {
        try {
          auto written = write_backup_file(path, views_of(*text));
          if (!written.ok()) return Error{backup_not_saved(written.error())};
          return written;
        } catch (...) {
          return Error{backup_not_saved(describe_current_exception())};
        }
      },
      [call](const Status& result) { finish(call, result); }, failed_write());
}

void ask_where(Environment& env, const std::shared_ptr<Call>& call, Pieces text) {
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

void save_backup_part(Environment& env, const Text& part, const std::shared_ptr<Call>& call) {
  auto& staged = env.backup_parts;
  // Refused as soon as the parts pass the limit, before any more of them cross the bridge.
  if (!backup_size_fits(staged.bytes + part.view.size())) {
    discard_backup_parts(env);
    return call->fail(std::string(kBackupTooLarge));
  }
  staged.parts.push_back(part);
  staged.bytes += part.view.size();
  call->succeed(true);
}

void discard_backup_parts(Environment& env) { env.backup_parts = {}; }

void discard_backup_parts(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  discard_backup_parts(env);
  call->succeed(true);
}

void save_backup(Environment& env, const Text& last, const std::shared_ptr<Call>& call) {
  auto pieces = std::move(env.backup_parts.parts);
  discard_backup_parts(env);
  pieces.push_back(last);
  const Pieces text = std::make_shared<const std::vector<Text>>(std::move(pieces));
  on_own_thread(
      call->post_to_main(),
      [text]() -> Status {
        try {
          return check_backup(views_of(*text));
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
