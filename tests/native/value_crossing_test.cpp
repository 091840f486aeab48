// The page side of the storage in a bare JavaScriptCore context: no display, no web process.
#include "webext/value_crossing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "webext/storage_object.h"

namespace quintara::webext {
namespace {

namespace fs = std::filesystem;

// Runs a script; gives its result as text, or "threw Name: message" when it throws.
std::string run(JSCContext* context, const std::string& script) {
  // The -1 length tells JavaScriptCore the script is NUL-terminated. A throwing script still
  // yields a result object here, which is why the unref at the end runs on both branches.
  JSCValue* result = jsc_context_evaluate(context, script.c_str(), -1);
  std::string text;
  // The exception is read from the context rather than from the result. A throw is reported this
  // way, not by the returned value.
  if (JSCException* exception = jsc_context_get_exception(context)) {
    text = std::string("threw ") + jsc_exception_get_name(exception) + ": " +
           jsc_exception_get_message(exception);
    // Clearing is needed because every test reuses one context. Without it, the next run would
    // still see this exception and report a throw it never made.
    jsc_context_clear_exception(context);
  } else {
    // jsc_value_to_string returns a newly allocated copy, so it is released with g_free once it is
    // held in the std::string.
    char* raw = jsc_value_to_string(result);
    text = raw;
    g_free(raw);
  }
  g_object_unref(result);
  return text;
}

// A context with `cross(value)`: the value into UTF-8 and back, the bytes kept for inspection.
class ValueCrossingTest : public ::testing::Test {
 protected:
  // Registers `cross` as a variadic global function. The fixture is passed as user data so the
  // static callback can record bytes_ on this test instance.
  void SetUp() override {
    context_ = jsc_context_new();
    JSCValue* cross = jsc_value_new_function_variadic(context_, "cross", G_CALLBACK(&cross_back),
                                                      this, nullptr, JSC_TYPE_VALUE);
    // After the global property is set, the local reference is dropped; the global property keeps
    // the function reachable from scripts.
    jsc_context_set_value(context_, "cross", cross);
    g_object_unref(cross);
  }
  void TearDown() override { g_object_unref(context_); }

  // Takes the first argument to UTF-8 and back with text_from_page and text_to_page. When
  // text_from_page gives nothing, returning nullptr leaves the page with a thrown error; the
  // surrogate and throwing-conversion tests expect exactly that.
  static JSCValue* cross_back(GPtrArray* args, gpointer data) {
    auto* self = static_cast<ValueCrossingTest*>(data);
    JSCContext* context = jsc_context_get_current();
    auto text = text_from_page(context, static_cast<JSCValue*>(g_ptr_array_index(args, 0)));
    if (!text) return nullptr;
    // The bytes are saved before the text goes back. A test can then check the exact UTF-8,
    // including embedded NULs, separately from the round trip.
    self->bytes_ = std::string(text->view());
    return text_to_page(context, text->view());
  }

  JSCContext* context_ = nullptr;
  std::string bytes_;
};

TEST_F(ValueCrossingTest, TextsCrossAsUtf8AndComeBackEqual) {
  struct Case {
    const char* expression;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"'Pão de queijo, café e açúcar'", "Pão de queijo, café e açúcar"},
      {"'bolo \\u{1F382} \\u{1F1E7}\\u{1F1F7}'", "bolo 🎂 🇧🇷"},
      {"'a\\0b\\0'", std::string("a\0b\0", 4)},
      {"''", ""},
      {"'\\u00ff\\u0100\\uffff'", "\xc3\xbf\xc4\x80\xef\xbf\xbf"},
      {"5", "5"},
      {"null", "null"},
      {"undefined", "undefined"},
      {"({ toString() { return 'objeto é' } })", "objeto é"},
      {"new String('embrulhado')", "embrulhado"},
  };
  for (const auto& c : cases) {
    // Two expectations ride on one script. If the round trip matches String(v), the script
    // evaluates to 'same'; otherwise it returns what came back, so the failure shows it.
    const std::string script = std::string("const v = ") + c.expression +
                               "; const back = cross(v); back === String(v) ? 'same' : back";
    // The braces give each case its own block scope. Every iteration can then declare `const v`
    // again in the same context without a redeclaration error.
    EXPECT_EQ(run(context_, "{" + script + "}"), "same") << c.expression;
    EXPECT_EQ(bytes_, c.utf8) << c.expression;
  }
}

// The cases cover a high half alone, a low half between letters, the first and last halves cut
// from one emoji, and a toString whose result ends in a high half. Each one must be refused rather
// than truncated or replaced.
TEST_F(ValueCrossingTest, ALoneSurrogateIsRefusedInsteadOfCut) {
  for (const char* expression :
       {"'\\ud800'", "'a\\udc00b'", "'\\u{1F382}'.slice(0, 1)", "'ok' + '\\u{1F382}'.slice(1)",
        "({ toString() { return 'x\\ud83c' } })"}) {
    EXPECT_EQ(run(context_, std::string("cross(") + expression + ")"),
              "threw InvalidCharacterError: O texto tem um caractere inválido (metade isolada de "
              "um par UTF-16) e foi recusado.")
        << expression;
  }
  // The refusal must be a real Error instance, so a page's `catch (e)` can rely on instanceof.
  EXPECT_EQ(run(context_, "try { cross('\\ud800') } catch (e) { e instanceof Error }"), "true");
}

// The conversion's own error must pass through. A Symbol gives the engine's TypeError, and a
// throwing toString gives its RangeError, with no wrapping.
TEST_F(ValueCrossingTest, AConversionThatThrowsReachesThePageUnchanged) {
  EXPECT_EQ(run(context_, "cross(Symbol('s'))"),
            "threw TypeError: Cannot convert a symbol to a string");
  EXPECT_EQ(run(context_, "cross({ toString() { throw new RangeError('no') } })"),
            "threw RangeError: no");
}

// Counts UTF-16 units from UTF-8 bytes. "ção" is 5 bytes but 3 units, "€" is 3 bytes but 1 unit,
// "🎂" is 4 bytes but 2 units, and an embedded NUL counts as one unit.
TEST(Utf16Length, CountsSurrogatePairsAsTwoUnits) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0}, {"abc", 3}, {"ção", 3}, {"€", 1}, {"🎂", 2}, {std::string("a\0b", 3), 3},
  };
  for (const auto& [text, units] : cases) EXPECT_EQ(utf16_length(text), units) << text;
}

// Scheme and host match case-insensitively, and query and fragment are ignored. Any port, user
// info, other host or other scheme is refused. Empty and null URIs are refused too.
TEST(ApplicationPage, OnlyTheApplicationsOwnOriginGetsTheStore) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"quintara://localhost/index.html", true},
      {"quintara://localhost/", true},
      {"QUINTARA://LocalHost/index.html?x#y", true},
      {"quintara://localhost:8080/index.html", false},
      {"quintara://user@localhost/index.html", false},
      {"quintara://other/index.html", false},
      {"https://localhost/index.html", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, ours] : cases) {
    EXPECT_EQ(is_application_page(uri), ours) << (uri ? uri : "(null)");
  }
}

// A context with `quintaraStorage` over a database in a fresh folder.
class PageStorageTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the buffer in place. folder_ is therefore taken from pattern
  // only after the call has succeeded.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quintara-page-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    context_ = jsc_context_new();
  }
  // remove_all deletes the database together with any files SQLite created beside it. The next
  // test starts empty.
  void TearDown() override {
    g_object_unref(context_);
    fs::remove_all(folder_);
  }

  StoreOptions options() const {
    StoreOptions result;
    result.path = folder_ / "quintara.sqlite";
    return result;
  }

  // The StoreSource is kept in the fixture because define_page_storage receives only a reference
  // to it.
  void define(StoreOptions with) {
    source_ = std::make_unique<StoreSource>(std::move(with));
    define_page_storage(context_, *source_);
  }

  // The qualified name reaches the free run function, which this member's own name would otherwise
  // hide.
  std::string run(const std::string& script) { return webext::run(context_, script); }

  fs::path folder_;
  JSCContext* context_ = nullptr;
  std::unique_ptr<StoreSource> source_;
};

// The steps share one store and depend on order. keys() comes back as a, b, n even though b, n, a
// was the write order, and a second removeItem of a missing key is harmless.
TEST_F(PageStorageTest, BehavesLikeLocalStorageForTheStoresOperations) {
  define(options());
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"quintaraStorage.getItem('absent')", "null"},
      {"quintaraStorage.setItem('b', 'Olá 🎂\\0fim'); quintaraStorage.getItem('b') === "
       "'Olá 🎂\\0fim'",
       "true"},
      {"quintaraStorage.setItem('n', 5); typeof quintaraStorage.getItem('n') + "
       "quintaraStorage.getItem('n')",
       "string5"},
      {"quintaraStorage.setItem('a', ''); quintaraStorage.getItem('a') === ''", "true"},
      {"JSON.stringify(quintaraStorage.keys())", R"(["a","b","n"])"},
      {"Array.isArray(quintaraStorage.keys())", "true"},
      {"quintaraStorage.setItem('b', 'novo'); quintaraStorage.getItem('b')", "novo"},
      {"quintaraStorage.removeItem('b'); quintaraStorage.removeItem('b'); "
       "quintaraStorage.getItem('b')",
       "null"},
      {"typeof quintaraStorage.setItem('x', 'y')", "undefined"},
      {"quintaraStorage.setItem()",
       "threw TypeError: quintaraStorage.setItem precisa de 2 argumentos."},
      {"quintaraStorage.setItem('k')",
       "threw TypeError: quintaraStorage.setItem precisa de 2 argumentos."},
      {"quintaraStorage.getItem()",
       "threw TypeError: quintaraStorage.getItem precisa de 1 argumento."},
      {"quintaraStorage.removeItem()",
       "threw TypeError: quintaraStorage.removeItem precisa de 1 argumento."},
  };
  for (const auto& [script, expected] : steps) EXPECT_EQ(run(script), expected) << script;

  // What the page wrote is in the database for the next process.
  auto reopened = KvStore::open(options());
  // The page wrote through its own StoreSource, so a separate KvStore open shows that the data
  // reached the database file.
  ASSERT_TRUE(reopened.ok());
  std::string stored;
  // read hands the stored bytes to the callback; its result is expected to be true for a key that
  // exists.
  EXPECT_TRUE(reopened.value()->read("n", [&](std::string_view v) { stored = v; }).value());
  EXPECT_EQ(stored, "5");
}

// getItem(key, true) returns {value, revision}, with revision 0 for an absent key. compareAndSet
// returns a new positive revision on a match and false otherwise. A plain setItem also changes the
// revision, so the saved s goes stale. Fractional, negative, NaN, infinite and 2 ** 53 revisions
// all fail.
TEST_F(PageStorageTest, ASaveGuardedByARevisionComparesOnlyThatNumber) {
  define(options());
  // `r` holds the revision the page last read or wrote.
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"JSON.stringify(quintaraStorage.getItem('k', true))", R"({"value":null,"revision":0})"},
      {"var r = quintaraStorage.compareAndSet('k', 0, 'primeiro'); typeof r + (r > 0)",
       "numbertrue"},
      {"quintaraStorage.compareAndSet('k', 0, 'de novo')", "false"},
      {"var read = quintaraStorage.getItem('k', true); read.value + (read.revision === r)",
       "primeirotrue"},
      {"var s = quintaraStorage.compareAndSet('k', r, 'segundo'); (s > 0) + ' ' + (s !== r)",
       "true true"},
      {"quintaraStorage.compareAndSet('k', r, 'velho')", "false"},
      {"quintaraStorage.getItem('k')", "segundo"},
      {"quintaraStorage.setItem('k', 'outra janela'); quintaraStorage.compareAndSet('k', s, 'x')",
       "false"},
      {"quintaraStorage.getItem('k')", "outra janela"},
      {"var t = quintaraStorage.getItem('k', true).revision; "
       "[t + 0.5, -1, NaN, Infinity, 2 ** 53].map((n) => quintaraStorage.compareAndSet('k', n, "
       "'x')).join()",
       "false,false,false,false,false"},
      {"quintaraStorage.getItem('k', false)", "outra janela"},
  };
  for (const auto& [script, expected] : steps) EXPECT_EQ(run(script), expected) << script;
}

// The global is neither writable nor configurable. Assigning a method in sloppy mode is silently
// ignored, so getItem still reads the store.
TEST_F(PageStorageTest, TheGlobalAndItsMethodsCannotBeReplaced) {
  define(options());
  EXPECT_EQ(run("'use strict'; quintaraStorage = {}"),
            "threw TypeError: Attempted to assign to readonly property.");
  EXPECT_EQ(run("delete globalThis.quintaraStorage"), "false");
  EXPECT_EQ(run("quintaraStorage.getItem = () => 'fake'; quintaraStorage.getItem('absent')"),
            "null");
  EXPECT_EQ(run("const d = Object.getOwnPropertyDescriptor(globalThis, 'quintaraStorage');"
                "[d.writable, d.configurable].join()"),
            "false,false");
  EXPECT_EQ(run("['getItem', 'setItem', 'removeItem', 'keys'].map((m) => {"
                "  const d = Object.getOwnPropertyDescriptor(quintaraStorage, m);"
                "  return typeof d.value + d.writable + d.configurable; }).join()"),
            "functionfalsefalse,functionfalsefalse,functionfalsefalse,functionfalsefalse");
}

// A lone surrogate in either the value or the key is refused before anything is written; keys()
// stays empty.
TEST_F(PageStorageTest, ALoneSurrogateIsRefusedAndNothingIsStored) {
  define(options());
  EXPECT_EQ(run("try { quintaraStorage.setItem('k', 'a\\ud800') } catch (e) { e.name }"),
            "InvalidCharacterError");
  EXPECT_EQ(run("try { quintaraStorage.setItem('\\udfff', 'v') } catch (e) { e.name }"),
            "InvalidCharacterError");
  EXPECT_EQ(run("quintaraStorage.keys().length"), "0");
}

// A 64-page limit cannot hold a string of 1 << 20 characters. The failed write must leave 'antigo'
// intact, and a later small write must still succeed.
TEST_F(PageStorageTest, AFullDatabaseThrowsQuotaExceededAndKeepsTheStoredValue) {
  auto with = options();
  with.max_page_count = 64;
  define(with);
  EXPECT_EQ(run("quintaraStorage.setItem('k', 'antigo');"
                "try { quintaraStorage.setItem('k', 'x'.repeat(1 << 20)); 'stored' }"
                "catch (e) { [e instanceof Error, e.name, e.message].join('|') }"),
            "true|QuotaExceededError|Não há espaço para salvar os dados neste computador. Libere "
            "espaço em disco e tente novamente.");
  EXPECT_EQ(run("quintaraStorage.getItem('k')"), "antigo");
  EXPECT_EQ(run("quintaraStorage.setItem('k', 'novo'); quintaraStorage.getItem('k')"), "novo");
}

TEST_F(PageStorageTest, AStoreThatCannotOpenThrowsOnEveryCallAndRecoversLater) {
  auto with = options();
  // The parent folder "later" does not exist yet, so the store cannot open.
  with.path = folder_ / "later" / "quintara.sqlite";
  define(with);
  // Writes and reads fail with different StorageError sentences.
  EXPECT_EQ(run("quintaraStorage.setItem('k', 'v')"),
            "threw StorageError: Não foi possível salvar os dados neste computador. Tente "
            "novamente; se o "
            "problema continuar, salve um backup e abra o Quintara de novo.");
  EXPECT_EQ(run("quintaraStorage.getItem('k')"),
            "threw StorageError: Não foi possível ler os dados salvos neste computador. Feche o "
            "Quintara e "
            "abra-o de novo; se o problema continuar, restaure um backup.");
  // Once the folder exists, the next call succeeds, so opening is tried again on later calls
  // instead of failing for good.
  fs::create_directory(folder_ / "later");
  EXPECT_EQ(run("quintaraStorage.setItem('k', 'v'); quintaraStorage.getItem('k')"), "v");
}

TEST_F(PageStorageTest, NoDatabasePathMeansNoStorageRatherThanATemporaryOne) {
  // Default options carry no path. Every call then throws the read error instead of falling back
  // to a temporary database.
  define(StoreOptions{});
  EXPECT_EQ(run("quintaraStorage.keys()"),
            "threw StorageError: Não foi possível ler os dados salvos neste computador. Feche o "
            "Quintara e "
            "abra-o de novo; se o problema continuar, restaure um backup.");
}

// Data on a folder that cannot be written: every read serves, every write is refused with the
// read-only sentence, and the page can ask which case it is in.
TEST_F(PageStorageTest, AReadOnlyStoreReadsAndRefusesWritesInPortuguese) {
  {
    // The value is written through an ordinary store inside its own scope, so that store is closed
    // before the read-only one opens.
    auto written = KvStore::open(options());
    ASSERT_TRUE(written.ok());
    ASSERT_TRUE(written.value()->put("k", "guardado").ok());
  }
  auto with = options();
  with.read_only = true;
  define(with);
  const std::string refused =
      "threw NoModificationAllowedError: Os dados deste computador estão abertos somente para "
      "leitura: a pasta de dados não pode ser gravada. Salve um backup para guardar uma cópia "
      "deles.";
  // Reads and keys work. Every write, even compareAndSet given a string where a revision goes,
  // gets the read-only refusal, and the stored value stays unchanged.
  const std::pair<const char*, std::string> steps[] = {
      {"quintaraStorage.isReadOnly()", "true"},
      {"quintaraStorage.getItem('k')", "guardado"},
      {"quintaraStorage.keys().join()", "k"},
      {"quintaraStorage.setItem('k', 'novo')", refused},
      {"quintaraStorage.removeItem('k')", refused},
      {"quintaraStorage.compareAndSet('k', 'guardado', 'novo')", refused},
      {"quintaraStorage.getItem('k')", "guardado"},
  };
  for (const auto& [script, expected] : steps) EXPECT_EQ(run(script), expected) << script;
}

}  // namespace
}  // namespace quintara::webext
