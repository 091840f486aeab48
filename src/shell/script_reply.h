// Answering a page call that was kept open (webkit_script_message_reply_ref) once its work is done:
// a JSON success value or a bare failure text, then the reply and the context are let go.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quintara::shell {

inline void finish_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                         const std::string& value) {
  if (ok) {
    g_autoptr(JSCValue) result = jsc_value_new_from_json(context, value.c_str());
    webkit_script_message_reply_return_value(reply, result);
  } else {
    webkit_script_message_reply_return_error_message(reply, value.c_str());
  }
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

}  // namespace quintara::shell
