#include "storage_object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "value_crossing.h"

namespace quintara::webext {
namespace {

constexpr const char* kGlobalName = "quintaraStorage";

enum class Access { read, write };

// Every failure reaches the page as one of these sentences; SQLite's own words (English) go only
// to the standard error stream, for whoever diagnoses a report.
constexpr const char* kFull =
    "Não há espaço para salvar os dados neste computador. Libere espaço em disco e tente "
    "novamente.";
constexpr const char* kReadOnly =
    "Os dados deste computador estão abertos somente para leitura: a pasta de dados não pode ser "
    "gravada. Salve um backup para guardar uma cópia deles.";
constexpr const char* kWriteFailed =
    "Não foi possível salvar os dados neste computador. Tente novamente; se o problema continuar, "
    "salve um backup e abra o Quintara de novo.";
constexpr const char* kReadFailed =
    "Não foi possível ler os dados salvos neste computador. Feche o Quintara e abra-o de novo; se "
    "o problema continuar, restaure um backup.";

void throw_store_error(JSCContext* context, const StoreError& error, Access access) {
  g_printerr("quintaraStorage: %s\n", error.message.c_str());
  switch (error.kind) {
    case StoreFailure::full:
      jsc_context_throw_with_name(context, "QuotaExceededError", kFull);
      return;
    case StoreFailure::read_only:
      if (access == Access::write) {
        jsc_context_throw_with_name(context, "NoModificationAllowedError", kReadOnly);
        return;
      }
      break;
    case StoreFailure::other:
      break;
  }
  jsc_context_throw_with_name(context, "StorageError",
                              access == Access::write ? kWriteFailed : kReadFailed);
}

// Throws like localStorage does when a method is called with too few arguments.
bool has_arguments(JSCContext* context, GPtrArray* args, guint needed, const char* method) {
  if (args->len >= needed) return true;
  const std::string message = std::string(kGlobalName) + "." + method + " precisa de " +
                              std::to_string(needed) +
                              (needed == 1 ? " argumento." : " argumentos.");
  jsc_context_throw_with_name(context, "TypeError", message.c_str());
  return false;
}

JSCValue* argument(GPtrArray* args, guint index) {
  return static_cast<JSCValue*>(g_ptr_array_index(args, index));
}

KvStore* store_for(JSCContext* context, gpointer data, Access access) {
  auto store = static_cast<StoreSource*>(data)->acquire();
  if (store.ok()) return store.value();
  throw_store_error(context, store.error(), access);
  return nullptr;
}

// A revision as the page holds it: a number, or null for a row that has none.
JSCValue* revision_to_page(JSCContext* context, Revision revision) {
  if (!revision) return jsc_value_new_null(context);
  return jsc_value_new_number(context, static_cast<double>(*revision));
}

// `{value, revision}`, both new references taken over by the object.
JSCValue* revised_text(JSCContext* context, JSCValue* value, JSCValue* revision) {
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(object, "value", value);
  jsc_value_object_set_property(object, "revision", revision);
  g_object_unref(value);
  g_object_unref(revision);
  return object;
}

// getItem(key): the text, or null. getItem(key, true): `{value, revision}`, where an absent key
// is `{value: null, revision: 0}` and a row written by a build that kept no revisions has
// revision null.
JSCValue* get_item(GPtrArray* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!has_arguments(context, args, 1, "getItem")) return nullptr;
  auto key = text_from_page(context, argument(args, 0));
  if (!key) return nullptr;
  const bool with_revision = args->len > 1 && jsc_value_to_boolean(argument(args, 1));
  KvStore* store = store_for(context, data, Access::read);
  if (store == nullptr) return nullptr;
  JSCValue* text = nullptr;
  Revision revision{0};
  auto found = store->read_with_revision(key->view(), [&](std::string_view value, Revision row) {
    text = text_to_page(context, value);
    revision = row;
  });
  if (!found.ok()) {
    throw_store_error(context, found.error(), Access::read);
    return nullptr;
  }
  if (!found.value()) text = jsc_value_new_null(context);
  if (!with_revision) return text;
  return revised_text(context, text, revision_to_page(context, revision));
}

// The revision a page number names, or nothing when it names none (not a whole number from 0
// to the largest revision): such a save is refused like one over another revision.
std::optional<std::int64_t> revision_from_page(JSCValue* value) {
  const double number = jsc_value_to_double(value);
  if (!(number >= 0 && number <= static_cast<double>(kLargestRevision))) return std::nullopt;
  const auto revision = static_cast<std::int64_t>(number);
  if (static_cast<double>(revision) != number) return std::nullopt;
  return revision;
}

// compareAndSet(key, revision, value) with a number: writes only while the key's revision is
// still that (0: the key is absent); answers its new revision, or false when the stored revision
// differs.
JSCValue* compare_revision_and_set(JSCContext* context, KvStore* store, const PageText& key,
                                   JSCValue* expected, const PageText& value) {
  const auto wanted = revision_from_page(expected);
  if (!wanted) return jsc_value_new_boolean(context, FALSE);
  auto written = store->compare_revision_and_set(key.view(), *wanted, value.view());
  if (!written.ok()) {
    throw_store_error(context, written.error(), Access::write);
    return nullptr;
  }
  if (!written.value()) return jsc_value_new_boolean(context, FALSE);
  return revision_to_page(context, written.value());
}

void set_item(GPtrArray* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!has_arguments(context, args, 2, "setItem")) return;
  auto key = text_from_page(context, argument(args, 0));
  if (!key) return;
  auto value = text_from_page(context, argument(args, 1));
  if (!value) return;
  KvStore* store = store_for(context, data, Access::write);
  if (store == nullptr) return;
  auto done = store->put(key->view(), value->view());
  if (!done.ok()) throw_store_error(context, done.error(), Access::write);
}

// compareAndSet(key, expected, value): writes only when the key still holds `expected` (null: the
// key is absent); answers whether it wrote. The store's save uses it, so that another window's
// save between this window's read and write is refused instead of overwritten. With a number for
// `expected`, the key's revision is compared instead of its text (see above).
JSCValue* compare_and_set(GPtrArray* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!has_arguments(context, args, 3, "compareAndSet")) return nullptr;
  auto key = text_from_page(context, argument(args, 0));
  if (!key) return nullptr;
  if (jsc_value_is_number(argument(args, 1))) {
    auto value = text_from_page(context, argument(args, 2));
    if (!value) return nullptr;
    KvStore* store = store_for(context, data, Access::write);
    if (store == nullptr) return nullptr;
    return compare_revision_and_set(context, store, *key, argument(args, 1), *value);
  }
  std::optional<PageText> expected;
  if (!jsc_value_is_null(argument(args, 1))) {
    expected = text_from_page(context, argument(args, 1));
    if (!expected) return nullptr;
  }
  auto value = text_from_page(context, argument(args, 2));
  if (!value) return nullptr;
  KvStore* store = store_for(context, data, Access::write);
  if (store == nullptr) return nullptr;
  std::optional<std::string_view> wanted;
  if (expected) wanted = expected->view();
  auto written = store->compare_and_set(key->view(), wanted, value->view());
  if (!written.ok()) {
    throw_store_error(context, written.error(), Access::write);
    return nullptr;
  }
  return jsc_value_new_boolean(context, written.value() ? TRUE : FALSE);
}

void remove_item(GPtrArray* args, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!has_arguments(context, args, 1, "removeItem")) return;
  auto key = text_from_page(context, argument(args, 0));
  if (!key) return;
  KvStore* store = store_for(context, data, Access::write);
  if (store == nullptr) return;
  auto done = store->remove(key->view());
  if (!done.ok()) throw_store_error(context, done.error(), Access::write);
}

JSCValue* keys(GPtrArray*, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  KvStore* store = store_for(context, data, Access::read);
  if (store == nullptr) return nullptr;
  auto all = store->keys();
  if (!all.ok()) {
    throw_store_error(context, all.error(), Access::read);
    return nullptr;
  }
  GPtrArray* items = g_ptr_array_new_full(all.value().size(), g_object_unref);
  for (const std::string& key : all.value()) g_ptr_array_add(items, text_to_page(context, key));
  JSCValue* array = jsc_value_new_array_from_garray(context, items);
  g_ptr_array_unref(items);
  return array;
}

// usedBytes(): how much of the disk the stored businesses take, for the page's limits panel.
JSCValue* used_bytes(GPtrArray*, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  KvStore* store = store_for(context, data, Access::read);
  if (store == nullptr) return nullptr;
  auto used = store->used_bytes();
  if (!used.ok()) {
    throw_store_error(context, used.error(), Access::read);
    return nullptr;
  }
  return jsc_value_new_number(context, static_cast<double>(used.value()));
}

// isReadOnly(): whether the stored data was opened for reading only, for the page's status line.
JSCValue* is_read_only(GPtrArray*, gpointer data) {
  const bool read_only = static_cast<StoreSource*>(data)->read_only();
  return jsc_value_new_boolean(jsc_context_get_current(), read_only ? TRUE : FALSE);
}

void define_method(JSCValue* object, const char* name, GCallback callback, GType return_type,
                   StoreSource& source) {
  JSCValue* function = jsc_value_new_function_variadic(jsc_value_get_context(object), name,
                                                       callback, &source, nullptr, return_type);
  // No flags: neither writable, nor enumerable, nor configurable.
  jsc_value_object_define_property_data(object, name, JSCValuePropertyFlags{}, function);
  g_object_unref(function);
}

}  // namespace

StoreResult<KvStore*> StoreSource::acquire() {
  if (store_) return store_.get();
  // An empty path would make SQLite open a private temporary database: data that looks saved
  // and is gone at exit. Refuse instead.
  if (options_.path.empty()) {
    return StoreError{StoreFailure::other, "o caminho do banco de dados não foi configurado"};
  }
  auto opened = KvStore::open(options_);
  if (!opened.ok()) return opened.error();
  store_ = std::move(opened.value());
  return store_.get();
}

void define_page_storage(JSCContext* context, StoreSource& source) {
  JSCValue* storage = jsc_value_new_object(context, nullptr, nullptr);
  define_method(storage, "getItem", G_CALLBACK(get_item), JSC_TYPE_VALUE, source);
  define_method(storage, "setItem", G_CALLBACK(set_item), G_TYPE_NONE, source);
  define_method(storage, "removeItem", G_CALLBACK(remove_item), G_TYPE_NONE, source);
  define_method(storage, "compareAndSet", G_CALLBACK(compare_and_set), JSC_TYPE_VALUE, source);
  define_method(storage, "keys", G_CALLBACK(keys), JSC_TYPE_VALUE, source);
  define_method(storage, "usedBytes", G_CALLBACK(used_bytes), JSC_TYPE_VALUE, source);
  define_method(storage, "isReadOnly", G_CALLBACK(is_read_only), JSC_TYPE_VALUE, source);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kGlobalName, JSC_VALUE_PROPERTY_ENUMERABLE,
                                        storage);
  g_object_unref(global);
  g_object_unref(storage);
}

bool is_application_page(const char* uri) {
  if (uri == nullptr) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* host = g_uri_get_host(parsed);
  const bool ours = g_strcmp0(g_uri_get_scheme(parsed), "quintara") == 0 && host != nullptr &&
                    g_ascii_strcasecmp(host, "localhost") == 0 && g_uri_get_port(parsed) == -1 &&
                    g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return ours;
}

}  // namespace quintara::webext
