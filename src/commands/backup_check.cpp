#include "backup_check.h"

#include <rapidjson/memorystream.h>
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

// Iterative, so deep nesting cannot exhaust the stack; strict UTF-8; anything but white space
// after the value is an error (a byte-order mark is not white space).
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace

bool backup_size_fits(std::size_t bytes) { return bytes <= kMaxBackupBytes; }

Status check_backup(std::string_view content) {
  if (!backup_size_fits(content.size())) return Error{std::string(kBackupTooLarge)};
  KindReader handler;
  rapidjson::MemoryStream stream(content.data(), content.size());
  json::Reader reader;
  // The reader takes a NUL byte for the end of the text: whatever follows one is not white space.
  if (reader.Parse<kParseFlags>(stream, handler).IsError() || stream.Tell() != content.size()) {
    return Error{std::string(kBackupNotJson)};
  }
  if (!handler.recognised()) return Error{std::string(kBackupUnknownFormat)};
  return ok_status();
}

}  // namespace quintara::commands
