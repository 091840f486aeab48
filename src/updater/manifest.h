// The channel's manifest: our own small JSON record, read strictly.
//
//   { "version": "0.1.8", "notes": "…", "pub_date": "2026-12-01T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://…", "signature": "<minisign text>" } } }
#pragma once

#include <string>
#include <string_view>

#include "../result.h"

namespace quintara::updater {

struct Offer {
  std::string version, notes, pub_date, url, signature;
};

// The platform target of this build, as releases and manifests name it.
std::string_view platform_target();

// True for an address this updater may fetch: https with a host.
bool secure_address(std::string_view url);

// The offer for `target`, or a failure that says what is missing or malformed.
Result<Offer> parse_manifest(std::string_view text, std::string_view target);

}  // namespace quintara::updater
