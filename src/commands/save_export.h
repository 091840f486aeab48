// save_export: the one way a text or picture the page made leaves for a file the user picks. Each
// export (a backup, a spreadsheet, a receipt's image) is a description: its dialog, how its content
// is checked and becomes bytes, and its failure sentence. The steps are the same for all: check
// off the UI thread, ask where, write through the synced temporary file and rename.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../result.h"
#include "call.h"
#include "command_table.h"

namespace quintara::commands {

// What an export writes: its pieces one after the other, and what keeps their bytes alive until
// the write ends (a backup near 1 GB is never copied on its way to the disk).
struct ExportBytes {
  std::vector<std::string_view> pieces;
  std::shared_ptr<const void> owner;
};

struct SaveExport {
  SaveDialogOptions dialog;
  // Runs off the UI thread: checks the content and gives the bytes to write, or the sentence the
  // page shows for a refused content (no dialog is shown then).
  std::function<Result<ExportBytes>()> prepare;
  // The failure sentence, given the system's description of the error.
  std::string (*not_saved)(const std::string& description);
};

// Checks, asks where to save, writes on a thread of its own; answers true (written), false
// (cancelled) or a failure text, exactly once.
void save_export(Environment& env, SaveExport what, const std::shared_ptr<Call>& call);

}  // namespace quintara::commands
