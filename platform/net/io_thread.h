// platform/net/io_thread.h
#pragma once
// One I/O context run by one thread of its own: the sockets of a client or a server
// live here, and all their handlers run on this thread, one at a time. A handler
// that throws is logged and the loop goes on.
//
// Destruction stops the loop and joins the thread; work not yet run is dropped.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace boost::asio {
class io_context;
}

namespace net {

class IoThread {
 public:
  // `name` labels the thread in the log lines of failed handlers.
  explicit IoThread(std::string_view name = "net");
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  // Runs the task on the I/O thread, later.
  void Post(std::function<void()> task);
  // Runs the task now when called on the I/O thread, else posts it.
  void Dispatch(std::function<void()> task);
  bool InThread() const;
  // Stops the loop and joins the thread (not from the thread itself); later posts are
  // dropped. The destructor does this too.
  void Stop();
  // Lets the loop run out of work (the owner has closed its sockets and timers, so
  // their handlers finish and let go of what they hold), waiting at most `limit`,
  // then stops it.
  void Drain(std::chrono::milliseconds limit);

  boost::asio::io_context& Context();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
