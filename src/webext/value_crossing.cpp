#include "value_crossing.h"

#include <cstdint>

namespace quintara::webext {
namespace {

struct ValueUnref {
  void operator()(JSCValue* value) const { g_object_unref(value); }
};
using OwnedValue = std::unique_ptr<JSCValue, ValueUnref>;

// Objects go through the page's String(), so their own conversions run exactly as they would
// for localStorage; other values convert inside JavaScriptCore (a Symbol throws there).
OwnedValue as_page_string(JSCContext* context, JSCValue* value) {
  if (!jsc_value_is_object(value)) return OwnedValue(JSC_VALUE(g_object_ref(value)));
  OwnedValue string_function(jsc_context_get_value(context, "String"));
  OwnedValue text(
      jsc_value_function_call(string_function.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
  if (jsc_context_get_exception(context) != nullptr) return nullptr;
  if (!jsc_value_is_string(text.get())) {
    jsc_context_throw_with_name(context, "TypeError", "String() não devolveu um texto.");
    return nullptr;
  }
  return text;
}

std::size_t page_length(JSCValue* string) {
  OwnedValue length(jsc_value_object_get_property(string, "length"));
  return static_cast<std::size_t>(jsc_value_to_double(length.get()));
}

}  // namespace

std::string_view PageText::view() const {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_.get(), &size));
  return data == nullptr ? std::string_view() : std::string_view(data, size);
}

std::optional<PageText> text_from_page(JSCContext* context, JSCValue* value) {
  OwnedValue text = as_page_string(context, value);
  if (!text) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(text.get());
  if (bytes == nullptr) return std::nullopt;
  PageText result(bytes);
  // JavaScriptCore stops converting at a lone surrogate, so the UTF-8 text is then shorter
  // than the page's string.
  if (jsc_value_is_string(text.get()) && utf16_length(result.view()) != page_length(text.get())) {
    jsc_context_throw_with_name(context, "InvalidCharacterError",
                                "O texto tem um caractere inválido (metade isolada de um par "
                                "UTF-16) e foi recusado.");
    return std::nullopt;
  }
  return result;
}

JSCValue* text_to_page(JSCContext* context, std::string_view bytes) {
  GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
  JSCValue* string = jsc_value_new_string_from_bytes(context, data);
  g_bytes_unref(data);
  return string;
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Every lead byte starts one code unit; a four-byte sequence is a surrogate pair.
    units += (byte & 0xC0) != 0x80 ? 1 : 0;
    units += byte >= 0xF0 ? 1 : 0;
  }
  return units;
}

}  // namespace quintara::webext
