#include "backup_check.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "messages.h"

namespace quintara::commands {
namespace {

// The reader's allocator; it exists to give the reader the stack below.
struct CheckAllocator : rapidjson::CrtAllocator {};

}  // namespace
}  // namespace quintara::commands

// The reader keeps open containers' member counts and the bytes of the string being read on a
// stack, whose type it takes from its allocator. The library's own stack computes "null plus an
// offset" on its first push, which is undefined behaviour (the sanitizer build stops on it); this
// one, for the allocator above only, starts with a real buffer.
template <>
class rapidjson::internal::Stack<quintara::commands::CheckAllocator> {
 public:
  Stack(quintara::commands::CheckAllocator*, std::size_t capacity)
      : bytes_(new char[capacity]), capacity_(capacity) {}

  template <typename T>
  T* Push(std::size_t count = 1) {
    const std::size_t needed = size_ + sizeof(T) * count;
    if (needed > capacity_) grow(needed);
    T* top = reinterpret_cast<T*>(bytes_.get() + size_);
    size_ = needed;
    return top;
  }
  // The popped bytes stay readable until the next push.
  template <typename T>
  T* Pop(std::size_t count) {
    size_ -= sizeof(T) * count;
    return reinterpret_cast<T*>(bytes_.get() + size_);
  }
  template <typename T>
  T* Top() {
    return reinterpret_cast<T*>(bytes_.get() + size_ - sizeof(T));
  }
  void Clear() { size_ = 0; }

 private:
  void grow(std::size_t needed) {
    std::size_t capacity = capacity_ * 2;
    if (capacity < needed) capacity = needed;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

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
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, CheckAllocator> reader;
  // The reader takes a NUL byte for the end of the text: whatever follows one is not white space.
  if (reader.Parse<kParseFlags>(stream, handler).IsError() || stream.Tell() != content.size()) {
    return Error{std::string(kBackupNotJson)};
  }
  if (!handler.recognised()) return Error{std::string(kBackupUnknownFormat)};
  return ok_status();
}

}  // namespace quintara::commands
