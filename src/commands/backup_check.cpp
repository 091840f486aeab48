#include "backup_check.h"

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "../json_reader.h"
#include "messages.h"

namespace quintara::commands {
namespace {

// Follows the reader's events and remembers only what the check needs: whether the top-level
// value is a record and what its member `kind` holds. Nothing of the document is kept.
class KindReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, KindReader> {
 public:
  bool recognised() const { return top_is_record_ && kind_matches_; }

  // Every scalar lands here through the base handler.
  bool Default() { return value(false); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return value(std::string_view(text, length) == kBackupKind);
  }
  bool StartObject() {
    if (depth_ == 0) top_is_record_ = true;
    value(false);
    ++depth_;
    return true;
  }
  bool Key(const char* name, rapidjson::SizeType length, bool) {
    if (depth_ == 1) kind_is_next_ = std::string_view(name, length) == "kind";
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  bool StartArray() {
    value(false);
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }

 private:
  // Called for every value as it starts. A repeated `kind` counts as its last occurrence, as it
  // does for the page's own JSON reader.
  bool value(bool is_backup_kind) {
    if (depth_ == 1 && kind_is_next_) {
      kind_matches_ = is_backup_kind;
      kind_is_next_ = false;
    }
    return true;
  }

  std::size_t depth_ = 0;
  bool top_is_record_ = false;
  bool kind_is_next_ = false;
  bool kind_matches_ = false;
};

// The reader's input: the pieces of the text in order, as if they were one. A NUL byte past the
// last piece marks the end, as the reader expects.
class PiecesStream {
 public:
  using Ch = char;

  explicit PiecesStream(const std::vector<std::string_view>& pieces)
      : next_(pieces.begin()), end_(pieces.end()) {
    advance();
  }

  Ch Peek() const { return at_ < piece_.size() ? piece_[at_] : '\0'; }
  Ch Take() {
    if (at_ >= piece_.size()) return '\0';
    const Ch taken = piece_[at_++];
    if (at_ == piece_.size()) advance();
    return taken;
  }
  std::size_t Tell() const { return consumed_ + at_; }

  // The reader only writes into streams when it parses in place, which this check never does.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  // Moves to the next piece that holds anything.
  void advance() {
    consumed_ += piece_.size();
    piece_ = {};
    at_ = 0;
    while (next_ != end_ && piece_.empty()) piece_ = *next_++;
  }

  std::vector<std::string_view>::const_iterator next_, end_;
  std::string_view piece_;
  std::size_t at_ = 0;
  std::size_t consumed_ = 0;
};

// Iterative, so deep nesting cannot exhaust the stack; strict UTF-8; anything but white space
// after the value is an error (a byte-order mark is not white space).
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace

bool backup_size_fits(std::size_t bytes) { return bytes <= kMaxBackupBytes; }

Status check_backup(std::string_view content) {
  return check_backup(std::vector<std::string_view>{content});
}

Status check_backup(const std::vector<std::string_view>& pieces) {
  std::size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  if (!backup_size_fits(size)) return Error{std::string(kBackupTooLarge)};
  KindReader handler;
  PiecesStream stream(pieces);
  json::Reader reader;
  // The reader takes a NUL byte for the end of the text: whatever follows one is not white space.
  if (reader.Parse<kParseFlags>(stream, handler).IsError() || stream.Tell() != size) {
    return Error{std::string(kBackupNotJson)};
  }
  if (!handler.recognised()) return Error{std::string(kBackupUnknownFormat)};
  return ok_status();
}

}  // namespace quintara::commands
