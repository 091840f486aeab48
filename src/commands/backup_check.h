// The host's check of a backup text before it asks where to save it: size, JSON, kind. The rest
// of the backup is the page's to validate.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "../result.h"

namespace quintara::commands {

// Fails with the page's text of the first check that fails, in this order: more than
// kMaxBackupBytes, not one complete JSON value, not a record whose `kind` is kBackupKind.
// Streams the text: memory use does not grow with the size of the backup.
Status check_backup(std::string_view content);
// The same check of the text made of `pieces` one after the other, read where they lie.
Status check_backup(const std::vector<std::string_view>& pieces);

// The first check alone: whether a text of `bytes` bytes may be a backup at all.
bool backup_size_fits(std::size_t bytes);

}  // namespace quintara::commands
