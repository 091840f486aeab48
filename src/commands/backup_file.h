// Writing the backup file and naming it.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "../result.h"

namespace quintara::commands {

// Writes `content` byte for byte into the file at `path`, creating it or replacing an existing
// one, and waits until it is on the disk. The bytes go to a fresh temporary file in the same
// folder, which is synced and then renamed over `path` (and the folder synced): a failure halfway
// (a full disk, a removed drive) removes the temporary file and leaves an earlier backup exactly
// as it was. Fails with the system's description of the error.
Status write_backup_file(const std::filesystem::path& path, std::string_view content);
// The same, for the text made of `pieces` one after the other.
Status write_backup_file(const std::filesystem::path& path,
                         const std::vector<std::string_view>& pieces);

// The dialog's default extension: `chosen` with "." and `extension` added when its file name has
// none ("Backup" -> "Backup.json"); any other name is kept as typed ("Backup.txt").
std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             std::string_view extension);

}  // namespace quintara::commands
