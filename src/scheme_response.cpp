/*
 * Decides the answer to one request on the application's scheme: the automation-only empty page
 * first, then an embedded document, of which only the window's document is completed with nonces
 * and a policy.
 */
#include "scheme_response.h"

#include <utility>

#include "documents.h"

namespace quintara {

SchemeResponse respond(const AppDescription& description, std::string_view path, bool automation,
                       const std::vector<std::string_view>& script_hashes,
                       const NonceSource& next_nonce) {
  if (automation && path == kEmptyPagePath) {
    return {200, "text/html; charset=utf-8",
            "<!doctype html><html lang=\"pt-BR\"><title>Quintara</title></html>", ""};
  }
  auto document = find_document(path);
  if (!document) return {404, "text/plain; charset=utf-8", "", ""};
  // Only the exact slash-prefixed document path gets a policy; other found paths are served
  // unchanged with an empty policy, so without the header.
  if (path == "/" + description.window.document) {
    auto page = complete_page(document->bytes, description.nonce_placeholder, description.policy,
                              script_hashes, next_nonce);
    return {200, std::move(document->content_type), std::move(page.html), std::move(page.policy)};
  }
  return {200, std::move(document->content_type), std::move(document->bytes), ""};
}

}  // namespace quintara
