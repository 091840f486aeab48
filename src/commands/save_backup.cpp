#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup_check.h"
#include "backup_commands.h"
#include "messages.h"
#include "save_export.h"

namespace quintara::commands {
namespace {

// The backup's text: the parts handed over before the call, then the call's own text. Shared,
// never copied: it may be close to 1 GB, held once from the page's calls to the end of the write.
using Pieces = std::shared_ptr<const std::vector<Text>>;

std::vector<std::string_view> views_of(const std::vector<Text>& pieces) {
  std::vector<std::string_view> views;
  views.reserve(pieces.size());
  for (const auto& piece : pieces) views.push_back(piece.view);
  return views;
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
  Pieces text = std::make_shared<const std::vector<Text>>(std::move(pieces));
  save_export(env,
              {{std::string(kSaveDialogTitle), std::string(kSaveDialogFilter),
                std::string(kSaveDialogExtension), std::string(kSaveDialogProposedName)},
               [text = std::move(text)]() -> Result<ExportBytes> {
                 auto views = views_of(*text);
                 auto checked = check_backup(views);
                 if (!checked.ok()) return Error{checked.error()};
                 return ExportBytes{std::move(views), text};
               },
               backup_not_saved},
              call);
}

}  // namespace quintara::commands
