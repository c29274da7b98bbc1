// platform/engine/player.h
#pragma once
// Player: owns the clock and runs the frames. Only one Player lives at a time; it
// records the constructing thread as the main thread, and when it ends it destroys
// every scene object, template and scene, so the next Player starts clean.
//
// One frame (Step):
//   1. Log::DeliverQueued (entries other threads logged), then the Input stage:
//      Input::BeginFrame, the Input hooks, then the LateInput hooks (a second
//      event layer that must see input after the first, whenever it was added).
//   2. Fixed steps (0 or more): FixedUpdate, then routines waiting for the step.
//   3. Start of components that have not started (before their first Update).
//   4. Update, in creation order, then the AfterUpdate hooks (passes that must see
//      every Update of the frame, such as the toolkit's tweeners and springs), then
//      the LateAfterUpdate hooks (passes that must follow those, such as the tween
//      package's tweens, whatever order the hooks were added in).
//   5. Routines whose wait ended (frames, seconds, predicates, nested), then the
//      delayed calls (Invoke) that came due.
//   6. LateUpdate.
//   7. PreRender hooks (canvas rebuilds), LatePreRender hooks (widget rebuilds, which
//      come after the canvas pass whatever order the hooks were added in), then
//      OnPostRender.
//   8. GUI passes (guiPassCount times): the Gui hooks, then OnDrawGui.
//   9. Render: the Render hooks, then the rasteriser draws the frame's items when
//      a capture asked for this frame (render/render_frame.h); the items are
//      dropped either way.
//  10. Routines waiting for the end of the frame, then the EndOfFrame hooks.
//  11. Deferred destructions, the delayed ones that came due, queued scene loads,
//      then the FrameEnd hooks.
// Per-frame hooks run only for enabled, started components on objects active in
// the hierarchy; the application notices (focus, pause, quit) reach every awake
// component on an active object, enabled or not. An exception from any hook is
// logged (Log::Exception) and the frame goes on.
//
// Time is injected: Step(dt) advances scaled time by dt * timeScale and real time by
// dt. RunRealTime drives Step from the system clock for the client.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Player {
 public:
  struct Options {
    float fixedDeltaTime = 0.02f;
    // At most this much scaled time is caught up by fixed steps in one frame; the
    // rest is dropped, so a long frame cannot snowball.
    float maximumDeltaTime = 1.0f / 3.0f;
    int guiPassCount = 1;
  };

  // Render runs between Gui and EndOfFrame, LatePreRender right after PreRender and
  // LateInput right after Input, AfterUpdate right after the Update pass and
  // LateAfterUpdate right after AfterUpdate; they are listed last so the older
  // stages keep their codes.
  enum class Stage {
    Input, PreRender, Gui, EndOfFrame, FrameEnd, Render, LatePreRender, LateInput, AfterUpdate, LateAfterUpdate
  };

  Player();
  explicit Player(const Options& options);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The live Player, or null.
  static Player* Current();

  // Runs one frame of `dt` seconds (a negative or non-finite dt counts as 0).
  // Nothing happens after Shutdown, nor when called from inside a frame (logged).
  void Step(float dt);
  // Runs frames at `targetFps` on the real clock until `maxFrames` have run (< 0: no
  // limit), `shouldQuit` answers true, or the application asks to quit; then quits.
  // Returns the number of frames run.
  int64_t RunRealTime(double targetFps, int64_t maxFrames, const std::function<bool()>& shouldQuit = {});

  // OnApplicationQuit to every component (once), then Shutdown.
  void Quit();
  // Destroys every object and scene (hooks run); later Steps do nothing.
  void Shutdown();
  bool isShutDown() const { return shutDown_; }

  // Other layers hook into the frame at fixed stages. Removal is safe from inside
  // a hook. Ids are never 0.
  int AddStageHook(Stage stage, std::function<void()> hook);
  void RemoveStageHook(int id);

  int guiPassCount() const { return options_.guiPassCount; }
  void set_guiPassCount(int count) { options_.guiPassCount = count < 0 ? 0 : count; }
  // The GUI pass being run (0-based), -1 outside the GUI stage.
  int guiPassIndex() const { return guiPass_; }
  bool inFrame() const;

 private:
  struct Hook {
    int id;
    Stage stage;
    std::function<void()> fn;
  };

  void RunHooks(Stage stage);
  void ForwardFocus(bool focus);
  void ForwardPause(bool pause);
  void ForwardQuit();
  void FixedSteps();
  void DestroyDue();

  Options options_;
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  int guiPass_ = -1;
  bool shutDown_ = false;
  bool quitSent_ = false;
  int focusListener_ = 0;
  int pauseListener_ = 0;
  int quitListener_ = 0;
};

// A stage hook a subsystem keeps on whichever Player is current. Ensure adds it to
// the current Player unless that Player has it already (a later Player gets one of
// its own: the hook's token dies with the Player that holds it); true when it was
// added just now. Main thread only: elsewhere Ensure does nothing.
class PlayerHook {
 public:
  PlayerHook(Player::Stage stage, std::function<void()> fn) : stage_(stage), fn_(std::move(fn)) {}
  bool Ensure();

 private:
  Player::Stage stage_;
  std::function<void()> fn_;
  std::weak_ptr<void> token_;
};

}  // namespace engine
