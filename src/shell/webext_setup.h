// Hands the page its durable storage: the web process extension that defines `quintaraStorage`
// over an SQLite database in the web view's data folder.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace quintara::shell {

// Call before the context loads anything. Creates <data_folder>/storage (the database, its log
// and its shared-memory file live there), opens that one folder to the sandboxed web process,
// and tells WebKit where the extension is and which database it serves. Turns the sandbox on:
// the extension runs inside the web process, and the folder is all of the disk it may write.
// `read_only`: the folder cannot be written; the extension opens the stored data for reading.
void configure_page_storage(WebKitWebContext* context, const std::filesystem::path& data_folder,
                            const std::filesystem::path& extensions_dir, bool read_only);

}  // namespace quintara::shell
