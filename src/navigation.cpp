#include "navigation.h"

#include <algorithm>
#include <cctype>

namespace quintara {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool navigation_allowed(std::string_view address, std::string_view scheme, std::string_view host) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || !equal_ignoring_case(address.substr(0, colon), scheme)) {
    return false;
  }
  auto rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  // The authority ends at the first slash, question mark or number sign.
  const auto end = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, end);
  // User information or a port makes it another origin, or an ambiguous one.
  if (authority.find_first_of("@:\\") != std::string_view::npos) return false;
  return equal_ignoring_case(authority, host);
}

}  // namespace quintara
