// The receipt image's command: only a PNG within the page's bounds, handed over as base64, is
// written.
#include "commands/save_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"

namespace quintara::commands {
namespace {

// Standard base64 encoder used to build inputs. It reads the bytes three at a time into a 24-bit
// group and zero-fills a short last group.
std::string base64(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::uint32_t group = 0;
    const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8U) | (i < taken ? static_cast<unsigned char>(bytes[at + i]) : 0U);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // The four 6-bit indices are emitted from high to low. When `taken` bytes are present, the
      // first taken+1 characters are real and the rest are '='. Two bytes, for example, give three
      // letters and one '='.
      text.push_back(i <= taken ? kAlphabet[(group >> (18 - 6 * i)) & 0x3FU] : '=');
    }
  }
  return text;
}

// Writes the four bytes most significant first, which is how PNG stores chunk lengths and
// dimensions.
std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24U), static_cast<char>((value >> 16U) & 0xFFU),
          static_cast<char>((value >> 8U) & 0xFFU), static_cast<char>(value & 0xFFU)};
}

// The signature and header chunk of a PNG of this size, then `rest`.
std::string png(std::uint32_t width, std::uint32_t height, std::string_view rest = "IDAT") {
  // Builds the signature, a chunk length of 13, the IHDR type, the width and height, five fixed
  // bytes, four more bytes, and then `rest`.
  return std::string(kPngSignature) + big_endian(13) + "IHDR" + big_endian(width) +
         big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5) + "CRC!" + std::string(rest);
}

TEST(ImageCheck, TakesOnlyAPngWithinThePagesBounds) {
  // argument_name tells which named argument of save_image carries the base64 text.
  EXPECT_EQ(argument_name("save_image"), "content");
  for (const auto& [width, height] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{900, 1200}, {1600, 1600}, {1, 1}}) {
    // The trailing bytes include a NUL and high bytes. They are built with an explicit length so
    // the NUL is kept, and they must come back from decoding unchanged.
    const std::string bytes = png(width, height, std::string("\0\xFF\x89", 3));
    const auto decoded = decode_image(base64(bytes));
    ASSERT_TRUE(decoded.ok()) << width << "x" << height;
    EXPECT_EQ(decoded.value(), bytes);
  }
  // The first four bytes of the signature are replaced, leaving everything else a valid PNG.
  const std::string jpeg = "\xFF\xD8\xFF\xE0" + png(900, 900).substr(4);
  std::string renamed = png(900, 900);
  // Offset 12 is the chunk type, right after the 8-byte signature and the 4-byte length. Renaming
  // IHDR to IDAT must be refused.
  renamed.replace(12, 4, "IDAT");
  // Malformed text, damaged padding, a non-PNG, a header cut at 30 bytes and a zero width give
  // kImageInvalid. A width over 1600 or a height of 4000 gives kImageTooWide. The last row's
  // length is the base64 size of kMaxImageBytes plus four characters, so it decodes past the limit
  // and is refused for size.
  const std::vector<std::pair<std::string, std::string_view>> refused = {
      {"", kImageInvalid},
      {"não é base64", kImageInvalid},
      {base64(png(900, 900)).substr(1), kImageInvalid},
      {"QU=JQUFB", kImageInvalid},
      {base64(jpeg), kImageInvalid},
      {base64(renamed), kImageInvalid},
      {base64(png(900, 900).substr(0, 30)), kImageInvalid},
      {base64("{\"kind\":\"quintara-multi-backup\"}"), kImageInvalid},
      {base64(png(0, 900)), kImageInvalid},
      {base64(png(1601, 900)), kImageTooWide},
      {base64(png(900, 4000)), kImageTooWide},
      {base64(png(900, 900, std::string(kMaxImageBytes, 'x'))), kImageTooLarge},
      {std::string((kMaxImageBytes + 2) / 3 * 4 + 4, 'A'), kImageTooLarge},
  };
  for (const auto& [text, message] : refused) {
    const auto decoded = decode_image(text);
    // Only 20 characters are printed, because some inputs are megabytes long.
    ASSERT_FALSE(decoded.ok()) << text.substr(0, 20);
    EXPECT_EQ(decoded.error(), message) << text.substr(0, 20);
  }
}

}  // namespace
}  // namespace quintara::commands
