#include "save_spreadsheet.h"

#include <cstddef>
#include <memory>
#include <string>

#include "save_export.h"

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
  save_export(env,
              {{std::string(kSpreadsheetDialogTitle), std::string(kSpreadsheetDialogFilter),
                std::string(kSpreadsheetDialogExtension), std::string(kSpreadsheetProposedName)},
               [text]() -> Result<ExportBytes> {
                 auto checked = check_spreadsheet(text.view);
                 if (!checked.ok()) return Error{checked.error()};
                 return ExportBytes{{text.view}, text.owner};
               },
               spreadsheet_not_saved},
              call);
}

}  // namespace quintara::commands
