// The real sync engine under the supervisor, inside a network namespace of its own with only
// loopback (so nothing can leave the computer and two test runs never meet): it starts with the
// generated configuration and answers on its interface with the key only; a crash is reported
// and followed by a restart; it ends with the application, also when the application is killed.
// Each test re-runs itself inside `unshare -rn` with a time bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sync/engine_config.h"
#include "sync/engine_home.h"
#include "sync/engine_supervisor.h"
#include "sync/segment_file.h"
#include "sync/sync_service.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kInsideMark = "QUINTARA_TEST_IN_LOOPBACK_NAMESPACE";
const fs::path kEngine = "/usr/bin/syncthing";

// Runs the current test again inside a loopback-only network namespace (bounded to 90 s);
// true when this run is already the one inside.
bool inside_loopback_namespace() {
  if (std::getenv(kInsideMark) != nullptr) return true;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "this system refuses a network namespace (unshare -rn)";
    return false;
  }
  const std::string command = std::string(kInsideMark) +
                              "=1 timeout -s KILL 90 unshare -rn sh -c 'ip link set lo up && exec "
                              "\"$0\" --gtest_filter=" +
                              filter + "' " + fs::read_symlink("/proc/self/exe").string() + " 2>&1";
  FILE* run = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, run)) output.append(buffer, got);
  const int status = ::pclose(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // The figures the run inside printed.
  for (std::size_t at = output.find("[ figure ]"); at != std::string::npos;
       at = output.find("[ figure ]", at + 1)) {
    std::printf("%s\n", output.substr(at, output.find('\n', at) - at).c_str());
  }
  return false;
}

// The live (not zombie) processes of a process group, and their resident memory.
struct Group {
  int processes = 0;
  double resident_mib = 0;
  double proportional_mib = 0;
};

Group process_group(int group) {
  Group found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(") ") == std::string::npos) continue;
    std::istringstream fields(text.substr(text.rfind(") ") + 2));
    std::string state;
    int parent = 0, pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (pgrp != group || state == "Z") continue;
    ++found.processes;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) found.resident_mib += std::stod(line.substr(6)) / 1024.0;
    }
    std::ifstream rollup(entry.path() / "smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) found.proportional_mib += std::stod(line.substr(4)) / 1024.0;
    }
  }
  return found;
}

class SyncEngineSupervisor : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(root_ / "folders" / "business-1");
  }
  void TearDown() override { fs::remove_all(root_); }

  SupervisorSettings make_settings() {
    const auto identity = prepare_engine_home(kEngine, root_ / "engine");
    EXPECT_TRUE(identity.ok()) << (identity.ok() ? "" : identity.error());
    const auto key = load_or_create_api_key(root_ / "api-key");
    EngineSettings engine;
    engine.own_engine_id = identity.ok() ? identity.value().engine_id : "";
    engine.gui_password_hash = identity.ok() ? identity.value().gui_password_hash : "";
    engine.device_name = "Caixa";
    engine.api_key = key.value();
    engine.folders = {{"business-1", root_ / "folders" / "business-1"}};
    SupervisorSettings settings;
    settings.executable = kEngine;
    settings.home = root_ / "engine";
    settings.api_key = key.value();
    settings.configuration = [engine](std::uint16_t port) mutable {
      engine.gui_port = port;
      return engine_config_xml(engine);
    };
    settings.backoff = {200ms, 1000ms, 60000ms};
    return settings;
  }

  // The engine's own log of its last start, for a failure's message.
  std::string engine_log() {
    std::ifstream in(root_ / "engine" / "engine.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path root_ =
      fs::temp_directory_path() / ("sync-supervisor-test-" + std::to_string(::getpid()));
};

TEST_F(SyncEngineSupervisor, RunsTheEngineWithTheGeneratedConfigAndRestartsItAfterACrash) {
  if (!inside_loopback_namespace()) return;
  std::mutex mutex;
  std::vector<EngineEvent> events;
  auto settings = make_settings();
  settings.on_event = [&](const EngineEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
  };
  EngineSupervisor supervisor(settings);
  supervisor.start();
  ASSERT_TRUE(supervisor.wait_until_running(30s)) << engine_log();

  // The engine took the configuration as generated.
  const auto client = supervisor.client();
  ASSERT_TRUE(client);
  const auto config_text = client->get("/rest/config", 5s);
  ASSERT_TRUE(config_text.ok()) << config_text.error();
  const auto config = nlohmann::json::parse(config_text.value());
  EXPECT_EQ(config["gui"]["address"], "127.0.0.1:" + std::to_string(client->port()));
  EXPECT_EQ(config["options"]["globalAnnounceEnabled"], false);
  EXPECT_EQ(config["options"]["relaysEnabled"], false);
  EXPECT_EQ(config["options"]["localAnnounceEnabled"], true);
  EXPECT_EQ(config["options"]["urAccepted"], -1);
  EXPECT_EQ(config["options"]["autoUpgradeIntervalH"], 0);
  ASSERT_EQ(config["folders"].size(), 1u);
  EXPECT_EQ(config["folders"][0]["id"], "quintara-business-1");
  // Only the key opens the interface.
  EXPECT_FALSE(EngineClient(client->port(), "not-the-key").get("/rest/system/ping", 5s).ok());

  const int first = *supervisor.pid();
  std::this_thread::sleep_for(2s);
  const Group engine = process_group(first);
  EXPECT_EQ(engine.processes, 1);
  std::printf(
      "[ figure ] engine resident memory 2 s after start: %.1f MiB in %d process(es), "
      "%.1f MiB of it its own (proportional set)\n",
      engine.resident_mib, engine.processes, engine.proportional_mib);

  ::kill(first, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (supervisor.restarts() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(supervisor.wait_until_running(30s)) << engine_log();
  EXPECT_EQ(supervisor.restarts(), 1);
  EXPECT_NE(*supervisor.pid(), first);
  EXPECT_TRUE(supervisor.client()->get("/rest/system/ping", 5s).ok());
  {
    std::lock_guard lock(mutex);
    const auto crash = std::find_if(events.begin(), events.end(), [](const EngineEvent& e) {
      return e.state == EngineState::restarting;
    });
    ASSERT_NE(crash, events.end());
    EXPECT_EQ(crash->detail, "encerrado pelo sinal 9");
    EXPECT_EQ(crash->pause, 200ms);
  }

  const int second = *supervisor.pid();
  supervisor.stop();
  EXPECT_EQ(process_group(second).processes, 0);
  EXPECT_EQ(supervisor.state(), EngineState::stopped);
}

TEST_F(SyncEngineSupervisor, EndsWithTheApplicationAlsoWhenTheApplicationIsKilled) {
  if (!inside_loopback_namespace()) return;
  const auto settings = make_settings();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t application = ::fork();
  ASSERT_GE(application, 0);
  if (application == 0) {
    // The stand-in application: starts the engine, says its process, and waits to be killed.
    EngineSupervisor supervisor(settings);
    supervisor.start();
    const int pid = supervisor.wait_until_running(30s) ? *supervisor.pid() : -1;
    [[maybe_unused]] const auto sent = ::write(report[1], &pid, sizeof pid);
    for (;;) ::pause();
  }
  ::close(report[1]);
  int engine = -1;
  ASSERT_EQ(::read(report[0], &engine, sizeof engine), static_cast<ssize_t>(sizeof engine));
  ::close(report[0]);
  ASSERT_GT(engine, 0);
  EXPECT_GT(process_group(engine).processes, 0);

  ::kill(application, SIGKILL);
  ::waitpid(application, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (process_group(engine).processes > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(process_group(engine).processes, 0);
}

// Two computers on one network, each with the other paired: a segment one writes arrives whole
// in the other's folder and passes its checks there. Fixed loopback addresses stand in for the
// LAN's discovery.
TEST_F(SyncEngineSupervisor, TwoPairedEnginesCarryASegmentBetweenTheirFolders) {
  if (!inside_loopback_namespace()) return;
  struct Side {
    fs::path root;
    EngineIdentity identity;
    DeviceKeys keys;
    std::uint16_t port = 0;
    std::string key;
  };
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    auto& side = sides[i];
    side.root = root_ / (i == 0 ? "ana" : "bia");
    fs::create_directories(side.root / "folders" / "business-1" / kFolderMarker);
    const auto identity = prepare_engine_home(kEngine, side.root / "engine");
    ASSERT_TRUE(identity.ok());
    side.identity = identity.value();
    side.keys = load_or_create_keys(side.root / "device.key").value();
    side.port = free_loopback_port().value();
    side.key = load_or_create_api_key(side.root / "api-key").value();
  }
  // Each side as the application runs it: the service's engine, told what to run.
  std::vector<std::shared_ptr<Engine>> engines;
  for (int i = 0; i < 2; ++i) {
    const auto& side = sides[i];
    const auto& other = sides[1 - i];
    EngineSettings engine;
    engine.own_engine_id = side.identity.engine_id;
    engine.gui_password_hash = side.identity.gui_password_hash;
    engine.device_name = i == 0 ? "Ana" : "Bia";
    engine.listen_addresses = {"tcp://127.0.0.1:" + std::to_string(side.port)};
    // Only Ana dials: two dials crossing at start were seen to hold the first connection back
    // for up to half a minute.
    const std::string address =
        i == 0 ? "tcp://127.0.0.1:" + std::to_string(other.port) : std::string("dynamic");
    engine.peers = {{other.identity.engine_id, i == 0 ? "Bia" : "Ana", {address}}};
    engine.folders = {{"business-1", side.root / "folders" / "business-1"}};
    SupervisorSettings base;
    base.executable = kEngine;
    base.home = side.root / "engine";
    engines.push_back(supervised_engine(base));
    engines.back()->apply(engine);
  }
  const auto running = [&] {
    return engines[0]->state() == EngineState::running &&
           engines[1]->state() == EngineState::running;
  };
  const auto started = std::chrono::steady_clock::now();
  while (!running() && std::chrono::steady_clock::now() - started < 30s) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(running()) << engine_log();

  const SegmentFolders ana(sides[0].root / "folders"), bia(sides[1].root / "folders");
  const auto written = std::chrono::steady_clock::now();
  ASSERT_EQ(ana.write_next("business-1", sides[0].keys, R"([{"rule":"venda"}])").value(), 1u);
  Reading reading;
  while (reading.segments.empty() && std::chrono::steady_clock::now() - written < 60s) {
    std::this_thread::sleep_for(100ms);
    reading = bia.read_new("business-1", {sides[0].keys.public_key}, sides[1].keys.public_key, {},
                           1 << 20)
                  .value();
  }
  ASSERT_EQ(reading.segments.size(), 1u) << engine_log();
  EXPECT_EQ(reading.segments[0].body, R"([{"rule":"venda"}])");
  EXPECT_TRUE(reading.refused.empty());
  std::printf("[ figure ] a segment reached the paired engine's folder in %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count());

  // Ana's engine sees Bia connected and holding all of the business.
  DeviceSeen bia_seen;
  const auto asked = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - asked < 20s) {
    bia_seen = engines[0]->devices_seen()[sides[1].identity.engine_id];
    if (bia_seen.connected && bia_seen.completion["business-1"] >= 100) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(bia_seen.connected);
  EXPECT_EQ(bia_seen.completion["business-1"], 100);
}

}  // namespace
}  // namespace quintara::sync
