/*
 * Drives LuaContainer on a running Lua state and reads back what its scripts and hooks recorded.
 * Start() comes before components are added, Run() executes script text, and Seen() hands over the
 * notes recorded so far, joined by "|", and empties them, so each comparison covers only the calls
 * since the last one. Loading, refused arguments, delayed calls and the release of script
 * functions are covered. Tests that pass through C++ entry points also compare the Lua stack
 * height before and after, because a leftover value would show in no other result.
 */
#include "components/containers/lua_container.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using engine::LogType;
using test::ComponentsTest;

class LuaContainerTest : public ComponentsTest {
 protected:
  int Top() { return lua_gettop(L()); }
};

TEST_F(LuaContainerTest, ASceneFileContainerLoadsItsScriptOnceWhenItWakes) {
  Start();
  Seen();
  engine::Ref<engine::Scene> scene = engine::SceneManager::CreateScene("ui");
  const int top = Top();
  // The objects cover a script name alone, a name with inline script text, and a container with
  // neither. The last must add no record, and the name alone reaches the hook with nil as its
  // script text.
  ASSERT_TRUE(engine::LoadSceneText(R"({"objects": [
      {"name": "main", "components": [{"type": "LuaScene", "fields": {"mScriptName": "ui/main"}}]},
      {"name": "text", "components": [{"type": "LuaContainer", "fields": {"mScriptName": "ui/text", "mScript": "return 1"}}]},
      {"name": "none", "components": [{"type": "LuaContainer"}]}]})",
                                    "ui.scene", *scene));
  EXPECT_EQ(Top(), top);
  // Each load binds through the bind hook, which completes the bind in a nested call.
  EXPECT_EQ(Seen(), "load ui/main nil|bind ui/main|bind ui/main|load ui/text return 1|bind ui/text|bind ui/text");
  // The scene text declares this component as LuaScene, so finding it as LuaContainer relies on
  // the one type deriving from the other. The IsA check then shows that the declared type was
  // kept.
  engine::Ref<LuaContainer> main = engine::GameObject::Find("main")->GetComponent<LuaContainer>();
  ASSERT_TRUE(main.Live());
  EXPECT_TRUE(main->GetType().IsA(LuaScene::StaticType()));
  EXPECT_FALSE(main->NoTable());

  // Bound: "Load" with the component alone does not reload.
  script::PushObject(L(), main.Get());
  lua_setglobal(L(), "main");
  Run("main:Load()");
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(Value("main.scriptName"), "ui/main");
}

TEST_F(LuaContainerTest, LoadKeepsTheScriptNameWhenTheHookFails) {
  Start();
  engine::Ref<LuaContainer> c = Add<LuaContainer>("c");
  Seen();
  struct Case {
    const char* code;
    const char* seen;
    const char* name;  // scriptName afterwards
    const char* logged;
  };
  // The cases share one component and depend on their order. 'bad' must leave the name 'first'
  // from the case before it, and the third case clears the table bound under 'first', which is why
  // its record opens with a dispose.
  const Case cases[] = {
      {"c:Load('first')", "load first nil|bind first|bind first", "first", ""},
      {"c:Load('bad', 'text')", "load bad text", "first", "load broke"},
      {"c.luaTable = nil; c:Load('second', 'x = 1')", "dispose first true|load second x = 1|bind second|bind second", "second", ""},
      {"c:Load('')", "", "second", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    log_.Clear();
    const int top = Top();
    Run(k.code);
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Seen(), k.seen);
    EXPECT_EQ(Value("c.scriptName"), k.name);
    if (*k.logged) {
      EXPECT_TRUE(log_.Contains(LogType::Exception, k.logged));
    }
  }

  // Without a hook, or without a state: logged, no call, never retried.
  Run("LuaCmp.Init(nil, nil, nil, nil)");
  log_.Clear();
  c->Load(LuaManager::mainState(), "third");
  EXPECT_TRUE(log_.Contains(LogType::Error, "LuaContainer.Load(string scriptName, string script = null).onLuaCmpLoad not set"));
  c->Load(nullptr, "third");
  EXPECT_TRUE(log_.Contains(LogType::Error,
                            "LuaContainer.Load(string scriptName, string script = null), the LuaMain.mainState not ready"));
  // Neither refused load may touch the name, so it is still the one from the last successful case.
  EXPECT_EQ(c->mScriptName, "second");
}

TEST_F(LuaContainerTest, ScriptFunctionsRefuseWrongForms) {
  Start();
  Add<LuaContainer>("c");
  Add<LuaCmp>("plain");
  struct Case {
    const char* code;
    const char* error;
  };
  // Arguments that match no accepted form give the "invalid arguments" text, in which Invoke
  // reports itself as Scene.Invoke. A component of another type or a string as the delay gives the
  // "expected, got" text instead.
  const Case cases[] = {
      {"LuaContainer.Load()", "invalid arguments to method: LuaContainer.Load"},
      {"LuaContainer.Load(nil)", "invalid arguments to method: LuaContainer.Load"},
      {"c:Invoke(function() end)", "invalid arguments to method: Scene.Invoke"},
      {"c:Invoke(3, 0)", "invalid arguments to method: Scene.Invoke"},
      {"LuaContainer.Invoke(nil, function() end, 0)", "invalid arguments to method: Scene.Invoke"},
      {"LuaContainer.Invoke(plain, function() end, 0)", "LuaContainer expected, got LuaCmp"},
      {"c:Invoke(function() end, 'soon')", "number expected, got string"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const int top = Top();
    EXPECT_EQ(ErrorOf(k.code), k.error);
    EXPECT_EQ(Top(), top);
  }
}

TEST_F(LuaContainerTest, InvokeCallsAtOnceOrAfterItsDelayOnce) {
  Start();
  engine::Ref<LuaContainer> c = Add<LuaContainer>("c");
  // select('#', ...) counts nil arguments too, so "now 0" proves that not even the component is
  // passed to the function.
  Run("c:Invoke(function(...) note('now ' .. select('#', ...)) end, 0)");
  EXPECT_EQ(Seen(), "now 0");  // before Invoke returned
  Run("c:Invoke(function(a, b, t) note('later ' .. a .. ' ' .. tostring(b) .. ' ' .. t.k) end, 0.5, 1, true, {k = 'v'})");
  // Four frames of 0.1 make 0.4 seconds, short of the 0.5 delay; the next four reach 0.8, well
  // past it.
  for (int i = 0; i < 4; ++i) Frame(0.1f);
  EXPECT_EQ(Seen(), "");
  for (int i = 0; i < 4; ++i) Frame(0.1f);
  EXPECT_EQ(Seen(), "later 1 true v");
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  EXPECT_EQ(Seen(), "");

  // By method name, through reflection.
  Run("c:Load('named'); c:Invoke('Dispose', 0.2)");
  EXPECT_FALSE(c->NoTable());
  for (int i = 0; i < 4; ++i) Frame(0.1f);
  EXPECT_TRUE(c->NoTable());
}

TEST_F(LuaContainerTest, AnEndedWaitMakesNoCallAndReleasesTheFunction) {
  struct Case {
    const char* name;
    void (*end)(LuaContainer&);
  };
  const Case cases[] = {
      {"destroyed", [](LuaContainer& c) { c.gameObject()->DestroyImmediate(); }},
      {"deactivated", [](LuaContainer& c) { c.gameObject()->SetActive(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Start();
    engine::Ref<LuaContainer> c = Add<LuaContainer>("c");
    // The weak table does not keep its values alive and the locals end with this chunk, so
    // afterwards only the pending wait can hold the function and its argument.
    Run(R"(
      weak = setmetatable({}, {__mode = "v"})
      local f = function() note("called") end
      local arg = {}
      weak.f, weak.arg = f, arg
      c:Invoke(f, 0.5, arg)
    )");
    Frame(0.1f);
    k.end(*c);
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    EXPECT_EQ(Seen(), "");
    // Weak entries vanish only when the collector runs, so a collection has to come before the
    // check.
    LuaManager::GC();
    EXPECT_EQ(Value("weak.f == nil and weak.arg == nil"), "true");
    host_->DestroyImmediate();
  }
}

TEST_F(LuaContainerTest, AFailingCallReleasesItsFunction) {
  Start();
  engine::Ref<LuaContainer> c = Add<LuaContainer>("c");
  // With a delay of 0 the function runs inside Invoke and its error reaches pcall. The delayed
  // call has no script caller left to catch it, so its error goes to the log.
  Run(R"(
    weak = setmetatable({}, {__mode = "v"})
    local now, later = function() error("now broke") end, function() error("later broke") end
    weak.now, weak.later = now, later
    ok, err = pcall(c.Invoke, c, now, 0)
    c:Invoke(later, 0.1)
  )");
  EXPECT_EQ(Value("ok"), "false");
  EXPECT_NE(Value("err").find("now broke"), std::string::npos);
  log_.Clear();
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_TRUE(log_.Contains(LogType::Exception, "later broke"));
  LuaManager::GC();
  EXPECT_EQ(Value("weak.now == nil and weak.later == nil"), "true");
}

}  // namespace
}  // namespace orlith
