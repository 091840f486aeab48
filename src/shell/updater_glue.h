// The updater service for the command table's updater rows: made from the description and the
// build's updater settings, and the restart into a newly installed version.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "../app_description.h"
#include "../commands/updater_commands.h"

namespace quintara::shell::updater_glue {

// Makes the service from the description and the build's updater settings. `quit` closes the
// window; after an install the shell's loop ends and `restart_if_installed` takes over.
// `before_install` runs on the updater's thread right before a release is installed.
std::shared_ptr<commands::Updater> start(const AppDescription& description,
                                         const std::function<void()>& quit,
                                         std::function<void()> before_install);

// After the loop has ended: when an update was installed, replaces this process with the new
// version (same arguments). Returns only when there is nothing to start or starting failed.
void restart_if_installed(char** argv);

}  // namespace quintara::shell::updater_glue
