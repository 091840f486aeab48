/*
 * Tests the lookup of built-in web documents. find_document maps a request path to an entry of a
 * table of compressed documents, decodes its Brotli bytes and returns them with the content type,
 * or returns nothing. One form reads the built-in table from embedded::documents. Another takes a
 * caller-given table, which lets the last test feed hand-made entries.
 */
#include "documents.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace quintara {
namespace {

TEST(Documents, TableHoldsTheNineDocumentsWithTheirTypes) {
  const std::vector<std::pair<std::string, std::string>> expected{
      {"index.html", "text/html; charset=utf-8"},
      {"desktop-bridge.js", "text/javascript; charset=utf-8"},
      {"domain-and-store.js", "text/javascript; charset=utf-8"},
      {"profile.js", "text/javascript; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"app-later.js", "text/javascript; charset=utf-8"},
      {"sidebar.js", "text/javascript; charset=utf-8"},
      {"desktop-updater.js", "text/javascript; charset=utf-8"},
      {"desktop-updater.css", "text/css; charset=utf-8"}};
  // Checking the count makes an added or dropped table entry fail here even when every expected
  // path is still found.
  ASSERT_EQ(embedded::documents().size(), expected.size());
  for (const auto& [path, type] : expected) {
    const auto document = find_document("/" + path);
    ASSERT_TRUE(document) << path;
    EXPECT_EQ(document->content_type, type);
  }
  EXPECT_NE(find_document("/index.html")->bytes.find("<html"), std::string::npos);
}

TEST(Documents, PathsOutsideTheTableAreNotFound) {
  // Matching is by exact string: no case folding, no query stripping and no path normalisation. An
  // empty path, a bare slash or a trailing slash finds nothing.
  for (const char* path : {"", "/", "/index.htm", "/../index.html", "/index.html/", "/app.js?x=1",
                           "/INDEX.HTML", "/src/main.cpp"}) {
    EXPECT_FALSE(find_document(path)) << path;
  }
}

TEST(Documents, DecodesToTheExactBytesAndRefusesADamagedEntry) {
  const std::string text = "Olá, confeitaria! ção ";
  // This is Brotli's worst-case output size for the input. packed_size is in/out: capacity on the
  // way in, actual length on the way out.
  std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t packed_size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &packed_size, packed.data()));
  const std::vector<embedded::CompressedDocument> table{
      {"ok.txt", "text/plain", packed.data(), packed_size, text.size()},
      {"cut.txt", "text/plain", packed.data(), packed_size / 2, text.size()}};
  EXPECT_EQ(find_document("/ok.txt", table)->bytes, text);
  EXPECT_FALSE(find_document("/cut.txt", table));
}

}  // namespace
}  // namespace quintara
