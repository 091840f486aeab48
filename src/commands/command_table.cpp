#include "command_table.h"

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "backup_commands.h"
#include "call.h"
#include "messages.h"
#include "save_image.h"
#include "save_spreadsheet.h"
#include "snapshot_commands.h"
#include "snapshots/snapshot_store.h"
#include "worker.h"

namespace quintara::commands {
namespace {

struct Command {
  std::string_view name;
  std::string_view argument;
  void (*body)(Environment&, const Text&, const std::shared_ptr<Call>&);
  // What the page gets when the call fails inside, given the system's description of why.
  Answer (*failed_inside)(const std::string& description);
};

Answer save_failed(const std::string& description) {
  return {false, backup_not_saved(description)};
}
// The question was not answered Yes.
Answer question_failed(const std::string&) { return {true, "false"}; }
Answer snapshot_failed(const std::string&) {
  return {false, std::string(snapshots::kSnapshotNotTaken)};
}
Answer spreadsheet_failed(const std::string& description) {
  return {false, spreadsheet_not_saved(description)};
}
Answer snapshots_unreadable(const std::string&) {
  return {false, std::string(kSnapshotsUnreadable)};
}

constexpr Command kCommands[] = {
    {"save_backup", "content", save_backup, save_failed},
    {"save_backup_part", "content", save_backup_part, save_failed},
    {"discard_backup_parts", "", discard_backup_parts, save_failed},
    {"confirm_restore", "message", confirm_restore, question_failed},
    {"list_snapshots", "", list_snapshots, snapshots_unreadable},
    {"read_snapshot", "id", read_snapshot, snapshots_unreadable},
    {"take_snapshot", "", take_snapshot, snapshot_failed},
    {"save_spreadsheet", "content", save_spreadsheet, spreadsheet_failed},
    {"save_image", "content", save_image, image_failed},
};

const Command* find(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string_view> argument_name(std::string_view command) {
  const Command* found = find(command);
  if (found == nullptr) return std::nullopt;
  return found->argument;
}

Text Text::own(std::string text) {
  auto owned = std::make_shared<const std::string>(std::move(text));
  return {*owned, owned};
}

void run(Environment& env, std::string_view command, std::string argument, const Reply& reply) {
  Text text;
  try {
    text = Text::own(std::move(argument));
  } catch (...) {
    const Command* found = find(command);
    return reply(found != nullptr ? found->failed_inside(describe_current_exception())
                                  : Answer{false, std::string(kUnknownCommand)});
  }
  run(env, command, text, reply);
}

void run(Environment& env, std::string_view command, const Text& argument, const Reply& reply) {
  const Command* found = find(command);
  if (found == nullptr) return reply({false, std::string(kUnknownCommand)});
  // A call dropped unanswered (a lost dialog callback) is answered like a failed write.
  std::shared_ptr<Call> call;
  try {
    call = std::make_shared<Call>(reply, env.post_to_main,
                                  found->failed_inside(std::generic_category().message(EIO)));
  } catch (...) {
    return reply(found->failed_inside(describe_current_exception()));
  }
  try {
    found->body(env, argument, call);
  } catch (...) {
    call->answer(found->failed_inside(describe_current_exception()));
  }
}

}  // namespace quintara::commands
