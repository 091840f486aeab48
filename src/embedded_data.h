// The data compiled into the executable: page documents, application description and the
// scripts the shell injects. The table itself is generated at build time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quintara::embedded {

struct CompressedDocument {
  std::string_view path;
  std::string_view content_type;
  const unsigned char* data;
  std::size_t size;
  std::size_t decoded_size;
};

struct InjectedScript {
  std::string_view source;
  std::string_view policy_source;  // 'sha256-…', appended to script-src
};

const std::vector<CompressedDocument>& documents();
std::string_view app_description_json();
const std::vector<InjectedScript>& injected_scripts();

}  // namespace quintara::embedded
