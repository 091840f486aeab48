// The page's narrow view of sync between two computers of one business. Every row runs off the
// UI thread (files, and the engine's restarts) and answers with JSON text or a pt-BR sentence.
//
//   sync_status        {}                     → {engine: "off"|"starting"|"running"|"restarting",
//                                                problem, deviceName, writer, businesses,
//                                                devices: [{engineId, writer, name, connected,
//                                                lastSeen}], segments: {business: {writer: n}}}
//   sync_this_code     {}                     → this computer's pairing code (a text)
//   sync_turn_on       {business}             → true; the business's folder syncs
//   sync_turn_off      {business}             → true; it stops syncing (its files stay)
//   sync_pair          {code, name?}          → true; the device of `code` is paired (renamed
//                                                when it already was)
//   sync_remove_device {device}               → true; the device (its engine id) is unpaired
//   sync_write_segment {operations, business} → {sequence}: the operations (a JSON list, as
//                                                text) are this computer's next segment
//   sync_read_segments {after, business}      → {segments: [{writer, sequence, operations}],
//                                                refused: [{writer, sequence, reason}], more}:
//                                                the paired devices' segments after `after`
//                                                (a JSON object as text, writer → the last
//                                                sequence the page holds; "{}" from the start)
//
// The engine runs only while a business syncs and a device is paired.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "call.h"
#include "command_table.h"

namespace quintara::commands {

inline constexpr std::string_view kSyncFailed =
    "Não foi possível concluir a operação de sincronização.";
inline constexpr std::string_view kBadCursor =
    "Posição de leitura inválida: informe um objeto JSON de dispositivo para número.";

Answer sync_failed(const std::string& description);

void sync_status(Environment& env, const Text& none, const std::shared_ptr<Call>& call);
void sync_this_code(Environment& env, const Text& none, const std::shared_ptr<Call>& call);
void sync_turn_on(Environment& env, const Text& business, const std::shared_ptr<Call>& call);
void sync_turn_off(Environment& env, const Text& business, const std::shared_ptr<Call>& call);
void sync_pair(Environment& env, const Text& code, const std::optional<std::string>& name,
               const std::shared_ptr<Call>& call);
void sync_remove_device(Environment& env, const Text& device, const std::shared_ptr<Call>& call);
void sync_write_segment(Environment& env, const Text& operations,
                        const std::optional<std::string>& business,
                        const std::shared_ptr<Call>& call);
void sync_read_segments(Environment& env, const Text& business,
                        const std::optional<std::string>& after, const std::shared_ptr<Call>& call);

}  // namespace quintara::commands
