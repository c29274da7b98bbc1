/*
 * Binds Lua tables to LuaCmp components and checks what happens when they are called, replaced,
 * released or outlive their script host. Most tests call Start, add a component that scripts see
 * as a global, and assign its luaTable, which runs the script hooks set through LuaCmp.Init and
 * then the component's native lists. Hooks leave notes for Seen(), while native handlers raise
 * counters, so the two sides can be checked separately. Many tests also compare the Lua stack
 * height before and after a step, including steps that fail. The last two cover access to a script
 * universe shared with pooled runs.
 */
#include "components/core/lua_cmp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/core/lua_cmp_app.h"
#include "components/core/lua_cmp_hooks.h"
#include "core/thread_manager.h"
#include "host/threads/lua/lua_thread_manager_extend.h"
#include "platform/engine/math/vector.h"
#include "platform/script/registrar.h"
#include "platform/script/universe_lock.h"
#include "tests/components/components_fixture.h"
#include "tests/support/poll.h"

namespace orlith {
namespace {

using engine::LogType;
using test::ComponentsTest;

class LuaCmpTest : public ComponentsTest {
 protected:
  // Counts the component's OnBindLua and OnDispose through its lists.
  void Count(LuaCmp& cmp) {
    // Both handlers add to the fixture's counters, so the numbers of several counted components
    // sum up, and counting one component twice doubles them. The counters aren't reset here.
    cmp.onBindLua.push_back(Callback<void()>(this, [this] { ++bound_; }));
    cmp.onDispose.push_back(Callback<void()>(this, [this] { ++disposed_; }));
  }
  int Top() { return lua_gettop(L()); }
  // Whether the table was collected after a full collection (it was put in `kept`).
  bool Collected(const std::string& name) {
    // The full collection comes first, because a dead table stays visible in `kept` until then.
    // This works only if `kept` holds its keys weakly and the test keeps no other reference, hence
    // the local variables in the chunks. A name that was never put in also gives true.
    LuaManager::GC();
    return Value("(function() for t in pairs(kept) do if t.name == '" + name + "' then return false end end return true end)()") == "true";
  }

  int bound_ = 0, disposed_ = 0;
};

// A missing name, a value that isn't a function and an unbound component all give false without an
// error. A failing script throws ScriptError. In every case the stack must end at its old height.
TEST_F(LuaCmpTest, CallFunctionFindsCallsAndRestoresTheStack) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  // Inherited checks that self is t and not base: the function is found through __index, but it
  // must be called with the bound table. Callable has a __call metamethod and is still refused,
  // since only real functions count.
  Run(R"(
    base = {Inherited = function(self) got = (self == t) and "inherited" or "wrong self" end}
    t = setmetatable({Number = 3, Callable = setmetatable({}, {__call = function() got = "called" end}),
                      Fails = function() error("it broke") end,
                      Own = function(self, ...) got = "own " .. select('#', ...) end},
                     {__index = base})
    cmp.luaTable = t
    viaFunction = setmetatable({}, {__index = function(_, k)
      if k == "Raise" then error("index broke") end
      return function(self) got = "via " .. k end
    end})
  )");
  struct Case {
    const char* name;
    const char* table;  // bound before the call; empty: keep t
    bool result;
    const char* got;    // the script's note; empty: no call
    const char* error;  // a ScriptError containing this
  };
  // "Raise" fails in the __index function, before there is anything to call, and "Fails" fails in
  // the call itself. Both the lookup and the call therefore have to turn a Lua error into a
  // ScriptError.
  const Case cases[] = {
      {"", "", false, "", ""},
      {"Missing", "", false, "", ""},
      {"Number", "", false, "", ""},
      {"Callable", "", false, "", ""},
      {"Own", "", true, "own 0", ""},
      {"Inherited", "", true, "inherited", ""},
      {"Anything", "viaFunction", true, "via Anything", ""},
      {"Raise", "viaFunction", false, "", "index broke"},
      {"Fails", "", false, "", "it broke"},
      {"Own", "", true, "own 0", ""},  // after a failure the component still works
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing got keeps the note of an earlier row from passing as the result of this one.
    Run(std::string("got = nil; cmp.luaTable = ") + (*c.table ? c.table : "t"));
    const int top = Top();
    if (*c.error) {
      try {
        cmp->CallFunction(c.name);
        ADD_FAILURE() << "no error";
      } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        EXPECT_NE(e.Traceback(), "");
      }
    } else {
      EXPECT_EQ(cmp->CallFunction(c.name), c.result);
    }
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Value("got"), *c.got ? c.got : "nil");
  }
  Run("cmp.luaTable = nil");
  const int top = Top();
  EXPECT_FALSE(cmp->CallFunction("Own"));  // unbound
  EXPECT_EQ(Top(), top);
}

TEST_F(LuaCmpTest, ACallRunsOnTheMainStackWhateverCoroutineBound) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  // The coroutine binds the table and then stays suspended. A component that kept the coroutine's
  // state would later call into that suspended stack. In this Lua, coroutine.running() gives nil
  // on the main stack, which is what Ping records.
  Run(R"(
    t = {name = "t", Ping = function(self) pinged = coroutine.running() == nil end}
    local co = coroutine.create(function() cmp.luaTable = t; coroutine.yield() end)
    coroutine.resume(co)
  )");
  EXPECT_EQ(cmp->mLuaState, LuaManager::mainState());
  const int top = Top();
  EXPECT_TRUE(cmp->CallFunction("Ping"));
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(Value("pinged"), "true");
}

// Each row makes one assignment and checks the script hooks, the native lists and the table left
// bound. Assigning the same table again does nothing, and a value of the wrong type raises an
// error and leaves the old binding alone.
TEST_F(LuaCmpTest, AssigningLuaTableFollowsTheBindingProtocol) {
  struct Case {
    const char* name;
    const char* setup;   // run first, unchecked
    const char* assign;  // the assignment under test
    const char* error;   // its Lua error; empty: none
    const char* seen;    // the hooks' notes of the assignment
    const char* bound;   // the bound table's name afterwards; "nil": unbound
    int onBind, onDispose;
  };
  // When b replaces a, the bind hook runs for the outer assignment and again for the nested one,
  // which gives two notes, but the native bind list runs once. A failing bind hook is logged
  // instead of reaching the script, and the component ends up unbound. Without a bind hook the
  // table is bound, but the native list stays silent.
  const Case cases[] = {
      {"same table again", "a = {name = 'a'}; cmp.luaTable = a", "cmp.luaTable = a", "", "", "a", 0, 0},
      {"nil, never bound", "", "cmp.luaTable = nil", "", "", "nil", 0, 0},
      {"nil, bound", "a = {name = 'a'}; cmp.luaTable = a", "cmp.luaTable = nil", "", "dispose a true", "nil", 0, 1},
      {"a number", "a = {name = 'a'}; cmp.luaTable = a", "cmp.luaTable = 5",
       "LuaCmp.set_luaTable(LuaCmp cmp, LuaTable table = nil), the arg 2 must be LuaTable or nil", "", "a", 0, 0},
      {"nested bind", "", "cmp.luaTable = {name = 'b'}", "", "bind b|bind b", "b", 1, 0},
      {"another table", "a = {name = 'a'}; cmp.luaTable = a", "cmp.luaTable = {name = 'b'}", "",
       "bind b|bind b|dispose a true", "b", 1, 1},  // the nested assignment releases a
      {"failing bind hook", "", "cmp.luaTable = {name = 'f', failBind = true}", "", "bind f", "nil", 0, 0},
      {"no bind hook", "LuaCmp.Init(nil, OnDispose, nil, nil)", "cmp.luaTable = {name = 'c'}", "", "", "c", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets a new host and component, because the last row changes the hooks through
    // Init.
    Start();
    engine::Ref<LuaCmp> cmp = Add("cmp");
    Run(c.setup);
    // The handlers are added after the setup, so a table bound there isn't counted. Counters,
    // notes and log are then emptied, as they outlive a single row.
    Count(*cmp);
    bound_ = disposed_ = 0;
    Seen();
    log_.Clear();
    const int top = Top();
    if (*c.error) {
      EXPECT_EQ(ErrorOf(c.assign), c.error);
    } else {
      Run(c.assign);
    }
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Seen(), c.seen);
    // The `and` keeps an unbound component from raising an error on .name; the expression then
    // gives nil.
    EXPECT_EQ(Value("cmp.luaTable and cmp.luaTable.name"), std::string(c.bound) == "nil" ? "nil" : c.bound);
    EXPECT_EQ(cmp->NoTable(), std::string(c.bound) == "nil");
    EXPECT_EQ(bound_, c.onBind);
    EXPECT_EQ(disposed_, c.onDispose);
    EXPECT_EQ(log_.Contains(LogType::Exception, "bind broke"), std::string(c.name) == "failing bind hook");
    host_->DestroyImmediate();
  }
}

TEST_F(LuaCmpTest, ANestedBindHoldsOneReferenceAndReleasesTheOldTable) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Count(*cmp);
  // The table is local to the chunk, so once the chunk ends only the component's reference keeps
  // it alive.
  Run("local a = {name = 'a'}; kept[a] = true; cmp.luaTable = a");
  const int first = cmp->tableRef();
  Run("local b = {name = 'b'}; kept[b] = true; cmp.luaTable = b");
  EXPECT_EQ(bound_, 2);  // once per assignment, not per nested bind
  EXPECT_EQ(disposed_, 1);
  EXPECT_TRUE(Collected("a"));
  EXPECT_FALSE(Collected("b"));
  // The old reference went back to the registry: it names the new table or nothing.
  lua_rawgeti(L(), LUA_REGISTRYINDEX, first);
  cmp->PushTable(L());
  // At -2 is what the old reference number now names, at -1 the bound table. A slot given back
  // with luaL_unref holds a free-list number until luaL_ref hands it out again, so both a value
  // that isn't a table and the new table are right; only the old table would be a leak.
  EXPECT_TRUE(!lua_istable(L(), -2) || lua_rawequal(L(), -1, -2));
  lua_pop(L(), 2);
}

// The argument count is checked before anything changes. After that the arguments are applied from
// left to right, and the first bad one stops the call with the earlier ones already in effect.
TEST_F(LuaCmpTest, InitChecksItsArgumentsAndSetsTheHooksInOrder) {
  constexpr const char* kHead =
      "LuaCmp.Init(LuaFunction onLuaCmpBind, LuaFunction onLuaCmpDispose, LuaFunction onLuaCmpLoad, LuaFunction "
      "luaIs)";
  struct Case {
    const char* code;
    const char* error;  // after kHead
    bool bindHook, disposeHook;
  };
  // Start leaves both hooks set. In the third row the nil has cleared the bind hook before 3 is
  // refused, so only dispose remains. In the fourth, OnBind is set and dispose cleared before 'x'
  // is refused, which leaves the opposite. Four nils are valid and clear everything.
  const Case cases[] = {
      {"LuaCmp.Init(OnBind, OnDispose, OnLoad)", " requires 4 params", true, true},
      {"LuaCmp.Init(OnBind, OnDispose, OnLoad, nil, nil)", " requires 4 params", true, true},
      {"LuaCmp.Init(nil, 3, nil, nil)", " arg 2 must be a LuaFunction or nil", false, true},
      {"LuaCmp.Init(OnBind, nil, 'x', nil)", " arg 3 must be a LuaFunction or nil", true, false},
      {"LuaCmp.Init(nil, nil, nil, nil)", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Restores the hooks for each row; otherwise a row would start with what the previous one
    // left.
    Start();
    const int top = Top();
    if (*c.error) {
      EXPECT_EQ(ErrorOf(c.code), std::string(kHead) + c.error);
    } else {
      Run(c.code);
    }
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(HasLuaCmpHook(L(), LuaCmpHook::Bind), c.bindHook);
    EXPECT_EQ(HasLuaCmpHook(L(), LuaCmpHook::Dispose), c.disposeHook);
    host_->DestroyImmediate();
  }
}

TEST_F(LuaCmpTest, AFailingDisposeHookStillReleases) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Count(*cmp);
  Run("local a = {name = 'a', failDispose = true}; kept[a] = true; cmp.luaTable = a");
  const int top = Top();
  // The text is searched for rather than compared, because Lua puts the chunk position in front of
  // a string passed to error().
  EXPECT_NE(ErrorOf("cmp.luaTable = nil").find("dispose broke"), std::string::npos);
  EXPECT_EQ(Top(), top);
  EXPECT_TRUE(cmp->NoTable());
  EXPECT_EQ(disposed_, 1);
  EXPECT_TRUE(Collected("a"));

  // From native code: the error leaves Dispose after the release.
  Run("local b = {name = 'b', failDispose = true}; kept[b] = true; cmp.luaTable = b");
  // The C++ caller gets the exception, but only after the table was released and the dispose list
  // run. The count of 2 includes the script's assignment above.
  EXPECT_THROW(cmp->Dispose(), script::ScriptError);
  EXPECT_EQ(Top(), top);
  EXPECT_TRUE(cmp->NoTable());
  EXPECT_EQ(disposed_, 2);
  EXPECT_TRUE(Collected("b"));
}

TEST_F(LuaCmpTest, DestructionClearsOnBindLuaThenDisposes) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Count(*cmp);
  Run("local a = {name = 'a'}; kept[a] = true; cmp.luaTable = a");
  Seen();
  cmp->gameObject()->DestroyImmediate();
  // rfind with position 0 tests for a prefix, so the rest of the note isn't fixed here.
  EXPECT_EQ(Seen().rfind("dispose a", 0), 0u);
  EXPECT_EQ(disposed_, 1);
  EXPECT_TRUE(Collected("a"));
  // A component that never had a table must not run the dispose hook when it is destroyed.
  engine::Ref<LuaCmp> unbound = Add("unbound");
  unbound->gameObject()->DestroyImmediate();
  EXPECT_EQ(Seen(), "");
}

// Both handlers are in the list when the table is bound, but the target of the first is dead. A
// total of 10 means only the second ran: 11 would mean the dead one was called, 0 that the list
// stopped at it.
TEST_F(LuaCmpTest, HandlersOfDestroyedTargetsAreSkipped) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  engine::Ref<LuaCmp> other = Add("other");
  int calls = 0;
  cmp->onBindLua.push_back(Callback<void()>(other.Get(), [&calls] { ++calls; }));
  cmp->onBindLua.push_back(Callback<void()>(this, [&calls] { calls += 10; }));
  other->gameObject()->DestroyImmediate();
  Run("cmp.luaTable = {name = 'a'}");
  EXPECT_EQ(calls, 10);
}

TEST_F(LuaCmpTest, AHostRestartLeavesOldComponentsInertAndTheNewStateWithoutHooks) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Count(*cmp);
  Run("cmp.luaTable = {name = 'a', Ping = function() end}");
  ASSERT_FALSE(cmp->NoTable());
  // The component outlives the host and its script state. From here on it must act as unbound, and
  // Dispose must not reach for the old state or run the native list.
  host_->DestroyImmediate();
  Frame();
  EXPECT_TRUE(cmp->NoTable());
  EXPECT_FALSE(cmp->CallFunction("Ping"));
  cmp->Dispose();
  EXPECT_EQ(disposed_, 0);

  // Hooks belong to a script state, so those set in the old one are gone. Started with an empty
  // script, the new state has none until Init is called.
  Start("");
  for (LuaCmpHook hook : {LuaCmpHook::Bind, LuaCmpHook::Dispose, LuaCmpHook::Load, LuaCmpHook::Is}) {
    EXPECT_FALSE(HasLuaCmpHook(L(), hook));
  }
  engine::Ref<LuaCmp> fresh = Add("fresh");
  bound_ = disposed_ = 0;
  Count(*fresh);
  Run("fresh.luaTable = {}");
  EXPECT_FALSE(fresh->NoTable());
  EXPECT_EQ(bound_, 0);  // no hook: bound without OnBindLua
  // The new state has its own globals, so the old component has to be pushed again before a script
  // can read it.
  script::PushObject(L(), cmp.Get());
  lua_setglobal(L(), "cmp");
  EXPECT_EQ(Value("cmp.luaTable"), "nil");
  cmp->gameObject()->DestroyImmediate();
  EXPECT_EQ(disposed_, 0);
}

// The component is enabled when it is added, before it has a table, so that first OnEnable finds
// nothing to call. Start comes with the first frame, and only the later switch off and on gives
// the other two notes.
TEST_F(LuaCmpTest, LifeCycleMomentsCallTheTable) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Run(R"(cmp.luaTable = {name = 'a',
    Start = function() note("Start") end,
    OnEnable = function() note("OnEnable") end,
    OnDisable = function() note("OnDisable") end})");
  Seen();
  Frame();
  cmp->gameObject()->SetActive(false);
  cmp->gameObject()->SetActive(true);
  EXPECT_EQ(Seen(), "Start|OnDisable|OnEnable");
}

// ---------------------------------------------------------------------------
// Typed calls

TEST_F(LuaCmpTest, TypedCallsPushTheirKindsAndReadOneResult) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  // Five counts self with the rest, so five arguments give 6. The null game object arrives as nil
  // and is still counted, and c.Clone shows that the vector came as a Vector2 with its methods.
  Run(R"(cmp.luaTable = {name = 'a',
    Five = function(self, ...)
      local a, b, c, d, e = ...
      got = string.format("%d %s %s %s %s %s", select('#', self, ...), tostring(a), tostring(b),
                          tostring(c.Clone and c.x .. "," .. c.y), tostring(d == cmp), tostring(e))
    end,
    Nothing = function() end,
    Many = function() return true, 1, 2 end,
    Twice = function(self, n) return n * 2 end,
    Flip = function(self, v) return Vector2.New(v.y, v.x) end,
    Text = function() return "no" end})");
  const int top = Top();
  EXPECT_TRUE(cmp->CallFunction("Five", true, 7, engine::Vector2(1.5f, 2), cmp.Get(),
                                static_cast<engine::GameObject*>(nullptr)));
  EXPECT_EQ(Value("got"), "6 true 7 1.5,2 true nil");

  bool flag = false;
  // Only the first result is read; the 1 and 2 that Many also returns are dropped and must not
  // stay on the stack.
  EXPECT_TRUE(cmp->CallFunction("Many", LuaCmp::Out(flag)));
  EXPECT_TRUE(flag);
  int twice = 0;
  EXPECT_TRUE(cmp->CallFunction("Twice", LuaCmp::Out(twice), 21));
  EXPECT_EQ(twice, 42);
  engine::Vector2 flipped;
  EXPECT_TRUE(cmp->CallFunction("Flip", LuaCmp::Out(flipped), engine::Vector2(1, 2)));
  EXPECT_EQ(flipped, engine::Vector2(2, 1));
  // The values of a span become separate arguments: n is 3 and the result 6, while the empty
  // second value is ignored by Twice. Passed as a single table, n * 2 would raise an error.
  std::vector<engine::Value> list = {engine::Value(3), engine::Value()};
  EXPECT_TRUE(cmp->CallFunction("Twice", LuaCmp::Out(twice), std::span<const engine::Value>(list)));
  EXPECT_EQ(twice, 6);
  EXPECT_EQ(Top(), top);

  struct Bad {
    const char* fn;
    const char* error;
  };
  // A result isn't converted: neither nil nor a string is taken as a boolean, and both raise an
  // error after the function has already run.
  for (const Bad& b : {Bad{"Nothing", "boolean expected, got nil"}, Bad{"Text", "boolean expected, got string"}}) {
    SCOPED_TRACE(b.fn);
    flag = true;
    try {
      cmp->CallFunction(b.fn, LuaCmp::Out(flag));
      ADD_FAILURE() << "no error";
    } catch (const script::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(Top(), top);
  }

  // If nothing is called, the output is reset to its default instead of keeping the old value:
  // true becomes false, and 5 becomes 0 below. A caller can tell this from a real result only by
  // the return value.
  flag = true;
  EXPECT_FALSE(cmp->CallFunction("Missing", LuaCmp::Out(flag), 1));
  EXPECT_FALSE(flag);
  Run("cmp.luaTable = nil");
  twice = 5;
  EXPECT_FALSE(cmp->CallFunction("Twice", LuaCmp::Out(twice), 1));
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(Top(), top);
}

// The app table has no function for focus changes, so those two calls leave no note. The item's
// table does have OnApplicationPause, but its component doesn't forward the event, so "item" never
// appears.
TEST_F(LuaCmpTest, AppComponentForwardsPauseAndFocusToItsTable) {
  Start();
  engine::Ref<LuaCmpApp> app = Add<LuaCmpApp>("app");
  engine::Ref<LuaCmpItem> item = Add<LuaCmpItem>("item");
  Run(R"(app.luaTable = {OnApplicationPause = function(self, paused) note("pause " .. tostring(paused)) end}
         item.luaTable = {OnApplicationPause = function() note("item") end})");
  Seen();
  engine::Application::SetFocused(false);
  engine::Application::SetPaused(true);
  engine::Application::SetPaused(false);
  engine::Application::SetFocused(true);
  EXPECT_EQ(Seen(), "pause true|pause false");
  EXPECT_EQ(Value("item == item and item ~= app"), "true");
  EXPECT_EQ(item->gameObject()->GetComponent<LuaCmp>().Get(), item.Get());
}

// ---------------------------------------------------------------------------
// Where the layers above add members

TEST_F(LuaCmpTest, BinderHooksAddMembersToTheEngineClasses) {
  // Only names known to the binder are accepted, and SetHook reports an unknown one by returning
  // false.
  EXPECT_FALSE(LuaBinder::SetHook("Engine.Nothing", [](lua_State*) {}));
  for (const char* name : {"Engine.Component", "Engine.GameObject"}) {
    LuaBinder::SetHook(name, [](lua_State* L) {
      script::Registrar(L).Function("Probe", [](lua_State* S) {
        lua_pushstring(S, "probe");
        return 1;
      });
    });
  }
  bool after = false;
  // The hook holds a reference to a local variable, and the binder keeps hooks beyond the host. It
  // has to be removed before the test ends, or a later start would write to a variable that no
  // longer exists.
  LuaBinder::SetHook("AfterEngineClasses", [&after](lua_State* L) {
    script::Registrar::PushClassTable(L, "Engine.Transform");
    after = !lua_isnil(L, -1);
    lua_pop(L, 1);
  });
  // The hooks are run while the new state's classes are set up, so they have to be in place before
  // this call.
  Start("");
  for (const char* name : {"Engine.Component", "Engine.GameObject", "Engine.Behaviour", "LuaCmp"}) {
    SCOPED_TRACE(name);
    // Behaviour and LuaCmp had no hook of their own; they find Probe through their base class.
    EXPECT_EQ(Value(std::string(name) + ".Probe()"), "probe");
  }
  EXPECT_EQ(Value("Engine.Transform.Probe()"), "probe");  // a component too
  EXPECT_TRUE(after);
  for (const char* name : {"Engine.Component", "Engine.GameObject", "AfterEngineClasses"}) {
    LuaBinder::SetHook(name, {});
  }
}

// ---------------------------------------------------------------------------
// Pooled runs

// The fixture reads the main state with raw calls after a chunk has run; while a
// run shares the universe, those must hold it too, or they race the run (a pooled
// run gets in as soon as the chunk gives the universe up). Globals that go through
// metamethods tell, at the raw read and the raw write, whether the lock was held.
TEST_F(LuaCmpTest, FixtureEntriesHoldASharedUniverse) {
  Start();
  {
    // This raw access needs the universe as well. The block ends the guard before Run, which
    // enters by itself.
    script::UniverseGuard universe(L());
    lua_pushcfunction(L(), [](lua_State* L) {
      lua_pushboolean(L, script::UniverseLockOf(L)->HeldByMe());
      return 1;
    });
    lua_setglobal(L(), "held");
  }
  // The two tables are created before the metatable is set, so they are plain globals and don't
  // trigger it. Later globals go to store and never into _G itself, which keeps both metamethods
  // firing on every access. Each one notes the name if the lock isn't held at that moment.
  Run(R"(
    unheld, store = {}, {}
    setmetatable(_G, {
      __newindex = function(_, k, v) if not held() then unheld[#unheld + 1] = k end store[k] = v end,
      __index = function(_, k) if not held() then unheld[#unheld + 1] = k end return store[k] end})
  )");
  script::MarkShared(L(), true);  // as while a run is queued or working
  const std::string value = Value("40 + 2");
  // Add stores the component in a global, which exercises the raw write; Value above covers the
  // raw read.
  Add("added");
  script::MarkShared(L(), false);
  EXPECT_EQ(value, "42");
  EXPECT_EQ(Value("table.concat(unheld, ',')"), "");
  Run("setmetatable(_G, nil)");
}

// While a pooled run works in the main universe, the frame loop's calls into the
// components' tables hold the universe: each waits until the run gives it up (debug
// builds stop at an entry that does not).
TEST_F(LuaCmpTest, FrameLoopCallsHoldTheUniverseWhileAPooledRunWorksInIt) {
  // The pool is set up before the script starts, since ThreadManager.Run needs it, and taken down
  // again at the end of the test.
  ThreadManager::Reset();
  ASSERT_NE(ThreadManager::Init(), nullptr);
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  engine::Ref<LuaCmp> gone = Add("gone");
  // The run loops until release becomes true. Both it and Poke create many small tables, so
  // allocation and collection go on from two threads, and a call that entered without the universe
  // would clash with them.
  Run(R"(
    calls = 0
    local function count() calls = calls + 1 end
    cmp.luaTable = {name = 'a', Start = count, OnEnable = count, OnDisable = count,
      Poke = function(t, n) calls = calls + n; local junk = {} for i = 1, 50 do junk[i] = {i} end end}
    gone.luaTable = {name = 'gone'}
    release, spins = false, 0
    td = ThreadManager.Run(function()
      while not release do
        spins = spins + 1
        local junk = {} for i = 1, 50 do junk[i] = {i} end
        ThreadManager.RunM(function() end)
      end
    end))");
  // Frames have to go on while waiting, so that the main thread's share of the pooled work gets
  // done.
  ASSERT_TRUE(test::PollUntil([&] { return script::IsShared(L()); }, [&] { Frame(); }));
  for (int i = 0; i < 20; ++i) {
    Frame();
    cmp->gameObject()->SetActive(false);
    cmp->gameObject()->SetActive(true);
    EXPECT_TRUE(cmp->CallFunction("Poke", 1));
    // Destroyed in the middle of the loop, so that the dispose hook and the release of the table
    // also meet a working run.
    if (i == 10) gone->gameObject()->DestroyImmediate();  // its release enters the universe too
  }
  // On a loaded machine the run may not have looped yet: let it, so it works in the
  // universe beside the frames at least once.
  ASSERT_TRUE(test::PollUntil([&] { return Value("spins") != "0"; }, [&] { Frame(); }));
  // Nothing else ends the loop in the run, so the wait for isDone below depends on this line.
  Run("release = true");
  auto td = LuaThreadManagerExtend::Records().at(0);
  ASSERT_TRUE(test::PollUntil([&] { return td->isDone(); }, [&] { Frame(); }));
  Frame();
  EXPECT_FALSE(script::IsShared(L()));
  // The sum is 1 + 20 * 2 + 20 = 61. The enable at Add came before the table was bound and isn't
  // part of it.
  EXPECT_EQ(Value("calls"), "61");  // Start, 20 times off and on, 20 pokes
  // Each table gives two bind notes because of the nested assignment. Only gone has been disposed
  // at this point; cmp is still bound.
  EXPECT_EQ(Seen(), "bind a|bind a|bind gone|bind gone|dispose gone true");
  LuaThreadManagerExtend::ResetForTests();
  ThreadManager::Reset();
}

}  // namespace
}  // namespace orlith
