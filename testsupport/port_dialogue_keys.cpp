/*
 * Answers the port dialogue in two steps, waiting for each prompt's text before typing, so that no
 * key arrives ahead of its question.
 */
#include "port_dialogue_keys.h"

#include <gtest/gtest.h>

namespace testsupport {

void choosePort(TmuxSession& user, const std::string& speedChoice) {
  ASSERT_TRUE(user.waitFor("COM1 at 3f8")) << user.capture();
  user.sendText("1");
  user.sendKeys("Enter");
  ASSERT_TRUE(user.waitFor("9 - 2400")) << user.capture();
  user.sendText(speedChoice);
  user.sendKeys("Enter");
}

}  // namespace testsupport
