// tests/platform/net/client_harness.h
#pragma once
// Records a client's events and waits for them by pumping ProcessEvents, the way the
// session's per-frame update does. The clients of tests go by a ManualClock: what they
// pace by time (the connect time-out, the reconnection's retries and grace window, the
// datagram channel's init retries) waits until the test steps that clock.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "platform/net/client.h"
#include "platform/net/clock.h"
#include "tests/platform/net/net_test_util.h"

namespace net {

// One step of a test's clock: the reconnection's retry interval.
inline constexpr Clock::Duration kStep = std::chrono::milliseconds(50);

// Settings on `clock`: a retry each step, and windows of many steps, so that a wait
// that steps the clock while loopback I/O runs ends the way the test means it to.
inline ClientSettings SteppedSettings(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>()) {
  ClientSettings s;
  s.connectTimeoutSeconds = 60;
  s.reconnectGraceSeconds = 60;
  s.reconnectRetrySeconds = std::chrono::duration<double>(kStep).count();
  s.clock = std::move(clock);
  return s;
}

class EventRecorder {
 public:
  explicit EventRecorder(Client& client) : client_(client) {
    for (int t = 0; t <= static_cast<int>(ClientEventType::DebugLog); ++t) {
      client.AddEventListener(static_cast<ClientEventType>(t), [this](const ClientEvent& e) { events.push_back(e); });
    }
  }

  int Count(ClientEventType type) const {
    int n = 0;
    for (const auto& e : events) n += e.type == type;
    return n;
  }
  const ClientEvent* Last(ClientEventType type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->type == type) return &*it;
    }
    return nullptr;
  }
  // The first event of this type after the one the previous Next returned, pumping
  // until it arrives.
  const ClientEvent* Next(ClientEventType type, double seconds = 5) { return Find(type, seconds, nullptr); }
  // As Next, for what the client paces by its clock: each poll also moves `clock` on
  // by a step, so retries and windows come due while the loopback I/O runs.
  const ClientEvent* NextStepping(ClientEventType type, ManualClock& clock, double seconds = 5) {
    return Find(type, seconds, [&clock] { clock.Advance(kStep); });
  }
  // Pumps for a while and reports whether an event of this type arrived.
  bool Arrives(ClientEventType type, double seconds) {
    const int before = Count(type);
    return WaitFor(
        [&] {
          client_.ProcessEvents();
          return Count(type) > before;
        },
        seconds);
  }
  std::vector<ClientEventType> Types() const {
    std::vector<ClientEventType> types;
    for (const auto& e : events) {
      if (e.type != ClientEventType::DebugLog) types.push_back(e.type);
    }
    return types;
  }

  // Kept in a deque so the events Next returned stay where they are.
  std::deque<ClientEvent> events;

 private:
  const ClientEvent* Find(ClientEventType type, double seconds, const std::function<void()>& step) {
    size_t found = SIZE_MAX;
    bool arrived = WaitFor(
        [&] {
          for (size_t i = cursor_; i < events.size(); ++i) {
            if (events[i].type == type) {
              found = i;
              return true;
            }
          }
          if (step) step();
          client_.ProcessEvents();
          return false;
        },
        seconds);
    if (!arrived) {
      ADD_FAILURE() << "no " << ToString(type) << " event within " << seconds << " s";
      return nullptr;
    }
    cursor_ = found + 1;
    return &events[found];
  }

  Client& client_;
  size_t cursor_ = 0;
};

// Connects and logs in as `user`; the login event, or null after a recorded failure.
inline const ClientEvent* ConnectAndLogin(Client& client, EventRecorder& events, uint16_t port,
                                          const std::string& user = "ann") {
  client.Connect("127.0.0.1", port);
  const ClientEvent* connected = events.Next(ClientEventType::Connection);
  if (!connected || !connected->success) {
    ADD_FAILURE() << "connection failed: " << (connected ? connected->errorMessage : "");
    return nullptr;
  }
  client.Login("zone", user, "secret", nullptr);
  return events.Next(ClientEventType::Login);
}

}  // namespace net
