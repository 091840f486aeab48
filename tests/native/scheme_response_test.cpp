#include "scheme_response.h"

#include <gtest/gtest.h>

#include "app_description.h"

namespace quintara {
namespace {

// Only the window's document carries the policy, completed with the nonces of this one answer;
// the other documents are served without one; the baseline page exists only for automation.
TEST(SchemeResponse, OnlyTheWindowsDocumentCarriesThePolicy) {
  const auto& description = app_description();
  const auto nonce = [] { return std::uint64_t{7}; };
  const auto page =
      respond(description, "/" + description.window.document, false, {"'sha256-x='"}, nonce);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.policy.find("'nonce-7'"), std::string::npos) << page.policy;
  EXPECT_NE(page.policy.find("'sha256-x='"), std::string::npos) << page.policy;
  EXPECT_EQ(page.bytes.find(description.nonce_placeholder), std::string::npos);

  struct Case {
    std::string path;
    bool automation;
    int status;
  };
  const Case others[] = {
      {"/app.js", false, 200},
      {"/missing.js", false, 404},
      {"/../index.html", false, 404},
      {std::string(kEmptyPagePath), false, 404},
      {std::string(kEmptyPagePath), true, 200},
  };
  for (const auto& c : others) {
    const auto answer = respond(description, c.path, c.automation, {}, nonce);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_TRUE(answer.policy.empty()) << c.path;
  }
}

}  // namespace
}  // namespace quintara
