// What the application's own scheme answers, decided without the toolkit so that every backend
// serves the same documents with the same policy: the window's document is completed with fresh
// nonces and carries the Content-Security-Policy header; the other embedded documents are served
// as they are (their scripts and styles fall under the page's policy); anything else is not found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app_description.h"
#include "policy.h"

namespace quintara {

struct SchemeResponse {
  int status = 404;
  std::string content_type;
  std::string bytes;
  // The Content-Security-Policy header's value; empty: no header.
  std::string policy;
};

// The baseline page of the start-up benchmark, served only to automated sessions.
inline constexpr std::string_view kEmptyPagePath = "/__empty.html";

// The answer for a request `path` ("/index.html"). `script_hashes` are the policy sources of the
// scripts the backend injects into the page.
SchemeResponse respond(const AppDescription& description, std::string_view path, bool automation,
                       const std::vector<std::string_view>& script_hashes,
                       const NonceSource& next_nonce = random_nonce);

}  // namespace quintara
