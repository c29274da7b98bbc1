// Outside-press listeners: LuaCmpFloat and LuaFloatEvent on presses raised through
// the toolkit's global press notification, driven from real Lua.
#include <gtest/gtest.h>

#include <string>

#include "components/float/lua_cmp_float.h"
#include "components/float/lua_float_event.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using engine::LogType;
using test::ComponentsTest;

// Drives two outside-press listener components with presses raised through RaiseGlobalPress and
// compares what their Lua listeners note. Each test hangs a component on an object of a small
// tree, publishes it as a Lua global, sets its listener from script, then presses objects inside
// or outside the component's own. Seen() both returns and clears the notes, so a bare call drops
// what the setup left behind and each later check sees only its own press. Several notes read in
// one go are joined by '|'.
class FloatListenerTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    toolkit::EnsureToolkitTypes();
    Start();
    // root
    //   owner (the listener's object)
    //     child
    //   sibling
    root_ = engine::GameObject::Create("root");
    owner_ = Child("owner", root_.Get());
    child_ = Child("child", owner_.Get());
    sibling_ = Child("sibling", root_.Get());
    // Counting with select('#', ...) keeps nil arguments visible: Note('fn', nil) records
    // "fn,nil", while Note('fn') records "fn". The argument tests depend on that to tell a nil
    // argument from one that was not passed.
    Run("function Note(...) local s = {} for i = 1, select('#', ...) do s[i] = tostring(select(i, ...)) end "
        "note(table.concat(s, ',')) end");
  }
  void TearDown() override {
    if (root_.Live()) root_->DestroyImmediate();
    ComponentsTest::TearDown();
  }

  engine::Ref<engine::GameObject> Child(const std::string& name, engine::GameObject* parent) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  template <class T>
  engine::Ref<T> AddTo(engine::GameObject* go, const std::string& global) {
    engine::Ref<T> c = go->AddComponent<T>();
    // lua_setglobal pops the pushed object, so the Lua stack is left as it was. Scripts can use
    // the global name only after this call.
    script::PushObject(L(), c.Get());
    lua_setglobal(L(), global.c_str());
    return c;
  }
  // A null object stands for a press that hit nothing, and pressed = false raises the release.
  void Press(engine::GameObject* go, bool pressed = true) { toolkit::RaiseGlobalPress(go, pressed); }
  toolkit::Panel* PanelOn(engine::GameObject* go, int depth) {
    toolkit::Panel* p = go->AddComponent<toolkit::Panel>().Get();
    p->set_depth(depth);
    return p;
  }

  engine::Ref<engine::GameObject> root_, owner_, child_, sibling_;
};

// ---------------------------------------------------------------------------
// LuaCmpFloat

TEST_F(FloatListenerTest, CmpFloatCallsOnPressesOutsideItsObjectOnly) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  Run("f.luaTable = {name = 'f', Leave = function(t) note('leave ' .. t.name) end}");
  Run("f:SetListener('Leave')");
  Seen();
  struct Case {
    engine::GameObject* pressed;
    bool isPressed;
    const char* seen;
  };
  // The owner and its child count as inside and stay silent. The parent root is outside, although
  // it contains the owner, and so is a press on nothing. The release on sibling shows that only
  // the press itself calls.
  const Case cases[] = {
      {owner_.Get(), true, ""},   {child_.Get(), true, ""},   {sibling_.Get(), true, "leave f"},
      {sibling_.Get(), false, ""}, {root_.Get(), true, "leave f"}, {nullptr, true, "leave f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed ? c.pressed->name() : "nothing");
    Press(c.pressed, c.isPressed);
    EXPECT_EQ(Seen(), c.seen);
  }
}

TEST_F(FloatListenerTest, CmpFloatLowerIgnoresPressesOnPanelsDrawnAbove) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  Run("f.luaTable = {name = 'f', Leave = function() note('leave') end}; f:SetListener('Leave')");
  f->isLower = true;
  engine::Ref<engine::GameObject> above = Child("above", root_.Get());
  engine::Ref<engine::GameObject> same = Child("same", root_.Get());
  engine::Ref<engine::GameObject> below = Child("below", root_.Get());
  PanelOn(above.Get(), 5);
  PanelOn(same.Get(), 2);
  PanelOn(below.Get(), 1);
  Seen();
  // Without a panel of its own every press counts.
  Press(above.Get());
  EXPECT_EQ(Seen(), "leave");
  PanelOn(owner_.Get(), 2);
  struct Case {
    engine::GameObject* pressed;
    const char* seen;
  };
  // The owner's panel has depth 2, so with isLower only the depth 5 panel is ignored (5 > 2). An
  // equal depth (2) and a lower one (1) still call, as does sibling, which has no panel at all.
  const Case cases[] = {{above.Get(), ""}, {same.Get(), "leave"}, {below.Get(), "leave"}, {sibling_.Get(), "leave"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed->name());
    Press(c.pressed);
    EXPECT_EQ(Seen(), c.seen);
  }
  // The press on the depth 5 panel that was ignored a moment ago calls again, so the flag is read
  // at each press.
  f->isLower = false;
  Press(above.Get());
  EXPECT_EQ(Seen(), "leave");
}

TEST_F(FloatListenerTest, CmpFloatFunctionListenerWinsAndGetsTheTable) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  Run("fn = function(...) Note('fn', ...) end; f:SetListener(fn)");
  Seen();
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "fn") << "unbound: no arguments";
  Run("tbl = {name = 'f', Leave = function() note('leave') end}; f.luaTable = tbl; f:SetListener(fn)");
  Run("f:SetListener('Leave'); f:SetListener(fn)");  // the name stays behind the function
  Seen();
  Press(sibling_.Get());
  // The text of a table differs from run to run, so the expected string is built in the same Lua
  // state rather than written out.
  EXPECT_EQ(Seen(), Value("'fn,' .. tostring(tbl)"));
  // Setting a name lets go of the function, otherwise fn would still win over 'Leave'.
  Run("f:SetListener('Leave')");
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "leave");
  // Nil clears the name as well as any function: 'Leave' was in force just before, and nothing is
  // called now.
  Run("f:SetListener(nil)");
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "");
}

TEST_F(FloatListenerTest, CmpFloatSameFunctionTwiceKeepsItAndDisablingStopsPresses) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  Run("fn = function() note('fn') end; f:SetListener(fn); f:SetListener(fn)");
  ASSERT_TRUE(f->mFunc.IsSet());
  // Setting the function that is already held must neither add a second hold nor release the only
  // one.
  EXPECT_EQ(f->mFunc.get()->Holds(), 1);
  Seen();
  f->set_enabled(false);
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "");
  f->set_enabled(true);
  // The repeated enable must not subscribe a second time, or one press would note "fn|fn".
  f->set_enabled(true);
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "fn") << "enabled again: called once";
}

TEST_F(FloatListenerTest, CmpFloatListenerReplacingItselfWhileItRuns) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  // The running function drops the component's hold on itself, so the call must survive the
  // replacement. The new listener takes effect from the next press: the first press notes only
  // "first", the second only "second".
  Run("first = function() note('first'); f:SetListener(function() note('second') end) end; f:SetListener(first)");
  Seen();
  Press(sibling_.Get());
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "first|second");
  EXPECT_EQ(log_.Count(LogType::Exception), 0);
}

TEST_F(FloatListenerTest, CmpFloatFailingListenerIsLoggedAndOthersStillHear) {
  engine::Ref<LuaCmpFloat> f = AddTo<LuaCmpFloat>(owner_.Get(), "f");
  engine::Ref<LuaCmpFloat> g = AddTo<LuaCmpFloat>(sibling_.Get(), "g");
  Run("f:SetListener(function() error('listener broke') end); g:SetListener(function() note('g') end)");
  Seen();
  // Root is outside both owner and sibling, so this one press reaches f, which raises, and g,
  // which must still be called.
  Press(root_.Get());
  EXPECT_EQ(Seen(), "g");
  EXPECT_TRUE(log_.Contains(LogType::Exception, "listener broke"));
}

// ---------------------------------------------------------------------------
// LuaFloatEvent

TEST_F(FloatListenerTest, FloatEventDispatchArguments) {
  engine::Ref<LuaCmp> owner = AddTo<LuaCmp>(sibling_.Get(), "owner");
  engine::Ref<LuaFloatEvent> ev = AddTo<LuaFloatEvent>(owner_.Get(), "ev");
  Run("tbl = {name = 'o', Leave = function(...) Note('name', ...) end}; owner.luaTable = tbl");
  Run("fn = function(...) Note('fn', ...) end");
  engine::Ref<engine::GameObject> transfer = engine::GameObject::Create("transfer");
  script::PushObject(L(), transfer.Get());
  lua_setglobal(L(), "tr");
  Run("ev.luaCmp = owner");
  Frame();  // Start
  struct Case {
    const char* setup;
    const char* expected;  // evaluated in Lua
  };
  // The rows run in order on one component, so each starts from what the last one left. Row five,
  // for instance, clears the owner while fn and tr from row four are still set, and row six then
  // has to set fn again.
  const Case cases[] = {
      {"ev:SetListener('Leave'); ev.transfer = nil", "'name,' .. tostring(tbl)"},
      {"ev:SetListener('Leave'); ev.transfer = tr", "'name,' .. tostring(tbl) .. ',' .. tostring(tr)"},
      {"ev:SetListener(fn); ev.transfer = nil", "'fn,' .. tostring(tbl)"},
      {"ev:SetListener(fn); ev.transfer = tr", "'fn,' .. tostring(tbl) .. ',' .. tostring(tr)"},
      {"ev.luaCmp = nil", "''"},  // leaving the owner released the function
      {"ev:SetListener(fn); ev.transfer = tr", "'fn,' .. tostring(tr)"},
      {"ev:SetListener(fn); ev.transfer = nil", "'fn'"},
      {"ev:SetListener('Leave')", "''"},  // a name needs an owner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    Run(c.setup);
    Seen();
    // Each row is pressed inside, released outside and pressed outside, and only the third may
    // call the listener.
    Press(child_.Get());
    EXPECT_EQ(Seen(), "") << "inside";
    Press(root_.Get(), false);
    EXPECT_EQ(Seen(), "") << "release";
    Press(root_.Get());
    EXPECT_EQ(Seen(), Value(c.expected));
  }
  // A destroyed transfer is no argument.
  Run("ev.luaCmp = owner; ev:SetListener(fn); ev.transfer = tr");
  transfer->DestroyImmediate();
  Seen();
  Press(root_.Get());
  // The dead transfer is left out, not passed as nil, which Note would have shown as an extra
  // ",nil".
  EXPECT_EQ(Seen(), Value("'fn,' .. tostring(tbl)"));
}

TEST_F(FloatListenerTest, FloatEventJoinsItsOwnerOnceAndRebindDropsTheFunction) {
  engine::Ref<LuaCmp> owner = AddTo<LuaCmp>(sibling_.Get(), "owner");
  engine::Ref<LuaFloatEvent> ev = AddTo<LuaFloatEvent>(owner_.Get(), "ev");
  Run("ev.luaCmp = owner");  // before Start
  Frame();
  // The owner was assigned before the start ran, so two steps had a chance to join its lists. One
  // entry in each shows that they do not both add one.
  EXPECT_EQ(owner->onBindLua.size(), 1u);
  EXPECT_EQ(owner->onDispose.size(), 1u);
  Run("fn = function() note('fn') end; ev:SetListener(fn); ev:SetListener('Leave')");
  // The last call puts fn in front again with 'Leave' kept behind it, so once the bind below
  // releases fn the name is there to take over.
  Run("ev:SetListener(fn)");
  Run("owner.luaTable = {Leave = function() note('leave') end}");
  Seen();
  Press(root_.Get());
  EXPECT_EQ(Seen(), "leave") << "the bind released the function";
  // Another owner: the old one's lists no longer hold the listener.
  engine::Ref<LuaCmp> other = AddTo<LuaCmp>(root_.Get(), "other");
  Run("ev.luaCmp = other");
  EXPECT_EQ(owner->onBindLua.size(), 0u);
  EXPECT_EQ(other->onBindLua.size(), 1u);
  // A destroyed listener must leave both lists of its current owner, or a later bind or dispose
  // would call into a dead component.
  ev->DestroyImmediate();
  EXPECT_EQ(other->onBindLua.size(), 0u);
  EXPECT_EQ(other->onDispose.size(), 0u);
}

TEST_F(FloatListenerTest, FloatEventListensOnlyWhileEnabled) {
  engine::Ref<LuaFloatEvent> ev = AddTo<LuaFloatEvent>(owner_.Get(), "ev");
  Run("ev:SetListener(function() note('fn') end)");
  Seen();
  ev->set_enabled(false);
  Press(root_.Get());
  EXPECT_EQ(Seen(), "");
  ev->set_enabled(true);
  Press(root_.Get());
  EXPECT_EQ(Seen(), "fn");
  ev->isLower = true;
  PanelOn(owner_.Get(), 1);
  // Sibling's panel (3) lies above the owner's (1), so with isLower its press is ignored here too.
  PanelOn(sibling_.Get(), 3);
  Press(sibling_.Get());
  EXPECT_EQ(Seen(), "");
}

TEST_F(FloatListenerTest, ScriptErrors) {
  AddTo<LuaFloatEvent>(owner_.Get(), "ev");
  AddTo<LuaCmpFloat>(sibling_.Get(), "f");
  AddTo<LuaCmp>(root_.Get(), "cmp");
  // The texts are compared as they stand: SetListener reports the name LuaFloatCmp for both
  // components. A missing argument is refused, although an explicit nil is accepted below.
  ExpectErrors({
      {"f:SetListener()", "invalid arguments to method: LuaFloatCmp.SetListener"},
      {"f.SetListener(f, 'a', 'b')", "invalid arguments to method: LuaFloatCmp.SetListener"},
      {"ev.SetListener(ev)", "invalid arguments to method: LuaFloatCmp.SetListener"},
      {"ev.luaCmp = 3", "invalid arguments to method: LuaFloatEvent.set_luaCmp"},
      {"ev.luaCmp = ev", "invalid arguments to method: LuaFloatEvent.set_luaCmp"},
      {"ev.transfer = 'x'", "invalid arguments to method: LuaFloatEvent.set_transfer"},
  });
  // The forms that must pass: a name while no table is bound, a nil listener, and a component
  // rather than a game object as the transfer.
  Run("f:SetListener('Leave'); ev:SetListener(nil); ev.transfer = cmp; ev.luaCmp = cmp");
  EXPECT_EQ(Value("ev.transfer == cmp and ev.luaCmp == cmp"), "true");
}

}  // namespace
}  // namespace orlith
