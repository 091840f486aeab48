// The channel's manifest comes from the network: any bytes must end in an offer or a failure,
// never in a crash, a hang or an exception escaping the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quintara::updater::parse_manifest(text, "linux-x86_64");
  return 0;
}
