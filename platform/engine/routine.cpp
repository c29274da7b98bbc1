/*
 * Runs coroutines and delayed method calls for behaviours. StartCoroutine lists a RoutineState
 * with both the world and its host, then runs it up to its first wait; the awaiters store that
 * wait in the state, and ResumeRoutines continues it once a matching pass finds it due. Nested
 * routines share one state, whose leaf is the innermost frame, the one to resume. Finish destroys
 * the frames, and must not do so while the routine is running. Delayed calls are cancelled by
 * nulling their host and erased after RunDueInvocations has walked the list.
 */
#include "platform/engine/routine.h"

#include <algorithm>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/detail/messages.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace engine {

namespace detail {

namespace {

// The counter a wait of this kind is measured against. A wait ends only when the counter has
// passed its mark: a NextFrame wait begun in frame 10 stores 10 and ends in frame 11, not later in
// frame 10.
int64_t MarkFor(Wait::Kind kind) {
  World& w = TheWorld();
  switch (kind) {
    case Wait::Kind::FixedUpdate: return w.fixedPass;
    case Wait::Kind::EndOfFrame: return w.endOfFramePass;
    default: return MutableTime().frameCount;
  }
}

// Takes the pointer by value, so the state outlives the erase from the host's list and the
// destructors run below.
void Finish(std::shared_ptr<RoutineState> s) {
  s->done = true;
  // The entry stays in the world's list, as erasing it here would shift the others under
  // ResumeRoutines, which walks by index.
  TheWorld().routinesDirty = true;
  if (Behaviour* host = std::exchange(s->host, nullptr)) {
    auto& list = ComponentAccess::Routines(*host);
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
  }
  // Destroying the frames runs the destructors of their locals, which may stop or
  // start other routines; the state is already final.
  if (s->root) std::exchange(s->root, {}).destroy();
  s->leaf = {};
  s->wait = Wait{};
}

// While running is set, StopRoutine just records the request, because a frame that is executing
// can't be destroyed. The check after resume() then finishes a routine that ended, failed or
// stopped itself.
void Resume(const std::shared_ptr<RoutineState>& s) {
  if (s->done || s->running) return;
  s->running = true;
  s->leaf.resume();
  s->running = false;
  if (s->done || s->stopRequested || s->failed) Finish(s);
}

// Whether the wait of `s` ends at this point of the frame.
bool Due(RoutineState& s, Wait::Kind pass, int64_t mark) {
  const TimeState& t = MutableTime();
  switch (s.wait.kind) {
    case Wait::Kind::FixedUpdate: return pass == Wait::Kind::FixedUpdate && s.mark < mark;
    case Wait::Kind::EndOfFrame: return pass == Wait::Kind::EndOfFrame && s.mark < mark;
    default: break;
  }
  // The remaining kinds are tested in the NextFrame pass alone, and never in the frame they began.
  // So Seconds with 0 still waits a frame, and 0.5 begun at time 2.0 ends in the first later frame
  // with time 2.5 or more.
  if (pass != Wait::Kind::NextFrame || s.mark >= mark) return false;
  switch (s.wait.kind) {
    case Wait::Kind::NextFrame: return true;
    case Wait::Kind::Seconds: return t.time >= s.until;
    case Wait::Kind::SecondsRealtime: return t.realtime >= s.until;
    case Wait::Kind::Until: return !s.wait.predicate || s.wait.predicate();
    case Wait::Kind::While: return !s.wait.predicate || !s.wait.predicate();
    case Wait::Kind::Routine: return !s.wait.other || s.wait.other->done || s.wait.other->stopRequested;
    default: return false;
  }
}

}  // namespace

// A condition that already holds continues without suspending; timed and pass waits always
// suspend.
bool WaitAwaiter::await_ready() {
  switch (wait.kind) {
    case Wait::Kind::Until: return !wait.predicate || wait.predicate();
    case Wait::Kind::While: return !wait.predicate || !wait.predicate();
    case Wait::Kind::Routine: return !wait.other || wait.other->done || wait.other->stopRequested;
    default: return false;
  }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) {
  RoutineState* s = h.promise().state;
  s->leaf = h;
  const TimeState& t = MutableTime();
  if (wait.kind == Wait::Kind::Seconds) s->until = t.time + wait.seconds;
  if (wait.kind == Wait::Kind::SecondsRealtime) s->until = t.realtime + wait.seconds;
  s->mark = MarkFor(wait.kind);
  s->wait = std::move(wait);
}

// The child takes over the parent's state, so a wait inside it suspends the whole chain. Returning
// its handle starts it at once, without nesting another resume() on the stack.
std::coroutine_handle<> NestedAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) {
  std::coroutine_handle<RoutinePromise> c = child.handle_;
  c.promise().state = h.promise().state;
  c.promise().continuation = h;
  h.promise().state->leaf = c;
  return c;
}

// A finished child passes control back to its parent. After an exception the parent is not
// resumed: the whole chain counts as done, and Resume cleans it up.
std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(
    std::coroutine_handle<RoutinePromise> h) noexcept {
  RoutinePromise& p = h.promise();
  RoutineState* s = p.state;
  if (!s) return std::noop_coroutine();
  if (p.continuation && !s->failed) {
    s->leaf = p.continuation;
    return p.continuation;
  }
  s->done = true;
  return std::noop_coroutine();
}

void RoutinePromise::unhandled_exception() {
  const Object* where = state ? state->host : nullptr;
  try {
    throw;
  } catch (const std::exception& e) {
    LogHookException(&e, where, "routine");
  } catch (...) {
    LogHookException(nullptr, where, "routine");
  }
  if (state) state->failed = true;
}

void ResumeRoutines(Wait::Kind pass) {
  World& w = TheWorld();
  int64_t mark = MarkFor(pass);
  // Routines started during the pass wait for the next one.
  size_t n = w.routines.size();
  for (size_t i = 0; i < n; ++i) {
    // Copied, not referenced: a resumed routine may start others and make the vector reallocate.
    std::shared_ptr<RoutineState> s = w.routines[i];
    if (s->done || s->running || s->stopRequested) continue;
    bool due = false;
    try {
      due = Due(*s, pass, mark);
    } catch (const std::exception& e) {
      LogHookException(&e, s->host, "routine wait");
      // A throwing predicate ends its routine, so it isn't called again next frame.
      StopRoutine(s);
    } catch (...) {
      LogHookException(nullptr, s->host, "routine wait");
      StopRoutine(s);
    }
    if (due) Resume(s);
  }
}

void StopRoutine(const std::shared_ptr<RoutineState>& s) {
  if (s->done) return;
  s->stopRequested = true;
  if (!s->running) Finish(s);
}

void StopAllRoutinesOf(Behaviour& host) {
  auto& list = ComponentAccess::Routines(host);
  if (list.empty()) return;
  std::vector<std::shared_ptr<RoutineState>> all;
  // Finish erases from the host's list, so the loop walks a detached copy, and a null host makes
  // Finish skip that step.
  all.swap(list);
  for (auto& s : all) {
    s->host = nullptr;
    StopRoutine(s);
  }
}

void RunDueInvocations() {
  World& w = TheWorld();
  if (w.invocations.empty()) return;
  const TimeState& t = MutableTime();
  size_t n = w.invocations.size();
  for (size_t i = 0; i < n; ++i) {
    Invocation& inv = w.invocations[i];
    if (!inv.host || inv.due > t.time || inv.frame >= t.frameCount) continue;
    // Host and method are taken out before the call, since the called method may use Invoke, which
    // can reallocate the list and leave inv dangling.
    Behaviour* host = std::exchange(inv.host, nullptr);
    std::string method = std::move(inv.method);
    if (host->destroyed()) continue;
    if (CallMethod(*host, method, nullptr, "Invoke") == CallResult::Missing) {
      Log::Error("Trying to Invoke method: " + std::string(host->GetType().Name()) + "." + method +
                 " couldn't be called.");
    }
  }
  std::erase_if(w.invocations, [](const Invocation& inv) { return inv.host == nullptr; });
}

// Entries hold plain pointers, so this has to run before the host's memory is freed.
void CancelInvocationsOf(const Behaviour* host) {
  for (Invocation& inv : TheWorld().invocations) {
    if (inv.host == host) inv.host = nullptr;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Behaviour: routines and delayed calls

namespace {
// Both parameters are by value so that they live in the coroutine frame across the wait.
Routine WaitThen(Wait wait, std::function<void()> done) {
  co_await std::move(wait);
  if (done) done();
}
}  // namespace

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  GameObject* go = gameObject();
  if (destroyed() || destroying() || !go || !go->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object \"" + name() +
               "\" is inactive or destroyed");
    return {};
  }
  auto s = std::make_shared<detail::RoutineState>();
  s->host = this;
  // From here the state owns the frame, and Finish destroys it.
  s->root = routine.Release();
  s->leaf = s->root;
  s->root.promise().state = s.get();
  detail::TheWorld().routines.push_back(s);
  routines_.push_back(s);
  // The first stretch runs before the caller has its handle, which may therefore refer to a
  // finished routine.
  detail::Resume(s);
  return RoutineHandle(s);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
  if (handle.state_ && handle.state_->host == this) detail::StopRoutine(handle.state_);
}

void Behaviour::StopAllCoroutines() { detail::StopAllRoutinesOf(*this); }

RoutineHandle Behaviour::StartWait(Wait wait, std::function<void()> done) {
  return StartCoroutine(WaitThen(std::move(wait), std::move(done)));
}

void Behaviour::Invoke(std::string_view method, float delay) {
  if (destroyed() || destroying()) return;
  const detail::TimeState& t = detail::MutableTime();
  detail::TheWorld().invocations.push_back({this, std::string(method), t.time + delay, t.frameCount});
}

// Nulls entries instead of erasing them, since a method called by RunDueInvocations may cancel
// others during its walk.
void Behaviour::CancelInvoke(std::string_view method) {
  for (detail::Invocation& inv : detail::TheWorld().invocations) {
    if (inv.host == this && inv.method == method) inv.host = nullptr;
  }
}

void Behaviour::CancelInvoke() { detail::CancelInvocationsOf(this); }

// A call that is being run no longer counts, as its host was cleared first.
bool Behaviour::IsInvoking(std::string_view method) const {
  for (const detail::Invocation& inv : detail::TheWorld().invocations) {
    if (inv.host == this && inv.method == method) return true;
  }
  return false;
}

}  // namespace engine
