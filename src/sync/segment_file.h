// The segment files in the businesses' sync folders. Each device writes only into its own
// writer folder, only new files, each whole (a temporary file outside the shared folders,
// renamed into place without replacing anything), so the engine never sees two devices change
// one file. Reading takes a writer's segments in sequence order and stops at the first that is
// missing, damaged, not signed by the writer's key, or from a writer that is not paired: what
// stops a reading is refused and reported, never skipped.
//
// Every name is checked before it becomes a path: the business id, and each writer folder and
// file name found in a folder the peers can write to. Folders and files are opened relative to
// their parent without following symbolic links, so a link a peer planted cannot lead outside
// the business's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../result.h"
#include "device_keys.h"

namespace quintara::sync {

inline constexpr std::string_view kBadBusiness = "Negócio inválido para sincronização.";
inline constexpr std::string_view kBadOperations =
    "As operações a sincronizar devem ser uma lista JSON de até 8 MB.";
inline constexpr std::string_view kSegmentNotWritten =
    "Não foi possível gravar as operações na pasta de sincronização.";
inline constexpr std::string_view kSyncFolderUnreadable =
    "Não foi possível ler a pasta de sincronização do negócio.";
// Why a segment was refused.
inline constexpr std::string_view kSegmentTampered =
    "Assinatura inválida: o arquivo foi alterado ou não foi gravado por este dispositivo.";
inline constexpr std::string_view kSegmentDamaged = "Arquivo de sincronização danificado.";
inline constexpr std::string_view kSegmentMissing =
    "Falta um arquivo anterior deste dispositivo; os seguintes aguardam por ele.";
inline constexpr std::string_view kWriterNotPaired =
    "Arquivos de um dispositivo que não está pareado com este computador.";
inline constexpr std::string_view kSegmentUnsafe =
    "Arquivo de sincronização recusado: não é um arquivo comum desta pasta.";

struct Segment {
  std::string writer;
  std::uint64_t sequence = 0;
  std::string body;
};

// The file's text for the next segment of `keys`' writer.
std::string encode_segment(std::string_view business_id, const DeviceKeys& keys,
                           std::uint64_t sequence, std::string_view body);
// The segment the file's text holds, if it is whole, of that writer and sequence, and signed by
// its key; else the reason it is refused.
Result<Segment> decode_segment(std::string_view text, std::string_view business_id,
                               const PublicKey& writer, std::uint64_t sequence);

struct Refusal {
  std::string writer;
  std::uint64_t sequence = 0;  // 0: the writer as a whole
  std::string reason;
};

struct Reading {
  std::vector<Segment> segments;
  std::vector<Refusal> refused;
  // Stopped at the size limit; the rest comes with the next reading.
  bool more = false;
};

class SegmentFolders {
 public:
  // `root` holds one folder per synced business (each shared by the engine) and the staging
  // folder for files being written, on the same file system so that a rename moves them.
  explicit SegmentFolders(std::filesystem::path root);

  std::filesystem::path business_folder(std::string_view business_id) const;

  // Creates the business's folder (and the staging folder) when missing.
  Status prepare(std::string_view business_id) const;

  // Writes `body` (the page's operations) as the writer's next segment; its sequence.
  Result<std::uint64_t> write_next(std::string_view business_id, const DeviceKeys& keys,
                                   std::string_view body) const;

  // The segments of the paired writers after the sequence `after` names for each (0 when it
  // names none), in sequence order per writer; at most about `max_bytes` of bodies.
  Result<Reading> read_new(std::string_view business_id, const std::vector<PublicKey>& paired,
                           const PublicKey& own, const std::map<std::string, std::uint64_t>& after,
                           std::size_t max_bytes) const;

  // The last sequence each writer folder holds (paired or not; for the status).
  Result<std::map<std::string, std::uint64_t>> last_sequences(std::string_view business_id) const;

 private:
  std::filesystem::path root_;
};

}  // namespace quintara::sync
