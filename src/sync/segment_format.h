// The segment file: one device's next batch of operations for one business, signed by it.
//
//   quintara-segment 1 <writer> <sequence> <body length>\n     the header line
//   <body>                                                    the page's operations, a JSON array
//   \n<signature>\n                                           128 lowercase hex digits
//
// <writer> is the writer's public key (64 lowercase hex digits, the name of its folder), the
// sequence counts the writer's segments for the business from 1 with no gap (it is also the
// file's name), and the body length is in bytes. The Ed25519 signature covers the signing
// context, the business id and a line break, then the header line and the body: a segment
// moved into another business's folder, renamed or cut fails it.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintara::sync::segment_format {

inline constexpr std::string_view kMagic = "quintara-segment";
inline constexpr std::string_view kVersion = "1";
inline constexpr std::string_view kSigningContext = "quintara-segment-signature-1\n";
inline constexpr std::size_t kSignatureHexDigits = 128;
// A segment carries what one device did between two writes; far below this.
inline constexpr std::size_t kMaxBodyBytes = 8u << 20;
inline constexpr std::size_t kMaxHeaderBytes = 256;

}  // namespace quintara::sync::segment_format
