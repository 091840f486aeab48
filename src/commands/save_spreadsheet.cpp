/*
 * Checks CSV text and the file name the page proposes before save_export writes the text.
 * sequence_length validates one UTF-8 sequence at a time, and code_point decodes it.
 * check_spreadsheet uses the validation on the content; plain_spreadsheet_name adds character, dot
 * and suffix rules for names. The page's text is passed on as its own view and owner, with no
 * copy.
 */
#include "save_spreadsheet.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "save_export.h"

namespace quintara::commands {
namespace {

// The UTF-8 byte-order mark that the content must start with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is not a valid one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t sequence_length(std::string_view text, std::size_t at) {
  // Reads bytes without a bounds check. byte(0) needs at < size, which both loops ensure, and
  // every later byte is read only after follows has checked the position.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return at + i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(0);
  // A NUL lead byte falls through to 0, so NUL is refused wherever it appears.
  if (lead >= 0x01 && lead <= 0x7F) return 1;
  // Lead bytes 0xC0 and 0xC1 would only start overlong two-byte forms, so the range begins at
  // 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  // The tighter second-byte ranges exclude overlong forms after 0xE0 and 0xF0, surrogates after
  // 0xED, and code points past U+10FFFF after 0xF4. 0xE0 and 0xED are tested before the general
  // 0xE1–0xEF range, so they never reach it.
  if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

// The code point of the valid `length`-byte sequence at `at`.
char32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 1) return byte(0);
  // Masks indexed by sequence length, keeping the payload bits of the lead byte. Example: C3 A9
  // gives (0xC3 & 0x1F) = 3, then (3 << 6) | 0x29 = 233, which is U+00E9.
  constexpr unsigned kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t point = byte(0) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3Fu);
  return point;
}

// Characters a proposed name may not hold: controls (C0, DEL, C1), the line and paragraph
// separators, the marks and overrides that change the direction of the text shown (they can
// make "abc.exe" look like another name), invisible ones, and what a file system reserves.
bool refused_in_name(char32_t point) {
  // C0 controls, DEL and C1 controls.
  if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return true;
  if (point == 0x061C || (point >= 0x200B && point <= 0x200F) || point == 0x2028 ||
      point == 0x2029 || (point >= 0x202A && point <= 0x202E) ||
      (point >= 0x2060 && point <= 0x2069) || point == 0xFEFF) {
    return true;
  }
  // Folder separators and characters that common file systems reserve; '/' and '\\' also keep the
  // name from reaching another folder.
  constexpr std::u32string_view kReserved = U"/\\:*?\"<>|";
  return kReserved.find(point) != std::u32string_view::npos;
}

bool plain_spreadsheet_name(std::string_view name) {
  const std::string suffix = "." + std::string(kSpreadsheetDialogExtension);
  // A name must be longer than ".csv", so ".csv" alone is refused, and it may be at most
  // kMaxProposedNameBytes bytes.
  if (name.size() > kMaxProposedNameBytes || name.size() <= suffix.size()) return false;
  if (!name.ends_with(suffix) || name.starts_with('.') || name.starts_with(' ')) return false;
  // Any "..", not only a leading one, is refused.
  if (name.find("..") != std::string_view::npos) return false;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequence_length(name, at);
    // Invalid UTF-8 and every refused code point reject the whole name; nothing is stripped or
    // replaced.
    if (length == 0 || refused_in_name(code_point(name, at, length))) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string proposed_spreadsheet_name(const std::optional<std::string>& asked) {
  // An absent name, or one that is not plain, falls back to the fixed proposed name without
  // reporting an error.
  if (asked && plain_spreadsheet_name(*asked)) return *asked;
  return std::string(kSpreadsheetProposedName);
}

std::string spreadsheet_not_saved(const std::string& description) {
  return std::string(kSpreadsheetNotSaved) + " " + description;
}

Status check_spreadsheet(std::string_view content) {
  // The size check comes first, so an oversized text is refused without being scanned.
  if (content.size() > kMaxSpreadsheetBytes) return Error{std::string(kSpreadsheetTooLarge)};
  if (!content.starts_with(kByteOrderMark)) return Error{std::string(kSpreadsheetInvalid)};
  // The scan starts after the mark; content made of the mark alone passes.
  for (std::size_t at = kByteOrderMark.size(); at < content.size();) {
    const std::size_t length = sequence_length(content, at);
    if (length == 0) return Error{std::string(kSpreadsheetInvalid)};
    at += length;
  }
  return ok_status();
}

void save_spreadsheet(Environment& env, const Text& text, const std::shared_ptr<Call>& call) {
  // With no name, the dialog proposes kSpreadsheetProposedName.
  save_named_spreadsheet(env, text, std::nullopt, call);
}

void save_named_spreadsheet(Environment& env, const Text& text,
                            const std::optional<std::string>& name,
                            const std::shared_ptr<Call>& call) {
  save_export(env,
              {{std::string(kSpreadsheetDialogTitle), std::string(kSpreadsheetDialogFilter),
                std::string(kSpreadsheetDialogExtension), proposed_spreadsheet_name(name)},
               [text]() -> Result<ExportBytes> {
                 auto checked = check_spreadsheet(text.view);
                 if (!checked.ok()) return Error{checked.error()};
                 // The piece is the page's own view, and text.owner keeps it alive for the write,
                 // so a text of up to 256 MB is never copied.
                 return ExportBytes{{text.view}, text.owner};
               },
               spreadsheet_not_saved},
              call);
}

}  // namespace quintara::commands
