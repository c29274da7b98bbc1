/*
 * Turns one line of operator input into a command or an error text; carrying the command out is
 * left to the caller. The line is cut into words, the first word picks the branch, and a branch
 * checks its argument count before it reads further words. An ignored line gives neither a command
 * nor an error.
 */
#include "apps/devserver/control.h"

#include <fmt/core.h>

#include <charconv>
#include <vector>

namespace orlith::devserver {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks add nothing, so no word is ever empty; ParseControl relies on this when it
    // reads w[0][0] and w[1][0]. The words are views into the caller's line.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

template <class T>
bool Whole(std::string_view text, T& out) {
  // from_chars stops at the first character it cannot use, so the end is compared too: "12x" is
  // refused although 12 was read. Empty text, as left by a bare "#", is refused as well.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ControlParse ParseControl(std::string_view line) {
  ControlParse result;
  std::vector<std::string_view> w = Words(line);
  if (w.empty() || w[0][0] == '#') return result;
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  ControlCommand c;
  auto noArgs = [&](ControlCommand::Kind kind) {
    if (w.size() != 1) return fail(fmt::format("{} takes no arguments", w[0]));
    c.kind = kind;
    result.command = c;
    return result;
  };
  if (w[0] == "kick") {
    if (w.size() < 2 || w.size() > 3) return fail("usage: kick USER [CODE]");
    c.kind = ControlCommand::Kind::Kick;
    if (w[1][0] == '#') {
      int64_t id = 0;
      if (!Whole(w[1].substr(1), id) || id <= 0) return fail(fmt::format("kick: bad session id {}", w[1]));
      c.user = id;
    } else {
      c.user = std::string(w[1]);
    }
    // Without a third word c.code keeps its default.
    if (w.size() == 3 && (!Whole(w[2], c.code) || c.code < 0 || c.code > 255))
      return fail(fmt::format("kick: the code must be 0 to 255, not {}", w[2]));
    result.command = c;
    return result;
  }
  if (w[0] == "silent") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("usage: silent on|off");
    c.kind = ControlCommand::Kind::Silent;
    c.on = w[1] == "on";
    result.command = c;
    return result;
  }
  if (w[0] == "drop") return noArgs(ControlCommand::Kind::Drop);
  if (w[0] == "stop") return noArgs(ControlCommand::Kind::Stop);
  if (w[0] == "start") return noArgs(ControlCommand::Kind::Start);
  if (w[0] == "quit") return noArgs(ControlCommand::Kind::Quit);
  return fail(fmt::format("unknown command \"{}\" (kick, drop, silent, stop, start, quit)", w[0]));
}

}  // namespace orlith::devserver
