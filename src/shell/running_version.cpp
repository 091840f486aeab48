/*
 * Reports the version the build was configured with when that text is non-empty, and the
 * description's version otherwise.
 */
#include "running_version.h"

#include "updater_build_settings.h"

namespace quintara::shell {

std::string running_version(const AppDescription& description) {
  return *updater_glue::kBuildVersion != '\0' ? std::string(updater_glue::kBuildVersion)
                                              : description.version;
}

}  // namespace quintara::shell
