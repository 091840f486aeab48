// The host's check of a backup text before the save dialog: any bytes the page hands over must end
// in a verdict, never in a crash, a hang or memory growing with the text.
#include "commands/backup_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quintara::commands::check_backup(text);
  return 0;
}
