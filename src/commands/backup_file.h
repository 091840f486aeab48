// Writing the backup file and naming it.
#pragma once

#include <filesystem>
#include <string_view>

#include "../result.h"

namespace quintara::commands {

// Writes `content` byte for byte into the file at `path`, creating it or emptying an existing one,
// and waits until it is on the disk. The bytes go straight into that file (no temporary file and
// rename): the user chose that file, with its owner and permissions. Fails with the system's
// description of the error.
Status write_backup_file(const std::filesystem::path& path, std::string_view content);

// The dialog's default extension: `chosen` with "." and `extension` added when its file name has
// none ("Backup" -> "Backup.json"); any other name is kept as typed ("Backup.txt").
std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             std::string_view extension);

}  // namespace quintara::commands
