#include "backup_check.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "messages.h"

namespace quintara::commands {
namespace {

using Json = nlohmann::json;

// Follows the parser's events and remembers only what the check needs: whether the top-level value
// is a record and what its member `kind` holds. Nothing of the document is kept.
class KindReader {
 public:
  bool recognised() const { return top_is_record_ && kind_matches_; }

  bool null() { return value(false); }
  bool boolean(bool) { return value(false); }
  bool number_integer(Json::number_integer_t) { return value(false); }
  bool number_unsigned(Json::number_unsigned_t) { return value(false); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value(false); }
  bool string(Json::string_t& text) { return value(text == kBackupKind); }
  bool binary(Json::binary_t&) { return value(false); }

  bool start_object(std::size_t) {
    if (depth_ == 0) top_is_record_ = true;
    value(false);
    ++depth_;
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    value(false);
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth_ == 1) kind_is_next_ = name == "kind";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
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

// JSON allows only white space around the value; the parser would skip a byte-order mark.
bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

}  // namespace

Status check_backup(std::string_view content) {
  if (content.size() > kMaxBackupBytes) return Error{std::string(kBackupTooLarge)};
  KindReader reader;
  const bool parsed = !starts_with_byte_order_mark(content) &&
                      Json::sax_parse(content.data(), content.data() + content.size(), &reader,
                                      nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!parsed) return Error{std::string(kBackupNotJson)};
  if (!reader.recognised()) return Error{std::string(kBackupUnknownFormat)};
  return ok_status();
}

}  // namespace quintara::commands
