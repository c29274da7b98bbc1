/*
 * Runs the frame loop over state shared by the whole engine: the world, the clock and the input.
 * The constructor resets that state, Step takes it through one frame in a fixed order of stages,
 * and Shutdown clears the world again. Components are called through RunPass, RunStarts and
 * RunAppPass, other layers through RunHooks. These walks fix their length before the first call,
 * so a callback may add entries without lengthening the walk it runs in.
 */
#include "platform/engine/player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ticks.h"
#include "platform/engine/time.h"

namespace engine {

using detail::ComponentAccess;
using detail::World;

namespace {

// Set by the constructor and cleared at the end of the destructor, so a Player that has shut down
// is still the current one until it is destroyed.
Player* gCurrent = nullptr;

// Calls `call` on *at, logging what it throws. Takes where the component is
// listed, not the component, so the walk keeps nothing of it across the call.
template <class F>
inline void CallHook(F& call, ScriptBehaviour* const* at, const char* hook) {
  // Caught per component, so one that throws does not keep the rest of the pass from running.
  try {
    call(**at);
  } catch (const std::exception& e) {
    detail::LogHookException(&e, *at, hook);
  } catch (...) {
    detail::LogHookException(nullptr, *at, hook);
  }
}

// Calls `call` on every component of the pass that may run now: those whose run
// flag is set when their turn comes. Components registered during the pass first
// run in the next frame.
template <class F>
void RunPass(detail::PassId pass, const char* hook, F&& call) {
  World& w = detail::TheWorld();
  const size_t n = w.passes[pass].size();
  if (n == 0) return;
  // The run list is a cache of the components whose flag is set; a set bit for this pass means it
  // no longer matches the flags and must be rebuilt before the walk.
  if (w.staleRunLists & (1u << pass)) detail::RebuildRunList(pass);
  // While no flag changes, the components that run are those of the run list.
  const detail::RunList& run = w.runLists[pass];
  const size_t m = run.behaviours.size();
  if (m == 0) return;
  // The stop is an address, compared as a number, so the walk ends with one
  // compare against memory per component and a flag change can end it early.
  ScriptBehaviour* const* live = run.behaviours.data();
  ScriptBehaviour* const* p = live;
  w.walkStop = reinterpret_cast<uintptr_t>(live + m);
  w.walkBroken = false;
  do {
    CallHook(call, p, hook);
  } while (reinterpret_cast<uintptr_t>(++p) < w.walkStop);
  if (!w.walkBroken) return;
  // The number of calls made so far. run.at maps a run list position to its index in the full pass
  // list: with run.at = {0, 2, 5} and the walk broken in the second call, i is 2, run.at[1] is 2
  // and the slow walk goes on at index 3.
  const size_t i = static_cast<size_t>(p - live);
  // A flag changed during the call just made: the rest of the pass checks each
  // component's flag at its turn. The list only grows during a frame, and what it
  // gained waits for the next frame; clearing the world drops the limit to 0.
  if (run.at.size() < i) return;  // the world was cleared
  const auto& list = w.passes[pass];
  w.walkLimit = n;
  // walkLimit is read again on each turn, so lowering it during a call ends this loop.
  for (size_t j = run.at[i - 1] + 1; j < w.walkLimit; ++j) {
    // Copied, since the call below may grow the list and move its storage.
    const detail::PassEntry entry = list[j];
    if (!w.runFlags[entry.slot]) continue;
    ScriptBehaviour* s = entry.behaviour;
    CallHook(call, &s, hook);
  }
}

// Application notices reach awake components on active objects, enabled or not.
template <class F>
void RunAppPass(detail::PassId pass, const char* hook, F&& call) {
  auto& list = detail::TheWorld().passes[pass];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    ScriptBehaviour* s = list[i].behaviour;
    // Checked at each component's turn, so one destroyed or deactivated by an earlier notice is
    // passed over.
    if (s->destroyed() || !(ComponentAccess::State(*s) & detail::kAwake)) continue;
    GameObject* go = s->gameObject();
    if (!go || !go->activeInHierarchy()) continue;
    detail::Guard([&] { call(*s); }, s, hook);
  }
}

void RunStarts() {
  World& w = detail::TheWorld();
  auto& pending = w.pendingStart;
  size_t n = pending.size();
  for (size_t i = 0; i < n; ++i) {
    ScriptBehaviour* s = pending[i];
    if (!s || s->destroyed()) continue;
    uint32_t& state = ComponentAccess::State(*s);
    // A disabled component stays in the queue and is looked at again next frame.
    if (!(state & detail::kEnabled)) continue;
    // Marked as started before Start runs, and the run flag is brought in line, so the component
    // can take part in this frame's Update pass.
    state = (state | detail::kStarted) & ~detail::kStartQueued;
    detail::SyncRunFlag(*s);
    // Emptied rather than erased, to keep the indexes of this walk valid; the gaps are removed
    // together at the end.
    pending[i] = nullptr;
    uint32_t mask = ComponentAccess::Callbacks(*s);
    if (mask & Callback::Start) detail::Guard([s] { ComponentAccess::Start(*s); }, s, "Start");
    if ((mask & Callback::StartRoutine) && !s->destroyed()) {
      Routine r;
      detail::Guard([&] { r = ComponentAccess::StartRoutine(*s); }, s, "Start");
      // StartRoutine may have destroyed its own component or thrown, which leaves r as it was
      // built; neither case starts a coroutine.
      if (r.valid() && !s->destroyed()) s->StartCoroutine(std::move(r));
    }
  }
  std::erase(pending, nullptr);
}

}  // namespace

Player::Player() : Player(Options{}) {}

Player::Player(const Options& options) : options_(options) {
  // Thrown before anything is reset, so a failed second Player leaves the running one untouched.
  if (gCurrent) throw std::logic_error("only one Player may live at a time");
  gCurrent = this;
  SetMainThread();
  detail::DropQueuedSceneLoads();
  detail::ClearWorld();
  detail::ResetRenderFrame();
  detail::TimeState& t = detail::MutableTime();
  t = detail::TimeState{};
  t.startTicks = MonotonicTicks();
  // Zero or a negative value keeps the default step of TimeState.
  if (options_.fixedDeltaTime > 0) t.fixedDeltaTime = options_.fixedDeltaTime;
  std::atomic_thread_fence(std::memory_order_release);
  options_.guiPassCount = std::max(options_.guiPassCount, 0);
  Application::ResetRunState();
  detail::SetPlaying(true);
  Input::Reset();
  // These listeners capture this, so their ids are kept for the destructor to remove them.
  focusListener_ = Application::focusChanged().Add([this](bool focus) { ForwardFocus(focus); });
  pauseListener_ = Application::pauseChanged().Add([this](bool pause) { ForwardPause(pause); });
  quitListener_ = Application::quitting().Add([this] { ForwardQuit(); });
}

Player::~Player() {
  // Does nothing when Quit or Shutdown has already run. It comes before gCurrent is cleared, so
  // destruction hooks can still reach this Player.
  Shutdown();
  Application::focusChanged().Remove(focusListener_);
  Application::pauseChanged().Remove(pauseListener_);
  Application::quitting().Remove(quitListener_);
  detail::MutableTime() = detail::TimeState{};
  std::atomic_thread_fence(std::memory_order_release);
  Input::Reset();
  gCurrent = nullptr;
}

Player* Player::Current() { return gCurrent; }

bool Player::inFrame() const { return detail::TheWorld().inFrame; }

void Player::Step(float dt) {
  if (shutDown_) return;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  World& w = detail::TheWorld();
  if (w.inFrame) {
    Log::Error("Player::Step called from inside a frame; ignored");
    return;
  }
  detail::TimeState& t = detail::MutableTime();
  w.inFrame = true;

  t.frameCount++;
  t.unscaledDeltaTime = dt;
  t.unscaledTime += dt;
  t.realtime += dt;
  std::atomic_thread_fence(std::memory_order_release);
  // With dt 0.1 and timeScale 0.5 scaled time moves by 0.05 and real time by 0.1. At timeScale 0
  // scaled time stands still, yet Update and the later stages still run.
  t.deltaTime = dt * t.timeScale;
  t.time += t.deltaTime;

  Log::DeliverQueued();
  Input::BeginFrame();
  RunHooks(Stage::Input);
  RunHooks(Stage::LateInput);

  FixedSteps();
  RunStarts();
  RunPass(detail::kPassUpdate, "Update", [](ScriptBehaviour& s) { ComponentAccess::Update(s); });
  RunHooks(Stage::AfterUpdate);
  RunHooks(Stage::LateAfterUpdate);
  detail::ResumeRoutines(Wait::Kind::NextFrame);
  detail::RunDueInvocations();
  RunPass(detail::kPassLate, "LateUpdate", [](ScriptBehaviour& s) { ComponentAccess::LateUpdate(s); });

  RunHooks(Stage::PreRender);
  RunHooks(Stage::LatePreRender);
  RunPass(detail::kPassPostRender, "OnPostRender", [](ScriptBehaviour& s) { ComponentAccess::PostRender(s); });
  // The counter is the member that guiPassIndex reports, and the limit is read on every turn, so a
  // hook that changes guiPassCount affects this same frame.
  for (guiPass_ = 0; guiPass_ < options_.guiPassCount; ++guiPass_) {
    RunHooks(Stage::Gui);
    RunPass(detail::kPassGui, "OnDrawGui", [](ScriptBehaviour& s) { ComponentAccess::Gui(s); });
  }
  guiPass_ = -1;
  RunHooks(Stage::Render);
  detail::Guard([] { detail::RunRenderStage(); }, nullptr, "Render");

  w.endOfFramePass++;
  detail::ResumeRoutines(Wait::Kind::EndOfFrame);
  RunHooks(Stage::EndOfFrame);

  DestroyDue();
  detail::RunQueuedSceneLoads();
  RunHooks(Stage::FrameEnd);
  detail::CompactAndRelease();
  // Cleared last, so a Step called from a FrameEnd hook is still refused.
  w.inFrame = false;
}

void Player::FixedSteps() {
  World& w = detail::TheWorld();
  detail::TimeState& t = detail::MutableTime();
  double fdt = t.fixedDeltaTime;
  // The cap is rounded up and is at least 1: with the default options, 0.3333 / 0.02 gives 17
  // steps.
  int maxSteps = std::max(1, static_cast<int>(std::ceil(options_.maximumDeltaTime / fdt)));
  int steps = 0;
  // Fixed time trails scaled time by less than one step afterwards. From 0 with a step of 0.02 and
  // time at 0.05, steps run at 0.02 and 0.04, and the last 0.01 waits for a later frame. With time
  // at 1.01, 17 steps reach 0.34, then 33 periods are dropped and fixedTime becomes 1.00.
  while (t.fixedTime + fdt <= t.time) {
    if (steps == maxSteps) {
      // Too far behind: drop the whole periods left over.
      t.fixedTime += std::floor((t.time - t.fixedTime) / fdt) * fdt;
      break;
    }
    ++steps;
    t.fixedTime += fdt;
    t.inFixedStep = true;
    w.fixedPass++;
    RunPass(detail::kPassFixed, "FixedUpdate", [](ScriptBehaviour& s) { ComponentAccess::FixedUpdate(s); });
    detail::ResumeRoutines(Wait::Kind::FixedUpdate);
    t.inFixedStep = false;
    // Read again because FixedUpdate may change the step length; maxSteps keeps its first value.
    fdt = t.fixedDeltaTime;
  }
}

void Player::DestroyDue() {
  World& w = detail::TheWorld();
  // Destruction hooks may destroy more; those go in the same frame (bounded).
  for (int round = 0; round < 16 && !w.destroyAtEnd.empty(); ++round) {
    std::vector<Ref<Object>> list;
    // Swapped out, so hooks can queue more objects without disturbing this walk. What is left
    // after 16 rounds stays queued for the next frame.
    list.swap(w.destroyAtEnd);
    for (auto& o : list) {
      // An object queued twice, or already taken along by another, is no longer live here.
      if (o.Live()) o->DestroyImmediate();
    }
  }
  if (!w.destroyLater.empty()) {
    // Delays are measured in scaled time, so they do not run down while timeScale is 0.
    double now = detail::MutableTime().time;
    std::vector<Ref<Object>> due;
    std::erase_if(w.destroyLater, [&](auto& entry) {
      if (entry.first > now) return false;
      // Due entries are moved out first and destroyed after the erase, since destruction hooks may
      // add to destroyLater.
      due.push_back(std::move(entry.second));
      return true;
    });
    for (auto& o : due) {
      if (o.Live()) o->DestroyImmediate();
    }
  }
}

int64_t Player::RunRealTime(double targetFps, int64_t maxFrames, const std::function<bool()>& shouldQuit) {
  using Clock = std::chrono::steady_clock;
  const bool paced = targetFps > 0;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(paced ? 1.0 / targetFps : 0.0));
  int64_t frames = 0;
  auto last = Clock::now();
  auto next = last;
  while (!shutDown_ && (maxFrames < 0 || frames < maxFrames)) {
    if ((shouldQuit && shouldQuit()) || Application::quitRequested()) break;
    auto now = Clock::now();
    // The first frame has no earlier one to measure from, so it takes one period, or 0 when
    // unpaced.
    float dt = frames == 0 ? std::chrono::duration<float>(period).count()
                           : std::chrono::duration<float>(now - last).count();
    last = now;
    Step(dt);
    ++frames;
    if (paced) {
      // Deadlines follow from each other, not from the wake-up time, so small oversleeps do not
      // add up. With a 20 ms period, a first frame of 35 ms misses its deadline at 20; the base
      // moves to 35 and the next deadline is 55.
      next += period;
      auto after = Clock::now();
      if (next < after) {
        next = after;  // late: do not try to catch up
      } else {
        std::this_thread::sleep_until(next);
      }
    }
  }
  // Reached however the loop ended, so the Player cannot be stepped again after this call.
  Quit();
  return frames;
}

void Player::Quit() {
  if (shutDown_) return;
  Application::NotifyQuit();
  // If the quitting listener has already passed the notice on, quitSent_ makes this a no-op. It
  // must come before Shutdown, which destroys the components.
  ForwardQuit();
  Shutdown();
}

void Player::Shutdown() {
  if (shutDown_) return;
  // Set before the teardown, so hooks that call Step, Quit or Shutdown while objects are destroyed
  // return at once.
  shutDown_ = true;
  detail::DropQueuedSceneLoads();
  detail::ResetRenderFrame();
  detail::ClearWorld();
  detail::SetPlaying(false);
}

int Player::AddStageHook(Stage stage, std::function<void()> hook) {
  int id = nextHookId_++;
  hooks_.push_back({id, stage, std::move(hook)});
  return id;
}

void Player::RemoveStageHook(int id) {
  for (Hook& h : hooks_) {
    // Only emptied here, because RunHooks may be walking the list by index; it erases the empty
    // entries once its walk is done.
    if (h.id == id) h.fn = nullptr;
  }
}

void Player::RunHooks(Stage stage) {
  // Hooks added meanwhile wait for the next frame; removed ones are skipped.
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (hooks_[i].stage != stage || !hooks_[i].fn) continue;
    // Run from a copy: the hook may remove itself, or add hooks and so move the storage its own
    // function lives in.
    std::function<void()> fn = hooks_[i].fn;
    detail::Guard(fn, nullptr, "stage hook");
  }
  std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

void Player::ForwardFocus(bool focus) {
  if (shutDown_) return;
  RunAppPass(detail::kPassFocus, "OnApplicationFocus", [focus](ScriptBehaviour& s) { ComponentAccess::Focus(s, focus); });
}

void Player::ForwardPause(bool pause) {
  if (shutDown_) return;
  RunAppPass(detail::kPassPause, "OnApplicationPause", [pause](ScriptBehaviour& s) { ComponentAccess::Pause(s, pause); });
}

void Player::ForwardQuit() {
  if (shutDown_ || quitSent_) return;
  quitSent_ = true;
  RunAppPass(detail::kPassQuit, "OnApplicationQuit", [](ScriptBehaviour& s) { ComponentAccess::Quit(s); });
}

bool PlayerHook::Ensure() {
  if (!IsMainThread()) return false;
  Player* player = Player::Current();
  // An unexpired token means the current Player still holds the hook.
  if (!player || !token_.expired()) return false;
  auto token = std::make_shared<char>();
  token_ = token;
  // The hook's capture is the one lasting owner of the token, so the token expires when the
  // Player's hook list goes.
  player->AddStageHook(stage_, [token, fn = fn_] { fn(); });
  return true;
}

}  // namespace engine
