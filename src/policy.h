// The page's content security policy, completed per load of index.html.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quintara {

using Directives = std::vector<std::pair<std::string, std::string>>;

struct ServedPage {
  std::string html;
  std::string policy;
};

// Source of fresh nonces; the real one draws from the system's random device.
using NonceSource = std::function<std::uint64_t()>;
std::uint64_t random_nonce();

// The policy text: directives in order, "name sources" joined by "; ", with the nonce sources
// appended to style-src and the hash sources appended to script-src.
std::string compose_policy(const Directives& directives, const std::vector<std::uint64_t>& nonces,
                           const std::vector<std::string_view>& script_hashes);

// Replaces each nonce placeholder of the page with a fresh number and composes the matching policy.
ServedPage complete_page(std::string_view html, std::string_view placeholder,
                         const Directives& directives,
                         const std::vector<std::string_view>& script_hashes,
                         const NonceSource& next_nonce);

}  // namespace quintara
