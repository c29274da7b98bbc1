// platform/net/io_thread.cpp
#include "platform/net/io_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/asio.h"

namespace net {

struct IoThread::Impl {
  std::string name;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  detail::asio::io_context context{1};
  detail::asio::executor_work_guard<detail::asio::io_context::executor_type> work{context.get_executor()};
  std::thread thread;
};

IoThread::IoThread(std::string_view name) : impl_(std::make_unique<Impl>()) {
  impl_->name = std::string(name);
  impl_->thread = std::thread([impl = impl_.get()] {
    for (;;) {
      try {
        impl->context.run();
        std::lock_guard lock(impl->mutex);
        impl->done = true;
        impl->ended.notify_all();
        return;
      } catch (const std::exception& e) {
        engine::Log::Error(fmt::format("{} I/O thread: handler failed: {}", impl->name, e.what()));
      } catch (...) {
        engine::Log::Error(fmt::format("{} I/O thread: handler failed", impl->name));
      }
    }
  });
}

IoThread::~IoThread() { Stop(); }

void IoThread::Stop() {
  impl_->work.reset();
  impl_->context.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void IoThread::Drain(std::chrono::milliseconds limit) {
  impl_->work.reset();
  {
    std::unique_lock lock(impl_->mutex);
    impl_->ended.wait_for(lock, limit, [this] { return impl_->done; });
  }
  Stop();
}

void IoThread::Post(std::function<void()> task) { detail::asio::post(impl_->context, std::move(task)); }

void IoThread::Dispatch(std::function<void()> task) {
  if (InThread()) {
    task();
  } else {
    Post(std::move(task));
  }
}

bool IoThread::InThread() const { return impl_->context.get_executor().running_in_this_thread(); }

boost::asio::io_context& IoThread::Context() { return impl_->context; }

}  // namespace net
