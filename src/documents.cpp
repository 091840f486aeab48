/*
 * Looks up a request path in the embedded table and Brotli-decodes the first entry with exactly
 * that path into a buffer of its recorded size.
 */
#include "documents.h"

#include <brotli/decode.h>

namespace quintara {

std::optional<Document> find_document(std::string_view path,
                                      const std::vector<embedded::CompressedDocument>& table) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  for (const auto& entry : table) {
    if (entry.path != path) continue;
    Document document{std::string(entry.content_type), std::string(entry.decoded_size, '\0')};
    std::size_t decoded = entry.decoded_size;
    const auto status = BrotliDecoderDecompress(
        entry.size, entry.data, &decoded, reinterpret_cast<std::uint8_t*>(document.bytes.data()));
    // A decode error, or output shorter than the recorded size, gives nothing rather than a
    // partial document.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.decoded_size)
      return std::nullopt;
    return document;
  }
  return std::nullopt;
}

}  // namespace quintara
