/*
 * Carries text commands from a descriptor or a loopback connection to the GUI and sends the
 * answers back. On the reader thread bytes pass from Wait and ServeFd through Feed into Queue; on
 * the main thread Apply pops them, runs RunConsoleCommand and hands the results to Answer. mutex_
 * guards lines_ and write_, which both threads touch, while partial_ and overlong_ belong to the
 * reader alone. A link's fields must be set before Start, since the thread reads them at once, and
 * the destructor joins that thread before closing anything it uses.
 */
#include "debug/console_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "platform/engine/gui/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"

namespace orlith {

namespace {

using engine::Gui;

std::string_view KindName(Gui::Kind kind) {
  switch (kind) {
    case Gui::Kind::Window: return "window";
    case Gui::Kind::Box: return "box";
    case Gui::Kind::Tab: return "tab";
    case Gui::Kind::Button: return "button";
    case Gui::Kind::Toggle: return "toggle";
    case Gui::Kind::Label: return "label";
    case Gui::Kind::ScrollView: return "scroll";
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a kind is added.
  return "?";
}

// A primary click at the centre of a control, seen by the next frame.
void Click(const Gui::Control& c) {
  const float x = c.rect.x + c.rect.width * 0.5f;
  // Control rectangles count y from the top, the pointer from the bottom. On a screen 600 high, a
  // control at y 10 with height 40 is clicked at 600 - 30 = 570.
  const float y = static_cast<float>(engine::Screen::height()) - (c.rect.y + c.rect.height * 0.5f);
  engine::Input::MovePointer(engine::Vector2(x, y));
  engine::Input::PressMouseButton(0);
  engine::Input::ReleaseMouseButton(0);
}

// The result views the caller's text. A carriage return is dropped at the end so that lines ending
// in CR LF match too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A write may take only part of the text, so the loop goes on with the rest. An interrupted call
// is repeated; on other failures the remainder is dropped.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// Apply recognises a press by an answer that starts with "clicked", so keep that word on
// successful presses and off all other first answers.
std::vector<std::string> RunConsoleCommand(std::string_view line) {
  line = Trim(line);
  const std::span<const Gui::Control> controls = Gui::lastPassControls();
  std::vector<std::string> out;
  if (line == "show") {
    if (controls.empty()) out.emplace_back("nothing shown");
    for (const Gui::Control& c : controls) {
      if (c.kind == Gui::Kind::Box || c.kind == Gui::Kind::ScrollView) continue;
      std::string text = Gui::PlainText(c.label);
      for (char& ch : text) {
        // Answers are ended by line feeds, so one inside a label would split the control's entry
        // in two.
        if (ch == '\n') ch = ' ';
      }
      // Gives for example: toggle "Log 3" on 30,60 80x20.
      out.push_back(fmt::format("{} \"{}\"{}{} {},{} {}x{}", KindName(c.kind), text,
                                (c.kind == Gui::Kind::Toggle || c.kind == Gui::Kind::Tab) ? (c.state ? " on" : " off") : "",
                                c.shown ? "" : " hidden", c.rect.x, c.rect.y, c.rect.width, c.rect.height));
    }
    return out;
  }
  // The line is already trimmed, so a bare "click" does not match and falls through to the command
  // list. The label is thus never empty here, and unlabelled toggles are left to "row".
  if (line.starts_with("click ")) {
    const std::string_view label = Trim(line.substr(6));
    for (const Gui::Control& c : controls) {
      const bool pressable = c.kind == Gui::Kind::Tab || c.kind == Gui::Kind::Button || c.kind == Gui::Kind::Toggle;
      if (!pressable || c.label != label) continue;
      // The first match decides: if it is out of view the search ends, even when a later control
      // has the same label.
      if (!c.shown) {
        out.push_back(fmt::format("not in view: {}", label));
        return out;
      }
      Click(c);
      out.push_back(fmt::format("clicked {} \"{}\"", KindName(c.kind), label));
      return out;
    }
    out.push_back(fmt::format("no tab, button or toggle \"{}\"", label));
    return out;
  }
  if (line.starts_with("row ")) {
    const std::string_view digits = Trim(line.substr(4));
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole text has to be a number: "3x" stops early, and a value too large for int sets ec.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1) {
      out.emplace_back("row wants a number from 1");
      return out;
    }
    // Record toggles are the unlabelled ones inside the console's list.
    int seen = 0;
    for (const Gui::Control& c : controls) {
      if (c.kind != Gui::Kind::Toggle || !c.label.empty()) continue;
      // Records scrolled out of view are counted as well, so a row's number does not depend on the
      // scroll position.
      if (++seen != n) continue;
      if (!c.shown) {
        out.push_back(fmt::format("row {} is not in view", n));
        return out;
      }
      Click(c);
      out.push_back(fmt::format("clicked row {}", n));
      return out;
    }
    out.push_back(fmt::format("no row {} ({} shown)", n, seen));
    return out;
  }
  out.emplace_back("commands: click LABEL, row N, show");
  return out;
}

ConsoleLink::ConsoleLink() {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

ConsoleLink::~ConsoleLink() {
  stop_.store(true);
  if (wake_[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
  }
  // stop_ is set and the pipe written first, so a reader blocked in poll wakes and ends. Closing
  // descriptors before the join could pull them from under it.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void ConsoleLink::Start(std::function<void()> body) { thread_ = std::thread(std::move(body)); }

// Blocks without a timeout until fd has something to report or the link is stopping.
bool ConsoleLink::Wait(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  for (;;) {
    if (stop_.load()) return false;
    int r = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (r < 0 && errno == EINTR) continue;
    // The wake byte is never read, so the pipe stays readable: ServeFd ends, and the accept loop's
    // next Wait ends too.
    if (r < 0 || stop_.load() || (fds[1].revents & POLLIN)) return false;
    // Hang-up and error count as well as data; the read or accept that follows then finds out
    // which it was.
    if (fds[0].revents) return true;
  }
}

void ConsoleLink::Queue(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

// State is kept between calls, so "sho" and "w\n" from two reads make one line.
void ConsoleLink::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      if (overlong_) {
        Answer(fmt::format("refused: a line over {} bytes", kMaxLine));
      } else {
        Queue(std::move(partial_));
      }
      // A moved-from string has no specified content, so it is cleared before the next line.
      partial_.clear();
      overlong_ = false;
      continue;
    }
    if (overlong_) continue;
    // A line of exactly kMaxLine bytes passes. One byte more discards it, and the rest is skipped
    // up to the line feed, where the refusal is answered.
    if (partial_.size() >= kMaxLine) {
      overlong_ = true;
      partial_.clear();
      continue;
    }
    partial_ += c;
  }
}

void ConsoleLink::Answer(const std::string& text) {
  // Under the lock: the reader drops the writer before it closes the connection.
  std::lock_guard lock(mutex_);
  // Without a writer the answer is dropped. The writer runs with mutex_ held, so it must not call
  // back into Queue, pending or Answer.
  if (write_) write_(text + "\n");
}

void ConsoleLink::ServeFd(int fd) {
  char buf[1024];
  while (Wait(fd)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A non-blocking descriptor may have nothing to read after all; go back to waiting.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  // A last line without its line feed still counts.
  if (!partial_.empty() && !overlong_) Queue(std::move(partial_));
  // The next connection must not inherit half a line from this one.
  partial_.clear();
  overlong_ = false;
}

std::unique_ptr<ConsoleLink> ConsoleLink::FromFd(int fd, std::function<void(std::string_view)> write) {
  std::unique_ptr<ConsoleLink> link(new ConsoleLink());
  link->write_ = std::move(write);
  // The thread holds a plain pointer, which stays valid because the destructor joins before the
  // object goes.
  ConsoleLink* self = link.get();
  link->Start([self, fd] { self->ServeFd(fd); });
  return link;
}

std::unique_ptr<ConsoleLink> ConsoleLink::Stdin() {
  return FromFd(0, [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  });
}

std::unique_ptr<ConsoleLink> ConsoleLink::Listen(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    engine::Log::Error(fmt::format("debug console: no socket: {}", std::strerror(errno)));
    return nullptr;
  }
  // Lets a restarted client bind the port while connections of the previous run still linger.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another interface
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    // Logged before the close, which could overwrite errno.
    engine::Log::Error(fmt::format("debug console: cannot listen on 127.0.0.1:{}: {}", port, std::strerror(errno)));
    ::close(fd);
    return nullptr;
  }
  // For port 0 the system picks one, so the real number is read back before the thread starts.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::unique_ptr<ConsoleLink> link(new ConsoleLink());
  link->listenFd_ = fd;
  link->port_ = ntohs(addr.sin_port);
  ConsoleLink* self = link.get();
  link->Start([self] {
    while (self->Wait(self->listenFd_)) {
      int conn = ::accept4(self->listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A client that gave up before it was accepted does not end the listener.
      if (conn < 0) continue;
      self->connFd_.store(conn);
      {
        std::lock_guard lock(self->mutex_);
        self->write_ = [conn](std::string_view text) { WriteAll(conn, text); };
      }
      self->ServeFd(conn);
      {
        std::lock_guard lock(self->mutex_);
        self->write_ = nullptr;
      }
      self->connFd_.store(-1);
      ::close(conn);
    }
  });
  return link;
}

size_t ConsoleLink::pending() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

void ConsoleLink::Apply() {
  // A press is seen by the next frame and drawn by the one after: the lines after
  // it wait until then, so they see what it did.
  if (holdFrames_ > 0) {
    // A press sets 2, so the next two calls return here and the third takes the next line.
    --holdFrames_;
    return;
  }
  for (;;) {
    std::string line;
    {
      // Held only for the pop: Answer takes the same mutex, and the reader can go on queueing
      // while a command runs.
      std::lock_guard lock(mutex_);
      if (lines_.empty()) return;
      line = std::move(lines_.front());
      lines_.pop_front();
    }
    // Blank lines are passed over without an answer.
    if (Trim(line).empty()) continue;
    std::vector<std::string> answers = RunConsoleCommand(line);
    for (const std::string& answer : answers) Answer(answer);
    if (!answers.empty() && answers.front().starts_with("clicked")) {
      holdFrames_ = 2;
      return;
    }
  }
}

}  // namespace orlith
