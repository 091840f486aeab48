// This build's own updater settings and reported version. cmake/updater.cmake bakes them into a
// generated header that only build_settings.cpp reads, so a test build differs from this one in
// that one small source; nothing at run time can change any of them.
#pragma once

#include <string>
#include <string_view>

#include "../app_description.h"

namespace quintara::shell::build_settings {

// The channel's https address, the base64 minisign public-key file and an extra trusted
// certificate authority (PEM); empty when the build sets none.
std::string_view endpoint();
std::string_view public_key();
std::string_view certificate_authority();

// The description's version, unless this build was configured to report another: only the
// end-to-end tests' builds do, to stand for an older and a newer release of the same sources.
std::string running_version(const AppDescription& description);

}  // namespace quintara::shell::build_settings
