// The updater service on the command bridge: the page's updater operations arrive here from the
// bridge's message handler and go to the toolkit-free updater (src/updater/).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "../app_description.h"

namespace quintara::shell::updater_glue {

// Makes the service from the description and the build's updater settings. `quit` closes the
// window; after an install the shell's loop ends and `restart_if_installed` takes over.
// `before_install` runs on the updater's thread right before a release is installed.
void start(const AppDescription& description, std::function<void(std::function<void()>)> post,
           const std::function<void()>& quit, std::function<void()> before_install);

// Answers `reply` when `command` is an updater operation (permitted to `window_label` or not)
// and gives true; false leaves the message to the program's commands.
bool handle(const AppDescription& description, const std::string& command, JSCValue* message,
            WebKitScriptMessageReply* reply);

// After the loop has ended: when an update was installed, replaces this process with the new
// version (same arguments). Returns only when there is nothing to start or starting failed.
void restart_if_installed(char** argv);

}  // namespace quintara::shell::updater_glue
