/*
 * Asks the user a yes/no restore question with the page's message, refusing messages over the byte
 * limit, and answers the page with the choice.
 */
#include <memory>
#include <string>
#include <utility>

#include "backup_commands.h"
#include "messages.h"

namespace quintara::commands {

void confirm_restore(Environment& env, const Text& message, const std::shared_ptr<Call>& call) {
  if (message.view.size() > kMaxQuestionBytes) return call->fail(std::string(kInvalidQuestion));
  env.dialogs.ask_yes_no(std::string(kQuestionTitle), std::string(message.view),
                         [call](bool yes) { call->succeed(yes); });
}

}  // namespace quintara::commands
