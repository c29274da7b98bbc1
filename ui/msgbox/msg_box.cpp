/*
 * Runs one queue of messages for the whole class: the box instance, the current message and the
 * waiting ones sit in a single static State that the static methods share. Show makes a message
 * current and has the instance build and display it, or queues it if another is current. A click
 * goes through HandleClick to Exit, which lets the box animate out and then, at once or by timer,
 * calls NextMsg to pass the front of the queue back to Show.
 */
#include "ui/msgbox/msg_box.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/screen_event.h"
#include "core/timer.h"
#include "host/localization.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "ui/detail/class_instance.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(MsgBox, "Orlith.MsgBox", "Orlith.UI")
ENGINE_REFLECT(MsgBox) {}

namespace {

// The queue grows only while current is set, but can outlast it: Exit without an instance drops
// current and leaves the queue for the next Awake.
struct State {
  engine::Ref<MsgBox> instance;
  std::deque<MsgBox::Msg> queue;
  std::optional<MsgBox::Msg> current;
};

State& S() {
  static State state;
  return state;
}

constexpr std::string_view kNoInstance = "MsgBox have not instance";

}  // namespace

const Callback<void()>& MsgBox::NextMsgStep() {
  static const Callback<void()> step(&MsgBox::NextMsg);
  return step;
}

const Callback<void()>& MsgBox::ResizeStep() {
  static const Callback<void()> step(&MsgBox::OnScreenResize);
  return step;
}

MsgBox::MsgBox()
    : mBuildButton(this, &MsgBox::BuildButton),
      mBuildToggle(this, &MsgBox::BuildToggle),
      mBuildInput(this, &MsgBox::BuildInput) {}

MsgBox* MsgBox::Instance() { return S().instance.Get(); }
std::optional<MsgBox::Msg> MsgBox::Current() { return S().current; }
size_t MsgBox::QueueSize() { return S().queue.size(); }

void MsgBox::Show(Msg msg) {
  State& s = S();
  if (s.current) {
    if (msg == *s.current || std::find(s.queue.begin(), s.queue.end(), msg) != s.queue.end()) return;
    s.queue.push_back(std::move(msg));
    return;
  }
  // Set before the instance is checked, so that without a box the message stays current and Awake
  // can show it.
  s.current = std::move(msg);
  MsgBox* inst = Instance();
  if (!inst) {
    engine::Log::Warning(kNoInstance);
    return;
  }
  // A timer left by an earlier Exit would call NextMsg and drop the message that has just become
  // current.
  Timer::Clear(NextMsgStep());
  ScreenEvent::RemoveOnResize(ResizeStep());
  inst->OnClear();
  // The builders may show or exit; read the message from a copy.
  const Msg shown = *s.current;
  Build(shown.button, inst->mBuildButton);
  // With no text and no button the message could not be answered, so it is skipped before toggles
  // and inputs are built.
  if (shown.msg.empty() && inst->ButtonCount() == 0) {
    NextMsg();
    return;
  }
  Build(shown.toggle, inst->mBuildToggle);
  Build(shown.input, inst->mBuildInput);
  inst->SetActive(true);
  inst->OnShow(shown.msg);
  ScreenEvent::AddOnResize(ResizeStep());
}

void MsgBox::Show(std::string msg) { Show(std::move(msg), ClickBtn(), false); }

void MsgBox::Show(std::string msg, ClickBtn click, bool exit) {
  Show(Msg{std::move(msg), L::Get("确定"), {}, {}, std::move(click), exit});
}

void MsgBox::Show(std::string msg, std::string btn, ClickBtn click, bool exit) {
  Show(Msg{std::move(msg), std::move(btn), {}, {}, std::move(click), exit});
}

void MsgBox::Show(std::string msg, std::string btn, std::string toggle, ClickBtn click, bool exit) {
  Show(Msg{std::move(msg), std::move(btn), std::move(toggle), {}, std::move(click), exit});
}

void MsgBox::Show(std::string msg, std::string btn, std::string toggle, std::string input, ClickBtn click,
                  bool exit) {
  Show(Msg{std::move(msg), std::move(btn), std::move(toggle), std::move(input), std::move(click), exit});
}

void MsgBox::Wait(std::string msg) { Show(Msg{std::move(msg), {}, {}, {}, {}, false}); }

void MsgBox::NextMsg() {
  State& s = S();
  // Show displays a message only while current is empty; otherwise it would queue again the one
  // popped below.
  s.current.reset();
  if (s.queue.empty()) {
    if (MsgBox* inst = Instance()) {
      ScreenEvent::RemoveOnResize(ResizeStep());
      inst->SetActive(false);
      inst->OnClear();
    }
    return;
  }
  Msg next = std::move(s.queue.front());
  s.queue.pop_front();
  Show(std::move(next));
}

void MsgBox::Exit() {
  State& s = S();
  if (!s.current) return;
  MsgBox* inst = Instance();
  if (!inst) {
    s.current.reset();
    engine::Log::Warning(kNoInstance);
    return;
  }
  const float d = inst->OnExit();
  // The message stays current while the timer runs, so anything shown meanwhile queues up behind
  // it.
  if (d > 0) {
    Timer::Once(NextMsgStep(), d, true);
  } else {
    NextMsg();
  }
}

void MsgBox::HandleClick(int32_t index) {
  State& s = S();
  if (!s.current) return;
  const Msg clicked = *s.current;
  if (clicked.click) {
    try {
      clicked.click.Invoke<void, int32_t, MsgBox*>(index, this);
    } catch (const std::exception& e) {
      // A failing handler must not leave a modal box up: the exit rule still holds.
      engine::Log::Exception(e);
    }
  }
  // With a callback and exit set, closing is left to other code; without a callback exit is
  // ignored and the box closes.
  if (!s.current || (clicked.click && clicked.exit)) return;
  Exit();
}

void MsgBox::Build(std::string_view cmp, const BuildComponent& builder) {
  if (cmp.empty() || !builder) return;
  ParseMsgItems(cmp, [&builder](std::string_view text, const MsgStyle* style) {
    builder.Invoke<void, std::string_view, const MsgStyle*>(text, style);
  });
}

void MsgBox::OnScreenResize() {
  MsgBox* inst = Instance();
  if (S().current && inst) {
    inst->OnLayout();
  } else {
    ScreenEvent::RemoveOnResize(ResizeStep());
  }
}

void MsgBox::ResetForTests() {
  Timer::Clear(NextMsgStep());
  ScreenEvent::RemoveOnResize(ResizeStep());
  S() = State();
}

void MsgBox::SetActive(bool active) { detail::SetInstanceActive(gameObject(), active); }

void MsgBox::Awake() {
  State& s = S();
  if (!detail::TakeInstance(s.instance, this, "MsgBox.Instance replace from [{0}] to [{1}]",
                            [](MsgBox* old) { engine::Destroy(old->gameObject()); })) {
    return;
  }
  if (s.current) {
    Msg msg = std::move(*s.current);
    // Left set, current would make Show reject this message as a duplicate of itself.
    s.current.reset();
    Show(std::move(msg));
  } else {
    NextMsg();
  }
}

void MsgBox::OnDestroy() {
  // A replaced box may be destroyed after its successor has registered, and must not clear the
  // successor's entry.
  if (S().instance.Get() == this) S().instance = {};
}

void MsgBox::ReleaseHeld() {
  mBuildButton = {};
  mBuildToggle = {};
  mBuildInput = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
