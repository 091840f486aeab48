// The commands' texts and limits, declared once: the page shows the failure texts unchanged.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintara::commands {

// Limits count bytes of the UTF-8 text, not characters.
// A maximal installation (20 businesses with every list full) makes a backup of about 710 MB.
inline constexpr std::size_t kMaxBackupBytes = 1'000'000'000;
inline constexpr std::size_t kMaxQuestionBytes = 10'000;

inline constexpr std::string_view kBackupKind = "quintara-multi-backup";

inline constexpr std::string_view kBackupTooLarge = "O backup excede 1 GB.";
inline constexpr std::string_view kBackupNotJson = "Backup JSON inválido.";
inline constexpr std::string_view kBackupUnknownFormat = "Formato de backup não reconhecido.";
// Followed by a space and the system's description of the error.
inline constexpr std::string_view kBackupNotSaved = "Não foi possível salvar o backup:";
inline constexpr std::string_view kInvalidQuestion = "Mensagem inválida.";
// A name outside the table, or a command the window is not permitted. Neither echoes the page.
inline constexpr std::string_view kUnknownCommand = "Comando não disponível nesta janela.";
inline constexpr std::string_view kBadArgument = "Argumento ausente ou inválido para o comando.";

inline constexpr std::string_view kSnapshotsUnreadable =
    "Não foi possível ler as cópias automáticas dos dados.";

inline constexpr std::string_view kSaveDialogTitle = "Salvar backup de todos os negócios";
inline constexpr std::string_view kSaveDialogFilter = "Backup JSON";
inline constexpr std::string_view kSaveDialogExtension = "json";
inline constexpr std::string_view kSaveDialogProposedName = "Quintara-backup.json";
inline constexpr std::string_view kQuestionTitle = "Restaurar backup — Quintara";

}  // namespace quintara::commands
