#include "call.h"

#include <utility>

namespace quintara::commands {

Call::Call(Reply reply, PostToMain post_to_main, Answer last_resort)
    : reply_(std::move(reply)),
      post_to_main_(std::move(post_to_main)),
      last_resort_(std::move(last_resort)) {}

Call::~Call() {
  if (answered_) return;
  // The last holder may be a worker thread, so the answer goes through the UI thread's queue.
  try {
    post_to_main_([reply = std::move(reply_), answer = std::move(last_resort_)]() mutable {
      reply(std::move(answer));
    });
  } catch (...) {
    // Nothing is left to answer with; a destructor must not throw.
  }
}

void Call::answer(Answer answer) {
  if (answered_) return;
  answered_ = true;
  reply_(std::move(answer));
}

}  // namespace quintara::commands
