// Texts crossing between the page's JavaScript strings (UTF-16) and the store's bytes (UTF-8).
// Only JavaScriptCore's GLib interface is used, so this runs in a bare JSCContext in tests.
#pragma once

#include <glib.h>
#include <jsc/jsc.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace quintara::webext {

// The UTF-8 bytes of one page text, as JavaScriptCore handed them over (no copy).
class PageText {
 public:
  explicit PageText(GBytes* bytes) : bytes_(bytes) {}
  std::string_view view() const;

 private:
  struct Unref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  };
  std::unique_ptr<GBytes, Unref> bytes_;
};

// The page value as text with String() semantics, as localStorage converts its arguments.
// Returns nothing with an exception pending in the context when the conversion throws (a
// Symbol, a throwing toString) or when the text is not well-formed UTF-16: a lone surrogate has
// no UTF-8 form, and converting it anyway would cut the text short without a word.
std::optional<PageText> text_from_page(JSCContext* context, JSCValue* value);

// A page string from UTF-8 bytes (new reference); embedded NULs are kept.
JSCValue* text_to_page(JSCContext* context, std::string_view bytes);

// How many UTF-16 code units the well-formed UTF-8 text takes.
std::size_t utf16_length(std::string_view utf8);

}  // namespace quintara::webext
