// The navigation rule judges every address the page (or a link in a stored text) asks for. An
// address it lets through must name the application's own scheme and host, with nothing that could
// make it another origin.
#include "navigation.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  if (!quintara::navigation_allowed(address, "quintara", "localhost")) return 0;
  const std::string prefix = "quintara://localhost";
  const std::string seen = lower(address.substr(0, prefix.size()));
  const bool ends_there =
      address.size() == prefix.size() ||
      std::string_view("/?#").find(address[prefix.size()]) != std::string_view::npos;
  if (seen != prefix || !ends_there) std::abort();
  return 0;
}
