/*
 * Builds the engine's XML configuration as text, line by line, passing every attribute and element
 * value through escaped. engine_config_xml writes the folders first, then this device with the
 * address "dynamic", then each peer, then the interface and the options. Folders and peers whose
 * ids fail validation are left out, both as devices and from each folder's device list.
 */
#include "engine_config.h"

#include <string_view>

#include "names.h"

namespace quintara::sync {
namespace {

// Text for an XML attribute or element; control characters (which XML 1.0 cannot carry) are
// dropped.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each of the five XML special characters becomes its entity, so quotes can sit inside attribute
  // values; every other byte, UTF-8 included, passes unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Tab is kept, but newline and carriage return are dropped with the other control
        // characters, so a value cannot break a line: "A\nB" becomes "AB".
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;
        out += c;
    }
  }
  return out;
}

class Writer {
 public:
  void line(int depth, const std::string& text) {
    out_.append(static_cast<std::size_t>(depth) * 4, ' ');
    out_ += text;
    out_ += '\n';
  }
  void element(int depth, std::string_view name, std::string_view value) {
    line(depth, "<" + std::string(name) + ">" + escaped(value) + "</" + std::string(name) + ">");
  }
  void flag(int depth, std::string_view name, bool value) {
    element(depth, name, value ? "true" : "false");
  }
  // Callable only on an rvalue, so the text is moved out once, after all writing is done.
  std::string text() && { return std::move(out_); }

 private:
  std::string out_;
};

void write_device(Writer& w, const std::string& engine_id, const std::string& name,
                  const std::vector<std::string>& addresses) {
  // With introducer and autoAcceptFolders off, devices and folders come only from this
  // configuration, never from what peers announce.
  w.line(1, "<device id=\"" + escaped(engine_id) + "\" name=\"" + escaped(name) +
                "\" compression=\"metadata\" introducer=\"false\" "
                "skipIntroductionRemovals=\"false\" introducedBy=\"\">");
  for (const auto& address : addresses) w.element(2, "address", address);
  w.flag(2, "paused", false);
  w.flag(2, "autoAcceptFolders", false);
  w.line(1, "</device>");
}

void write_folder(Writer& w, const EngineSettings& s, const SharedFolder& folder) {
  // Changes are picked up by the file watcher within a second; the full rescan is a safety net.
  w.line(1, "<folder id=\"" + escaped(folder_id(folder.business_id)) + "\" label=\"" +
                escaped(folder.business_id) + "\" path=\"" + escaped(folder.path.string()) +
                "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" "
                "fsWatcherDelayS=\"1\" ignorePerms=\"true\" autoNormalize=\"true\">");
  w.element(2, "filesystemType", "basic");
  // This device is listed in its own folder first, then each valid peer, so the folder is shared
  // with every paired device.
  w.line(2, "<device id=\"" + escaped(s.own_engine_id) + "\" introducedBy=\"\"></device>");
  for (const auto& peer : s.peers) {
    if (!valid_engine_id(peer.engine_id)) continue;
    w.line(2, "<device id=\"" + escaped(peer.engine_id) + "\" introducedBy=\"\"></device>");
  }
  w.element(2, "markerName", kFolderMarker);
  w.flag(2, "paused", false);
  w.line(1, "</folder>");
}

void write_gui(Writer& w, const EngineSettings& s) {
  w.line(1, "<gui enabled=\"true\" tls=\"false\" debugging=\"false\">");
  w.element(2, "address", "127.0.0.1:" + std::to_string(s.gui_port));
  w.element(2, "user", "quintara");
  w.element(2, "password", s.gui_password_hash);
  w.element(2, "apikey", s.api_key);
  w.flag(2, "insecureAdminAccess", false);
  w.flag(2, "insecureSkipHostcheck", false);
  w.flag(2, "insecureAllowFrameLoading", false);
  w.element(2, "theme", "default");
  w.line(1, "</gui>");
}

void write_options(Writer& w, const EngineSettings& s) {
  w.line(1, "<options>");
  for (const auto& address : s.listen_addresses) w.element(2, "listenAddress", address);
  w.flag(2, "globalAnnounceEnabled", s.global_discovery);
  w.flag(2, "localAnnounceEnabled", true);
  w.flag(2, "relaysEnabled", s.relays);
  // Port mapping on the router and STUN only serve connections from outside the LAN.
  w.flag(2, "natEnabled", s.global_discovery || s.relays);
  // This element is written only when both outside-LAN features are off; otherwise it is left out.
  if (!s.global_discovery && !s.relays) w.element(2, "stunKeepaliveStartS", "0");
  // Two computers of a shop find each other again within seconds of either one starting.
  w.element(2, "reconnectionIntervalS", "5");
  w.flag(2, "startBrowser", false);
  // -1: usage reporting declined; "seen" at the engine's current version so it never asks.
  w.element(2, "urAccepted", "-1");
  w.element(2, "urSeen", "3");
  w.flag(2, "crashReportingEnabled", false);
  // An upgrade interval of zero hours, together with no pre-releases, keeps the engine from
  // upgrading itself.
  w.element(2, "autoUpgradeIntervalH", "0");
  w.flag(2, "upgradeToPreReleases", false);
  w.flag(2, "restartOnWakeup", true);
  w.flag(2, "setLowPriority", true);
  w.flag(2, "announceLANAddresses", true);
  w.line(1, "</options>");
}

}  // namespace

// For example, business "loja1" gives the folder id "quintara-loja1".
std::string folder_id(const std::string& business_id) { return "quintara-" + business_id; }

std::string engine_config_xml(const EngineSettings& settings) {
  Writer w;
  w.line(0, "<configuration version=\"" + std::to_string(kEngineConfigVersion) + "\">");
  for (const auto& folder : settings.folders) {
    // A folder with an invalid business id is skipped whole, never written with a bad id.
    if (valid_business_id(folder.business_id)) write_folder(w, settings, folder);
  }
  // This device's own entry always gets "dynamic"; each peer keeps the addresses given for it,
  // which default to "dynamic" as well.
  write_device(w, settings.own_engine_id, settings.device_name, {"dynamic"});
  for (const auto& peer : settings.peers) {
    if (valid_engine_id(peer.engine_id)) write_device(w, peer.engine_id, peer.name, peer.addresses);
  }
  write_gui(w, settings);
  write_options(w, settings);
  w.line(0, "</configuration>");
  return std::move(w).text();
}

}  // namespace quintara::sync
