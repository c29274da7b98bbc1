/*
 * Checks how one line of text becomes a ControlCommand through ParseControl. The tests cover its
 * three outcomes: a command, neither command nor error for a line to skip, and an error without a
 * command for a malformed line.
 */
#include "apps/devserver/control.h"

#include <gtest/gtest.h>

namespace orlith::devserver {
namespace {

using Kind = ControlCommand::Kind;

TEST(ControlParse, ReadsEachCommand) {
  struct Case {
    const char* line;
    Kind kind;
    // Either a name or a number: "#7" gives the int64_t 7, "alice" a string, and commands without
    // a user an empty string.
    UserRef user;
    int code;
    bool on;
  };
  // A code left out is 1, and on is true except after "silent off".
  const Case cases[] = {
      {"kick alice", Kind::Kick, std::string("alice"), 1, true},
      {"  kick   bob 12\r", Kind::Kick, std::string("bob"), 12, true},
      {"kick #7 0", Kind::Kick, int64_t{7}, 0, true},
      {"drop", Kind::Drop, std::string(), 1, true},
      {"silent on", Kind::Silent, std::string(), 1, true},
      {"silent off", Kind::Silent, std::string(), 1, false},
      {"stop", Kind::Stop, std::string(), 1, true},
      {"start", Kind::Start, std::string(), 1, true},
      {"quit", Kind::Quit, std::string(), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ControlParse p = ParseControl(c.line);
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->kind, c.kind);
    EXPECT_EQ(p.command->user, c.user);
    EXPECT_EQ(p.command->code, c.code);
    EXPECT_EQ(p.command->on, c.on);
  }
}

TEST(ControlParse, IgnoresBlankAndCommentLines) {
  for (const char* line : {"", "   ", "# kick alice", "\r"}) {
    ControlParse p = ParseControl(line);
    EXPECT_FALSE(p.command);
    EXPECT_TRUE(p.error.empty()) << line;
  }
}

TEST(ControlParse, RefusesMalformedLines) {
  // Codes 0 and 12 parse in the first test, while 256 and -1 are refused here, as is the id 0.
  for (const char* line : {"kick", "kick a b", "kick a 256", "kick a -1", "kick #x", "kick #0", "kick a 1 2",
                           "silent", "silent maybe", "drop now", "restart"}) {
    ControlParse p = ParseControl(line);
    EXPECT_FALSE(p.command) << line;
    EXPECT_FALSE(p.error.empty()) << line;
  }
}

}  // namespace
}  // namespace orlith::devserver
