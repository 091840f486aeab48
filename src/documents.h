// The page documents stored in the executable, decoded on request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "embedded_data.h"

namespace quintara {

struct Document {
  std::string content_type;
  std::string bytes;
};

// The document at a request path ("/index.html" or "index.html"); nothing for any other path.
std::optional<Document> find_document(
    std::string_view path,
    const std::vector<embedded::CompressedDocument>& table = embedded::documents());

}  // namespace quintara
