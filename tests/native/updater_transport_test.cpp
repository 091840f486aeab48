// The updater's transport against a real HTTPS server on 127.0.0.1 with a test authority.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "updater/service.h"
#include "updater/transport.h"
#include "updater_channel.h"

namespace fs = std::filesystem;
using namespace quintara::updater;
using namespace std::chrono_literals;

// One server serves the whole suite. It is started once and stopped with the suite, which removes
// its files.
class UpdaterTransport : public ::testing::Test {
 protected:
  static inline std::unique_ptr<quintara::testing::LoopbackChannel> channel;
  static inline fs::path dir;

  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("quintara-transport-" + std::to_string(getpid()));
    fs::remove_all(dir);
    channel = std::make_unique<quintara::testing::LoopbackChannel>(dir);
    // latest.json holds a fixed short body, and package.bin holds 300000 bytes where byte i is i*7
    // cut to a char.
    std::ofstream(channel->files() / "latest.json") << R"({"version":"0.1.8"})";
    std::ofstream package(channel->files() / "package.bin", std::ios::binary);
    for (int i = 0; i < 300000; ++i) package.put(static_cast<char>(i * 7));
  }
  static void TearDownTestSuite() {
    channel.reset();
    fs::remove_all(dir);
  }
  // A failed server start shows up here, rather than as a string of transport errors.
  void SetUp() override { ASSERT_TRUE(channel->ready()); }

  // Adds only the test authority; every other field keeps its TransportSettings default.
  TransportSettings settings() const {
    TransportSettings s;
    s.extra_ca_pem = channel->ca_pem();
    return s;
  }
};

TEST_F(UpdaterTransport, FetchesOnlyOverVerifiedHttps) {
  const auto ok = fetch_text(channel->url("good", "/file/latest.json"), settings(), 5s);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok.value(), R"({"version":"0.1.8"})");
  // The redirect route sends the client to the to= address, here the same https file on the good
  // listener.
  const auto via_redirect =
      fetch_text(channel->url("good", "/redirect?to=" + channel->url("good", "/file/latest.json")),
                 settings(), 5s);
  EXPECT_TRUE(via_redirect.ok()) << via_redirect.error();

  const auto plain =
      "http://127.0.0.1:" + channel->url("good", "").substr(18) + "/file/latest.json";
  // Each of these must fail even though every one points at the running server.
  const std::pair<const char*, std::string> refusals[] = {
      {"an http address", plain},
      {"a redirect to http", channel->url("good", "/redirect?to=" + plain)},
      {"a certificate from another authority", channel->url("other", "/file/latest.json")},
      {"a certificate for another host name", channel->url("wronghost", "/file/latest.json")},
      {"an expired certificate", channel->url("expired", "/file/latest.json")},
      {"a missing file", channel->url("good", "/file/none.json")},
  };
  for (const auto& [name, url] : refusals) {
    const auto result = fetch_text(url, settings(), 5s);
    EXPECT_FALSE(result.ok()) << name;
  }
  // Without the test authority even the good server is a stranger: nothing trusts by default.
  EXPECT_FALSE(fetch_text(channel->url("good", "/file/latest.json"), {}, 5s).ok());
}

TEST_F(UpdaterTransport, StreamsDownloadsWithProgressWithAndWithoutALength) {
  for (const char* route : {"/file/package.bin", "/chunked/package.bin"}) {
    // The outer optional stays empty until started runs. The inner one is empty when started
    // reports no length.
    std::optional<std::optional<std::uint64_t>> announced;
    std::uint64_t received = 0;
    DownloadEvents events;
    events.started = [&](std::optional<std::uint64_t> length) {
      EXPECT_FALSE(announced.has_value()) << "started twice";
      announced = length;
    };
    events.progress = [&](std::uint64_t chunk) {
      EXPECT_TRUE(announced.has_value()) << "progress before started";
      received += chunk;
    };
    const auto target = dir / "download.bin";
    const auto status = download_file(channel->url("good", route), target, settings(), 10s, events);
    ASSERT_TRUE(status.ok()) << route << ": " << status.error();
    ASSERT_TRUE(announced.has_value()) << route;
    // /file/ announces the length in advance, while /chunked/ does not.
    if (std::string(route).starts_with("/file/")) {
      EXPECT_EQ(*announced, std::optional<std::uint64_t>(300000));
    } else {
      EXPECT_FALSE(announced->has_value());
    }
    EXPECT_EQ(received, 300000u) << route;
    EXPECT_EQ(fs::file_size(target), 300000u);
    // The downloaded file is readable and writable by its owner only, 0600.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(UpdaterTransport, DropsStalledOversizedAndCancelledDownloads) {
  // The 100000-byte cap is below the 300000-byte package, so the download is refused whether or
  // not the length is known in advance.
  auto small = settings();
  small.max_package_bytes = 100000;
  auto impatient = settings();
  // Fewer than 1000 bytes a second for 2 seconds counts as too slow.
  impatient.low_speed_bytes = 1000;
  impatient.low_speed_seconds = 2;
  DownloadEvents cancel;
  // Asks to stop every time it is consulted.
  cancel.cancelled = [] { return true; };
  struct Case {
    const char* name;
    std::string route;
    TransportSettings settings;
    DownloadEvents events;
  };
  const Case cases[] = {
      {"oversized with a length", "/file/package.bin", small, {}},
      {"oversized without a length", "/chunked/package.bin", small, {}},
      {"stalled body", "/stall", impatient, {}},
      {"cancelled", "/file/package.bin", settings(), cancel},
  };
  for (const auto& c : cases) {
    const auto target = dir / "refused.bin";
    // The 120-second overall limit cannot be what ends any of these cases within the test's run.
    const auto status =
        download_file(channel->url("good", c.route), target, c.settings, 120s, c.events);
    EXPECT_FALSE(status.ok()) << c.name;
    // A refused download leaves no file at the target.
    EXPECT_FALSE(fs::exists(target)) << c.name << ": a refused download leaves no file";
    // The stall is dropped by the low-speed rule, long before the overall limit.
    if (c.route == "/stall") {
      EXPECT_NE(status.error().find("too slow"), std::string::npos) << status.error();
    }
  }
}

// The service end to end below the page: the channel's manifest over HTTPS, a package signed by
// the real minisign tool, and the same package tampered with on the server.
TEST_F(UpdaterTransport, ServiceChecksDownloadsAndVerifiesFromTheChannel) {
  const auto keys = dir / "keys";
  fs::create_directories(keys);
  // -W writes the secret key without a password, so signing below never prompts.
  ASSERT_EQ(std::system(("cd " + keys.string() +
                         " && minisign -G -W -p k.pub -s k.key >/dev/null 2>&1 </dev/null")
                            .c_str()),
            0);
  // The same version=, app=, target= trusted comment that the service expects for this build.
  const std::string comment = "version=0.1.8 app=br.com.quintara.desktop target=linux-x86_64";
  fs::copy_file(channel->files() / "package.bin", channel->files() / "release.tar.gz",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(std::system(("minisign -S -s " + (keys / "k.key").string() + " -m " +
                         (channel->files() / "release.tar.gz").string() + " -x " +
                         (keys / "release.minisig").string() + " -t '" + comment +
                         "' >/dev/null 2>&1 </dev/null")
                            .c_str()),
            0);
  {
    std::string tampered;
    std::ifstream in(channel->files() / "release.tar.gz", std::ios::binary);
    tampered.assign(std::istreambuf_iterator<char>(in), {});
    // Flips one bit (0x40) of byte 12345 after signing, so the tampered copy no longer matches the
    // signature.
    tampered[12345] = static_cast<char>(tampered[12345] ^ 0x40);
    std::ofstream(channel->files() / "tampered.tar.gz", std::ios::binary) << tampered;
  }
  std::ifstream sig_in(keys / "release.minisig");
  const std::string signature((std::istreambuf_iterator<char>(sig_in)), {});
  std::ifstream pub_in(keys / "k.pub");
  const std::string pub_file((std::istreambuf_iterator<char>(pub_in)), {});
  // Writes the manifest into the served folder and returns its https address. Every manifest
  // carries the signature of release.tar.gz, whichever package address it names.
  auto manifest = [&](const std::string& name, const std::string& version, const std::string& url) {
    nlohmann::json m{{"version", version},
                     {"notes", "Novidades"},
                     {"pub_date", "2026-12-13T12:00:00Z"},
                     {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    std::ofstream(channel->files() / name) << m.dump();
    return channel->url("good", "/file/" + name);
  };
  ServiceSettings settings;
  settings.pubkey = pub_file;
  settings.identifier = "br.com.quintara.desktop";
  settings.running_version = "0.1.7";
  settings.target = "linux-x86_64";
  settings.transport = this->settings();
  settings.download_folder = dir / "downloads";
  // /proc/self/exe is the test binary, which lies outside any versions layout. That is why install
  // must answer "not updatable".
  settings.executable = "/proc/self/exe";

  // A package left by a process that has ended goes; one of a running process stays.
  fs::create_directories(settings.download_folder);
  // The child exits at once and is reaped, so its pid names a process that has ended.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const auto stale = settings.download_folder / ("package-" + std::to_string(ended) + "-1.tar.gz");
  const auto live =
      settings.download_folder / ("package-" + std::to_string(getppid()) + "-1.tar.gz");
  std::ofstream(stale) << "x";
  std::ofstream(live) << "x";
  // Once a service has been made and closed, the stale package is gone and the live one stays.
  Service(settings).close(0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  fs::remove(live);

  // The manifest offers the running version, so the check succeeds with no offer.
  settings.endpoint =
      manifest("current.json", "0.1.7", channel->url("good", "/file/release.tar.gz"));
  auto current = Service(settings).check(5s);
  ASSERT_TRUE(current.ok()) << current.error();
  EXPECT_FALSE(current.value().has_value());

  // A package address over plain http makes the check fail instead of returning an offer.
  settings.endpoint = manifest("plain.json", "0.1.8", "http://127.0.0.1:1/release.tar.gz");
  EXPECT_FALSE(Service(settings).check(5s).ok());

  for (const char* package : {"release.tar.gz", "tampered.tar.gz"}) {
    settings.endpoint =
        manifest("latest.json", "0.1.8", channel->url("good", std::string("/file/") + package));
    Service service(settings);
    const auto offer = service.check(5s);
    ASSERT_TRUE(offer.ok() && offer.value().has_value()) << package;
    EXPECT_EQ(offer.value()->version, "0.1.8");
    EXPECT_EQ(offer.value()->body, "Novidades");
    std::uint64_t received = 0;
    DownloadEvents events;
    events.progress = [&](std::uint64_t n) { received += n; };
    const auto status = service.download(offer.value()->handle, events, 10s);
    // All 300000 bytes arrive for the tampered package as well; it is refused only after download,
    // by its signature.
    EXPECT_EQ(received, 300000u);
    if (std::string(package) == "release.tar.gz") {
      ASSERT_TRUE(status.ok()) << status.error();
      // Run from the build folder, this copy says it cannot be updated and changes nothing.
      const auto installed = service.install(offer.value()->handle);
      ASSERT_FALSE(installed.ok());
      // The error must begin with "not updatable: ", which rfind at position 0 checks.
      EXPECT_EQ(installed.error().rfind("not updatable: ", 0), 0u) << installed.error();
    } else {
      ASSERT_FALSE(status.ok());
      EXPECT_NE(status.error().find("signature"), std::string::npos) << status.error();
      EXPECT_FALSE(service.install(offer.value()->handle).ok());
    }
    // Closing the handle deletes the downloaded package, whether it verified or not.
    service.close(offer.value()->handle);
    EXPECT_TRUE(fs::is_empty(settings.download_folder)) << package << ": no package left behind";
  }
}
