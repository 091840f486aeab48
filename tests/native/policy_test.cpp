/*
 * Tests how a page's content policy is built. compose_policy keeps the directives in their given
 * order, adds the hashes to script-src and the nonces to style-src. complete_page replaces each
 * nonce placeholder in the HTML with a new value drawn from a NonceSource and lists every value it
 * drew in the policy. The last test pins the application description's policy table, its names and
 * its permissions.
 */
#include "policy.h"

#include <gtest/gtest.h>

#include "app_description.h"

namespace quintara {
namespace {

// Each call returns the next number, starting at `first`, so counting_from(41) yields 41 and then
// 42. That makes the expected HTML and policy predictable.
NonceSource counting_from(std::uint64_t first) {
  return [next = first]() mutable { return next++; };
}

TEST(Policy, ComposesDirectivesInOrderWithNoncesAndHashes) {
  const Directives directives{{"default-src", "'self'"},
                              {"script-src", "'self' 'unsafe-inline'"},
                              {"style-src", "'self' 'unsafe-inline'"}};
  // Nonces print as plain decimal, and the largest uint64 appears in full. The hash goes only to
  // script-src and the nonces only to style-src, while default-src keeps its value as given.
  EXPECT_EQ(compose_policy(directives, {7, 18446744073709551615ull}, {"'sha256-abc='"}),
            "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-abc='; "
            "style-src 'self' 'unsafe-inline' 'nonce-7' 'nonce-18446744073709551615'");
}

TEST(Policy, EachPlaceholderGetsItsOwnNonceAndSource) {
  const auto page = complete_page(R"(<style nonce="@N"></style><style nonce="@N"></style>)", "@N",
                                  {{"style-src", "'self'"}}, {}, counting_from(41));
  EXPECT_EQ(page.html, R"(<style nonce="41"></style><style nonce="42"></style>)");
  EXPECT_EQ(page.policy, "style-src 'self' 'nonce-41' 'nonce-42'");
}

// With random_nonce, two loads of the same HTML must differ in both the page and the policy, so
// one load's nonces never match the next load's.
TEST(Policy, TwoLoadsDrawDifferentNonces) {
  const auto& d = app_description();
  const std::string html = "<style nonce=\"" + d.nonce_placeholder + "\"></style>";
  const auto first = complete_page(html, d.nonce_placeholder, d.policy, {}, random_nonce);
  const auto second = complete_page(html, d.nonce_placeholder, d.policy, {}, random_nonce);
  EXPECT_NE(first.html, second.html);
  EXPECT_NE(first.policy, second.policy);
}

TEST(Policy, DescriptionPolicyIsTheFixedTable) {
  const auto& d = app_description();
  // The table has ten directives, with connect-src at index 5, and its order is part of what is
  // checked.
  ASSERT_EQ(d.policy.size(), 10u);
  EXPECT_EQ(d.policy.front().first, "default-src");
  EXPECT_EQ(d.policy[5].first, "connect-src");
  EXPECT_EQ(d.policy.back(), (std::pair<std::string, std::string>{"form-action", "'self'"}));
  EXPECT_EQ(d.product_name, "Quintara");
  EXPECT_EQ(d.version, "0.1.7");
  EXPECT_TRUE(d.permits("main", "command:save_backup"));
  EXPECT_FALSE(d.permits("other", "command:save_backup"));
  EXPECT_FALSE(d.permits("main", "command:open_file"));
}

}  // namespace
}  // namespace quintara
