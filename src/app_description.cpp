/*
 * Parses the JSON embedded at build time into one AppDescription on the first call of
 * app_description() and answers permission lookups from it. Every field is read with at, so a
 * missing key or a value of the wrong type throws from nlohmann::json instead of taking a default.
 */
#include "app_description.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "embedded_data.h"

namespace quintara {
namespace {

// The window fields are taken positionally in WindowSettings order. Each policy entry is a
// two-element array [directive, sources], kept in file order.
AppDescription parse(std::string_view text) {
  const auto json = nlohmann::json::parse(text);
  AppDescription d;
  d.product_name = json.at("productName");
  d.version = json.at("version");
  d.description = json.at("description");
  d.identifier = json.at("identifier");
  d.scheme = json.at("scheme");
  d.host = json.at("host");
  const auto& w = json.at("window");
  d.window = {w.at("label"),  w.at("title"),    w.at("document"), w.at("width"),
              w.at("height"), w.at("minWidth"), w.at("minHeight")};
  for (const auto& entry : json.at("policy")) d.policy.emplace_back(entry.at(0), entry.at(1));
  d.nonce_placeholder = json.at("noncePlaceholder");
  for (const auto& [label, list] : json.at("permissions").items()) {
    d.permissions[label] = list.get<std::vector<std::string>>();
  }
  const auto& u = json.at("updater");
  d.updater.endpoints = u.at("endpoints").get<std::vector<std::string>>();
  d.updater.pubkey = u.at("pubkey");
  d.updater.require_signed_version = u.at("requireSignedVersion");
  d.updater.allow_downgrades = u.at("allowDowngrades");
  d.updater.dangerous_accept_invalid_certs = u.at("dangerousAcceptInvalidCerts");
  d.updater.dangerous_accept_invalid_hostnames = u.at("dangerousAcceptInvalidHostnames");
  d.updater.dangerous_insecure_transport_protocol = u.at("dangerousInsecureTransportProtocol");
  d.updater.install_mode = u.at("installMode");
  return d;
}

}  // namespace

// False when the label has no entry at all, otherwise an exact match within that label's list.
bool AppDescription::permits(const std::string& window_label, const std::string& permission) const {
  const auto found = permissions.find(window_label);
  return found != permissions.end() &&
         std::find(found->second.begin(), found->second.end(), permission) != found->second.end();
}

// A local static, so the first call does the parsing. If that parse throws, the exception reaches
// the caller and the next call tries again.
const AppDescription& app_description() {
  static const AppDescription description = parse(embedded::app_description_json());
  return description;
}

}  // namespace quintara
