// The application description: fixed at build time, parsed once from the embedded JSON.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quintara {

struct WindowSettings {
  std::string label, title, document;
  int width = 0, height = 0, min_width = 0, min_height = 0;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  bool require_signed_version = true;
  bool allow_downgrades = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  bool dangerous_insecure_transport_protocol = false;
  std::string install_mode;
};

struct AppDescription {
  std::string product_name, version, description, identifier, scheme, host;
  WindowSettings window;
  std::vector<std::pair<std::string, std::string>> policy;  // directive, sources, in order
  std::string nonce_placeholder;
  std::map<std::string, std::vector<std::string>> permissions;  // window label -> permissions
  UpdaterSettings updater;

  bool permits(const std::string& window_label, const std::string& permission) const;
};

// The one instance, built on first use.
const AppDescription& app_description();

}  // namespace quintara
