// Installing a verified release on Linux. The installed layout (made by `make install`):
//
//   <root>/versions/<version>/quintara, webext/…   one folder per installed version
//   <root>/current -> versions/<version>            switched atomically by rename
//   <prefix>/bin/quintara -> <root>/current/quintara
//
// The running executable lives in <root>/versions/<version>/, which is how a copy knows it can
// be updated; a copy run from anywhere else (the build folder) cannot be.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "../result.h"

namespace quintara::updater {

// The start of every failure that means "this copy cannot be updated here"; the page shows its
// own sentence for it.
inline constexpr const char* kNotUpdatable = "not updatable: ";

// The installation root of the executable at `executable`, or a kNotUpdatable failure.
Result<std::filesystem::path> installation_root(const std::filesystem::path& executable);

// How long the new program may take to print its version before it is killed and the install
// refused: a healthy program answers in milliseconds, without opening a window.
inline constexpr std::chrono::milliseconds kVersionLimit{10000};

// Unpacks the verified `package` beside the installed versions, asks the new executable for its
// version (it must print `version` within `version_limit`), then switches <root>/current to it
// and syncs the folder. The previous version stays for rollback. Gives the new executable's path.
Result<std::filesystem::path> install_release(
    const std::filesystem::path& root, const std::filesystem::path& package,
    const std::string& version, std::chrono::milliseconds version_limit = kVersionLimit);

// Removes what an interrupted install left in <root>/versions: unpacked folders never switched to
// and earlier copies moved aside, unless the process that made them still runs. Installed
// versions, the previous one kept for rollback among them, stay.
void remove_install_leftovers(const std::filesystem::path& root);

}  // namespace quintara::updater
