// session/awaited_serials.h
#pragma once
// The serials of requests that went out and wait for their reply, with when they went
// out: the session's own tasks and the scripts' alike, so that a request the
// connection may have delivered ends with its own code only while nothing else ended
// it. Serials mostly grow and replies mostly come in order, so the serials are kept
// ascending in a queue: adding at the back and taking from the front are cheap, a
// reply out of order only marks its place. Main thread only.

#include <algorithm>
#include <cstdint>
#include <deque>

namespace orlith {

class AwaitedSerials {
 public:
  // `sn` > 0 went out at `at`. Now and then those that went out before `stale` (past
  // their time-out) are forgotten on the way.
  void Add(int32_t sn, float at, float stale) {
    if (entries_.size() >= nextSweep_) Sweep(stale);
    if (entries_.empty() || sn > entries_.back().sn) {
      entries_.push_back({sn, at, true});
      ++live_;
      return;
    }
    auto it = Find(sn);
    if (it != entries_.end() && it->sn == sn) {
      live_ += !it->live;
      *it = {sn, at, true};
      return;
    }
    entries_.insert(it, {sn, at, true});
    ++live_;
  }
  // Whether `sn` was waiting; it waits no more.
  bool Take(int32_t sn) {
    auto it = Find(sn);
    if (it == entries_.end() || it->sn != sn || !it->live) return false;
    it->live = false;
    --live_;
    while (!entries_.empty() && !entries_.front().live) entries_.pop_front();
    return true;
  }
  void Clear() {
    entries_.clear();
    live_ = 0;
  }
  size_t size() const { return live_; }

 private:
  struct Entry {
    int32_t sn;
    float at;
    bool live;
  };

  std::deque<Entry>::iterator Find(int32_t sn) {
    return std::lower_bound(entries_.begin(), entries_.end(), sn,
                            [](const Entry& e, int32_t value) { return e.sn < value; });
  }
  // Drops the taken ones and the stale ones, so one that never gets its reply does not
  // keep all behind it.
  void Sweep(float stale) {
    std::erase_if(entries_, [&](const Entry& e) { return !e.live || e.at < stale; });
    live_ = entries_.size();
    nextSweep_ = std::max<size_t>(1024, entries_.size() * 2);
  }

  std::deque<Entry> entries_;
  size_t live_ = 0;
  size_t nextSweep_ = 1024;
};

}  // namespace orlith
