// A loopback HTTPS release channel for the updater's tests: test authorities and certificates
// made by openssl, served by tools/update-channel-server.mjs on 127.0.0.1.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace quintara::testing {

// Starts the channel server as a child process and learns its listener ports from the first line
// the server prints. When any step fails, the constructor returns early, ports_ holds fewer than
// four entries and ready() reports false.
class LoopbackChannel {
 public:
  explicit LoopbackChannel(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_ / "certs");
    const std::string certs = (folder_ / "certs").string();
    const std::string make =
        std::string(QUINTARA_SOURCE_DIR) + "/tests/native/updater_make_certs.sh ";
    // Writes certificates and keys for the four listeners, plus ca.pem, into certs. A non-zero
    // exit status skips starting the server.
    if (std::system((make + certs).c_str()) != 0) return;
    std::vector<std::string> args = {
        QUINTARA_NODE, std::string(QUINTARA_SOURCE_DIR) + "/tools/update-channel-server.mjs",
        (folder_ / "files").string()};
    std::filesystem::create_directories(folder_ / "files");
    // Each listener is passed as name=cert,key, e.g. good=<certs>/good.pem,<certs>/good.key.
    for (const char* name : {"good", "wronghost", "other", "expired"})
      args.push_back(std::string(name) + "=" + certs + "/" + name + ".pem," + certs + "/" + name +
                     ".key");
    int in[2], out[2];
    // in carries what the parent writes to the child's stdin; out carries the child's stdout back.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // execv does not search PATH, so argv[0] must already be a path to the interpreter. If exec
      // fails, the child exits with 127, the write end of out closes, the parent reads an empty
      // line and no ports are recorded.
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // With exceptions turned off, text that does not parse yields a discarded value rather than an
    // object, so ports_ stays empty.
    const auto ports = nlohmann::json::parse(line, nullptr, false);
    if (ports.is_object())
      for (auto& [name, port] : ports.items()) ports_[name] = port.get<int>();
    std::ifstream ca(folder_ / "certs" / "ca.pem");
    std::stringstream text;
    text << ca.rdbuf();
    ca_pem_ = text.str();
  }
  // Closes the write end of the child's stdin before sending the child SIGTERM and waiting for it
  // to be reaped.
  ~LoopbackChannel() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would make two destructors signal and reap the same child and close the same
  // descriptor.
  LoopbackChannel(const LoopbackChannel&) = delete;
  LoopbackChannel& operator=(const LoopbackChannel&) = delete;

  // Needs all four listeners: good, wronghost, other and expired.
  bool ready() const { return ports_.size() == 4; }
  // The trusted test authority, PEM.
  const std::string& ca_pem() const { return ca_pem_; }
  std::filesystem::path files() const { return folder_ / "files"; }
  // An address on the listener with certificate `listener`, e.g. url("good", "/file/x").
  std::string url(const std::string& listener, const std::string& path) const {
    // at() throws std::out_of_range for a listener name the server did not report.
    return "https://127.0.0.1:" + std::to_string(ports_.at(listener)) + path;
  }

 private:
  std::filesystem::path folder_;
  std::map<std::string, int> ports_;
  std::string ca_pem_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

}  // namespace quintara::testing
