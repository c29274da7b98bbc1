// The toolkit's script classes, the named hooks inside them and the class step,
// through real Lua on a bound state.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/lua/lua_binder.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "platform/toolkit/widget.h"
#include "tests/host/bind_fixture.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;

// Both fixtures here build on this one: tests of ToolkitClasses start with a bound state, while
// BinderSteps takes only Add from it and opens the state by itself.
class ToolkitClasses : public test::BoundState {
 protected:
  // Each widget on an object of its own, as a Lua global of the same name.
  template <class W>
  W* Add(const std::string& name) {
    Ref<GameObject> go = GameObject::Create(name);
    // The local Ref ends with this function, yet the tests go on using the returned raw pointer,
    // so the object has to live on without it.
    W* widget = go->AddComponent<W>().Get();
    script::PushObject(L, widget);
    lua_setglobal(L, name.c_str());
    return widget;
  }
};

// Each row is checked from two sides: the value read back through Lua and the state of the native
// object. A setter and getter that were wrong in the same way would pass the first check but not
// the second. The four widgets are shared by all rows, so the order of rows matters.
TEST_F(ToolkitClasses, ReflectedPropertiesReadAndWrite) {
  toolkit::Sprite* sprite = Add<toolkit::Sprite>("sprite");
  toolkit::Label* label = Add<toolkit::Label>("label");
  toolkit::TextureWidget* texture = Add<toolkit::TextureWidget>("texture");
  toolkit::Panel* panel = Add<toolkit::Panel>("panel");
  struct Case {
    const char* write;
    const char* read;  // read back as Lua text
    const char* value;
    std::function<bool()> native;
  };
  // Worked values: depth -3.9 arrives as -3, cut toward zero and not floored to -4, and the number
  // 12 is accepted as the text "12". Enums travel as plain numbers, so pivot 6 is BottomLeft. The
  // panel rows build on each other: clipping goes on first, the region then gives a 64 x 32 view,
  // and clipping 0 takes that view away again.
  const Case cases[] = {
      {"sprite.depth = 7", "sprite.depth", "7", [&] { return sprite->depth() == 7; }},
      {"sprite.depth = -3.9", "sprite.depth", "-3", [&] { return sprite->depth() == -3; }},
      {"sprite.width = 40", "sprite.width", "40", [&] { return sprite->width() == 40; }},
      {"sprite.pivot = 6", "sprite.pivot", "6", [&] { return sprite->pivot() == toolkit::Pivot::BottomLeft; }},
      {"sprite.alpha = 0.5", "sprite.alpha", "0.5", [&] { return sprite->alpha() == 0.5f; }},
      {"sprite.color = Color.New(1, 0, 0, 1)", "sprite.color.g", "0", [&] { return sprite->color().g == 0; }},
      {"sprite.spriteName = 'icon'", "sprite.spriteName", "icon", [&] { return sprite->spriteName() == "icon"; }},
      {"sprite.type = 3", "sprite.type", "3",
       [&] { return sprite->type() == toolkit::BasicSprite::Type::Filled; }},
      {"sprite.fillAmount = 0.25", "sprite.fillAmount", "0.25", [&] { return sprite->fillAmount() == 0.25f; }},
      {"texture.flip = 2", "texture.flip", "2",
       [&] { return texture->flip() == toolkit::BasicSprite::Flip::Vertically; }},
      {"texture.uvRect = Rect.New(0, 0, 0.5, 1)", "texture.uvRect.width", "0.5",
       [&] { return texture->uvRect().width == 0.5f; }},
      {"texture.border = Vector4.New(1, 2, 3, 4)", "texture.border.w", "4",
       [&] { return texture->border().w == 4; }},
      {"label.text = 'hello'", "label.text", "hello", [&] { return label->text() == "hello"; }},
      {"label.text = 12", "label.text", "12", [&] { return label->text() == "12"; }},
      {"label.fontSize = 30", "label.fontSize", "30", [&] { return label->fontSize() == 30; }},
      {"label.overflowMethod = 2", "label.overflowMethod", "2",
       [&] { return label->overflowMethod() == toolkit::Label::Overflow::ResizeFreely; }},
      {"label.effectStyle = 2", "label.effectStyle", "2",
       [&] { return label->effectStyle() == toolkit::Label::Effect::Outline; }},
      {"label.applyGradient = true", "label.applyGradient", "true", [&] { return label->applyGradient(); }},
      {"label.depth = 4", "label.depth", "4", [&] { return label->depth() == 4; }},          // a widget's
      {"label.enabled = false", "label.enabled", "false", [&] { return !label->enabled(); }},  // an engine one
      {"panel.clipping = 2", "panel.clipping", "2", [&] { return panel->clipping() == toolkit::Clipping::SoftClip; }},
      // With clipping on, the region is the panel's view.
      {"panel.baseClipRegion = Vector4.New(10, 20, 64, 32)", "panel.baseClipRegion.z", "64",
       [&] { return panel->viewSize() == engine::Vector2(64, 32) && panel->finalClipRegion().y == 20; }},
      {"panel.clipping = 0", "panel.clipping", "0", [&] { return panel->viewSize() != engine::Vector2(64, 32); }},
  };
  // Run comes first in each round, since both checks look at what the write left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    Run(c.write);
    EXPECT_EQ(Text(c.read), c.value);
    EXPECT_TRUE(c.native());
  }

  struct Refused {
    const char* code;
    const char* error;
  };
  // These rows mark the limits of the conversions above: enums take numbers but not their names,
  // and one value type is not taken for another. A property without a setter and a name that does
  // not exist give different messages. The last row asks the engine base class for a toolkit
  // getter, which must not have leaked down to it.
  const Refused refused[] = {
      {"label.text = {}", "string expected, got table"},
      {"sprite.depth = 'deep'", "number expected, got string"},
      {"sprite.pivot = 'Center'", "enum expected, got string"},
      {"panel.clipping = 'HardClip'", "enum expected, got string"},
      {"panel.baseClipRegion = Rect.New(0, 0, 1, 1)", "Vector4 expected, got Rect"},
      {"label.isActiveAndEnabled = true", "property 'Toolkit.Label.isActiveAndEnabled' is read-only"},
      {"label.noSuchThing = 1", "field or property 'noSuchThing' does not exist in Toolkit.Label"},
      {"return Engine.Behaviour.depth(sprite)", "attempt to call field 'depth'"},  // not on the engine base
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.code);
    // Only a part of the message is looked for. The ErrorOf after the stream operator runs the
    // code a second time, but just when the check has failed, because gtest evaluates the streamed
    // part only then.
    EXPECT_NE(ErrorOf(r.code).find(r.error), std::string::npos) << ErrorOf(r.code);
  }
  // The refused write of a table must leave the text as the last accepted write set it, which was
  // the number 12.
  EXPECT_EQ(label->text(), "12");
}

// An object whose class is not bound gets the metatable of its nearest bound ancestor: a
// TweenPosition shows up as Toolkit.Tweener, and a Sprite2D passes over its unbound base up to
// Toolkit.Widget.
TEST_F(ToolkitClasses, AWidgetPushesAsItsMostDerivedBoundClass) {
  struct Case {
    const char* name;
    const char* luaClass;
  };
  Add<toolkit::Sprite>("sprite");
  Add<toolkit::Sprite2D>("sprite2D");  // no class of its own, nor has its base
  Add<toolkit::Scrollbar>("scrollbar");
  Add<toolkit::TweenPosition>("tween");
  Add<toolkit::Label>("label");
  // The name is pasted into a Lua expression, so a row can hold a call as well as a global. Asking
  // GetComponent for 'Widget' finds the sprite by its base class, yet the value still comes back
  // as Toolkit.Sprite.
  const Case cases[] = {
      {"sprite", "Toolkit.Sprite"},
      {"sprite2D", "Toolkit.Widget"},
      {"scrollbar", "Toolkit.Scrollbar"},
      {"tween", "Toolkit.Tweener"},
      {"label", "Toolkit.Label"},
      {"label.gameObject:GetComponent('Label')", "Toolkit.Label"},
      {"sprite.gameObject:GetComponent('Widget')", "Toolkit.Sprite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The class is read from the __name field of the metatable, so this checks which metatable the
    // push chose and not what the members do.
    EXPECT_EQ(Text(std::string("getmetatable(") + c.name + ").__name"), c.luaClass);
  }
  // Inherited along the toolkit's classes down to the engine's.
  Run("sprite2D.depth = 5  scrollbar.barSize = 0.5");
  EXPECT_EQ(Number("sprite2D.depth"), 5);
  EXPECT_EQ(Number("scrollbar.barSize"), 0.5);
  EXPECT_EQ(Text("sprite.gameObject.name"), "sprite");
  // The method is looked up on the class table itself, without an object, so it has to be found
  // through the chain of base classes.
  EXPECT_EQ(Text("Toolkit.Sprite.GetInstanceID ~= nil"), "true");
}

// Hooks and class steps are filled before the state is bound, and cleared after.
class BinderSteps : public ToolkitClasses {
 protected:
  // Left empty so that no state is opened yet: hooks take effect while a state is being bound, so
  // each test fills them first and then calls Bind.
  void SetUp() override {}
  void TearDown() override {
    // The hooks and steps belong to LuaBinder and not to a state, so they would outlast this test.
    // Their lambdas hold a pointer to the fixture, which would dangle when a later test binds. An
    // empty function clears an entry, so a name used in a new test must be added to these lists.
    for (const char* name : {"Toolkit.Widget", "Toolkit.Label", "AfterEngineClasses"}) LuaBinder::SetHook(name, {});
    for (const char* name : {"first", "second", "third"}) LuaBinder::AddClasses(name, {});
    test::BoundState::TearDown();
  }
  // May be called more than once in a test. Each call binds anew, so globals set before it, such
  // as a widget from Add, have to be made again.
  void Bind() { Open(test::kRectModule); }

  // Filled while the state is being bound, when the hooks and steps run, and not when Lua later
  // calls the functions they registered.
  std::vector<std::string> seen;
};

// The function given to SetHook runs first and the added ones follow in the order they were added.
// What they register lands in Toolkit.Widget, where a derived Label inherits it.
TEST_F(BinderSteps, AHookAndTwoAddedFunctionsRunInsideTheirClass) {
  // The first replaces the reflected getter of depth: it runs after the members.
  ASSERT_TRUE(LuaBinder::SetHook("Toolkit.Widget", [this](lua_State* S) {
    // The hook names no class: the registrar works on the class that is open on the stack while
    // the hook runs.
    script::Registrar(S).Property("depth", [](lua_State* F) {
      lua_pushstring(F, "hooked");
      return 1;
    });
    seen.push_back("set");
  }));
  ASSERT_TRUE(LuaBinder::AddHook("Toolkit.Widget", [this](lua_State* S) {
    script::Registrar(S).Function("First", [](lua_State* F) {
      lua_pushstring(F, "first");
      return 1;
    });
    seen.push_back("first");
  }));
  ASSERT_TRUE(LuaBinder::AddHook("Toolkit.Widget", [this](lua_State* S) {
    script::Registrar(S).Function("Second", [](lua_State* F) {
      lua_pushstring(F, "second");
      return 1;
    });
    seen.push_back("second");
  }));
  {
    // The capture lives only in this block, so it sees the error of this one refused AddHook and
    // nothing of the binding below.
    engine::LogCapture log;
    EXPECT_FALSE(LuaBinder::AddHook("Toolkit.Sprite2D", [](lua_State*) {}));  // a class with no hook
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "LuaBinder.AddHook: no hook named [Toolkit.Sprite2D]"));
  }
  Bind();
  EXPECT_EQ(seen, (std::vector<std::string>{"set", "first", "second"}));
  Add<toolkit::Label>("label");
  // Without the hook this would be a number. The Label finds the replaced getter through its base
  // class.
  EXPECT_EQ(Text("label.depth"), "hooked");
  EXPECT_EQ(Text("label:First() .. label:Second()"), "firstsecond");
  EXPECT_EQ(Text("Toolkit.Widget.First()"), "first");
  EXPECT_EQ(Text("Engine.Behaviour.First"), "nil");  // only inside their class
  EXPECT_EQ(Text("Toolkit.Panel.First"), "nil");

  // SetHook replaces the whole list.
  seen.clear();
  // The two functions from AddHook go as well, not just the one set earlier, so after the next
  // Bind only "alone" is recorded and First is gone.
  LuaBinder::SetHook("Toolkit.Widget", [this](lua_State*) { seen.push_back("alone"); });
  Bind();
  EXPECT_EQ(seen, std::vector<std::string>{"alone"});
  EXPECT_EQ(Text("Toolkit.Widget.First"), "nil");
}

TEST_F(BinderSteps, ClassStepsRunInOrderAfterTheEngineClassesAndReplaceByName) {
  LuaBinder::SetHook("AfterEngineClasses", [this](lua_State*) { seen.push_back("after"); });
  // The returned lambda runs long after this call has ended, so it copies note and cls. Capturing
  // them by reference would leave it with dead parameters.
  auto step = [this](const char* note, const char* cls) {
    return [this, note, cls](lua_State* S) {
      // Inside the global module, with every engine and toolkit class there.
      script::Registrar::PushClassTable(S, "Toolkit.Scrollbar");
      // A class that is not there shows as nil on the stack. Either way one value was pushed, and
      // it is popped to leave the stack as the binder had it.
      bool toolkit = !lua_isnil(S, -1);
      lua_pop(S, 1);
      script::Registrar r(S);
      r.BeginStaticLib(cls);
      r.Constant("note", note);
      r.EndStaticLib();
      seen.push_back(std::string(note) + (toolkit ? "" : " (no toolkit)"));
    };
  };
  LuaBinder::AddClasses("first", step("first", "StepA"));
  LuaBinder::AddClasses("second", step("second", "StepB"));
  LuaBinder::AddClasses("third", step("third", "StepC"));
  LuaBinder::AddClasses("first", step("first again", "StepA"));  // keeps its place
  LuaBinder::AddClasses("third", {});                            // gone
  Bind();
  // Five calls leave two steps: "first" has a new function in its old place ahead of "second", and
  // "third" was removed by the empty function. The hook's "after" precedes both. The missing " (no
  // toolkit)" suffix shows that Toolkit.Scrollbar was already registered when each step ran.
  EXPECT_EQ(seen, (std::vector<std::string>{"after", "first again", "second"}));
  EXPECT_EQ(Text("StepA.note .. '|' .. StepB.note"), "first again|second");
  EXPECT_EQ(Text("StepC"), "nil");
}

}  // namespace
}  // namespace orlith
