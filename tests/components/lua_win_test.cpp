// Script windows and pages: settings copied into the bound table, the window
// operations, the float behaviour on the toolkit's press notification, and the
// script variables.

#include "components/windows/lua_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/transform.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "ui/buttons/win_button.h"
#include "tests/components/windows_fixture.h"

namespace orlith {
namespace {

using test::StillAdapter;

// The bind hook completes the bind itself (a nested assignment), so OnBindLua runs.
constexpr const char* kEntry = R"(
  seen = {}
  function note(s) seen[#seen + 1] = s end
  function OnBind(t, cmp)
    if rawget(t, "__binding") then return end
    t.__binding = true
    cmp.luaTable = t
    t.__binding = nil
  end
  LuaCmp.Init(OnBind, nil, nil, nil)
  function Window(name)
    return {
      name = name,
      Enter = function(self, arg) note("enter " .. name .. " " .. tostring(arg)) end,
      Exit = function(self) note("exit " .. name) end,
      Refresh = function(self) note("refresh " .. name) end,
      Help = function(self) note("help " .. name) end,
    }
  end
  -- The kinds of the keys a bind put into t, sorted, as "key=kind".
  function Kinds(t)
    local out = {}
    for k, v in pairs(t) do
      if k ~= "name" and type(v) ~= "function" then out[#out + 1] = k .. "=" .. type(v) end
    end
    table.sort(out)
    return table.concat(out, " ")
  end
)";

// Runs script windows and pages against the toolkit's global press notification. That notification
// is shared and may already have listeners, so presses_ keeps the count from SetUp and Handlers()
// reports only the difference.
class LuaWinTest : public test::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // Types have to be registered before a test adds panels or adapters to its objects.
    toolkit::EnsureToolkitTypes();
    engine::EnsureRegistered<StillAdapter>();
    presses_ = toolkit::OnGlobalPress().Count();
  }
  void TearDown() override {
    WindowsTest::TearDown();
  }
  // Handlers added since the test began.
  size_t Handlers() const { return toolkit::OnGlobalPress().Count() - presses_; }
  // Raises the notification directly, without any input; `pressed` false stands for a release.
  static void Press(engine::GameObject* go, bool pressed = true) { toolkit::RaiseGlobalPress(go, pressed); }

  size_t presses_ = 0;
};

TEST_F(LuaWinTest, BindCopiesTheSettingsWithTheirKindsAndTheAdapterOnlyWhenFound) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> plain = Add<LuaWin>("plain");
  // The settings are written before the table is assigned, because the bind copies them at that
  // moment. Those for hiding, life time and size differ from the defaults true, 10 and 0, so a
  // copy of defaults would be noticed.
  plain->mAutoHide = false;
  plain->mIsFixed = true;
  plain->mMutex = 3;
  plain->mSort = -2;
  plain->mLifeTime = 2.5f;
  plain->mSizeStyle = LuaWin::SizeStyle::FullScreen;
  plain->mRect = engine::Rect(1, 2, 30, 40);
  const int top = Top();
  // This assignment runs OnBind, which assigns the same table again to complete the bind. The
  // __binding mark makes the nested OnBind return at once; without it the two would call each
  // other endlessly. The mark is removed afterwards, so it does not appear among the kinds below.
  Run("plain.luaTable = Window('plain')");
  EXPECT_EQ(Top(), top);
  // Kinds leaves out the name and the functions that Window() supplied, so what remains was put
  // there by the bind. mAnima is absent because this object has no adapter.
  EXPECT_EQ(Value("Kinds(plain.luaTable)"),
            "mAutoHide=boolean mFloatLower=boolean mIsBackLayer=boolean mIsFixed=boolean mIsFloat=boolean "
            "mLifeTime=number mMutex=number mNoCover=boolean mRect=table mSizeStyle=number mSort=number");
  // Rect.Get must stand last in the list: Lua keeps all results of a call only in the final
  // position and cuts it to one anywhere else. FullScreen arrives as the number 2.
  EXPECT_EQ(Value("(function(t) return table.concat({tostring(t.mAutoHide), tostring(t.mIsFixed), t.mMutex, t.mSort, "
                  "t.mLifeTime, t.mSizeStyle, Rect.Get(t.mRect)}, ' ') end)(plain.luaTable)"),
            "false true 3 -2 2.5 2 1 2 30 40");

  engine::Ref<LuaWin> animated = Add<LuaWin>("animated");
  engine::Ref<StillAdapter> adapter = animated->gameObject()->AddComponent<StillAdapter>();
  Run("animated.luaTable = Window('animated')");
  // rawget looks at the table alone, so a value supplied through a metatable would not pass. The
  // test against nil is needed because two missing adapters would also compare equal.
  EXPECT_EQ(Value("rawget(animated.luaTable, 'mAnima') == animated.anima and animated.anima ~= nil"), "true");
  EXPECT_EQ(animated->mAnima.Raw(), adapter.Raw());

  engine::Ref<LuaPage> page = Add<LuaPage>("page");
  page->mMutex = 7;
  page->mLifeTime = 1.5f;
  page->gameObject()->AddComponent<StillAdapter>();
  Run("page.luaTable = {}");
  // A page stores its adapter under mAnim, not mAnima as a window does, and copies only its mutex
  // and life time besides.
  EXPECT_EQ(Value("Kinds(page.luaTable)"), "mAnim=userdata mLifeTime=number mMutex=number");
  EXPECT_EQ(Value("page.luaTable.mMutex .. ' ' .. page.luaTable.mLifeTime"), "7 1.5");
}

// The host's rectangle push leaves an error text when it cannot build one; the
// table must not receive that text as its "mRect".
TEST_F(LuaWinTest, WithoutARectangleFormTheBoundsStayOutOfTheTable) {
  // The stub joins the entry script, so it is in place before the first bind. New raises while Get
  // exists, which makes building a rectangle the only step that fails.
  Start(std::string(kEntry) + " Rect = {New = function() error('no rects') end, Get = function() end}");
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  Run("w.luaTable = Window('w')");
  EXPECT_EQ(Value("rawget(w.luaTable, 'mRect')"), "nil");
  EXPECT_EQ(Value("w.bounds"), "nil");
  EXPECT_EQ(Value("w.luaTable.mAutoHide"), "true") << "the other keys are set";
}

TEST_F(LuaWinTest, OperationsCallTheirFunctionsAndReturnFallsBackToExit) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  w->Return();  // unbound: nothing
  Run("w.luaTable = Window('w')");
  w->Open(engine::Value(5));
  w->Refresh();
  w->Help();
  w->Return();
  w->Close();
  // Window() defines no Return, so Return() calls Exit, and Close() calls it as well; hence the
  // two exits.
  EXPECT_EQ(Seen(), "enter w 5|refresh w|help w|exit w|exit w");
  Run("w.luaTable.Return = function() note('return') end");
  w->Return();
  // With both functions gone there is nothing left to fall back to, so the next Return() adds no
  // record and raises no error.
  Run("w.luaTable.Return = nil; w.luaTable.Exit = nil");
  w->Return();
  EXPECT_EQ(Seen(), "return");
}

TEST_F(LuaWinTest, AWindowButtonDrivesAScriptWindow) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  engine::Ref<WinButton> button = Add<WinButton>("button");
  Add<LuaCmp>("plain");
  Run("w.luaTable = Window('w')");
  // Action 2 is Return. The button takes the script window through its IWin interface, which a
  // plain LuaCmp lacks, as the error further down shows.
  Run("button.win = w; button.action = 2; button.refreshCD = 1.5");
  // Compared as interface pointers, since the IWin part may lie at another address in the object
  // than the component itself.
  EXPECT_EQ(button->win(), static_cast<IWin*>(w.Get()));
  EXPECT_EQ(button->mAction, WinButton::Action::Return);
  EXPECT_FLOAT_EQ(button->mRefreshCd, 1.5f);
  EXPECT_EQ(Value("button.win == w and button.action == 2 and button.refreshCD == 1.5"), "true");
  button->OnClick();
  EXPECT_EQ(Seen(), "exit w") << "no Return: Exit";
  EXPECT_EQ(ErrorOf("button.win = plain"), "IWin expected, got LuaCmp");
  Run("button.win = nil");
  EXPECT_EQ(button->win(), nullptr);
  button->OnClick();
  EXPECT_EQ(Seen(), "");
}

TEST_F(LuaWinTest, PageOperationsCallTheFunctionsOfTheirNames) {
  StartWithRect(kEntry);
  engine::Ref<LuaPage> page = Add<LuaPage>("page");
  page->Show();  // unbound: nothing
  // Each pass of a Lua loop has its own f, so every function notes its own name. Only Init
  // receives an argument; the others show nil.
  Run(R"(page.luaTable = {}
    for _, f in ipairs({"Init", "Show", "Hide", "Refresh", "Help"}) do
      page.luaTable[f] = function(self, arg) note(f .. " " .. tostring(arg)) end
    end)");
  page->Init(engine::Value("data"));
  page->Show();
  page->Hide();
  page->Refresh();
  page->Help();
  EXPECT_EQ(Seen(), "Init data|Show nil|Hide nil|Refresh nil|Help nil");
  Run("page.mutex = 4.9; page.lifeTime = 3");
  // 4.9 is cut to 4 because the mutex is a whole number.
  EXPECT_EQ(page->mMutex, 4);
  EXPECT_EQ(Value("page.mutex .. ' ' .. page.lifeTime .. ' ' .. tostring(page.anima)"), "4 3 nil");
}

TEST_F(LuaWinTest, AFloatingWindowClosesOnAPressOutsideItOnly) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("child");
  child->transform()->SetParent(w->transform(), false);
  // Two levels below the window, so the test for "inside" must climb the whole chain of parents
  // and not stop at the direct one.
  engine::Ref<engine::GameObject> grandchild = engine::GameObject::Create("grandchild");
  grandchild->transform()->SetParent(child->transform(), false);
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  Run("w.luaTable = Window('w')");
  Seen();

  // Written true three times: one subscription, one "Exit" a press.
  Run("w.isFloat = true; w.isFloat = true; w.isFloat = true");
  EXPECT_EQ(Handlers(), 1u);
  Press(other.Get());
  EXPECT_EQ(Seen(), "exit w");
  Press(w->gameObject());
  Press(child.Get());
  Press(grandchild.Get());
  Press(other.Get(), false);
  EXPECT_EQ(Seen(), "") << "own object, children and releases";
  Press(nullptr);
  EXPECT_EQ(Seen(), "exit w") << "a press on nothing is outside";

  // A new table binds with mIsFloat set: still one subscription.
  Run("w.luaTable = Window('w2')");
  EXPECT_EQ(Handlers(), 1u);
  Press(other.Get());
  EXPECT_EQ(Seen(), "exit w2");

  // floatLower leaves the subscription alone; false unsubscribes; again is harmless.
  Run("w.floatLower = true; w.floatLower = false");
  EXPECT_EQ(Handlers(), 1u);
  Run("w.isFloat = false; w.isFloat = false");
  EXPECT_EQ(Handlers(), 0u);
  Press(other.Get());
  // floatLower only narrows which presses count for a window that already floats. Set on its own
  // it must not subscribe, so the press after it stays without effect.
  Run("w.floatLower = true");
  Press(other.Get());
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(Value("w.isFloat"), "false");
}

TEST_F(LuaWinTest, TheHandlerLeavesAtDisposeAndDestruction) {
  StartWithRect(kEntry);
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  engine::Ref<LuaWin> disposed = Add<LuaWin>("disposed");
  Run("disposed.luaTable = Window('disposed'); disposed.isFloat = true");
  // Clearing the table has to unsubscribe as well, although isFloat was never written false.
  Run("disposed.luaTable = nil");
  EXPECT_EQ(Handlers(), 0u);
  Press(other.Get());
  EXPECT_EQ(Seen(), "");

  // Bound or never bound, a destroyed window keeps no handler.
  engine::Ref<LuaWin> bound = Add<LuaWin>("bound");
  Run("bound.luaTable = Window('bound'); bound.isFloat = true");
  engine::Ref<LuaWin> unbound = Add<LuaWin>("unbound");
  // A window subscribes even without a table, which makes the count 2. Its handler must therefore
  // go with the component and cannot depend on a table being disposed.
  Run("unbound.isFloat = true");
  EXPECT_EQ(Handlers(), 2u);
  bound->gameObject()->DestroyImmediate();
  unbound->gameObject()->DestroyImmediate();
  // A handler that outlived its window would be called at the next press for a destroyed
  // component.
  EXPECT_EQ(Handlers(), 0u);
  Press(other.Get());
  EXPECT_EQ(Seen(), "");
}

TEST_F(LuaWinTest, AFloatingLowerWindowIgnoresPressesOnPanelsDrawnAboveIt) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  w->gameObject()->AddComponent<toolkit::Panel>()->set_depth(5);
  // Both settings are written straight into the fields, so it is the bind that has to notice them
  // and subscribe; no script property is involved.
  w->mIsFloat = true;
  w->mFloatLower = true;
  Run("w.luaTable = Window('w')");
  EXPECT_EQ(Handlers(), 1u);
  struct Case {
    int depth;
    const char* seen;
  };
  // The window's panel has depth 5. A press on depth 6 lies above it and is ignored, while an
  // equal depth does not count as above, so 5 closes the window just as 4 does.
  const Case cases[] = {{6, ""}, {5, "exit w"}, {4, "exit w"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
    other->AddComponent<toolkit::Panel>()->set_depth(c.depth);
    engine::Ref<engine::GameObject> widget = engine::GameObject::Create("widget");
    // The pressed widget has no panel of its own; its depth comes from the panel on its parent.
    widget->transform()->SetParent(other->transform(), false);
    Press(widget.Get());
    EXPECT_EQ(Seen(), c.seen);
    other->DestroyImmediate();
  }
  engine::Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  Press(bare.Get());
  EXPECT_EQ(Seen(), "exit w") << "no panel above the pressed object";
}

TEST_F(LuaWinTest, ScriptVariablesReadAndWriteTheSettings) {
  StartWithRect(kEntry);
  engine::Ref<LuaWin> w = Add<LuaWin>("w");
  // table.concat accepts only strings and numbers, so the boolean and the two missing objects go
  // through tostring. Depth and alpha read 0 while there is no panel.
  EXPECT_EQ(Value("table.concat({tostring(w.autoHide), w.lifeTime, w.sizeStyle, w.depth, w.alpha, tostring(w.panel), "
                  "tostring(w.anima)}, ' ')"),
            "true 10 0 0 0 nil nil");
  // Without a panel depth and alpha ignore writes.
  Run("w.depth = 4; w.alpha = 0.5");
  EXPECT_EQ(Value("w.depth .. ' ' .. w.alpha"), "0 0");
  // Fractions are cut towards zero: 2.7 gives 2, -2.7 gives -2 where rounding down would give -3,
  // and 3.9 gives 3, which is Custom. The sum of mutex and sort is therefore 0.
  Run("w.mutex = 2.7; w.sort = -2.7; w.sizeStyle = 3.9; w.lifeTime = 0.25; w.bounds = Rect.New(1, 2, 3, 4)");
  EXPECT_EQ(w->mMutex, 2);
  EXPECT_EQ(w->mSort, -2);
  EXPECT_EQ(w->mSizeStyle, LuaWin::SizeStyle::Custom);
  EXPECT_FLOAT_EQ(w->mLifeTime, 0.25f);
  EXPECT_EQ(Value("table.concat({Rect.Get(w.bounds)}, ' ')"), "1 2 3 4");
  EXPECT_EQ(Value("w.mutex + w.sort"), "0");

  // With a panel they reach it.
  toolkit::Panel* panel = w->gameObject()->AddComponent<toolkit::Panel>().Get();
  Run("w.depth = 4; w.alpha = 0.5");
  EXPECT_EQ(panel->depth(), 4);
  EXPECT_FLOAT_EQ(panel->alpha(), 0.5f);
  EXPECT_EQ(Value("w.panel ~= nil and w.depth == 4"), "true");

  // "anima": a written adapter is kept; nil makes the next read look again.
  engine::Ref<StillAdapter> first = w->gameObject()->AddComponent<StillAdapter>();
  engine::Ref<engine::GameObject> elsewhere = engine::GameObject::Create("elsewhere");
  engine::Ref<StillAdapter> second = elsewhere->AddComponent<StillAdapter>();
  script::PushObject(L(), second.Get());
  lua_setglobal(L(), "second");
  Run("w.anima = second");
  EXPECT_EQ(w->mAnima.Raw(), second.Raw());
  Run("w.anima = nil");
  EXPECT_FALSE(w->mAnima.Live());
  // Reading the property is what starts the new search and stores its result, so the check of
  // mAnima after it depends on this line.
  EXPECT_EQ(Value("w.anima == second"), "false");
  EXPECT_EQ(w->mAnima.Raw(), first.Raw());

  EXPECT_EQ(ErrorOf("w.mutex = 'many'"), "number expected, got string");
  // Lua would treat 1 as true in a condition, but the property takes real booleans only.
  EXPECT_EQ(ErrorOf("w.isFloat = 1"), "boolean expected, got number");
}

}  // namespace
}  // namespace orlith
