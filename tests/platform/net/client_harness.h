// tests/platform/net/client_harness.h
#pragma once
// Records a client's events and waits for them by pumping ProcessEvents, the way the
// session's per-frame update does.

#include <gtest/gtest.h>

#include <deque>

#include "platform/net/client.h"
#include "tests/platform/net/net_test_util.h"

namespace net {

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
  const ClientEvent* Next(ClientEventType type, double seconds = 5) {
    size_t found = SIZE_MAX;
    bool arrived = WaitFor(
        [&] {
          for (size_t i = cursor_; i < events.size(); ++i) {
            if (events[i].type == type) {
              found = i;
              return true;
            }
          }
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
