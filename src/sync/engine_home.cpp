/*
 * Prepares the engine's private home folder and the secrets the host keeps beside it.
 * prepare_engine_home reuses the id saved in identity.json while the engine's certificate is
 * present. Otherwise generate runs the engine twice, to make its keys with a random password fed
 * on standard input and then to print its device id. It then reads the bcrypt hash from the
 * engine's config.xml and saves both. Every file the host writes here goes through
 * write_private_file.
 */
#include "engine_home.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "descriptor.h"
#include "names.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kIdentityFile = "identity.json";

// Files larger than 1 MiB are treated as missing.
std::optional<std::string> read_small_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (text.size() > (1u << 20)) return std::nullopt;
  return text;
}

// The text of the first <tag>…</tag> in the engine's generated configuration.
std::string element_text(const std::string& xml, const std::string& tag) {
  const std::string open = "<" + tag + ">";
  const auto start = xml.find(open);
  if (start == std::string::npos) return "";
  const auto from = start + open.size();
  const auto end = xml.find("</" + tag + ">", from);
  return end == std::string::npos ? "" : xml.substr(from, end - from);
}

// Letters and digits without l, I, O, 0 or 1, which are easily confused; randombytes_uniform picks
// each one without bias.
std::string random_text(std::size_t length) {
  static constexpr std::string_view kAlphabet =
      "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return text;
}

Result<EngineIdentity> generate(const fs::path& executable, const fs::path& home) {
  // The password reaches the child only on its standard input ("--gui-password=-") and is kept
  // nowhere once this function returns.
  const std::string password = random_text(40);
  ChildOptions generator{
      {executable.string(), "generate", "--home=" + home.string(), "--no-default-folder",
       "--skip-port-probing", "--gui-user=quintara", "--gui-password=-"},
      engine_environment(home),
      {}};
  if (!run_to_end(generator, password, 30s).ok()) return Error{std::string(kEngineUnusable)};
  // The second run asks the engine for its device id, which comes from the keys just made.
  ChildOptions asking{{executable.string(), "serve", "--home=" + home.string(), "--device-id"},
                      engine_environment(home),
                      {}};
  auto printed = run_to_end(asking, "", 30s);
  const auto config = read_small_file(home / "config.xml");
  if (!printed.ok() || !config) return Error{std::string(kEngineUnusable)};
  std::string id = printed.value();
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  EngineIdentity identity{id, element_text(*config, "password")};
  // A hash that does not start with "$2" means no bcrypt hash was found in config.xml, so the home
  // is refused.
  if (!valid_engine_id(identity.engine_id) || identity.gui_password_hash.rfind("$2", 0) != 0) {
    return Error{std::string(kEngineUnusable)};
  }
  const auto kept = write_private_file(
      home / kIdentityFile, nlohmann::json{{"engineId", identity.engine_id},
                                           {"guiPasswordHash", identity.gui_password_hash}}
                                .dump());
  if (!kept.ok()) return kept.failure();
  return identity;
}

}  // namespace

Result<EngineIdentity> prepare_engine_home(const fs::path& executable, const fs::path& home) {
  if (sodium_init() < 0) return Error{std::string(kEngineUnusable)};
  std::error_code error;
  fs::create_directories(home, error);
  // 0700 is applied even to a folder that already existed, so looser modes from earlier are
  // tightened.
  if (error || ::chmod(home.c_str(), 0700) != 0) return Error{std::string(kEngineUnusable)};
  if (const auto text = read_small_file(home / kIdentityFile)) {
    const auto kept = nlohmann::json::parse(*text, nullptr, false);
    // The saved id is used only while cert.pem is there; if the keys are gone, the engine
    // generates new ones, and with them a new id.
    if (kept.is_object() && kept.value("engineId", "") != "" && fs::exists(home / "cert.pem")) {
      EngineIdentity identity{kept.value("engineId", ""), kept.value("guiPasswordHash", "")};
      if (valid_engine_id(identity.engine_id)) return identity;
    }
  }
  return generate(executable, home);
}

Result<std::string> load_or_create_api_key(const fs::path& file) {
  if (sodium_init() < 0) return Error{std::string(kEngineUnusable)};
  // A file of any length other than 32 is replaced by a new key.
  if (const auto text = read_small_file(file); text && text->size() == 32) return *text;
  std::string key = random_text(32);
  if (auto written = write_private_file(file, key); !written.ok()) return written.failure();
  return key;
}

Status write_private_file(const fs::path& file, std::string_view text) {
  const fs::path temporary = file.string() + ".new";
  ::unlink(temporary.c_str());
  {
    const Descriptor out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    bool written = out.valid();
    for (std::string_view rest = text; written && !rest.empty();) {
      const ssize_t done = ::write(out.get(), rest.data(), rest.size());
      if (done < 0 && errno == EINTR) continue;
      written = done > 0;
      if (written) rest.remove_prefix(static_cast<std::size_t>(done));
    }
    // fsync comes before rename, so after a crash the name holds either the old text or the whole
    // new text.
    if (!written || ::fsync(out.get()) != 0) {
      ::unlink(temporary.c_str());
      return Error{std::string(kEngineUnusable)};
    }
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return Error{std::string(kEngineUnusable)};
  }
  return ok_status();
}

std::vector<std::string> engine_environment(const fs::path& home) {
  // STMONITORED: the engine otherwise runs as a monitor process with the real engine as its
  // child, and a kill of the monitor (the application dying) would leave that child running.
  return {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "STMONITORED=yes",
          "STNODEFAULTFOLDER=1",   "STNORESTART=1",      "STNOUPGRADE=1"};
}

}  // namespace quintara::sync
