// The page's durable storage as the page meets it: a text of any UTF-16 code units stored under a
// key of any code units comes back exactly equal, or is refused with InvalidCharacterError when it
// holds a lone surrogate; and whatever bytes a damaged database hands back become a page string
// without harm.
#include <glib.h>
#include <jsc/jsc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "webext/storage_object.h"
#include "webext/value_crossing.h"

namespace {

namespace fs = std::filesystem;

// Takes its units from the native `units()`, splits them at the first U+0001 into key and value,
// stores, reads back, removes. Answers "ok", "refused" or what went wrong.
constexpr const char* kRoundTrip = R"JS(
(() => {
  const units = input();
  const text = String.fromCharCode.apply(null, units);
  const cut = text.indexOf('\u0001');
  const key = cut < 0 ? text : text.slice(0, cut);
  const value = cut < 0 ? text : text.slice(cut + 1);
  const wellFormed = (s) => {
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c >= 0xdc00 && c <= 0xdfff) return false;
      if (c >= 0xd800 && c <= 0xdbff) {
        const d = s.charCodeAt(i + 1);
        if (!(d >= 0xdc00 && d <= 0xdfff)) return false;
        i++;
      }
    }
    return true;
  };
  try {
    quintaraStorage.setItem(key, value);
  } catch (e) {
    if (e.name === 'InvalidCharacterError' && !(wellFormed(key) && wellFormed(value))) return 'refused';
    return 'setItem threw ' + e.name + ': ' + e.message;
  }
  if (!wellFormed(key) || !wellFormed(value)) return 'stored a lone surrogate';
  if (quintaraStorage.getItem(key) !== value) return 'came back changed';
  if (!quintaraStorage.keys().includes(key)) return 'key missing from keys()';
  quintaraStorage.removeItem(key);
  if (quintaraStorage.getItem(key) !== null) return 'survived removeItem';
  return 'ok';
})()
)JS";

struct Harness {
  fs::path folder;
  JSCContext* context = nullptr;
  std::unique_ptr<quintara::webext::StoreSource> source;
  std::string_view input;
};

Harness& harness() {
  static Harness* made = [] {
    auto* h = new Harness;
    // Memory-backed when the system offers it: a full sync per write would make each run slow.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    h->folder = base / ("quintara-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(h->folder);
    quintara::webext::StoreOptions options;
    options.path = h->folder / "store.sqlite";
    h->source = std::make_unique<quintara::webext::StoreSource>(std::move(options));
    h->context = jsc_context_new();
    quintara::webext::define_page_storage(h->context, *h->source);
    JSCValue* input = jsc_value_new_function(
        h->context, "input", G_CALLBACK(+[](gpointer data) -> JSCValue* {
          auto* self = static_cast<Harness*>(data);
          JSCContext* context = jsc_context_get_current();
          const std::size_t count = self->input.size() / 2;
          GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
          for (std::size_t i = 0; i < count; ++i) {
            const auto low = static_cast<std::uint8_t>(self->input[2 * i]);
            const auto high = static_cast<std::uint8_t>(self->input[2 * i + 1]);
            g_ptr_array_add(items, jsc_value_new_number(context, low | (high << 8)));
          }
          JSCValue* array = jsc_value_new_array_from_garray(context, items);
          g_ptr_array_unref(items);
          return array;
        }),
        h, nullptr, JSC_TYPE_VALUE, 0);
    jsc_context_set_value(h->context, "input", input);
    g_object_unref(input);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(harness().folder, ignored);
    });
    return h;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  h.input = std::string_view(reinterpret_cast<const char*>(data), size);

  JSCValue* verdict = jsc_context_evaluate(h.context, kRoundTrip, -1);
  if (JSCException* exception = jsc_context_get_exception(h.context)) {
    std::fprintf(stderr, "page storage threw: %s\n", jsc_exception_get_message(exception));
    std::abort();
  }
  char* text = jsc_value_to_string(verdict);
  const std::string answer = text;
  g_free(text);
  g_object_unref(verdict);
  if (answer != "ok" && answer != "refused") {
    std::fprintf(stderr, "page storage: %s\n", answer.c_str());
    std::abort();
  }

  // The same bytes as if a damaged database held them: they reach the page as some string.
  JSCValue* back = quintara::webext::text_to_page(h.context, h.input);
  if (back == nullptr || !jsc_value_is_string(back)) std::abort();
  (void)quintara::webext::utf16_length(h.input);
  g_object_unref(back);
  return 0;
}
