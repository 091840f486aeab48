/*
 * Checks navigation_allowed against a table of addresses. Only the given scheme on exactly the
 * given host may pass, in any letter case and with any path, query or fragment after it. A port, a
 * user part, a longer or different host, another scheme, a scheme without '//' and the empty
 * address are all refused.
 */
#include "navigation.h"

#include <gtest/gtest.h>

namespace quintara {
namespace {

TEST(Navigation, OnlyTheApplicationsOwnOriginIsAllowed) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"quintara://localhost/index.html", true},
      {"quintara://localhost/index.html#sales", true},
      {"quintara://localhost/?x=1", true},
      {"quintara://localhost", true},
      {"QUINTARA://LocalHost/index.html", true},
      {"quintara://localhost:8080/index.html", false},
      {"quintara://localhost.evil.com/", false},
      {"quintara://evil.com/localhost", false},
      {"quintara://user@localhost/", false},
      {"quintara:localhost/index.html", false},
      {"https://localhost/index.html", false},
      {"http://127.0.0.1:9/", false},
      {"about:blank", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Each row streams its address into the failure message, so a failing case can be found in the
    // table.
    EXPECT_EQ(navigation_allowed(c.address, "quintara", "localhost"), c.allowed) << c.address;
  }
}

}  // namespace
}  // namespace quintara
