// save_spreadsheet: a CSV table the page made for the accountant, written where the user chooses
// in the system's save dialog. Narrow on purpose: only text that looks like the page's own
// spreadsheets (UTF-8 with its byte-order mark, within its size limit) is written.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../result.h"
#include "call.h"
#include "command_table.h"

namespace quintara::commands {

// Every list of a business full, with a hundred items of long names on each sale, stays below.
inline constexpr std::size_t kMaxSpreadsheetBytes = 256'000'000;

inline constexpr std::string_view kSpreadsheetTooLarge = "A planilha excede 256 MB.";
inline constexpr std::string_view kSpreadsheetInvalid = "Planilha CSV inválida.";
// Followed by a space and the system's description of the error.
inline constexpr std::string_view kSpreadsheetNotSaved = "Não foi possível salvar a planilha:";
inline constexpr std::string_view kSpreadsheetDialogTitle = "Salvar planilha para o contador";
inline constexpr std::string_view kSpreadsheetDialogFilter = "CSV";
inline constexpr std::string_view kSpreadsheetDialogExtension = "csv";
// Proposed when the page names no file, or a name that is not a plain one.
inline constexpr std::string_view kSpreadsheetProposedName = "Quintara-planilha.csv";
// The longest name the page may propose, in bytes: a table's name and a period fit well within
// it, and every file system takes it whole.
inline constexpr std::size_t kMaxProposedNameBytes = 120;

// Whether `content` may be written: within the limit, starting with the UTF-8 byte-order mark,
// valid UTF-8 without NUL bytes.
Status check_spreadsheet(std::string_view content);

// The name the save dialog proposes for the name `asked` by the page: `asked` itself when it is a
// plain file name (valid UTF-8 within kMaxProposedNameBytes; no folder separator, "..", control,
// direction or reserved character; not hidden; ending in ".csv" after a stem), otherwise
// kSpreadsheetProposedName. The page chooses a name only, never the folder: the user does.
std::string proposed_spreadsheet_name(const std::optional<std::string>& asked);

// Checks the text off the UI thread, asks where to save it, writes it on a thread of its own;
// answers true (written), false (cancelled) or a failure text.
void save_spreadsheet(Environment& env, const Text& content, const std::shared_ptr<Call>& call);
// The same, with the dialog proposing `name` when it is a plain one (see above).
void save_named_spreadsheet(Environment& env, const Text& content,
                            const std::optional<std::string>& name,
                            const std::shared_ptr<Call>& call);

std::string spreadsheet_not_saved(const std::string& description);

}  // namespace quintara::commands
