// What the host needs from a window shell. The GTK/WebKit implementation lives in this folder;
// another platform's backend would provide the same entry point.
#pragma once

#include <string>

#include "../app_description.h"

namespace quintara::shell {

struct Options {
  // Lets a WebDriver session drive the one window (tests only).
  bool automation = false;
  // Path of the first document, for tests and benchmarks; empty means the window's document.
  std::string start_path;
};

// Starts the shell, opens the window and runs until it closes; returns the exit status.
int run(int argc, char** argv, const AppDescription& description, const Options& options);

}  // namespace quintara::shell
