// Runs the sync engine as a supervised child process: writes its configuration, starts it,
// waits until its REST interface answers, and restarts it when it ends by itself, after a
// pause that doubles up to a bound (a crash loop must not eat the computer) and comes back to
// the first once a run lasted. Every crash is reported. The engine ends with the application:
// stop() ends it, and the child-process seam has the system kill it when the application dies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine_client.h"

namespace quintara::sync {

struct Backoff {
  std::chrono::milliseconds first{1000};
  std::chrono::milliseconds bound{60000};
  // A run that lasted this long was not a crash loop: the next pause is the first again.
  std::chrono::milliseconds stable{120000};
};

enum class EngineState { stopped, starting, running, restarting };

struct EngineEvent {
  EngineState state;
  // For a restart: why the engine ended ("terminou com o código 1"), and the pause before the
  // next start.
  std::string detail;
  std::chrono::milliseconds pause{0};
};

struct SupervisorSettings {
  std::filesystem::path executable = "/usr/bin/syncthing";
  std::filesystem::path home;
  std::string api_key;
  // The configuration's text for the interface on `port`; asked at every start, so a start
  // always runs with the settings as they are now.
  std::function<std::string(std::uint16_t port)> configuration;
  Backoff backoff;
  // How long a start may take to answer on its interface before it counts as failed.
  std::chrono::milliseconds ready_limit{30000};
  // Called on the supervisor's thread at every change of state.
  std::function<void(const EngineEvent&)> on_event;
};

class EngineSupervisor {
 public:
  explicit EngineSupervisor(SupervisorSettings settings);
  ~EngineSupervisor();  // stops the engine
  EngineSupervisor(const EngineSupervisor&) = delete;
  EngineSupervisor& operator=(const EngineSupervisor&) = delete;

  void start();
  // Ends the engine (asked first, then killed) and waits for it.
  void stop();

  EngineState state() const;
  // The engine's process while it runs (for tests and the memory figure).
  std::optional<int> pid() const;
  // A client of the running engine's interface, or nothing while it is not running.
  std::optional<EngineClient> client() const;
  // Waits until the engine answers (or `limit` passes); whether it does.
  bool wait_until_running(std::chrono::milliseconds limit) const;
  // How many times the engine was restarted after ending by itself.
  int restarts() const;

 private:
  void supervise();
  // Starts the engine and waits for its interface; false when stop() came first.
  bool run_once(std::string& why_it_ended);
  void set_state(EngineState state, std::string detail = {}, std::chrono::milliseconds pause = {});
  bool pause(std::chrono::milliseconds length);

  SupervisorSettings settings_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  EngineState state_ = EngineState::stopped;
  std::optional<int> pid_;
  std::uint16_t port_ = 0;
  int restarts_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quintara::sync
