// The web process extension: gives the application's page its durable storage,
// `quintaraStorage`, before any of the page's scripts runs. Loaded by WebKit from the folder the
// host names; the host passes the database path as initialization data {"database": path}.
#include <webkit2/webkit-web-extension.h>

#include "storage_object.h"

namespace {

// One store per web process, for the life of the process.
quintara::webext::StoreSource* store_source = nullptr;

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
  // Only the application's own top-level document gets the store; frames and other pages
  // (none are allowed, but the rule does not rest on that) see nothing.
  if (!webkit_frame_is_main_frame(frame)) return;
  if (!quintara::webext::is_application_page(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  quintara::webext::define_page_storage(context, *store_source);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* user_data) {
  quintara::webext::StoreOptions options;
  const char* database = nullptr;
  if (user_data != nullptr &&
      g_variant_lookup(const_cast<GVariant*>(user_data), "database", "&s", &database)) {
    options.path = database;
  }
  gboolean read_only = FALSE;
  if (user_data != nullptr &&
      g_variant_lookup(const_cast<GVariant*>(user_data), "read-only", "b", &read_only)) {
    options.read_only = read_only != FALSE;
  }
  store_source = new quintara::webext::StoreSource(std::move(options));
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
