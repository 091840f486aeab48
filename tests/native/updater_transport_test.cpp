// The updater's transport against a real HTTPS server on 127.0.0.1 with a test authority.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "updater/transport.h"
#include "updater_channel.h"

namespace fs = std::filesystem;
using namespace quintara::updater;
using namespace std::chrono_literals;

class UpdaterTransport : public ::testing::Test {
 protected:
  static inline std::unique_ptr<quintara::testing::LoopbackChannel> channel;
  static inline fs::path dir;

  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("quintara-transport-" + std::to_string(getpid()));
    fs::remove_all(dir);
    channel = std::make_unique<quintara::testing::LoopbackChannel>(dir);
    std::ofstream(channel->files() / "latest.json") << R"({"version":"0.1.8"})";
    std::ofstream package(channel->files() / "package.bin", std::ios::binary);
    for (int i = 0; i < 300000; ++i) package.put(static_cast<char>(i * 7));
  }
  static void TearDownTestSuite() {
    channel.reset();
    fs::remove_all(dir);
  }
  void SetUp() override { ASSERT_TRUE(channel->ready()); }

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
  const auto via_redirect =
      fetch_text(channel->url("good", "/redirect?to=" + channel->url("good", "/file/latest.json")),
                 settings(), 5s);
  EXPECT_TRUE(via_redirect.ok()) << via_redirect.error();

  const auto plain =
      "http://127.0.0.1:" + channel->url("good", "").substr(18) + "/file/latest.json";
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
    if (std::string(route).starts_with("/file/")) {
      EXPECT_EQ(*announced, std::optional<std::uint64_t>(300000));
    } else {
      EXPECT_FALSE(announced->has_value());
    }
    EXPECT_EQ(received, 300000u) << route;
    EXPECT_EQ(fs::file_size(target), 300000u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(UpdaterTransport, DropsStalledOversizedAndCancelledDownloads) {
  auto small = settings();
  small.max_package_bytes = 100000;
  auto impatient = settings();
  impatient.low_speed_bytes = 1000;
  impatient.low_speed_seconds = 2;
  DownloadEvents cancel;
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
    const auto status =
        download_file(channel->url("good", c.route), target, c.settings, 120s, c.events);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_FALSE(fs::exists(target)) << c.name << ": a refused download leaves no file";
    // The stall is dropped by the low-speed rule, long before the overall limit.
    if (c.route == "/stall") {
      EXPECT_NE(status.error().find("too slow"), std::string::npos) << status.error();
    }
  }
}
