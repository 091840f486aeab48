/*
 * Reads a channel manifest strictly into an Offer. parse_manifest parses the JSON without
 * exceptions, then takes version, notes, pub_date and the url and signature of one platform entry,
 * failing at the first field that is missing, of the wrong type or invalid. Every failure goes
 * through malformed, so its text starts with "update manifest refused: ". secure_address decides
 * whether the package url may be fetched, and platform_target gives the key this build looks up
 * under "platforms".
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include "version.h"

namespace quintara::updater {
namespace {

Error malformed(const std::string& why) { return Error{"update manifest refused: " + why}; }

// Gives a pointer into `object` only when the member exists and holds a string, so callers can
// call get<std::string>() without a type exception; a number, null or object under that name
// counts as missing.
const nlohmann::json* text_field(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return nullptr;
  return &*found;
}

}  // namespace

std::string_view platform_target() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "unknown";
#endif
}

bool secure_address(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  const char first = url[scheme.size()];
  if (first == '/' || first == '?' || first == '#') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

Result<Offer> parse_manifest(std::string_view text, std::string_view target) {
  // With exceptions off, invalid JSON gives a discarded value rather than throwing; a valid array
  // or number is refused by the object test.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return malformed("not a JSON object");
  Offer offer;
  const auto* version = text_field(json, "version");
  if (version == nullptr) return malformed("version missing");
  offer.version = version->get<std::string>();
  if (!parse_version(offer.version)) return malformed("version is not a semantic version");
  const auto* notes = text_field(json, "notes");
  if (notes == nullptr) return malformed("notes missing");
  offer.notes = notes->get<std::string>();
  const auto* date = text_field(json, "pub_date");
  // pub_date must be a non-empty string, but its format is not checked.
  if (date == nullptr || date->get<std::string>().empty()) return malformed("pub_date missing");
  offer.pub_date = date->get<std::string>();
  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) return malformed("platforms missing");
  // Only the entry for `target` is read, so a malformed entry for another platform does not refuse
  // the manifest.
  const auto platform = platforms->find(std::string(target));
  if (platform == platforms->end() || !platform->is_object())
    return malformed("no package for " + std::string(target));
  const auto* url = text_field(*platform, "url");
  if (url == nullptr) return malformed("package url missing");
  offer.url = url->get<std::string>();
  if (!secure_address(offer.url)) return malformed("package url is not https");
  const auto* signature = text_field(*platform, "signature");
  if (signature == nullptr || signature->get<std::string>().empty())
    return malformed("package signature missing");
  offer.signature = signature->get<std::string>();
  return offer;
}

}  // namespace quintara::updater
