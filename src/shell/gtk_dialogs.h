// The system's dialogs on GTK 3: the native file chooser for saving and a message dialog for a
// yes-or-no question. Neither has an owner window, so the main window stays usable meanwhile.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "../commands/command_table.h"

namespace quintara::shell {

class GtkDialogs final : public commands::Dialogs {
 public:
  void ask_save_path(const commands::SaveDialogOptions& options,
                     std::function<void(std::optional<std::filesystem::path>)> done) override;
  void ask_yes_no(const std::string& title, const std::string& text,
                  std::function<void(bool yes)> done) override;
};

}  // namespace quintara::shell
