/*
 * Hands out the generated header's updater constants and picks which version this build reports.
 */
#include "build_settings.h"

#include "updater_build_settings.h"

namespace quintara::shell::build_settings {

std::string_view endpoint() { return updater_glue::kBuildEndpoint; }
std::string_view public_key() { return updater_glue::kBuildPublicKey; }
std::string_view certificate_authority() { return updater_glue::kBuildCertificateAuthority; }

std::string running_version(const AppDescription& description) {
  const std::string_view version = updater_glue::kBuildVersion;
  // An empty configured version falls back to the description's own; any other is returned as a
  // copy.
  return version.empty() ? description.version : std::string(version);
}

}  // namespace quintara::shell::build_settings
