/*
 * Encodes, writes and reads signed segment files under root_/<business>/<writer>/. A file is a
 * header line "<magic> <version> <writer> <sequence> <length>", then the body, a newline, the hex
 * signature and a newline. The signature covers the signing context, the business id, the header
 * and the body. write_next takes the next sequence after the highest file in the writer's folder,
 * writes a temporary file in the staging folder and renames it into place without replacing
 * anything. read_new and last_sequences reach every folder and file through descriptors opened
 * relative to their parent without following links; read_new walks each paired writer's sequences
 * in order and stops that writer at its first gap or bad file.
 */
#include "segment_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>

#include "descriptor.h"
#include "names.h"
#include "segment_format.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;
namespace format = segment_format;

constexpr const char* kStaging = ".staging";

// For sequence 42 and a 17-byte body, the line ends in "… <writer> 42 17\n".
std::string header_line(std::string_view writer, std::uint64_t sequence, std::size_t length) {
  return std::string(format::kMagic) + " " + std::string(format::kVersion) + " " +
         std::string(writer) + " " + std::to_string(sequence) + " " + std::to_string(length) + "\n";
}

std::string signed_message(std::string_view business_id, std::string_view header,
                           std::string_view body) {
  std::string message(format::kSigningContext);
  // The business id is signed as well, so a segment copied into another business's folder fails
  // verification; a valid id cannot contain the newline that separates it from the header.
  message.append(business_id).append("\n").append(header).append(body);
  return message;
}

bool operations_list(std::string_view body) {
  if (body.size() > format::kMaxBodyBytes) return false;
  // Parsed without exceptions; a parse failure yields a discarded value, which is not an array.
  // The size check runs first to bound the parse.
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  return parsed.is_array();
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  // Empty text, leading zeros and more than 19 digits are refused, so a length has only one
  // spelling and always fits in a uint64_t.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text.front() == '0')) return {};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

Descriptor open_folder(const fs::path& path) {
  return Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A folder inside `parent`, never through a symbolic link.
Descriptor open_folder_at(int parent, const std::string& name) {
  return Descriptor(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Descriptor make_folder_at(int parent, const std::string& name) {
  // An existing entry is reused, but it is reopened without following links, so a link left in its
  // place fails.
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return Descriptor();
  return open_folder_at(parent, name);
}

std::vector<std::string> names_in(int folder) {
  std::vector<std::string> names;
  // fdopendir takes ownership of the descriptor it is given and closedir closes it, so a duplicate
  // is used to keep the caller's descriptor open.
  const int copy = ::dup(folder);
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

std::vector<std::uint64_t> sequences_in(int writer_folder) {
  std::vector<std::uint64_t> sequences;
  for (const auto& name : names_in(writer_folder)) {
    // Temporary files and conflict copies are not segment names and are skipped; the sort puts the
    // highest sequence last.
    if (auto sequence = sequence_of(name)) sequences.push_back(*sequence);
  }
  std::sort(sequences.begin(), sequences.end());
  return sequences;
}

// A regular file inside `folder`, of at most `max_bytes`; nothing when it is anything else.
std::optional<std::string> read_regular_file(int folder, const std::string& name,
                                             std::size_t max_bytes) {
  // O_NOFOLLOW refuses a link as the file itself, and fstat on the open descriptor checks the same
  // file that is then read.
  const Descriptor in(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(in.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A file that shrank after fstat ends the read early with 0 and is refused.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return text;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes is taken as a failure rather than retried forever.
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string temporary_name() {
  // The process id, a per-process counter and a random value keep names apart across threads and
  // processes; O_EXCL refuses a name that exists anyway.
  static std::atomic<unsigned> counter{0};
  return ".segment-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(randombytes_random()) + ".tmp";
}

// Writes `text` as `name` in `folder`: whole, synced, and never over an existing file.
Status place_file(int staging, int folder, const std::string& name, std::string_view text) {
  const std::string temporary = temporary_name();
  {
    const Descriptor out(
        ::openat(staging, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out.valid()) return Error{std::string(kSegmentNotWritten)};
    // Synced before the rename, so the name never appears with content that is not yet on disk.
    if (!write_all(out.get(), text) || ::fsync(out.get()) != 0) {
      ::unlinkat(staging, temporary.c_str(), 0);
      return Error{std::string(kSegmentNotWritten)};
    }
  }
  // RENAME_NOREPLACE fails when the name already exists, for example when two writes raced for one
  // sequence; the temporary file is removed and nothing existing is overwritten.
  if (::renameat2(staging, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
    ::unlinkat(staging, temporary.c_str(), 0);
    return Error{std::string(kSegmentNotWritten)};
  }
  ::fsync(folder);
  return ok_status();
}

}  // namespace

std::string encode_segment(std::string_view business_id, const DeviceKeys& keys,
                           std::uint64_t sequence, std::string_view body) {
  const std::string header = header_line(writer_name(keys.public_key), sequence, body.size());
  const Signature signature = sign(keys, signed_message(business_id, header, body));
  char hex[format::kSignatureHexDigits + 1];
  // libsodium writes lowercase hex plus a terminating NUL, hence the +1.
  sodium_bin2hex(hex, sizeof hex, signature.data(), signature.size());
  std::string text = header;
  text.append(body).append("\n").append(hex).append("\n");
  return text;
}

Result<Segment> decode_segment(std::string_view text, std::string_view business_id,
                               const PublicKey& writer, std::uint64_t sequence) {
  const Error damaged{std::string(kSegmentDamaged)};
  // The newline is searched for only within kMaxHeaderBytes, so an endless first line is refused
  // without being scanned.
  const auto line_end = text.substr(0, format::kMaxHeaderBytes).find('\n');
  if (line_end == std::string_view::npos) return damaged;
  const std::string_view header = text.substr(0, line_end + 1);
  const std::string expected_start = std::string(format::kMagic) + " " +
                                     std::string(format::kVersion) + " " + writer_name(writer) +
                                     " " + std::to_string(sequence) + " ";
  // The magic, version, writer and sequence must match those given by the folder and the file
  // name, so a file renamed to another sequence or moved to another writer is refused.
  if (header.substr(0, expected_start.size()) != expected_start) return damaged;
  const auto length =
      whole_number(header.substr(expected_start.size(), header.size() - expected_start.size() - 1));
  if (!length || *length > format::kMaxBodyBytes) return damaged;
  const std::size_t body_length = static_cast<std::size_t>(*length);
  const std::size_t tail = 1 + format::kSignatureHexDigits + 1;
  // The size must be exact: header, body, newline, signature digits, newline. Any trailing byte or
  // any short file is refused.
  if (text.size() != header.size() + body_length + tail) return damaged;
  const std::string_view body = text.substr(header.size(), body_length);
  const std::string_view signature_line = text.substr(header.size() + body_length);
  // signature_line is exactly `tail` bytes long here, so its front and back are the two required
  // newlines.
  if (signature_line.front() != '\n' || signature_line.back() != '\n') return damaged;

  Signature signature{};
  std::size_t decoded = 0;
  const std::string_view hex = signature_line.substr(1, format::kSignatureHexDigits);
  // Only lowercase hex is accepted, so a signature has only one spelling; no separators are
  // allowed, and the decoded size must be the full signature.
  if (!std::all_of(hex.begin(), hex.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) ||
      sodium_hex2bin(signature.data(), signature.size(), hex.data(), hex.size(), nullptr, &decoded,
                     nullptr) != 0 ||
      decoded != signature.size()) {
    return damaged;
  }
  // Checked against the same message encode_segment signs; a mismatch is reported as tampering,
  // not as damage.
  if (!verify(writer, signed_message(business_id, header, body), signature)) {
    return Error{std::string(kSegmentTampered)};
  }
  // Signed but not a list of operations: the writer itself is broken; refused all the same.
  if (!operations_list(body)) return damaged;
  return Segment{writer_name(writer), sequence, std::string(body)};
}

SegmentFolders::SegmentFolders(fs::path root) : root_(std::move(root)) {}

fs::path SegmentFolders::business_folder(std::string_view business_id) const {
  return root_ / std::string(business_id);
}

Status SegmentFolders::prepare(std::string_view business_id) const {
  if (!valid_business_id(business_id)) return Error{std::string(kBadBusiness)};
  std::error_code error;
  // Errors are ignored here; open_folder then fails if the root is still missing.
  fs::create_directories(root_, error);
  const Descriptor root = open_folder(root_);
  if (!root.valid() || !make_folder_at(root.get(), kStaging).valid() ||
      !make_folder_at(root.get(), std::string(business_id)).valid()) {
    return Error{std::string(kSegmentNotWritten)};
  }
  return ok_status();
}

Result<std::uint64_t> SegmentFolders::write_next(std::string_view business_id,
                                                 const DeviceKeys& keys,
                                                 std::string_view body) const {
  if (!valid_business_id(business_id)) return Error{std::string(kBadBusiness)};
  if (!operations_list(body)) return Error{std::string(kBadOperations)};
  if (auto prepared = prepare(business_id); !prepared.ok()) return prepared.failure();
  const Descriptor root = open_folder(root_);
  const Descriptor staging = open_folder_at(root.get(), kStaging);
  const Descriptor business = open_folder_at(root.get(), std::string(business_id));
  // The writer's own folder is created on demand, relative to the business folder's descriptor.
  const Descriptor own = business.valid()
                             ? make_folder_at(business.get(), writer_name(keys.public_key))
                             : Descriptor();
  if (!staging.valid() || !own.valid()) return Error{std::string(kSegmentNotWritten)};
  const auto sequences = sequences_in(own.get());
  // The highest existing sequence plus one: with files 1, 2 and 5 present, the next is 6; with
  // none, it is 1.
  const std::uint64_t next = sequences.empty() ? 1 : sequences.back() + 1;
  const auto placed = place_file(staging.get(), own.get(), segment_file_name(next),
                                 encode_segment(business_id, keys, next, body));
  if (!placed.ok()) return placed.failure();
  return next;
}

Result<Reading> SegmentFolders::read_new(std::string_view business_id,
                                         const std::vector<PublicKey>& paired, const PublicKey& own,
                                         const std::map<std::string, std::uint64_t>& after,
                                         std::size_t max_bytes) const {
  if (!valid_business_id(business_id)) return Error{std::string(kBadBusiness)};
  Reading reading;
  const Descriptor root = open_folder(root_);
  // Without a root, nothing has been synced yet: an empty reading, not an error.
  if (!root.valid()) return reading;
  const Descriptor business = open_folder_at(root.get(), std::string(business_id));
  if (!business.valid()) {
    // A missing business folder is simply empty; any other failure to open it is reported.
    if (errno == ENOENT) return reading;
    return Error{std::string(kSyncFolderUnreadable)};
  }

  // The device's own writer is always known, so its folder is never reported as unpaired.
  std::vector<std::string> known{writer_name(own)};
  std::size_t bytes = 0;
  for (const auto& key : paired) {
    const std::string writer = writer_name(key);
    known.push_back(writer);
    // After the size limit, later writers are only recorded as known, so they are not reported as
    // unpaired. The device's own key is never read back.
    if (reading.more || key == own) continue;
    const Descriptor folder = open_folder_at(business.get(), writer);
    if (!folder.valid()) {
      // A missing folder means the writer has written nothing. Anything else that cannot be opened
      // this way is refused with sequence 0, meaning the writer as a whole.
      if (errno != ENOENT) reading.refused.push_back({writer, 0, std::string(kSegmentUnsafe)});
      continue;
    }
    const auto found = after.find(writer);
    // With after = 4, reading starts at 5. Files 3, 4, 5 and 7 give: 3 and 4 skipped, 5 read, then
    // 7 refused as 6 missing.
    std::uint64_t expected = (found == after.end() ? 0 : found->second) + 1;
    for (const std::uint64_t sequence : sequences_in(folder.get())) {
      if (sequence < expected) continue;
      if (sequence != expected) {
        reading.refused.push_back({writer, expected, std::string(kSegmentMissing)});
        break;
      }
      const auto text = read_regular_file(
          folder.get(), segment_file_name(sequence),
          format::kMaxBodyBytes + format::kMaxHeaderBytes + format::kSignatureHexDigits + 2);
      if (!text) {
        reading.refused.push_back({writer, sequence, std::string(kSegmentUnsafe)});
        break;
      }
      auto segment = decode_segment(*text, business_id, key, sequence);
      if (!segment.ok()) {
        reading.refused.push_back({writer, sequence, segment.error()});
        break;
      }
      bytes += segment.value().body.size();
      reading.segments.push_back(std::move(segment.value()));
      ++expected;
      // Checked after the segment is added, so a reading can pass max_bytes by up to one body;
      // `more` also stops the writers after this one.
      if (bytes >= max_bytes) {
        reading.more = true;
        break;
      }
    }
  }
  for (const auto& name : names_in(business.get())) {
    // Only names shaped like writer keys are reported; other entries in the business folder are
    // ignored.
    if (valid_writer_name(name) && std::find(known.begin(), known.end(), name) == known.end()) {
      reading.refused.push_back({name, 0, std::string(kWriterNotPaired)});
    }
  }
  return reading;
}

Result<std::map<std::string, std::uint64_t>> SegmentFolders::last_sequences(
    std::string_view business_id) const {
  if (!valid_business_id(business_id)) return Error{std::string(kBadBusiness)};
  std::map<std::string, std::uint64_t> last;
  const Descriptor root = open_folder(root_);
  const Descriptor business =
      root.valid() ? open_folder_at(root.get(), std::string(business_id)) : Descriptor();
  if (!business.valid()) return last;
  for (const auto& name : names_in(business.get())) {
    if (!valid_writer_name(name)) continue;
    const Descriptor folder = open_folder_at(business.get(), name);
    // Writer folders that cannot be opened without following a link are left out rather than
    // refused.
    if (!folder.valid()) continue;
    const auto sequences = sequences_in(folder.get());
    // A writer folder with no segment files reports 0.
    last[name] = sequences.empty() ? 0 : sequences.back();
  }
  return last;
}

}  // namespace quintara::sync
