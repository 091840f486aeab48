// Which addresses the web view may navigate to: only the application's own origin.
#pragma once

#include <string_view>

namespace quintara {

// True when the address has the given scheme and host and no explicit port; path, query and
// fragment do not matter. Scheme and host compare without regard to case, as URLs do.
bool navigation_allowed(std::string_view address, std::string_view scheme, std::string_view host);

}  // namespace quintara
