// The page-global `quintaraStorage`: getItem, setItem, removeItem, compareAndSet and keys over
// the KvStore, synchronous like localStorage. getItem(key, true) answers the text with its
// revision, and compareAndSet given a revision compares that instead of the whole text (see
// kv_store.h). Failures reach the page as thrown errors:
// "QuotaExceededError" when the disk (or the database's limit) is full,
// "NoModificationAllowedError" for a write to data that cannot be written, "StorageError" for any
// other failure of the store, "InvalidCharacterError" for a text that cannot be stored faithfully.
#pragma once

#include <jsc/jsc.h>

#include <memory>

#include "kv_store.h"

namespace quintara::webext {

// The store of one web process, opened at its first use and again after a failed open, so that
// a file locked or missing at start-up does not leave the page without storage for good.
class StoreSource {
 public:
  explicit StoreSource(StoreOptions options) : options_(std::move(options)) {}
  StoreResult<KvStore*> acquire();
  bool read_only() const { return options_.read_only; }

 private:
  StoreOptions options_;
  std::unique_ptr<KvStore> store_;
};

// Defines the read-only global `quintaraStorage` in the context; `source` must outlive it.
void define_page_storage(JSCContext* context, StoreSource& source);

// Whether the address is a document of the application's own origin, quintara://localhost.
bool is_application_page(const char* uri);

}  // namespace quintara::webext
