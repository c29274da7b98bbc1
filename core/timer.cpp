/*
 * Keeps pending calls in one State as index-based records and runs them from components on a
 * hidden object. Scheduling stores a record, maps its callback to the record's index and enables
 * the component that will visit it; timed records form a linked list walked by Looper, next-frame
 * records a plain array emptied by Later. Cancelling only empties a record's callback, and the
 * pass that next reaches it skips or unlinks it, so a callback may cancel or schedule while a pass
 * is running. Both arrays can grow during a call, so records are addressed by index again after
 * every callback.
 */
#include "core/timer.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/detail/callback_map.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BehaviourCoroutine, "Orlith.BehaviourCoroutine", "Orlith.Core")
ENGINE_DEFINE_TYPE(Timer::Looper, "Orlith.Timer+Looper", "Orlith.Core")
ENGINE_DEFINE_TYPE(Timer::Later, "Orlith.Timer+Later", "Orlith.Core")

namespace {

constexpr int kMaxSlots = 1024;
// A period of 0.5 s that is 30 s behind gives exactly 60, which is not below the limit, so it gets
// a single call instead of a burst.
constexpr float kMaxJumpPeriods = 60;

// One timed call.
struct LooperHandler {
  bool repeat = false;
  float delay = 0;  // seconds, or frames when useFrame
  bool useFrame = false;
  float exeTime = 0;  // due time: real time since start-up, or the frame counter
  bool jumpFrame = false;
  CallbackBase del;  // empty: cancelled or spent
  // Type-erased tuple that only the matching caller can read back, so the two fields have to be
  // set together.
  std::shared_ptr<const void> args;
  Timer::Caller caller = nullptr;
  int next = -1;  // active list or free list
};

// One next-frame call.
struct LaterHandler {
  CallbackBase del;
  std::shared_ptr<const void> args;
  Timer::Caller caller = nullptr;
};

struct State {
  engine::Ref<engine::GameObject> timer;
  engine::Ref<BehaviourCoroutine> mc;
  engine::Ref<Timer::Later> later;
  engine::Ref<Timer::Looper> looper;

  std::vector<LooperHandler> loopers = std::vector<LooperHandler>(16);
  int looperSize = 0;  // slots ever handed out
  int looperHead = -1;
  // Unlinked slots, chained through the same next field as the active list; a slot is in one list
  // or the other, never both.
  int looperFree = -1;
  // Holds one slot per callback, the latest scheduled. An entry is erased before its slot is
  // unlinked, so a mapped slot is still in the active list.
  detail::CallbackMap<int> looperMap{32};

  std::vector<LaterHandler> laters = std::vector<LaterHandler>(8);
  // Entries in use from the front of the array; a cancelled or already run one counts until
  // LateUpdate resets or compacts the array.
  int laterSize = 0;
  detail::CallbackMap<int> laterMap{32};
};

State& S() {
  static State* state = new State();  // never destroyed: components may outlive statics
  return *state;
}

// Holds args by reference, so whoever calls this must own them for the whole call: RunOnce moves
// them into a local and Looper::Update works on a copy.
void CallGuarded(const CallbackBase& del, const std::shared_ptr<const void>& args, Timer::Caller caller) {
  if (del.TargetDestroyed()) return;
  try {
    if (caller) {
      caller(del, args.get());
    } else {
      del.Invoke<void>();
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception("unknown exception in a timer callback");
  }
}

// Takes the call out of the record, then runs it.
template <class Handler>
void RunOnce(Handler& h) {
  // Callback and arguments leave the record before the call, because the callback may grow the
  // array and leave h dangling; h is not touched afterwards.
  if (!h.del) return;
  CallbackBase del = std::move(h.del);
  std::shared_ptr<const void> args = std::move(h.args);
  CallGuarded(del, args, h.caller);
}

int GrownLength(int length) {
  if (length < 16) return 16;
  if (length > 511) return kMaxSlots;
  return length * 2;
}

// Frees a record, where prev is the one the pass visited just before it, or -1 for none. Example:
// the pass starts at head 3 and its callback schedules slot 4, so the list is 4, 3 and so on; prev
// is -1 but the head is 4, and the search finds 4 as the one to relink.
void UnlinkLooper(int idx, int prev) {
  State& s = S();
  LooperHandler& rec = s.loopers[idx];
  rec.del = CallbackBase();
  rec.args.reset();
  int next = rec.next;
  if (prev != -1) {
    s.loopers[prev].next = next;
  } else if (s.looperHead == idx) {
    s.looperHead = next;
  } else {
    // Records linked at the head during this pass stand before it.
    for (int p = s.looperHead; p != -1; p = s.loopers[p].next) {
      if (s.loopers[p].next == idx) {
        s.loopers[p].next = next;
        break;
      }
    }
  }
  rec.next = s.looperFree;
  s.looperFree = idx;
}

// Replaces a component that was destroyed from outside. The records live in State, so the new
// component takes over what was pending.
void EnsureEnabled(engine::Ref<Timer::Looper>& looper) {
  if (!looper.Live()) looper = Timer::AddCmp<Timer::Looper>();
  looper->set_enabled(true);
}
void EnsureEnabled(engine::Ref<Timer::Later>& later) {
  if (!later.Live()) later = Timer::AddCmp<Timer::Later>();
  later->set_enabled(true);
}

}  // namespace

engine::GameObject* Timer::HiddenObject() {
  State& s = S();
  if (!s.timer.Live()) {
    s.timer = engine::GameObject::Create("_Timer_");
    s.timer->set_hideFlags(engine::HideFlags::HideAndDontSave);
    engine::DontDestroyOnLoad(s.timer);
  }
  return s.timer.Get();
}

engine::RoutineHandle Timer::StartCoroutine(engine::Routine routine) {
  State& s = S();
  if (!s.mc.Live()) s.mc = AddCmp<BehaviourCoroutine>();
  return s.mc->StartCoroutine(std::move(routine));
}

void Timer::StopCoroutine(const engine::RoutineHandle& handle) {
  // Only looks the host up: stopping does not create the hidden object.
  if (BehaviourCoroutine* mc = S().mc.Get()) mc->StopCoroutine(handle);
}

void Timer::StopAllCoroutines() {
  if (BehaviourCoroutine* mc = S().mc.Get()) mc->StopAllCoroutines();
}

// ---------------------------------------------------------------------------
// Next-frame calls

void Timer::CreateLater(Caller caller, const CallbackBase& del, std::shared_ptr<const void> args) {
  State& s = S();
  if (!del || s.laterMap.Contains(del)) return;  // a pending call keeps its first arguments
  if (s.laterSize == static_cast<int>(s.laters.size())) {
    int length = static_cast<int>(s.laters.size());
    // Checked before anything is stored, so the array and the map are unchanged when this raises.
    if (length >= kMaxSlots) throw std::overflow_error("CallLater");
    s.laters.resize(length < 8 ? 8 : length > 511 ? kMaxSlots : length * 2);
  }
  LaterHandler& entry = s.laters[s.laterSize];
  entry.del = del;
  entry.args = std::move(args);
  entry.caller = caller;
  s.laterMap.Set(del, s.laterSize);
  ++s.laterSize;
  EnsureEnabled(s.later);
}

void Timer::RunLater(const CallbackBase& f) {
  State& s = S();
  int* idx = s.laterMap.Find(f);
  if (!idx) return;
  // Copied out first, since the pointer refers to the map entry erased next.
  int i = *idx;
  s.laterMap.Erase(f);
  RunOnce(s.laters[i]);
}

void Timer::ClearLater(const CallbackBase& f) {
  State& s = S();
  int* idx = s.laterMap.Find(f);
  if (!idx) return;
  LaterHandler& entry = s.laters[*idx];
  entry.del = CallbackBase();
  entry.args.reset();
  s.laterMap.Erase(f);
}

void Timer::Later::LateUpdate() {
  State& s = S();
  if (this != s.later.Get()) {
    engine::Destroy(this);
    return;
  }
  // Calls scheduled by callbacks land at n or above and are left for the next frame.
  const int n = s.laterSize;
  for (int i = 0; i < n; ++i) {
    if (!s.laters[i].del) continue;  // cancelled or run meanwhile
    LaterHandler call = std::move(s.laters[i]);
    // Erased before the call, otherwise CreateLater would ignore a callback that schedules itself
    // again.
    s.laterMap.Erase(call.del);
    RunOnce(call);
  }
  s.laterMap.Clear();
  if (s.laterSize > n) {
    // Scheduled during the pass: they run in the next frame.
    int kept = 0;
    for (int i = n; i < s.laterSize; ++i) {
      LaterHandler& entry = s.laters[i];
      if (!entry.del) continue;
      // Slots below n are spent and can be overwritten. With n = 3, a size of 5 and entry 3
      // cancelled, entry 4 moves to slot 0 and the size becomes 1; the map is rebuilt with the new
      // indexes.
      if (kept != i) s.laters[kept] = std::move(entry);
      s.laterMap.Set(s.laters[kept].del, kept);
      ++kept;
    }
    for (int i = kept; i < s.laterSize; ++i) s.laters[i] = LaterHandler();
    s.laterSize = kept;
    // Returns with the component still enabled, so the kept calls get their pass.
    return;
  }
  s.laterSize = 0;
  set_enabled(false);
}

// ---------------------------------------------------------------------------
// Timed calls

void Timer::CreateLooper(bool useFrame, bool repeat, float delay, bool coverBefore, bool jump, Caller caller,
                         const CallbackBase& del, std::shared_ptr<const void> args) {
  if (!del) return;
  // Written as a negation so that a NaN delay also takes this path.
  if (!(delay > 0)) {
    // At once, on the caller's stack: nothing is recorded, a failure reaches the caller.
    if (caller) {
      caller(del, args.get());
    } else {
      del.Invoke<void>();
    }
    return;
  }
  State& s = S();
  int slot = -1;
  if (coverBefore) {
    if (int* found = s.looperMap.Find(del)) slot = *found;  // keeps its place in the list
  }
  if (slot == -1) {
    if (s.looperFree != -1) {
      slot = s.looperFree;
      s.looperFree = s.loopers[slot].next;
    } else {
      if (s.looperSize == static_cast<int>(s.loopers.size())) {
        int length = static_cast<int>(s.loopers.size());
        if (length >= kMaxSlots) throw std::overflow_error("Timer");
        s.loopers.resize(GrownLength(length));
      }
      slot = s.looperSize++;
    }
    // New records go in at the head, behind a running pass, so they are first looked at in the
    // next one.
    s.loopers[slot].next = s.looperHead;
    s.looperHead = slot;
  }
  LooperHandler& rec = s.loopers[slot];
  rec.caller = caller;
  rec.repeat = repeat;
  rec.useFrame = useFrame;
  rec.delay = delay;
  rec.jumpFrame = jump;
  rec.del = del;
  rec.args = std::move(args);
  float now = useFrame ? static_cast<float>(engine::Time::frameCount())
                       : static_cast<float>(engine::Time::realtimeSinceStartup());
  rec.exeTime = now + delay;
  // With coverBefore off, an older record of the same callback stays linked and keeps running, but
  // Clear and RunTimer no longer reach it; ClearAll does.
  s.looperMap.Set(del, slot);
  EnsureEnabled(s.looper);
}

bool Timer::Contains(const CallbackBase& f) { return S().looperMap.Contains(f); }

bool Timer::Clear(const CallbackBase& f) {
  State& s = S();
  int* found = s.looperMap.Find(f);
  if (!found) return false;
  LooperHandler& rec = s.loopers[*found];
  s.looperMap.Erase(f);
  if (!(rec.del == f)) return false;
  // The record stays linked for Looper::Update to remove, which keeps the prev and next held by a
  // running pass valid.
  rec.del = CallbackBase();
  rec.args.reset();
  return true;
}

void Timer::ClearAll(const void* target) {
  if (!target) return;
  State& s = S();
  // Walks the list rather than the map, to find records displaced from the map by a newer one as
  // well.
  for (int i = s.looperHead; i != -1; i = s.loopers[i].next) {
    LooperHandler& rec = s.loopers[i];
    if (!rec.del || rec.del.Target() != target) continue;
    if (int* mapped = s.looperMap.Find(rec.del); mapped && *mapped == i) s.looperMap.Erase(rec.del);
    rec.del = CallbackBase();
    rec.args.reset();
  }
}

void Timer::RunTimer(const CallbackBase& f) {
  State& s = S();
  int* found = s.looperMap.Find(f);
  if (!found) return;
  int slot = *found;
  // Erased before the call, so a callback that schedules itself gets a new record instead of this
  // spent one.
  s.looperMap.Erase(f);
  RunOnce(s.loopers[slot]);
}

std::string Timer::LooperLog() {
  State& s = S();
  if (s.looperHead == -1) return "None";
  std::string out;
  for (int i = s.looperHead; i != -1; i = s.loopers[i].next) {
    out += std::to_string(i);
    out += '=';
    out += s.loopers[i].del.Describe();
    out += ',';
  }
  return out;
}

void Timer::Looper::Update() {
  State& s = S();
  // A component that State does not refer to removes itself, so the records are not run twice in a
  // frame.
  if (this != s.looper.Get()) {
    engine::Destroy(this);
    return;
  }
  if (s.looperHead == -1) {
    set_enabled(false);
    return;
  }
  // One reading of each clock for the whole pass.
  const float frame = static_cast<float>(engine::Time::frameCount());
  const float real = static_cast<float>(engine::Time::realtimeSinceStartup());
  int prev = -1;
  int idx = s.looperHead;
  while (idx != -1) {
    // Index the array afresh after every call: callbacks may grow it.
    const LooperHandler& at = s.loopers[idx];
    const int next = at.next;
    if (!at.del) {
      UnlinkLooper(idx, prev);
      idx = next;
      continue;
    }
    const float now = at.useFrame ? frame : real;
    if (at.exeTime > now) {
      prev = idx;
      idx = next;
      continue;
    }
    // The call works on a copy, so callback and arguments stay alive even if the callback cancels
    // itself or the array moves.
    LooperHandler copy = at;
    if (copy.del.TargetDestroyed()) {
      // Its target never comes back: the call ends without being made.
      if (int* mapped = s.looperMap.Find(copy.del); mapped && *mapped == idx) s.looperMap.Erase(copy.del);
      UnlinkLooper(idx, prev);
      idx = next;
      continue;
    }
    if (!copy.repeat) {
      // Another record of the same callback (scheduled without coverBefore) keeps the entry.
      if (int* mapped = s.looperMap.Find(copy.del); mapped && *mapped == idx) s.looperMap.Erase(copy.del);
      RunOnce(copy);
      UnlinkLooper(idx, prev);
      idx = next;
      continue;
    }
    if (copy.jumpFrame && (now - copy.exeTime) / copy.delay < kMaxJumpPeriods) {
      // One call per elapsed period, until caught up or cancelled.
      do {
        // Due at 10 with period 1 and now 12.5: calls are made for 10, 11 and 12, and the next due
        // time is 13.
        copy.exeTime += copy.delay;
        CallGuarded(copy.del, copy.args, copy.caller);
      } while (copy.exeTime <= now && s.loopers[idx].del);
    } else {
      // One call; missed periods are dropped, staying on the period grid.
      CallGuarded(copy.del, copy.args, copy.caller);
      copy.exeTime += copy.delay;
      // With the same numbers, one call moves the due time to 11, then ceil(1.5) = 2 periods bring
      // it to 13.
      if (copy.exeTime < now) copy.exeTime += copy.delay * std::ceil((now - copy.exeTime) / copy.delay);
    }
    s.loopers[idx].exeTime = copy.exeTime;
    // Still linked even if its callback cancelled it, so it is a valid predecessor; the next pass
    // unlinks it.
    prev = idx;
    idx = next;
  }
}

void Timer::Reset() {
  State& s = S();
  // Destroyed while State still refers to it, since the assignment below drops the only references
  // kept here.
  if (s.timer.Live()) engine::DestroyImmediate(s.timer);
  s = State();
}

}  // namespace orlith
