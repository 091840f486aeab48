/*
 * Builds the updater behind the page's updater commands and carries an install through to a
 * restart. start fills the service settings, preferring the build's endpoint and key, and wraps
 * the service in page operations. Their install callback records the new executable and quits the
 * window. Once the loop has ended, restart_if_installed execs that recorded executable.
 */
#include "updater_glue.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "../data_folder.h"
#include "../updater/manifest.h"
#include "../updater/page_operations.h"
#include "build_settings.h"

namespace quintara::shell::updater_glue {
namespace {

// Empty until an install reports its executable; while it stays empty, restart_if_installed does
// nothing.
std::optional<std::filesystem::path> installed;

}  // namespace

std::shared_ptr<commands::Updater> start(const AppDescription& d, const std::function<void()>& quit,
                                         std::function<void()> before_install) {
  updater::ServiceSettings settings;
  settings.before_install = std::move(before_install);
  // The build's own settings win over the description's: a test build carries its test channel,
  // key and authority; nothing at run time can change any of them.
  settings.endpoint = !build_settings::endpoint().empty() ? std::string(build_settings::endpoint())
                      : d.updater.endpoints.empty()       ? std::string()
                                                          : d.updater.endpoints.front();
  // The endpoint above falls back to the description's first endpoint, or to an empty text when it
  // lists none; the key falls back to the description's key.
  settings.pubkey = !build_settings::public_key().empty()
                        ? std::string(build_settings::public_key())
                        : d.updater.pubkey;
  settings.transport.extra_ca_pem = build_settings::certificate_authority();
  settings.identifier = d.identifier;
  settings.running_version = build_settings::running_version(d);
  settings.target = std::string(updater::platform_target());
  std::error_code error;
  // The running binary's path; when the link cannot be read, `error` is set and the path stays
  // empty.
  settings.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  auto local = local_data_folder(d.identifier);
  if (local.ok()) settings.download_folder = local.value() / "updates";
  return std::make_shared<updater::PageOperations>(
      std::make_shared<updater::Service>(std::move(settings)),
      [quit](const std::filesystem::path& executable) {
        installed = executable;
        quit();
      });
}

void restart_if_installed(char** argv) {
  if (!installed) return;
  const std::string path = installed->string();
  // The new executable also becomes argv[0], and the other arguments pass on unchanged; on success
  // execv does not return.
  argv[0] = const_cast<char*>(path.c_str());
  execv(path.c_str(), argv);
}

}  // namespace quintara::shell::updater_glue
