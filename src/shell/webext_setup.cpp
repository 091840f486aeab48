#include "webext_setup.h"

#include <string>
#include <system_error>

#include "../snapshots/snapshot_store.h"

namespace quintara::shell {

void configure_page_storage(WebKitWebContext* context, const std::filesystem::path& data_folder,
                            const std::filesystem::path& extensions_dir, bool read_only) {
  const std::filesystem::path database = snapshots::storage_database(data_folder);
  const std::filesystem::path storage = database.parent_path();
  // A folder that cannot be made shows up at the page's first storage call, as a thrown error
  // it can report, rather than as a window that never opens.
  std::error_code ignored;
  std::filesystem::create_directories(storage, ignored);
  std::filesystem::permissions(storage, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ignored);

  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_add_path_to_sandbox(context, storage.c_str(), FALSE);
  webkit_web_context_set_web_extensions_directory(context, extensions_dir.c_str());

  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&data, "{sv}", "database", g_variant_new_string(database.c_str()));
  g_variant_builder_add(&data, "{sv}", "read-only", g_variant_new_boolean(read_only));
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_builder_end(&data));
}

}  // namespace quintara::shell
