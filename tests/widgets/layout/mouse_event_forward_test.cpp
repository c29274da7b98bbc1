// MouseEventForward: each pointer message, enabled or not, with the plain, the
// tagged, both or neither callback set: which one runs (sent as the event camera
// sends, by message name).

#include "widgets/layout/mouse_event_forward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/toolkit/input/event_camera.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Value;

// A callback target that can be destroyed.
class Listener : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Listener, engine::ScriptBehaviour)

 public:
  Listener() = default;
  // Belongs to the test. It must be set before Clicked runs, which dereferences it without a
  // check.
  std::vector<std::string>* calls = nullptr;
  void Clicked() { calls->push_back("listener"); }
};
ENGINE_DEFINE_TYPE(Listener, "Tests.ForwardListener", "Tests")

class MouseEventForwardTest : public testing::WidgetsFixture {
 protected:
  // The order matters: Set indexes its tables with `e - Click` and `e - Press`, so the two clicks
  // must stay adjacent, and so must Press, Select and Tooltip.
  enum Event { Click, DoubleClick, Press, Select, Tooltip, Drag, Scroll };
  struct Sent {
    const char* message;
    Value arg;
  };
  static Sent SentFor(Event e) {
    switch (e) {
      case Click: return {"OnClick", {}};
      case DoubleClick: return {"OnDoubleClick", {}};
      case Press: return {"OnPress", Value(true)};
      case Select: return {"OnSelect", Value(true)};
      case Tooltip: return {"OnTooltip", Value(true)};
      case Drag: return {"OnDrag", Value(engine::Vector2(1, 2))};
      case Scroll: return {"OnScroll", Value(0.5f)};
    }
    // No enumerator gets here; the line gives every path a return value.
    return {"", {}};
  }
  // Sets the plain and/or the tagged callback of the event; each records its kind.
  // The tagged ones go through the setters, which also set the param.
  void Set(MouseEventForward& f, Event e, bool plain, bool tagged) {
    // Captured by value in each callback below, because the callbacks run after Set has returned
    // and a reference to this local would dangle.
    auto note = [this](const char* what) { calls.emplace_back(what); };
    // A tagged callback is handed the forwarder and reads the param from it. The 7 is what the
    // setters below pass, so this also checks that the param was stored.
    auto taggedFlag = [note](MouseEventForward* who, bool) {
      EXPECT_EQ(who->Param().To<int>(), 7);
      note("tagged");
    };
    auto taggedPlain = [note](MouseEventForward* who) {
      EXPECT_EQ(who->Param().To<int>(), 7);
      note("tagged");
    };
    using F = MouseEventForward;
    // Pairs the two ways in for one event: the plain callback is a field assigned directly, the
    // tagged one goes through a setter. Pointers to members let one piece of code serve both click
    // events.
    struct Clicks {
      F::Plain F::*plain;
      void (F::*setTagged)(F::Tagged, Value);
    };
    struct Flags {
      F::Flag F::*plain;
      void (F::*setTagged)(F::TaggedFlag, Value);
    };
    const Clicks clicks[] = {{&F::onClick, &F::SetClick}, {&F::onDoubleClick, &F::SetDoubleClick}};
    const Flags flags[] = {{&F::onPress, &F::SetPress}, {&F::onSelect, &F::SetSelect}, {&F::onTooltip, &F::SetTooltip}};
    if (e == Click || e == DoubleClick) {
      const Clicks& c = clicks[e - Click];
      if (plain) f.*c.plain = F::Plain([note] { note("plain"); });
      if (tagged) (f.*c.setTagged)(F::Tagged(taggedPlain), Value(7));
    } else if (e == Press || e == Select || e == Tooltip) {
      // Press is 2, so Tooltip, which is 4, picks entry 2 of the table.
      const Flags& c = flags[e - Press];
      if (plain) f.*c.plain = F::Flag([note](bool) { note("plain"); });
      if (tagged) (f.*c.setTagged)(F::TaggedFlag(taggedFlag), Value(7));
    } else if (plain && e == Drag) {
      // Drag and scroll have no tagged form here, so `tagged` has no effect on them. The callback
      // compares its argument with the one SentFor sends.
      f.SetDrag(Callback<void(engine::Vector2)>([note](engine::Vector2 d) {
        EXPECT_EQ(d, engine::Vector2(1, 2));
        note("plain");
      }));
    } else if (plain) {
      // Only Scroll gets here with a callback to set: the other events were taken by the branches
      // above.
      f.SetScroll(Callback<void(float)>([note](float d) {
        EXPECT_EQ(d, 0.5f);
        note("plain");
      }));
    }
  }
  // Gets one entry per callback run, in order, so a callback that runs twice or beside another one
  // shows up.
  std::vector<std::string> calls;
};

TEST_F(MouseEventForwardTest, ExactlyTheChosenCallbackRuns) {
  struct Case {
    Event event;
    const char* both;  // who runs with both set; "" none
    // True for the two click events, which still run while the component is disabled. The other
    // five are dropped then.
    bool whileDisabled;
  } cases[] = {
      {Click, "tagged", true},  {DoubleClick, "tagged", true}, {Press, "plain", false}, {Select, "plain", false},
      {Tooltip, "plain", false}, {Drag, "plain", false},        {Scroll, "plain", false},
  };
  for (const Case& c : cases) {
    const bool hasTagged = c.event != Drag && c.event != Scroll;
    for (bool enabled : {true, false}) {
      // Two bits: 1 sets the plain callback, 2 the tagged one, 3 both. For Drag and Scroll bit 2
      // is masked off, so 2 and 3 repeat 0 and 1.
      for (int set = 0; set < 4; ++set) {
        const bool plain = set & 1, tagged = (set & 2) && hasTagged;
        SCOPED_TRACE(::testing::Message() << SentFor(c.event).message << " enabled " << enabled << " plain "
                                          << plain << " tagged " << tagged);
        // A new object per combination, so no callback from the previous one is left.
        Ref<engine::GameObject> go = engine::GameObject::Create("target");
        auto* f = go->AddComponent<MouseEventForward>().Get();
        Set(*f, c.event, plain, tagged);
        f->set_enabled(enabled);
        calls.clear();
        const Sent sent = SentFor(c.event);
        toolkit::EventCamera::Notify(go.Get(), sent.message, sent.arg);
        std::vector<std::string> want;
        if ((enabled || c.whileDisabled) && (plain || tagged)) {
          // At most one entry is expected. With both set and enabled, a click gives "tagged" and a
          // press gives "plain".
          want.emplace_back(plain && tagged ? c.both : plain ? "plain" : "tagged");
        }
        EXPECT_EQ(calls, want);
      }
    }
  }
}

TEST_F(MouseEventForwardTest, ClearEventLeavesAllButTheClickAndParam) {
  Ref<engine::GameObject> go = engine::GameObject::Create("target");
  auto* f = go->AddComponent<MouseEventForward>().Get();
  // The tagged click also stores 7 as the param, so finding none after ClearEvent means that it
  // was removed.
  Set(*f, Click, true, true);
  Set(*f, Press, true, false);
  f->ClearEvent();
  EXPECT_TRUE(f->Param().IsNone());
  f->OnClick();
  f->OnPress(false);
  // The one entry comes from the press: neither click callback survived, while the press callback
  // did.
  EXPECT_EQ(calls, std::vector<std::string>{"plain"});
}

TEST_F(MouseEventForwardTest, ACallbackOnADestroyedTargetIsNeverCalled) {
  Ref<engine::GameObject> go = engine::GameObject::Create("target");
  auto* f = go->AddComponent<MouseEventForward>().Get();
  Ref<engine::GameObject> other = engine::GameObject::Create("listener");
  auto* listener = other->AddComponent<Listener>().Get();
  listener->calls = &calls;
  // The listener is given as the callback's target beside the lambda. The lambda holds only a raw
  // pointer, so it must not run once that target is destroyed.
  f->SetClick(MouseEventForward::Tagged(listener, [listener](MouseEventForward*) { listener->Clicked(); }), Value());
  f->SetClick(MouseEventForward::Plain([this] { calls.emplace_back("plain"); }));
  f->OnClick();
  // Destroys at once and not at the end of the frame, so the next click already finds the target
  // gone.
  engine::DestroyImmediate(other.Get());
  f->OnClick();  // the tagged one is gone: the plain one serves
  EXPECT_EQ(calls, (std::vector<std::string>{"listener", "plain"}));
}

}  // namespace
}  // namespace orlith
