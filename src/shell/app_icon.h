// The application icon: the brand's three rising bars on its dark green square.
#pragma once

namespace quintara::shell {

inline constexpr const char kAppIconSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 24 24">)"
    R"(<rect width="24" height="24" rx="5" fill="#15383c"/>)"
    R"(<g fill="#bfe8cf"><rect x="5" y="13" width="3.6" height="6" rx="1"/>)"
    R"(<rect x="10.2" y="9.5" width="3.6" height="9.5" rx="1"/>)"
    R"(<rect x="15.4" y="5" width="3.6" height="14" rx="1"/></g></svg>)";

}  // namespace quintara::shell
