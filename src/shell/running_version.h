// The version this program reports (`--version`, the menu, the updater's comparisons).
#pragma once

#include <string>

#include "../app_description.h"

namespace quintara::shell {

// The description's version, unless this build was configured to report another: only the
// end-to-end tests' builds do, to stand for an older and a newer release of the same sources.
std::string running_version(const AppDescription& description);

}  // namespace quintara::shell
