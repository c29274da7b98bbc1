/*
 * Tracks work in progress for the whole program and drives one bar in the scene. Show makes a
 * progress the current one, or appends it to a ring while another is running, and starts a step on
 * the Timer. The step feeds the current progress to the instance, moves on when it is done, and
 * stops itself once nothing is left. All calls share one State that lives apart from the instance,
 * so progresses can be held before an instance wakes, and Awake catches up with them.
 */
#include "ui/status/status_bar.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "ui/detail/class_instance.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(StatusBar, "Orlith.StatusBar", "Orlith.UI")
ENGINE_REFLECT(StatusBar) {}

namespace {

constexpr size_t kFirstCapacity = 8;
constexpr float kAppearDelay = 1.5f;

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

struct State {
  engine::Ref<StatusBar> instance;
  float delay = 0;  // real time at which a delayed bar appears; 0: none pending
  StatusBar::Progress current;
  std::vector<StatusBar::Progress> queue = std::vector<StatusBar::Progress>(kFirstCapacity);
  size_t head = 0;
  size_t size = 0;

  // Position i counts from the head and wraps: with capacity 8 and head 6, At(3) is queue[1].
  // At(size) is the next free cell, which Show writes once it knows the ring is not full.
  StatusBar::Progress& At(size_t i) { return queue[(head + i) % queue.size()]; }
};

State& S() {
  static State state;
  return state;
}

// Null for an empty holder and for an engine object, so the searches by id pass over both.
std::shared_ptr<StatusBar::TP> AsTP(const StatusBar::Progress& p) {
  return std::dynamic_pointer_cast<StatusBar::TP>(p.shared());
}

// Where a timed progress with this id waits, or size when none does.
size_t FindWaitingTP(int32_t id) {
  State& s = S();
  for (size_t i = 0; i < s.size; ++i) {
    auto tp = AsTP(s.At(i));
    if (tp && tp->id == id) return i;
  }
  return s.size;
}

size_t FindWaiting(const StatusBar::Progress& p) {
  State& s = S();
  for (size_t i = 0; i < s.size; ++i) {
    if (s.At(i) == p) return i;
  }
  return s.size;
}

}  // namespace

// ---- TP

StatusBar::TP::TP(int32_t id_, std::optional<std::string> msg, float timeout_)
    : id(id_),
      timeout(timeout_),
      timeoutExp(Now() + timeout_),
      doneExp(std::numeric_limits<float>::max()),
      mMsg(std::move(msg)) {}

// The done time counts at equality, so Done(0) ends the progress at once. isTimeOut asks that the
// done time is still ahead, which keeps a normal finish from reading as a time-out.
bool StatusBar::TP::isDone() const {
  const float now = Now();
  return doneExp <= now || timeoutExp < now;
}

bool StatusBar::TP::isTimeOut() const {
  const float now = Now();
  return doneExp > now && timeoutExp < now;
}

void StatusBar::TP::Done(float delay) {
  // The bar reads full during the delay: Done(0.5) at 100 s gives progress 1 now and a finish at
  // 100.5, unless the time-out comes first.
  mProgress = 1;
  doneExp = Now() + delay;
}

void StatusBar::TP::ResetTimeout() { timeoutExp = Now() + timeout; }

void StatusBar::TP::ResetTimeout(float t) {
  timeout = t;
  timeoutExp = Now() + t;
}

// ---- Progress

IProgress* StatusBar::Progress::Get() const {
  if (shared_) return shared_.get();
  return dynamic_cast<IProgress*>(object_.Get());
}

bool StatusBar::Progress::isDone() const {
  IProgress* p = Get();
  return !p || p->isDone();
}

// ---- class-wide

const Callback<void()>& StatusBar::UpdateStep() {
  static const Callback<void()> step(&StatusBar::UpdateBar);
  return step;
}

StatusBar* StatusBar::Instance() { return S().instance.Get(); }
const StatusBar::Progress& StatusBar::Current() { return S().current; }

std::shared_ptr<StatusBar::IProgressVar> StatusBar::ShowTP(int32_t id, std::optional<std::string> msg, float timeout,
                                                           bool delay) {
  auto tp = std::make_shared<TP>(id, std::move(msg), std::max(timeout, 1.0f));
  Show(Progress(std::static_pointer_cast<IProgress>(tp)), delay);
  return tp;
}

std::shared_ptr<StatusBar::IProgressVar> StatusBar::Show() {
  return ShowTP(ID::TEMP, std::nullopt, DefaultTimeout, true);
}
std::shared_ptr<StatusBar::IProgressVar> StatusBar::Show(std::string msg, float timeout, bool delay) {
  return ShowTP(ID::TEMP, std::move(msg), timeout, delay);
}
std::shared_ptr<StatusBar::IProgressVar> StatusBar::Show(int32_t id, float timeout, bool delay) {
  return ShowTP(id, std::nullopt, timeout, delay);
}
std::shared_ptr<StatusBar::IProgressVar> StatusBar::Show(int32_t id, std::string msg, float timeout, bool delay) {
  return ShowTP(id, std::move(msg), timeout, delay);
}

StatusBar::Progress StatusBar::Show(Progress progress, bool delay) {
  State& s = S();
  // An empty holder counts as done, so it never enters the ring; blank cells among the waiting
  // ones come from Remove.
  if (progress.isDone()) return progress;
  StatusBar* inst = Instance();
  if (inst) {
    inst->SetActive(true);
  } else {
    s.instance = {};
    engine::Log::Warning("StatusBar have non instance");
  }
  // Restarting a running step would put its next call two frames off again, so a
  // progress shown every frame would never be polled.
  if ((!s.current || s.size == 0) && !Timer::Contains(UpdateStep())) {
    Timer::FrameLoop(UpdateStep(), 2, true, false);
  }
  if (s.current == progress || FindWaiting(progress) < s.size) return progress;
  if (s.current) {
    if (s.size == s.queue.size()) {
      if (s.queue.size() >= static_cast<size_t>(kMaxQueue)) {
        engine::Log::Warning("StatusBar Overflow");
        return progress;
      }
      // Capacity doubles from 8 up to kMaxQueue. The move unrolls the ring, which is why the head
      // goes back to 0: with head 3, queue[3] lands in grown[0] and queue[2] in grown[7].
      std::vector<Progress> grown(std::min(s.queue.size() * 2, static_cast<size_t>(kMaxQueue)));
      for (size_t i = 0; i < s.size; ++i) grown[i] = std::move(s.At(i));
      s.queue = std::move(grown);
      s.head = 0;
    }
    s.At(s.size) = progress;
    ++s.size;
  } else {
    s.current = progress;
  }
  if (s.delay == 0) {
    if (delay) {
      s.delay = Now() + kAppearDelay;
    } else if ((inst = Instance())) {
      inst->OnShow();
    }
  }
  return progress;
}

void StatusBar::UpdateBar() {
  State& s = S();
  if (s.current) {
    if (StatusBar* inst = Instance()) {
      if (s.delay != 0 && s.delay <= Now()) {
        s.delay = 0;
        inst->OnShow();
      }
      // Drawn before the done test, so a progress that has just finished still shows its last
      // message and percentage.
      if (IProgress* p = s.current.Get()) inst->OnProgress(*p);
    }
    if (!s.current.isDone()) return;
  }
  // Cells blanked by Remove keep their place until they reach the head, and are skipped here.
  while (s.size > 0) {
    Progress next = std::move(s.queue[s.head]);
    s.queue[s.head] = {};
    s.head = (s.head + 1) % s.queue.size();
    --s.size;
    if (next) {
      s.current = std::move(next);
      return;
    }
  }
  s.current = {};
  // Dropping the pending time keeps short work from showing the bar: started with a delay at 20 s
  // it would appear from 21.5, but if all is done at 21, OnShow is not called.
  s.delay = 0;
  if (StatusBar* inst = Instance()) {
    inst->SetActive(false);
    inst->OnHide();
  }
  Timer::Clear(UpdateStep());
}

void StatusBar::Remove(int32_t id) {
  State& s = S();
  if (auto tp = AsTP(s.current); tp && tp->id == id) {
    tp->mProgress = 1;
    tp->doneExp = Now();
    s.current = {};
  }
  if (size_t i = FindWaitingTP(id); i < s.size) s.At(i) = {};
}

void StatusBar::Remove(const Progress& progress) {
  State& s = S();
  if (auto* var = dynamic_cast<IProgressVar*>(progress.Get())) var->Done(0);
  if (progress && s.current == progress) s.current = {};
  // Two empty holders compare equal, so an empty argument would match a blank cell; testing
  // progress rules that out. The argument may be Current() itself, which the line above has just
  // emptied.
  if (size_t i = FindWaiting(progress); progress && i < s.size) s.At(i) = {};
}

void StatusBar::Clear() {
  State& s = S();
  // The bar is not hidden here: the next step finds nothing held, hides it and leaves the Timer.
  // The ring keeps its grown capacity.
  s.current = {};
  std::fill(s.queue.begin(), s.queue.end(), Progress());
  s.head = 0;
  s.size = 0;
}

std::shared_ptr<StatusBar::IProgressVar> StatusBar::Get(int32_t id) {
  State& s = S();
  if (auto tp = AsTP(s.current); tp && tp->id == id) return tp;
  if (size_t i = FindWaitingTP(id); i < s.size) return AsTP(s.At(i));
  return nullptr;
}

std::vector<StatusBar::Progress> StatusBar::Waiting() {
  State& s = S();
  std::vector<Progress> out;
  for (size_t i = 0; i < s.size; ++i) out.push_back(s.At(i));
  return out;
}

size_t StatusBar::QueueCapacity() { return S().queue.size(); }
int32_t StatusBar::QueueHead() { return static_cast<int32_t>(S().head); }

void StatusBar::ResetForTests() {
  Timer::Clear(UpdateStep());
  S() = State();
}

// ---- the instance

void StatusBar::SetActive(bool active) { detail::SetInstanceActive(gameObject(), active); }

void StatusBar::Awake() {
  State& s = S();
  // The old component only: its scene object may carry more than the bar.
  if (!detail::TakeInstance(s.instance, this, "StatusBar.Instance replace from[{0}] to[{1}]",
                            [](StatusBar* old) { engine::Destroy(old); })) {
    return;
  }
  // Progresses shown before this instance woke are still held. With a delay pending nothing is
  // done here, as the step calls OnShow when it is due.
  if (!s.current && s.size == 0) {
    SetActive(false);
  } else if (s.delay == 0) {
    OnShow();
  }
}

void StatusBar::OnDestroy() {
  // A replaced component must not clear the handle of its successor.
  if (S().instance.Get() == this) S().instance = {};
}

}  // namespace orlith
