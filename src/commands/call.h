// One command call from the page, answered exactly once on the UI thread.
#pragma once

#include <string>

#include "command_table.h"

namespace quintara::commands {

class Call {
 public:
  // `last_resort` is what the page gets when the call is dropped without an answer (a lost
  // dialog callback, a writing thread that never reported).
  Call(Reply reply, PostToMain post_to_main, Answer last_resort);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // UI thread only. The first answer reaches the page; later ones are dropped.
  void answer(Answer answer);
  void succeed(bool value) { answer({true, value ? "true" : "false"}); }
  void fail(std::string text) { answer({false, std::move(text)}); }

  const PostToMain& post_to_main() const { return post_to_main_; }

 private:
  Reply reply_;
  PostToMain post_to_main_;
  Answer last_resort_;
  bool answered_ = false;
};

}  // namespace quintara::commands
