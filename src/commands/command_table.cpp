#include "command_table.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app_description.h"
#include "backup_commands.h"
#include "call.h"
#include "messages.h"
#include "save_image.h"
#include "save_spreadsheet.h"
#include "snapshot_commands.h"
#include "snapshots/snapshot_store.h"
#include "sync_commands.h"
#include "updater_commands.h"
#include "worker.h"

namespace quintara::commands {
namespace {

// How a row's argument is read from the page: a text, or a whole number (an updater handle) that
// reaches the body as its decimal text.
enum class Kind { none, text, whole_number };

struct Command {
  std::string_view name;
  std::string_view permission;
  std::string_view argument;
  Kind kind;
  void (*body)(Environment&, const Text&, const std::shared_ptr<Call>&);
  // What the page gets when the call fails inside, given the system's description of why.
  Answer (*failed_inside)(const std::string& description);
  // A second text the page may send along (the name a save dialog proposes), or "" for none. A
  // row that names one runs `with_option` instead of `body`; the text reaches it unchecked, or as
  // nothing when the page sent none or sent something else.
  std::string_view option{};
  void (*with_option)(Environment&, const Text&, const std::optional<std::string>&,
                      const std::shared_ptr<Call>&) = nullptr;
};

// An option is a short text (a file name); a longer one is not copied and reaches the body as
// nothing, so a page cannot make the host copy a large text it never uses.
constexpr std::size_t kMaxOptionBytes = 4096;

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
Answer check_failed(const std::string&) { return updater_failed(kUpdateCheckFailed); }
Answer download_failed(const std::string&) { return updater_failed(kUpdateDownloadFailed); }
Answer install_failed(const std::string&) { return updater_failed(kUpdateInstallFailed); }

constexpr Command kCommands[] = {
    {"save_backup", "command:save_backup", "content", Kind::text, save_backup, save_failed},
    {"save_backup_part", "command:save_backup_part", "content", Kind::text, save_backup_part,
     save_failed},
    {"discard_backup_parts", "command:discard_backup_parts", "", Kind::none, discard_backup_parts,
     save_failed},
    {"confirm_restore", "command:confirm_restore", "message", Kind::text, confirm_restore,
     question_failed},
    {"list_snapshots", "command:list_snapshots", "", Kind::none, list_snapshots,
     snapshots_unreadable},
    {"read_snapshot", "command:read_snapshot", "id", Kind::text, read_snapshot,
     snapshots_unreadable},
    {"take_snapshot", "command:take_snapshot", "", Kind::none, take_snapshot, snapshot_failed},
    {"save_spreadsheet", "command:save_spreadsheet", "content", Kind::text, save_spreadsheet,
     spreadsheet_failed, "name", save_named_spreadsheet},
    {"save_image", "command:save_image", "content", Kind::text, save_image, image_failed},
    {"updater_check", "updater:check", "", Kind::none, updater_check, check_failed},
    {"updater_download", "updater:download", "handle", Kind::whole_number, updater_download,
     download_failed},
    {"updater_progress", "updater:download", "handle", Kind::whole_number, updater_progress,
     download_failed},
    {"updater_install", "updater:install", "handle", Kind::whole_number, updater_install,
     install_failed},
    {"updater_close", "core:default", "handle", Kind::whole_number, updater_close, download_failed},
    {"app_version", "core:default", "", Kind::none, app_version, check_failed},
    {"sync_status", "sync:manage", "", Kind::none, sync_status, sync_failed},
    {"sync_this_code", "sync:manage", "", Kind::none, sync_this_code, sync_failed},
    {"sync_turn_on", "sync:manage", "business", Kind::text, sync_turn_on, sync_failed},
    {"sync_turn_off", "sync:manage", "business", Kind::text, sync_turn_off, sync_failed},
    {"sync_pair", "sync:manage", "code", Kind::text, nullptr, sync_failed, "name", sync_pair},
    {"sync_remove_device", "sync:manage", "device", Kind::text, sync_remove_device, sync_failed},
    {"sync_write_segment", "sync:segments", "operations", Kind::text, nullptr, sync_failed,
     "business", sync_write_segment},
    {"sync_read_segments", "sync:segments", "after", Kind::text, nullptr, sync_failed, "business",
     sync_read_segments},
};

// The row's argument as the body takes it, or nothing when the page did not send it as declared.
std::optional<Text> read_argument(const Command& row, const PageArguments& arguments) {
  switch (row.kind) {
    case Kind::none:
      return Text::own("");
    case Kind::text:
      return arguments.text(row.argument);
    case Kind::whole_number:
      if (auto number = arguments.whole_number(row.argument)) {
        return Text::own(std::to_string(*number));
      }
      return std::nullopt;
  }
  return std::nullopt;
}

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

std::optional<std::string_view> option_name(std::string_view command) {
  const Command* found = find(command);
  if (found == nullptr) return std::nullopt;
  return found->option;
}

std::optional<std::string_view> permission_of(std::string_view command) {
  const Command* found = find(command);
  if (found == nullptr) return std::nullopt;
  return found->permission;
}

void dispatch(Environment& env, const AppDescription& description, const std::string& window_label,
              const std::optional<std::string>& command, const PageArguments& arguments,
              const Reply& reply) {
  const Command* found = command ? find(*command) : nullptr;
  if (found == nullptr || !description.permits(window_label, std::string(found->permission))) {
    return reply({false, std::string(kUnknownCommand)});
  }
  std::optional<Text> argument;
  try {
    argument = read_argument(*found, arguments);
  } catch (...) {
    return reply(found->failed_inside(describe_current_exception()));
  }
  if (!argument) return reply({false, std::string(kBadArgument)});
  std::optional<std::string> option;
  if (!found->option.empty()) {
    try {
      auto sent = arguments.text(found->option);
      if (sent && sent->view.size() <= kMaxOptionBytes) option = std::string(sent->view);
    } catch (...) {
      return reply(found->failed_inside(describe_current_exception()));
    }
  }
  run(env, found->name, *argument, option, reply);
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
  run(env, command, argument, std::nullopt, reply);
}

void run(Environment& env, std::string_view command, const Text& argument,
         const std::optional<std::string>& option, const Reply& reply) {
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
    if (found->with_option != nullptr) {
      found->with_option(env, argument, option, call);
    } else {
      found->body(env, argument, call);
    }
  } catch (...) {
    call->answer(found->failed_inside(describe_current_exception()));
  }
}

}  // namespace quintara::commands
