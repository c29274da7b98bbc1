// apps/devserver/control.h
#pragma once
// The control commands, one per line (standard input of the devserver):
//   kick USER [CODE]   end USER's session with a reason code (1, "kick", by default);
//                      USER is a name, or #ID for a session id
//   drop               close every game connection at once, sessions kept for resuming
//   silent on|off      stop or resume answering requests (connections stay open)
//   stop | start       stop or resume listening for new game connections
//   quit               shut down, as on SIGTERM
// Blank lines and lines starting with '#' are ignored.

#include <optional>
#include <string>
#include <string_view>

#include "apps/devserver/lua_handlers.h"

namespace orlith::devserver {

struct ControlCommand {
  enum class Kind { Kick, Drop, Silent, Stop, Start, Quit };
  Kind kind = Kind::Quit;
  UserRef user;   // kick
  int code = 1;   // kick
  bool on = true; // silent
};

struct ControlParse {
  std::optional<ControlCommand> command;  // none for an ignored line or an error
  std::string error;                      // set for a line that is not a command
};

[[nodiscard]] ControlParse ParseControl(std::string_view line);

}  // namespace orlith::devserver
