#include "save_spreadsheet.h"

#include <cerrno>
#include <cstddef>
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is not a valid one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return at + i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(0);
  if (lead >= 0x01 && lead <= 0x7F) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

Error failed_write() { return Error{spreadsheet_not_saved(std::generic_category().message(EIO))}; }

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
          if (!written.ok()) return Error{spreadsheet_not_saved(written.error())};
          return written;
        } catch (...) {
          return Error{spreadsheet_not_saved(describe_current_exception())};
        }
      },
      [call](const Status& result) { finish(call, result); }, failed_write());
}

void ask_where(Environment& env, const std::shared_ptr<Call>& call, Text text) {
  const SaveDialogOptions options{
      std::string(kSpreadsheetDialogTitle), std::string(kSpreadsheetDialogFilter),
      std::string(kSpreadsheetDialogExtension), std::string(kSpreadsheetProposedName)};
  env.dialogs.ask_save_path(
      options, [call, text = std::move(text)](std::optional<std::filesystem::path> path) {
        try {
          if (!path) return call->succeed(false);
          write(call, text, std::move(*path));
        } catch (...) {
          call->fail(spreadsheet_not_saved(describe_current_exception()));
        }
      });
}

}  // namespace

std::string spreadsheet_not_saved(const std::string& description) {
  return std::string(kSpreadsheetNotSaved) + " " + description;
}

Status check_spreadsheet(std::string_view content) {
  if (content.size() > kMaxSpreadsheetBytes) return Error{std::string(kSpreadsheetTooLarge)};
  if (!content.starts_with(kByteOrderMark)) return Error{std::string(kSpreadsheetInvalid)};
  for (std::size_t at = kByteOrderMark.size(); at < content.size();) {
    const std::size_t length = sequence_length(content, at);
    if (length == 0) return Error{std::string(kSpreadsheetInvalid)};
    at += length;
  }
  return ok_status();
}

void save_spreadsheet(Environment& env, const Text& text, const std::shared_ptr<Call>& call) {
  on_own_thread(
      call->post_to_main(),
      [text]() -> Status {
        try {
          return check_spreadsheet(text.view);
        } catch (...) {
          return Error{spreadsheet_not_saved(describe_current_exception())};
        }
      },
      [&env, call, text](const Status& checked) {
        try {
          if (!checked.ok()) return call->fail(checked.error());
          ask_where(env, call, text);
        } catch (...) {
          call->fail(spreadsheet_not_saved(describe_current_exception()));
        }
      },
      failed_write());
}

}  // namespace quintara::commands
