// Quintara Desktop: a thin host that opens one window on the embedded page.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app_description.h"
#include "shell/build_settings.h"
#include "shell/shell.h"

// Test builds let a WebDriver session drive the window; the program users get refuses to be
// driven (CMake option QUINTARA_AUTOMATION, off for `make install` and `make release`).
#ifndef QUINTARA_AUTOMATION
#define QUINTARA_AUTOMATION 0
#endif

int main(int argc, char** argv) {
  quintara::shell::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The updater asks a freshly unpacked version for its version before switching to it.
    if (arg == "--version") {
      const auto& description = quintara::app_description();
      return std::puts(quintara::shell::build_settings::running_version(description).c_str()) < 0;
    }
    if (arg == "--automation") {
      if (QUINTARA_AUTOMATION == 0) {
        std::fputs("Esta versão do Quintara Desktop não aceita --automation.\n", stderr);
        return 2;
      }
      options.automation = true;
    }
    if (arg.rfind("--start-path=", 0) == 0) options.start_path = arg.substr(13);
  }
  // Start-up paths other than the automation hooks take no arguments; GTK reads its own.
  if (!options.automation) options.start_path.clear();
  try {
    return quintara::shell::run(argc, argv, quintara::app_description(), options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Não foi possível iniciar o Quintara Desktop: %s\n", error.what());
    return 101;
  }
}
