/*
 * Starts and stops helper programs as child processes, each leading a process group of its own.
 * spawn forks, and in the child, become sets it to be killed with the parent, takes the given
 * input and output and execs the program. ChildProcess owns one long-running child whose output
 * goes to a file. run_to_end feeds a short input, collects all output under a time limit and
 * requires exit code 0. Group kills also reach anything the child started.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace quintara::sync {
namespace {

using Clock = std::chrono::steady_clock;

// Pointers into `texts`, ended by a null for execve; they stay valid only while `texts` is neither
// destroyed nor resized.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// After fork, in the child: only async-signal-safe calls until exec.
[[noreturn]] void become(char* const* arguments, char* const* environment, int in, int out,
                         pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request above took effect.
  if (::getppid() != parent) ::_exit(127);
  // A group of its own, so that anything it starts is stopped with it.
  ::setpgid(0, 0);
  ::sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // A descriptor of -1 leaves the inherited stream in place. dup2's copy does not carry
  // close-on-exec, so fds 0 to 2 survive the exec while the close-on-exec originals go.
  if (in >= 0) ::dup2(in, STDIN_FILENO);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  // Nothing else of the application's (its sockets, its database) reaches the child.
  ::close_range(3, ~0U, 0);
  ::execve(arguments[0], arguments, environment);
  ::_exit(127);
}

// Owns both ends of a pipe; an end set to -1 after a manual close is not closed again.
struct Pipe {
  int read = -1, write = -1;
  ~Pipe() { close_both(); }
  void close_both() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
    read = write = -1;
  }
};

// Options are taken by value, so the texts the pointers refer to live in this call until fork
// copies them into the child.
Result<pid_t> spawn(ChildOptions options, int in, int out) {
  if (options.arguments.empty()) return Error{"no program"};
  auto arguments = pointers(options.arguments);
  auto environment = pointers(options.environment);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return Error{std::strerror(errno)};
  // In the child, become either execs or exits with 127.
  if (pid == 0) become(arguments.data(), environment.data(), in, out, parent);
  return pid;
}

std::optional<int> poll_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    // A waitpid failure other than an interrupt, such as no such child, is reported as status 0,
    // which reads as a clean exit.
    if (ended < 0 && errno != EINTR) return 0;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Ends any child still running, with 5 seconds of grace after SIGTERM.
ChildProcess::~ChildProcess() { stop(std::chrono::seconds(5)); }

Status ChildProcess::start(const ChildOptions& options) {
  if (running()) return Error{"already running"};
  int out = -1;
  if (!options.output.empty()) {
    // Output replaces the file's old contents and is readable by the owner only.
    out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return Error{std::strerror(errno)};
  }
  // Without an output file, or when it cannot be opened, output goes to /dev/null; if that fails
  // too, the child keeps this process's streams.
  if (out < 0) out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  auto pid = spawn(options, null_in, out);
  if (null_in >= 0) ::close(null_in);
  // The child holds its own copies now, so the parent's are closed whether or not the spawn
  // worked.
  if (out >= 0) ::close(out);
  if (!pid.ok()) return pid.failure();
  pid_ = pid.value();
  return ok_status();
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit) {
  if (!running()) return 0;
  auto status = poll_exit(pid_, limit);
  if (status) {
    // Whatever the child left behind in its group goes with it.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
  }
  return status;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (!running()) return;
  ::kill(-pid_, SIGTERM);
  // SIGTERM went to the whole group; SIGKILL follows only when the child has not exited within the
  // grace.
  if (wait_for_exit(grace)) return;
  ::kill(-pid_, SIGKILL);
  wait_for_exit(std::chrono::seconds(5));
}

Result<std::string> run_to_end(const ChildOptions& options, const std::string& input,
                               std::chrono::milliseconds limit) {
  // Both pipes are close-on-exec, so only the ends duplicated onto the child's streams reach the
  // program.
  Pipe to_child, from_child;
  int in_fds[2], out_fds[2];
  if (::pipe2(in_fds, O_CLOEXEC) != 0) return Error{std::strerror(errno)};
  to_child.read = in_fds[0];
  to_child.write = in_fds[1];
  if (::pipe2(out_fds, O_CLOEXEC) != 0) return Error{std::strerror(errno)};
  from_child.read = out_fds[0];
  from_child.write = out_fds[1];

  auto pid = spawn(options, to_child.read, from_child.write);
  // The parent then closes the child's ends, so end-of-file arrives once every holder of the
  // child's output has closed it.
  if (!pid.ok()) return pid.failure();
  ::close(to_child.read);
  to_child.read = -1;
  ::close(from_child.write);
  from_child.write = -1;
  // Small inputs only (a password): they fit the pipe's buffer.
  if (!input.empty()) {
    // A single write; closing the end afterwards gives the child end-of-file on its input.
    [[maybe_unused]] const ssize_t written = ::write(to_child.write, input.data(), input.size());
  }
  ::close(to_child.write);
  to_child.write = -1;

  std::string output;
  const auto deadline = Clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{from_child.read, POLLIN, 0};
    // Each wait gets only the time left of the whole limit; when it runs out, the child itself
    // gets SIGKILL and is reaped.
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) == 0) {
      ::kill(pid.value(), SIGKILL);
      poll_exit(pid.value(), std::chrono::seconds(5));
      return Error{"timed out"};
    }
    const ssize_t got = ::read(from_child.read, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End-of-file or a read error ends the collection.
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  // The wait for the exit gets a fresh full limit, apart from the time spent reading.
  const auto status = poll_exit(pid.value(), limit);
  if (!status) {
    ::kill(pid.value(), SIGKILL);
    poll_exit(pid.value(), std::chrono::seconds(5));
    return Error{"timed out"};
  }
  // Killed by a signal or exiting with non-zero code both fail, carrying the sentence
  // describe_exit makes.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return Error{describe_exit(*status)};
  return output;
}

std::string describe_exit(int status) {
  // Example: exit code 2 gives "terminou com o código 2"; death by SIGKILL gives "encerrado pelo
  // sinal 9".
  if (WIFEXITED(status)) return "terminou com o código " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "encerrado pelo sinal " + std::to_string(WTERMSIG(status));
  return "terminou (estado " + std::to_string(status) + ")";
}

}  // namespace quintara::sync
