// debug/console_link.h
#pragma once
// The debug console for a client nobody can click: lines from standard input or
// from one connection on 127.0.0.1:PORT, each one action on the last GUI pass:
//   click LABEL   presses the first tab, button or toggle so labelled
//   row N         presses the toggle of the Nth shown console record (from 1)
//   show          prints the window's controls and texts
// Nothing else is taken: no script text, and a line over kMaxLine bytes is refused
// whole. A press goes through the Input pointer, so it lands in the next frame;
// the lines after a press wait until a frame has drawn its outcome.
//
// ConsoleLink reads on a thread of its own and queues the lines; Apply runs them on
// the main thread (the client calls it once a frame, after the frame's GUI has been
// recorded). Answers go back where the line came from. Destroying the link stops
// its thread and closes the listener and the connection.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orlith {

// One console line against the GUI's last pass; the answer lines. Main thread.
std::vector<std::string> RunConsoleCommand(std::string_view line);

class ConsoleLink {
 public:
  static constexpr size_t kMaxLine = 4096;

  // Reads standard input (fd 0) until it ends.
  static std::unique_ptr<ConsoleLink> Stdin();
  // Listens on 127.0.0.1:port (0 picks one) and serves one connection at a time.
  // None, with a logged error, when the port cannot be had.
  static std::unique_ptr<ConsoleLink> Listen(uint16_t port);
  // Reads from a descriptor it does not own and answers through `write` (tests).
  static std::unique_ptr<ConsoleLink> FromFd(int fd, std::function<void(std::string_view)> write);

  ~ConsoleLink();
  ConsoleLink(const ConsoleLink&) = delete;
  ConsoleLink& operator=(const ConsoleLink&) = delete;

  // The port listened on (0 for standard input).
  uint16_t port() const { return port_; }
  // Runs the lines queued since the last call. Main thread.
  void Apply();
  // Lines queued and not yet applied.
  size_t pending() const;

 private:
  ConsoleLink();
  void Start(std::function<void()> body);
  // Splits bytes into lines; over-long lines are refused.
  void Feed(std::string_view bytes);
  void Queue(std::string line);
  bool Wait(int fd);  // false when stopping or on a failure
  void Answer(const std::string& text);
  void ServeFd(int fd);

  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  std::string partial_;
  bool overlong_ = false;
  std::function<void(std::string_view)> write_;
  int wake_[2] = {-1, -1};
  int listenFd_ = -1;
  std::atomic<int> connFd_{-1};
  uint16_t port_ = 0;
  int holdFrames_ = 0;  // main thread
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orlith
