/*
 * Fills the nonce placeholders of the window's page and builds its content security policy, so
 * each number written into the page appears as a style-src nonce and each injected script's hash
 * as a script-src source.
 */
#include "policy.h"

#include <random>

namespace quintara {

std::uint64_t random_nonce() {
  static thread_local std::random_device device;
  // Two draws of the device, the first shifted into the high 32 bits.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::string compose_policy(const Directives& directives, const std::vector<std::uint64_t>& nonces,
                           const std::vector<std::string_view>& script_hashes) {
  std::string policy;
  for (const auto& [name, sources] : directives) {
    if (!policy.empty()) policy += "; ";
    policy += name;
    policy += ' ';
    policy += sources;
    if (name == "style-src") {
      // Example: default-src 'self' then style-src 'self' with nonce 7 give "default-src 'self';
      // style-src 'self' 'nonce-7'".
      for (auto nonce : nonces) policy += " 'nonce-" + std::to_string(nonce) + "'";
    } else if (name == "script-src") {
      for (auto hash : script_hashes) {
        policy += ' ';
        policy += hash;
      }
    }
  }
  return policy;
}

ServedPage complete_page(std::string_view html, std::string_view placeholder,
                         const Directives& directives,
                         const std::vector<std::string_view>& script_hashes,
                         const NonceSource& next_nonce) {
  ServedPage page;
  std::vector<std::uint64_t> nonces;
  page.html.reserve(html.size() + 64);
  std::size_t start = 0;
  // An empty placeholder skips the loop, so the page is copied unchanged and no nonces are added.
  for (auto at = html.find(placeholder); !placeholder.empty() && at != std::string_view::npos;
       at = html.find(placeholder, start)) {
    nonces.push_back(next_nonce());
    page.html.append(html.substr(start, at - start));
    page.html += std::to_string(nonces.back());
    start = at + placeholder.size();
  }
  page.html.append(html.substr(start));
  page.policy = compose_policy(directives, nonces, script_hashes);
  return page;
}

}  // namespace quintara
