/*
 * Runs the sync engine as a child process on one supervision thread and restarts it, after a
 * growing pause, whenever a run ends without a stop. start() spawns the thread, which loops
 * through supervise() and run_once(): pick a port, write the configuration, start the child, poll
 * it until it answers or exits. state_, pid_, port_, restarts_ and stopping_ are shared with
 * callers under mutex_, and changed_ wakes both waiters for a state change and a pause that must
 * end early on stop. stop() sets stopping_, wakes the thread and joins it, so the child has ended
 * once stop() returns.
 */
#include "engine_supervisor.h"

#include <algorithm>

#include "child_process.h"
#include "engine_home.h"

namespace quintara::sync {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The executable's path is the first element, in the place of the argument list's own name; the
// home given here is the folder into which run_once writes config.xml and the log.
std::vector<std::string> engine_arguments(const SupervisorSettings& s) {
  return {s.executable.string(), "serve",        "--home=" + s.home.string(),
          "--no-browser",        "--no-restart", "--no-upgrade",
          "--logflags=0"};
}

}  // namespace

EngineSupervisor::EngineSupervisor(SupervisorSettings settings) : settings_(std::move(settings)) {}

EngineSupervisor::~EngineSupervisor() { stop(); }

void EngineSupervisor::start() {
  std::lock_guard lock(mutex_);
  // A second start() while the thread exists does nothing. After stop() has joined the thread,
  // joinable() is false, so a new start is allowed, and stopping_ is reset so the new loop is not
  // ended at once.
  if (thread_.joinable()) return;
  stopping_ = false;
  // The engine's process is started from this thread, which lives as long as supervision: the
  // kill-on-exit request follows the thread that started the child.
  thread_ = std::thread([this] { supervise(); });
}

void EngineSupervisor::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock because pause() and the polling loop in run_once read it under the same
    // lock; the notify then wakes a pause() that is waiting on changed_.
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined outside the lock because supervise() takes mutex_ repeatedly; a second stop() finds
  // nothing joinable and returns.
  if (thread_.joinable()) thread_.join();
}

EngineState EngineSupervisor::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<int> EngineSupervisor::pid() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

std::optional<EngineClient> EngineSupervisor::client() const {
  std::lock_guard lock(mutex_);
  if (state_ != EngineState::running) return std::nullopt;
  return EngineClient(port_, settings_.api_key);
}

bool EngineSupervisor::wait_until_running(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked again at each wake, so notifications for other states and spurious
  // wakeups do not end the wait; false when `limit` passes without reaching running.
  return changed_.wait_for(lock, limit, [this] { return state_ == EngineState::running; });
}

int EngineSupervisor::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

void EngineSupervisor::set_state(EngineState state, std::string detail,
                                 std::chrono::milliseconds pause) {
  {
    // Only the write is locked; the callback runs outside the lock, so on_event can call state()
    // or client() without deadlocking.
    std::lock_guard lock(mutex_);
    state_ = state;
  }
  changed_.notify_all();
  if (settings_.on_event) settings_.on_event({state, std::move(detail), pause});
}

bool EngineSupervisor::pause(std::chrono::milliseconds length) {
  std::unique_lock lock(mutex_);
  // True when the whole length passed; false at once when stopping_ is set, or already was set.
  return !changed_.wait_for(lock, length, [this] { return stopping_; });
}

void EngineSupervisor::supervise() {
  // With the default backoff of 1 s, bounded at 60 s, the pauses run 1, 2, 4, 8, 16, 32, 60, 60 s…
  // A run that lasted at least `stable` resets the pause to 1 s before it is used.
  auto next_pause = settings_.backoff.first;
  for (;;) {
    set_state(EngineState::starting);
    const auto started = Clock::now();
    std::string why;
    // false only when a stop ended the run, so the loop ends without counting a restart.
    if (!run_once(why)) break;
    // Measured from the start of the attempt, so it includes the wait for the interface.
    if (Clock::now() - started >= settings_.backoff.stable) next_pause = settings_.backoff.first;
    {
      std::lock_guard lock(mutex_);
      ++restarts_;
    }
    set_state(EngineState::restarting, why, next_pause);
    if (!pause(next_pause)) break;
    // Doubled after the pause is used and capped at the bound.
    next_pause = std::min(next_pause * 2, settings_.backoff.bound);
  }
  // Reached on every way out of the loop, so observers always see the final stopped.
  set_state(EngineState::stopped);
}

bool EngineSupervisor::run_once(std::string& why_it_ended) {
  // A new port on each run; having none counts as a run that ended, so the supervisor pauses and
  // tries again.
  const auto port = free_loopback_port();
  if (!port.ok()) {
    why_it_ended = "sem porta local livre";
    return true;
  }
  const auto written =
      write_private_file(settings_.home / "config.xml", settings_.configuration(port.value()));
  if (!written.ok()) {
    why_it_ended = written.error();
    return true;
  }
  // The log of the run before stays beside the new one: after a crash it tells why.
  std::error_code kept;
  // The error is kept in `kept` and ignored, so a missing log on the first run does not stop the
  // start; an older previous log is replaced, so only one earlier run is kept.
  std::filesystem::rename(settings_.home / "engine.log", settings_.home / "engine.previous.log",
                          kept);
  ChildProcess child;
  const auto started = child.start({engine_arguments(settings_), engine_environment(settings_.home),
                                    settings_.home / "engine.log"});
  if (!started.ok()) {
    why_it_ended = "não iniciou: " + started.error();
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    // Published before the interface answers, so pid() shows the process even while the state is
    // still starting.
    pid_ = child.pid();
    port_ = port.value();
  }
  const EngineClient client(port.value(), settings_.api_key);
  const auto deadline = Clock::now() + settings_.ready_limit;
  bool ready = false;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    // Polls every 50 ms before the engine is ready, so the ping is tried often; after that, every
    // 200 ms, because only an exit or a stop is watched. stopping_ is therefore seen within one
    // poll.
    if (const auto status = child.wait_for_exit(ready ? 200ms : 50ms)) {
      why_it_ended = describe_exit(*status);
      std::lock_guard lock(mutex_);
      pid_.reset();
      return true;
    }
    // Once ready, the ping is not repeated; the loop only waits for an exit or a stop.
    if (ready) continue;
    if (client.get("/rest/system/ping", 1s).ok()) {
      ready = true;
      set_state(EngineState::running);
    } else if (Clock::now() >= deadline) {
      child.stop(5s);
      why_it_ended = "não respondeu a tempo";
      std::lock_guard lock(mutex_);
      pid_.reset();
      return true;
    }
  }
  // Reached only through the stopping_ break; returning false tells supervise() not to restart.
  child.stop(10s);
  std::lock_guard lock(mutex_);
  pid_.reset();
  return false;
}

}  // namespace quintara::sync
