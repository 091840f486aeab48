// The sync engine's generated configuration: what it always holds whatever the settings, what
// the user's settings turn on, and names that must not break out of their place in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/engine_config.h"

namespace quintara::sync {
namespace {

// Both ids are in the grouped form that valid_engine_id accepts; the names test lists them as
// valid. The escaping test relies on the generator dropping ids that fail that check, so these two
// must pass it.
constexpr const char* kOwnId = "WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMAY";
constexpr const char* kPeerId = "6N5GYOG-MSO2Z2Y-6JEAAW4-PATRIUJ-TPVMJH4-4R3UQTG-2JIEUOX-QHS4IQU";

// Every field that the gui section echoes back gets its own value, so a wrong placement shows up
// as a mismatch. Discovery, relays, peers and folders are left as the struct initialises them.
EngineSettings make_settings() {
  EngineSettings s;
  s.own_engine_id = kOwnId;
  s.device_name = "Caixa da loja";
  s.gui_port = 38123;
  s.api_key = "k3y-Of-32-random-characters-abcd";
  s.gui_password_hash = "$2a$10$abcdefghijklmnopqrstuv";
  return s;
}

// The text between <tag> and </tag> of the first `section` element (its attributes ignored).
std::string section(const std::string& xml, const std::string& name) {
  // The search is for "<name" with no closing bracket, so the opening tag may carry attributes.
  // The end tag is searched for only from the start tag onward.
  const auto start = xml.find("<" + name);
  const auto end = xml.find("</" + name + ">", start);
  // If either tag is missing the result is empty, and each later value() call then reports "<0
  // values>" instead of failing here.
  if (start == std::string::npos || end == std::string::npos) return "";
  // The slice runs from the opening "<" up to the closing tag, so the opening tag's attributes
  // stay in it for the caller to search.
  return xml.substr(start, end - start);
}

std::vector<std::string> values(const std::string& text, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  // Each search restarts one character past the last match, so every "<tag>" is collected in
  // document order. An opening tag with attributes is not counted, because `open` ends in ">".
  for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const auto from = at + open.size();
    found.push_back(text.substr(from, text.find(close, from) - from));
  }
  return found;
}

std::string value(const std::string& text, const std::string& tag) {
  const auto found = values(text, tag);
  // A tag found zero or several times becomes text such as "<2 values>". The expectation then
  // fails and shows the count, rather than comparing only the first match.
  return found.size() == 1 ? found.front() : "<" + std::to_string(found.size()) + " values>";
}

TEST(SyncEngineConfig, KeepsTheInterfaceOnLoopbackBehindTheKey) {
  const auto gui = section(engine_config_xml(make_settings()), "gui");
  // The attribute sits on the opening gui tag, which section() keeps at the head of its slice.
  EXPECT_NE(gui.find("tls=\"false\""), std::string::npos);
  // The port comes from gui_port in make_settings, here 38123, joined to the loopback address.
  EXPECT_EQ(value(gui, "address"), "127.0.0.1:38123");
  EXPECT_EQ(value(gui, "apikey"), "k3y-Of-32-random-characters-abcd");
  EXPECT_EQ(value(gui, "password"), "$2a$10$abcdefghijklmnopqrstuv");
  EXPECT_EQ(value(gui, "insecureAdminAccess"), "false");
  EXPECT_EQ(value(gui, "insecureSkipHostcheck"), "false");
}

TEST(SyncEngineConfig, StaysOnTheLanAndSilentUnlessTheUserTurnsMoreOn) {
  // Each row holds the two user switches and the text expected for the global announce, relay and
  // NAT options.
  struct Case {
    bool global_discovery, relays;
    const char *global, *relaying, *nat;
  };
  // NAT must follow either switch: it is "true" when either is on and "false" only when both are
  // off. The row with both switches on is not listed.
  const Case cases[] = {
      {false, false, "false", "false", "false"},
      {true, false, "true", "false", "true"},
      {false, true, "false", "true", "true"},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, so one row's switches cannot carry into the next.
    auto s = make_settings();
    s.global_discovery = c.global_discovery;
    s.relays = c.relays;
    const auto options = section(engine_config_xml(s), "options");
    EXPECT_EQ(value(options, "globalAnnounceEnabled"), c.global);
    EXPECT_EQ(value(options, "relaysEnabled"), c.relaying);
    EXPECT_EQ(value(options, "natEnabled"), c.nat);
    // Whatever the user chose: found on the LAN, never reports, never upgrades itself.
    EXPECT_EQ(value(options, "localAnnounceEnabled"), "true");
    EXPECT_EQ(value(options, "urAccepted"), "-1");
    EXPECT_EQ(value(options, "crashReportingEnabled"), "false");
    EXPECT_EQ(value(options, "autoUpgradeIntervalH"), "0");
    EXPECT_EQ(value(options, "startBrowser"), "false");
    EXPECT_EQ(value(options, "reconnectionIntervalS"), "5");
  }
}

TEST(SyncEngineConfig, SharesOneFolderPerBusinessWithEveryPairedDevice) {
  auto s = make_settings();
  s.peers = {{kPeerId, "Notebook"}};
  s.folders = {{"business-1", "/data/sync/business-1"}, {"business-2", "/data/sync/business-2"}};
  const auto xml = engine_config_xml(s);

  // A find result of 0 means the configuration element opens the text, with nothing before it.
  EXPECT_EQ(xml.find("<configuration version=\"36\">"), 0u);
  std::vector<std::string> folders;
  for (auto at = xml.find("<folder "); at != std::string::npos; at = xml.find("<folder ", at + 1)) {
    // The slice ends at this folder's own "</folder>", so the device checks below only see devices
    // listed inside this folder.
    const auto folder = xml.substr(at, xml.find("</folder>", at) - at);
    // Only the opening tag is kept, so the id and path checks cannot match text from nested
    // elements.
    folders.push_back(folder.substr(0, folder.find('>') + 1));
    EXPECT_NE(folder.find("<device id=\"" + std::string(kOwnId) + "\""), std::string::npos);
    EXPECT_NE(folder.find("<device id=\"" + std::string(kPeerId) + "\""), std::string::npos);
  }
  ASSERT_EQ(folders.size(), 2u);
  // The folder id is the business id behind a fixed prefix, while the path is written exactly as
  // given.
  EXPECT_NE(folders[0].find("id=\"quintara-business-1\""), std::string::npos);
  EXPECT_NE(folders[0].find("path=\"/data/sync/business-1\""), std::string::npos);
  EXPECT_NE(folders[1].find("id=\"quintara-business-2\""), std::string::npos);
  // The paired peer must also appear as a device element, with its name directly after its id.
  EXPECT_NE(xml.find("<device id=\"" + std::string(kPeerId) + "\" name=\"Notebook\""),
            std::string::npos);
}

TEST(SyncEngineConfig, EscapesNamesAndLeavesOutIdsThatAreNotValid) {
  auto s = make_settings();
  // This name has a quote, angle brackets, an ampersand and a trailing newline.
  s.device_name = "Caixa \"1\" <b>&</b>\n";
  // Two peers, both rejected by valid_engine_id: one is not in the id form at all, and one differs
  // from kOwnId only in its last character.
  s.peers = {{"NOT-AN-ID", "x"},
             {"WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMAZ",
              "a mistyped check character"}};
  // Neither folder id is a valid business id. The expectation below is that no folder element is
  // written at all, rather than an escaped one.
  s.folders = {{"../../etc", "/etc"}, {"a\"/><folder id=\"x", "/tmp"}};
  const auto xml = engine_config_xml(s);
  // Each special character must appear as its entity. The closing quote right after "&gt;" means
  // the trailing newline must not appear inside the attribute.
  EXPECT_NE(xml.find("name=\"Caixa &quot;1&quot; &lt;b&gt;&amp;&lt;/b&gt;\""), std::string::npos);
  EXPECT_EQ(xml.find("<folder"), std::string::npos);
  EXPECT_EQ(xml.find("NOT-AN-ID"), std::string::npos);
  // "WWWTMAZ" occurs only in the mistyped peer id, since kOwnId ends in "WWWTMAY". This checks
  // that the rejected peer is absent while the own id may still appear.
  EXPECT_EQ(xml.find("WWWTMAZ"), std::string::npos);
}

}  // namespace
}  // namespace quintara::sync
