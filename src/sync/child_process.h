// The platform seam for the engine's process: start a program as a child that ends with this
// one, stop it, wait for it. On Linux the child asks the kernel for SIGKILL when the thread that
// started it ends (PR_SET_PDEATHSIG), so the engine goes with the application also when the
// application is killed; a Windows backend puts the child in a job object closed on exit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../result.h"

namespace quintara::sync {

struct ChildOptions {
  std::vector<std::string> arguments;  // the program first, as a path
  // The child's whole environment ("NAME=value"): it inherits nothing from the application.
  std::vector<std::string> environment;
  // Where its output goes (created 0600, truncated); empty: nowhere.
  std::filesystem::path output;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops the child
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; it is killed when the calling thread ends, so call from a thread that
  // lives as long as the child should.
  Status start(const ChildOptions& options);
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // Waits up to `limit` for the child to end; its wait status, or nothing while it runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  // Asks the child to end (SIGTERM), then kills it after `grace`; waits for it.
  void stop(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = -1;
};

// Runs a short program to its end with `input` on its standard input; its standard output, or
// an error when it cannot start, fails or outlives `limit` (then it is killed).
Result<std::string> run_to_end(const ChildOptions& options, const std::string& input,
                               std::chrono::milliseconds limit);

// A description of a wait status for a report ("terminou com o código 3", "morto pelo sinal 9").
std::string describe_exit(int status);

}  // namespace quintara::sync
