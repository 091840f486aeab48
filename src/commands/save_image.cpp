/*
 * Decodes the page's base64 PNG text and checks it before it is saved. decode_image rejects text
 * that is too long before decoding, then checks the decoded size, the PNG signature, the first
 * header chunk and the picture's sides. save_image runs that check inside save_export's prepare
 * step, off the UI thread. The decoded bytes go into one shared string that serves as both the
 * only piece and the owner of the write.
 */
#include "save_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "save_export.h"

namespace quintara::commands {
namespace {

// The standard base64 alphabet: the position of each character is the six-bit value it carries.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Builds, at compile time, the reverse of kAlphabet: each of the 256 byte values maps to its
// sextet or to kNotInAlphabet, so '=' and every byte outside the alphabet are marked invalid.
constexpr std::array<std::uint8_t, 256> sextets() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}
constexpr auto kSextets = sextets();

// Whole groups of four characters; '=' only as the padding of the last group.
std::optional<std::string> from_base64(std::string_view text) {
  // Empty text, or text with a partial group, is refused before any byte is decoded.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with('=')) {
    padding = 1;
  }
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Only the trailing '=' characters counted as padding decode as zero; an '=' anywhere else
    // looks up kNotInAlphabet and the text is refused.
    const bool pad = at >= text.size() - padding;
    const std::uint8_t sextet = pad ? 0 : kSextets[static_cast<unsigned char>(text[at])];
    if (sextet == kNotInAlphabet) return std::nullopt;
    // Four sextets fill 24 bits, which become three bytes. Example "QQ==": Q is 16, so the group
    // is 0x410000 and yields 0x41 0x00 0x00; the resize below drops the two padding bytes, leaving
    // 0x41.
    group = (group << 6U) | sextet;
    if (at % 4 == 3) {
      bytes.push_back(static_cast<char>((group >> 16U) & 0xFFU));
      bytes.push_back(static_cast<char>((group >> 8U) & 0xFFU));
      bytes.push_back(static_cast<char>(group & 0xFFU));
      group = 0;
    }
  }
  bytes.resize(bytes.size() - padding);
  return bytes;
}

// Reads four bytes at `at` as one unsigned number, most significant first; the caller must make
// sure at + 4 is within `bytes`.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::string image_not_saved(const std::string& description) {
  return std::string(kImageNotSaved) + " " + description;
}

Answer image_failed(const std::string& description) {
  return {false, image_not_saved(description)};
}

Result<std::string> decode_image(std::string_view base64) {
  // Four characters carry three bytes: the length tells the size before anything is decoded.
  if (base64.size() > (kMaxImageBytes + 2) / 3 * 4) return Error{std::string(kImageTooLarge)};
  auto bytes = from_base64(base64);
  if (!bytes) return Error{std::string(kImageInvalid)};
  if (bytes->size() > kMaxImageBytes) return Error{std::string(kImageTooLarge)};
  const std::string_view view = *bytes;
  // Having at least kPngHeaderEnd bytes keeps the reads at offsets 8, 16 and 20 in bounds. The
  // first chunk must declare length 13 and type kPngHeaderChunk.
  if (view.size() < kPngHeaderEnd || !view.starts_with(kPngSignature) ||
      big_endian(view, kPngSignature.size()) != 13 ||
      view.substr(kPngSignature.size() + 4, 4) != kPngHeaderChunk) {
    return Error{std::string(kImageInvalid)};
  }
  const std::uint32_t width = big_endian(view, 16);
  const std::uint32_t height = big_endian(view, 20);
  if (width == 0 || height == 0) return Error{std::string(kImageInvalid)};
  if (width > kMaxImageSide || height > kMaxImageSide) return Error{std::string(kImageTooWide)};
  return std::move(*bytes);
}

void save_image(Environment& env, const Text& text, const std::shared_ptr<Call>& call) {
  save_export(env,
              {{std::string(kImageDialogTitle), std::string(kImageDialogFilter),
                std::string(kImageDialogExtension), std::string(kImageProposedName)},
               [text]() -> Result<ExportBytes> {
                 auto image = decode_image(text.view);
                 if (!image.ok()) return Error{image.error()};
                 // The shared string owns the bytes, and the single view piece points into it, so
                 // the bytes stay valid until save_export drops the owner.
                 auto bytes = std::make_shared<const std::string>(std::move(image.value()));
                 return ExportBytes{{*bytes}, bytes};
               },
               image_not_saved},
              call);
}

}  // namespace quintara::commands
