// The updater's rows of the command table: check, download, progress, install, close and the
// running version. The work is the updater library's (src/updater/page_operations.h), reached
// through `Updater` so that the table stays free of the network and the installer, and its tests
// run with a fake.
//
//   updater_check    {}        → null or {handle, version, body, date, currentVersion}
//   updater_download {handle}  → true once downloaded and verified
//   updater_progress {handle}  → {started, contentLength, received, finished}
//   updater_install  {handle}  → true, then the new version starts in place of this one
//   updater_close    {handle}  → true
//   app_version      {}        → the running version
//
// A failure crosses as the JSON text {"code": …, "message": …}: a stable code, and the sentence
// the page shows as it is.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "../result.h"
#include "call.h"
#include "command_table.h"

namespace quintara::commands {

struct UpdaterFailure {
  std::string_view code;
  std::string_view sentence;
};

inline constexpr UpdaterFailure kUpdateCheckFailed{
    "update.check",
    "Não foi possível verificar atualizações. Confira a conexão com a internet e tente novamente."};
inline constexpr UpdaterFailure kUpdateSignatureRefused{
    "update.signature",
    "A assinatura da atualização não pôde ser validada. Nenhuma instalação foi iniciada."};
inline constexpr UpdaterFailure kUpdateDownloadFailed{
    "update.download",
    "Não foi possível concluir a atualização. Confira a conexão e tente novamente. Nenhuma "
    "instalação foi confirmada pelo aplicativo."};
inline constexpr UpdaterFailure kUpdateNotUpdatable{
    "update.not_updatable",
    "Esta cópia do aplicativo não pode se atualizar: ela não foi instalada para este usuário ou "
    "está numa pasta sem permissão de escrita. Nada foi alterado."};
inline constexpr UpdaterFailure kUpdateInstallFailed{
    "update.install",
    "Não foi possível abrir ou concluir o instalador. Reabra o aplicativo e confira a versão antes "
    "de tentar novamente."};

// The answer for `failure`; for an updater error, the failure its code names (else `fallback`).
Answer updater_failed(const UpdaterFailure& failure);
Answer updater_failed(const Error& error, const UpdaterFailure& fallback);

// What the rows need from the updater. The quick calls run on the UI thread; the others on the
// table's worker, one thread per call, never on the UI thread.
class Updater {
 public:
  virtual ~Updater() = default;
  // UI thread.
  virtual std::string running_version() const = 0;
  virtual std::string progress_json(int handle) const = 0;
  // Worker. The offer's JSON, or "null" when the running version is the newest.
  virtual Result<std::string> check() = 0;
  virtual Status download(int handle) = 0;
  virtual void close(int handle) = 0;
  // Worker. The new executable to start.
  virtual Result<std::filesystem::path> install(int handle) = 0;
  // UI thread, after the install's answer went to the page: the new version takes over.
  virtual void installed(const std::filesystem::path& executable) = 0;
};

void updater_check(Environment& env, const Text& none, const std::shared_ptr<Call>& call);
void updater_download(Environment& env, const Text& handle, const std::shared_ptr<Call>& call);
void updater_progress(Environment& env, const Text& handle, const std::shared_ptr<Call>& call);
void updater_install(Environment& env, const Text& handle, const std::shared_ptr<Call>& call);
void updater_close(Environment& env, const Text& handle, const std::shared_ptr<Call>& call);
void app_version(Environment& env, const Text& none, const std::shared_ptr<Call>& call);

}  // namespace quintara::commands
