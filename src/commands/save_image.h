// save_image: a PNG picture the page drew (a customer's receipt, a price list), written where the
// user chooses in the system's save dialog. The page hands it over as base64 text; only a PNG
// within the page's own bounds is written, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "../result.h"
#include "call.h"
#include "command_table.h"

namespace quintara::commands {

// The page draws at most 1,600 pixels on a side; such a PNG of text stays far below this.
inline constexpr std::size_t kMaxImageBytes = 8'000'000;
inline constexpr std::uint32_t kMaxImageSide = 1600;
// The PNG signature, then the first chunk: its length (13), its type, width and height.
inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
inline constexpr std::string_view kPngHeaderChunk = "IHDR";
inline constexpr std::size_t kPngHeaderEnd = 33;

inline constexpr std::string_view kImageTooLarge = "A imagem excede 8 MB.";
inline constexpr std::string_view kImageInvalid = "A imagem não é um PNG válido.";
inline constexpr std::string_view kImageTooWide = "A imagem excede 1.600 pixels de lado.";
// Followed by a space and the system's description of the error.
inline constexpr std::string_view kImageNotSaved = "Não foi possível salvar a imagem:";
inline constexpr std::string_view kImageDialogTitle = "Salvar imagem para o cliente";
inline constexpr std::string_view kImageDialogFilter = "Imagem PNG";
inline constexpr std::string_view kImageDialogExtension = "png";
inline constexpr std::string_view kImageProposedName = "Quintara-comprovante.png";

// The bytes of `base64` (the standard alphabet, with its padding) when they are a PNG within the
// limits: its signature, a first header chunk, and a width and height from 1 to kMaxImageSide.
Result<std::string> decode_image(std::string_view base64);

// Decodes and checks the picture off the UI thread, asks where to save it, writes it on a thread
// of its own; answers true (written), false (cancelled) or a failure text.
void save_image(Environment& env, const Text& content, const std::shared_ptr<Call>& call);

std::string image_not_saved(const std::string& description);
// What the page gets when the call fails inside, given the system's description of why.
Answer image_failed(const std::string& description);

}  // namespace quintara::commands
