#include "worker.h"

#include <cerrno>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace quintara::commands {
namespace {

// Carries one job's result to the UI thread. Whoever drops it last without a result (the worker,
// or the starter when the thread never ran) sends the fallback instead.
class Delivery {
 public:
  Delivery(PostToMain post_to_main, std::function<void(Status)> then, Error fallback)
      : post_to_main_(std::move(post_to_main)),
        then_(std::move(then)),
        fallback_(std::move(fallback)) {}
  ~Delivery() {
    if (!delivered_) send(std::move(fallback_));
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  void deliver(Status result) { delivered_ = send(std::move(result)); }

 private:
  bool send(Status result) noexcept {
    try {
      post_to_main_(
          [then = then_, result = std::move(result)]() mutable { then(std::move(result)); });
      return true;
    } catch (...) {
      return false;
    }
  }

  PostToMain post_to_main_;
  std::function<void(Status)> then_;
  Error fallback_;
  bool delivered_ = false;
};

}  // namespace

void on_own_thread(const PostToMain& post_to_main, std::function<Status()> work,
                   std::function<void(Status)> then, Error fallback) {
  auto delivery = std::make_shared<Delivery>(post_to_main, std::move(then), std::move(fallback));
  try {
    std::thread([delivery, work = std::move(work)]() mutable {
      try {
        delivery->deliver(work());
      } catch (...) {
        // The fallback goes out when the delivery is dropped.
      }
    }).detach();
  } catch (const std::system_error&) {
    // The thread never started; dropping the last holder below sends the fallback.
  }
}

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::system_error& error) {
    return error.code().message();
  } catch (const std::bad_alloc&) {
    return std::generic_category().message(ENOMEM);
  } catch (...) {
    return std::generic_category().message(EIO);
  }
}

}  // namespace quintara::commands
