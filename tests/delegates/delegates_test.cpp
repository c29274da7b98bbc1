/*
 * Checks the bridge that turns Lua functions into typed native callbacks: registration, calls and
 * their conversions, the boxes scripts hold, wrapper reuse and removal. Each test gets a new Lua
 * state, writes its functions as script source, fetches them by global name and binds them through
 * the factory or CreateDelegate. The Hub library lets scripts edit gEvent, a process-wide list, so
 * the fixture empties it before and after each test. Some tests clear the delegate registry; SetUp
 * runs Init first, so the next test finds it filled again.
 */
#include "delegates/lua_delegate_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/core/single_asset_loader.h"
#include "platform/toolkit/controls/child_layout.h"
#include "platform/toolkit/controls/event_list.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/engine/game_object.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"
#include "tests/support/lua_state.h"
#include "util/reflection/reflect_helper.h"

namespace orlith {
namespace {

namespace dt = delegate_types;
using script::LuaFunctionPtr;
using script::LuaTablePtr;

// The bridges hand native code the callback types it stores.
template <class Native, class Row>
constexpr bool kServes = std::is_constructible_v<Native, Row>;
// These fail the build, not a test, when a row can no longer construct the native type that stores
// it. The check is for construction, not for identical types, so a row may differ from the native
// type as long as the conversion exists.
static_assert(kServes<AssetLoader::OnAssetLoad, dt::AssetLoader_OnAssetLoad>);
static_assert(kServes<std::function<void(bool)>, dt::PackTexture_OnPackTextureChanged>);
static_assert(kServes<Asset::WeightComp, dt::Comparison_Asset>);
static_assert(kServes<toolkit::Widget::PostFill, dt::toolkit_Widget_PostFill>);
static_assert(kServes<toolkit::EventList::Callback, dt::toolkit_EventList_Callback>);
static_assert(kServes<toolkit::Panel::ClipMove, dt::toolkit_Panel_ClipMove>);
static_assert(kServes<toolkit::ChildLayout::Comparison, dt::Comparison_engine_Transform>);
static_assert(kServes<toolkit::InputField::Validator, dt::toolkit_InputField_Validator>);
static_assert(kServes<toolkit::ScrollView::Handler, dt::toolkit_ScrollView_Handler>);
static_assert(kServes<toolkit::ProgressBar::Handler, dt::toolkit_ProgressBar_Handler>);
static_assert(kServes<engine::Log::Handler, dt::engine_Log_Handler>);
static_assert(kServes<engine::Event<engine::Ref<engine::Scene>, engine::LoadSceneMode>::Listener,
                      dt::engine_EventAction_engine_Scene_engine_LoadSceneMode>);
static_assert(kServes<toolkit::InputHooks::KeyStateQuery, dt::toolkit_InputHooks_KeyStateQuery>);
static_assert(kServes<toolkit::InputHooks::TouchLookup, dt::toolkit_InputHooks_TouchLookup>);
static_assert(kServes<toolkit::InputHooks::TouchQuery, dt::toolkit_InputHooks_TouchQuery>);
static_assert(kServes<toolkit::InputHooks::KeyEvent, dt::toolkit_InputHooks_KeyEvent>);

// A native list that scripts add callbacks of row 4 to and remove them from, as a
// binding of a multicast event would.
struct IntEvent {
  // Tests as false when it has no entries, and returns to that state once the last one is removed.
  dt::Action_int listeners;
};
// Global because the two functions below are plain Lua C functions, which have nowhere to capture
// a list.
IntEvent gEvent;

int AddListener(lua_State* L) {
  // The argument is converted before the assignment, so a value of the wrong type raises its error
  // and leaves the list as it was. Combine returns the joined list, hence the store back into the
  // field.
  gEvent.listeners = dt::Action_int::Combine(gEvent.listeners, script::Check<dt::Action_int>(L, 1));
  return 0;
}
int RemoveListener(lua_State* L) {
  // Removal goes by the Lua function itself, so a script can pass the same function it added and
  // need not keep a callback object. One call takes off one entry, and a function that is not in
  // the list changes nothing.
  gEvent.listeners = script::RemoveDelegate(gEvent.listeners, script::ToLuaFunction(L, 1));
  return 0;
}

class Delegates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Init may run any number of times, and is needed here even late in the run because an earlier
    // test may have left the registry empty.
    LuaDelegateFactory::Init();
    state = script::LuaState::Create();
    state->Start();
    L = state->L();
    gEvent = {};
    script::Registrar r(L);
    r.BeginStaticLib("Hub");
    r.Function("Add", AddListener);
    r.Function("Remove", RemoveListener);
    r.EndStaticLib();
  }
  void TearDown() override {
    // The entries hold handles to Lua functions, so they go while the state that owns those
    // functions still exists.
    gEvent = {};
    state->Dispose();
  }

  void Run(const std::string& code) { state->DoString(code, "test"); }
  LuaFunctionPtr Fn(const std::string& path) { return state->GetFunction(path); }
  double Number(const std::string& global) {
    lua_getglobal(L, global.c_str());
    // A missing global or a non-number reads as 0 here, so an expected 0 would not prove that the
    // script set anything.
    double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
  }
  std::string Text(const std::string& expr) {
    // The expression goes through a global because Run hands nothing back. It is evaluated by
    // Lua's own tostring, so objects show as a script would see them.
    Run("__text = tostring(" + expr + ")");
    lua_getglobal(L, "__text");
    // The characters belong to Lua and are sure to last only while the value is on the stack, so
    // they are copied before the pop.
    std::string s = lua_tostring(L, -1);
    lua_pop(L, 1);
    return s;
  }

  std::shared_ptr<script::LuaState> state;
  // Borrowed from state and unusable after Dispose.
  lua_State* L = nullptr;
};

// ---- registration

TEST_F(Delegates, InitRegistersEveryRowOnceAndBindsEverySlotToTheFactory) {
  // The second round shows that a repeated Init adds no rows and leaves the slots bound as before.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LuaDelegateFactory::Init();
    EXPECT_EQ(script::DelegateRegistry::Count(), 86u);
// target() returns null unless the std::function holds exactly the named callable type, so a slot
// bound to another row's method fails even when the signatures agree. The factory pointers are
// compared as well, since the right method could be bound to another object.
#define CHECK_ROW(Name, ...)                                                                                 \
  {                                                                                                          \
    auto& type = dt::Name::Type();                                                                           \
    const script::DelegateCreator* creator = script::DelegateRegistry::Find(type);                          \
    ASSERT_TRUE(creator) << #Name;                                                                           \
    auto* inRegistry = creator->target<FactoryBoundCreator<&LuaDelegateFactory::Name>>();                   \
    auto* creatorSlot = type.creator.target<FactoryBound<&LuaDelegateFactory::Name>>();                     \
    auto* checkSlot = type.check.target<FactoryBound<&LuaDelegateFactory::Check_##Name>>();                 \
    auto* pushSlot = type.push.target<FactoryBound<&LuaDelegateFactory::Push_##Name>>();                    \
    ASSERT_TRUE(inRegistry && creatorSlot && checkSlot && pushSlot) << #Name;                                \
    EXPECT_EQ(inRegistry->factory, &LuaDelegateFactory::factory);                                           \
    EXPECT_EQ(creatorSlot->factory, &LuaDelegateFactory::factory);                                          \
    EXPECT_EQ(checkSlot->factory, &LuaDelegateFactory::factory);                                            \
    EXPECT_EQ(pushSlot->factory, &LuaDelegateFactory::factory);                                             \
  }
    ORLITH_DELEGATE_ROWS(CHECK_ROW)
#undef CHECK_ROW
  }
}

TEST_F(Delegates, TheHostReachesInitByName) {
  LuaDelegateFactory::RegisterType();
  LuaDelegateFactory::RegisterType();  // once is enough
  // With the registry emptied, the full count below can only come from the call made by name.
  script::DelegateRegistry::Clear();
  zorv::reflection::ReflectHelper::CallStatic("LuaDelegateFactory", "Init", {});
  EXPECT_EQ(script::DelegateRegistry::Count(), 86u);
}

TEST_F(Delegates, RegistryNamesAreTheDocumentedTableInOrder) {
  std::ifstream doc(std::string(ORLITH_DOCS_DIR) + "/delegates.md");
  ASSERT_TRUE(doc) << "docs/delegates.md";
  std::vector<std::string> documented;
  // Matches table lines whose first cell is a number and whose second is a single word, such as "|
  // 7 | PackTexture_OnPackTextureChanged |". Headings and separator lines have no digits in the
  // first cell and are passed over.
  std::regex row(R"(^\| (\d+) \| (\w+) \|)");
  for (std::string line; std::getline(doc, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) {
      // The size is read before the name is added, so the first row must be numbered 1, and a gap
      // or a repeated number fails at the row where it occurs.
      EXPECT_EQ(std::stoi(m[1]), static_cast<int>(documented.size()) + 1);
      documented.push_back(m[2]);
    }
  }
  std::vector<std::string> registered;
  for (const script::DelegateType* type : script::DelegateRegistry::Types()) registered.emplace_back(type->Name());
  EXPECT_EQ(registered, documented);
  // Stops the test before the fixed indices below could reach past a short list. Index 6 is the
  // row documented as 7.
  ASSERT_EQ(registered.size(), 86u);
  EXPECT_EQ(registered[6], "PackTexture_OnPackTextureChanged");
  EXPECT_EQ(registered[9], "AssetLoader_OnAssetLoad");
}

TEST_F(Delegates, AnUnregisteredTypeIsRefusedByName) {
  using Stray = script::Callback<"Test_Stray", void()>;
  Run("function f() end");
  LuaFunctionPtr f = Fn("f");
  try {
    // Stray is declared in this test and never registered, so its name in the message must come
    // from the type itself.
    script::CreateDelegate<Stray>(f);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_EQ(e.Message(), "Delegate Test_Stray not register");
  }
  // After this even a type that Init registers is refused, this time through the overload that
  // takes the type at run time.
  script::DelegateRegistry::Clear();
  try {
    script::CreateDelegate(dt::Action_int::Type(), f);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_EQ(e.Message(), "Delegate Action_int not register");
  }
}

// ---- empty callbacks

TEST_F(Delegates, AbsentFunctionsGiveTheSharedEmptyCallbackWithZeroResults) {
  // The body raises an error, so a zero result below cannot come from the function having been
  // run.
  Run("function f() error('must not run') end");
  LuaFunctionPtr released = Fn("f");
  // The pointer stays non-null while its Lua reference is gone, so a null test alone would not
  // catch this case.
  released->Release();  // a handle whose reference is gone
  LuaFunctionPtr absent;
  const LuaDelegateFactory& F = LuaDelegateFactory::factory;
  // Both kinds of absence go through the same expectations. The last factory argument says whether
  // a self table is passed; some rows set it to true to show that it makes no difference without a
  // function.
  for (const LuaFunctionPtr& func : {absent, released}) {
    SCOPED_TRACE(func ? "released" : "none");
    EXPECT_FALSE(F.Predicate_int(func, nullptr, false)(3));
    EXPECT_EQ(F.Comparison_int(func, nullptr, false)(1, 2), 0);
    EXPECT_EQ(F.Func_int_int(func, nullptr, false)(5), 0);
    EXPECT_EQ(F.Comparison_Asset(func, nullptr, false)(nullptr, nullptr), 0);
    EXPECT_FALSE(F.toolkit_Widget_HitCheck(func, nullptr, false)({}));
    EXPECT_FALSE(F.toolkit_InputHooks_KeyStateQuery(func, nullptr, false)(engine::KeyCode{}));
    EXPECT_EQ(F.toolkit_InputHooks_AxisQuery(func, nullptr, false)("x"), 0.0f);
    EXPECT_FALSE(F.toolkit_InputHooks_AnyKeyQuery(func, nullptr, false)());
    EXPECT_EQ(F.toolkit_InputHooks_MouseLookup(func, nullptr, false)(0), nullptr);
    EXPECT_EQ(F.toolkit_InputHooks_TouchLookup(func, nullptr, false)(0, true), nullptr);
    EXPECT_EQ(F.toolkit_InputHooks_TouchCountQuery(func, nullptr, false)(), 0);
    EXPECT_EQ(F.toolkit_InputHooks_TouchQuery(func, nullptr, false)(0), nullptr);
    EXPECT_EQ(F.toolkit_Panel_MaterialHook(func, nullptr, false)(nullptr, nullptr), nullptr);
    EXPECT_EQ(F.toolkit_Label_TextModifier(func, nullptr, false)("t"), std::nullopt);
    EXPECT_EQ(F.Comparison_engine_Transform(func, nullptr, false)(nullptr, nullptr), 0);
    EXPECT_EQ(F.toolkit_InputField_Validator(func, nullptr, false)("t", 0, u'x'), u'\0');
    EXPECT_FALSE(F.toolkit_Toggle_Validator(func, nullptr, true)(true));
    EXPECT_EQ(F.toolkit_Localization_Loader(func, nullptr, false)("p"), std::nullopt);
    EXPECT_FALSE(F.Func_bool(func, nullptr, true)());
    // One object per type, whoever asks and however.
    EXPECT_TRUE(F.Action_int(func, nullptr, false).SameAs(F.Action_int(nullptr, nullptr, true)));
    F.Action(func, nullptr, false)();  // runs nothing
  }
}

// ---- results and arguments

TEST_F(Delegates, ResultsConvertAsTheirKindsRead) {
  // Numbers lose their fraction toward zero: cmp(3, 1) gives 2.9 and reads as 2, neg(2) gives -2.9
  // and reads as -2, where rounding down would give -3. A NaN reads as 0.
  Run(R"(
    function cmp(a, b) return a - b + 0.9 end
    function neg(a) return -a - 0.9 end
    function nan() return 0/0 end
    function letter(text, index, ch) return ch + 1 end
    function wide() return 65 + 65536 end
    function nothing() end
    function upper(s) return s:upper() end
    function num() return 12 end
    function bytes(p) return 'a\0b' end
  )");
  const LuaDelegateFactory& F = LuaDelegateFactory::factory;
  EXPECT_EQ(F.Comparison_int(Fn("cmp"), nullptr, false)(3, 1), 2);   // 2.9
  EXPECT_EQ(F.Func_int_int(Fn("neg"), nullptr, false)(2), -2);       // -2.9
  EXPECT_EQ(F.Func_int_int(Fn("nan"), nullptr, false)(0), 0);
  // The character reaches the script as a number: '@' is 64, and 64 + 1 = 65 is 'A'.
  EXPECT_EQ(F.toolkit_InputField_Validator(Fn("letter"), nullptr, false)("t", 0, u'@'), u'A');
  EXPECT_EQ(F.toolkit_InputField_Validator(Fn("wide"), nullptr, false)("t", 0, u'@'), u'A');  // low 16 bits
  EXPECT_EQ(F.toolkit_Label_TextModifier(Fn("upper"), nullptr, false)("ab"), "AB");
  // A number is accepted where text is expected and arrives as its Lua spelling, while nil stands
  // for no text at all.
  EXPECT_EQ(F.toolkit_Label_TextModifier(Fn("num"), nullptr, false)("ab"), "12");
  EXPECT_EQ(F.toolkit_Label_TextModifier(Fn("nothing"), nullptr, false)("ab"), std::nullopt);
  EXPECT_EQ(F.toolkit_InputHooks_MouseLookup(Fn("nothing"), nullptr, false)(0), nullptr);
  // The zero in the middle shows that the length comes from Lua and not from a terminator: three
  // bytes arrive, not one.
  EXPECT_EQ(F.toolkit_Localization_Loader(Fn("bytes"), nullptr, false)("p"), (std::vector<uint8_t>{'a', 0, 'b'}));
  EXPECT_EQ(F.toolkit_Localization_Loader(Fn("nothing"), nullptr, false)("p"), std::nullopt);
  int top = lua_gettop(L);
  try {
    // A boolean result is strict: nil is an error here, not false as it would be in a Lua
    // condition. An absent function gives false without an error, so the two cases must not be
    // confused.
    F.Predicate_int(Fn("nothing"), nullptr, false)(1);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_EQ(e.Message(), "boolean expected, got nil");
  }
  // The refused result must not stay on the stack, or each failed call would leave a value behind.
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(Delegates, AScriptErrorReachesTheCallerWithTheStackAsItWas) {
  Run("function boom(rebuild) error('bad ' .. tostring(rebuild)) end");
  auto cb = LuaDelegateFactory::factory.PackTexture_OnPackTextureChanged(Fn("boom"), nullptr, false);
  int top = lua_gettop(L);
  try {
    cb(true);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    // Searched for, not compared whole, because Lua's error() puts the source position in front of
    // the message.
    EXPECT_NE(std::string(e.Message()).find("bad true"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(Delegates, WithSelfPassesTheSelfTableFirstAndNilWhenThereIsNone) {
  Run(R"(
    seen = ''
    function f(self, a, b) seen = seen .. tostring(self and self.name) .. ':' .. a .. ',' .. b .. ';' end
    obj = {name = 'obj'}
  )");
  const LuaDelegateFactory& F = LuaDelegateFactory::factory;
  F.Action_int_int(Fn("f"), state->GetTable("obj"), true)(1, 2);
  // The self slot is filled with nil when there is no table, so 3 and 4 still arrive as a and b
  // and do not move up by one.
  F.Action_int_int(Fn("f"), nullptr, true)(3, 4);
  EXPECT_EQ(Text("seen"), "obj:1,2;nil:3,4;");
}

TEST_F(Delegates, VariantArgumentsOfTheSpriteCollectionRows) {
  // type(key) is recorded beside the value so that a key turned into a string on the way would
  // show, which tostring alone would hide.
  Run("out = '' function f(key, flag) out = out .. type(key) .. '=' .. tostring(key) .. '/' .. tostring(flag) .. ';' end");
  const LuaDelegateFactory& F = LuaDelegateFactory::factory;
  auto hover = F.toolkit_SpriteCollection_OnHover(Fn("f"), nullptr, false);
  hover(engine::Value(3.5), true);
  hover(engine::Value(std::string("k")), false);
  F.toolkit_SpriteCollection_OnPress(Fn("f"), nullptr, false)(engine::Value(true), true);
  // This row has a single argument, so flag stays nil in the script, and an empty Value arrives as
  // nil as well: "nil=nil/nil".
  F.toolkit_SpriteCollection_OnClick(Fn("f"), nullptr, false)(engine::Value());
  F.toolkit_SpriteCollection_OnDrag(Fn("f"), nullptr, false)(engine::Value(2.0), {1, 2});
  F.toolkit_SpriteCollection_OnTooltip(Fn("f"), nullptr, false)(engine::Value(std::string("t")), true);
  EXPECT_EQ(Text("out"),
            "number=3.5/true;string=k/false;boolean=true/true;nil=nil/nil;number=2/(1.00, 2.00);string=t/true;");
}

TEST_F(Delegates, TheLoaderArrivesAsNilOnceDestroyed) {
  Run("out = '' function f(al, asset) out = out .. tostring(al == nil) .. ',' .. tostring(asset) .. ';' end");
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("loader");
  engine::Ref<SingleAssetLoader> loader = go->AddComponent<SingleAssetLoader>();
  auto cb = LuaDelegateFactory::factory.AssetLoader_OnAssetLoad(Fn("f"), nullptr, false);
  cb(loader.Get(), nullptr);
  // Only the component is destroyed; the game object and the loader variable remain. The same
  // expression passed again must now compare equal to nil in the script.
  engine::DestroyImmediate(loader.Get());
  cb(loader.Get(), nullptr);
  EXPECT_EQ(Text("out"), "false,nil;true,nil;");
  engine::DestroyImmediate(go.Get());
}

TEST_F(Delegates, TheSampleArrayIsTheCallersDuringTheCallOnly) {
  // The view counts from 0, unlike a Lua table. Each pass doubles a sample and adds its index: 1,
  // 2, 3 become 2, 5, 8, and the second pass makes them 4, 11, 18. The script also keeps the view
  // in a global so that it can be used after the call.
  Run(R"(
    function fill(data) for i = 0, data.length - 1 do data[i] = data[i] * 2 + i end kept = data end
  )");
  std::vector<float> samples{1, 2, 3};
  auto reader = LuaDelegateFactory::factory.engine_AudioClip_SampleReader(Fn("fill"), nullptr, false);
  reader(samples);
  EXPECT_EQ(samples, (std::vector<float>{2, 5, 8}));
  // Saves the first view before the next call overwrites kept, so that the two can be compared.
  Run("first = kept");
  reader(samples);  // the same buffer again: a fresh view, not the expired one
  EXPECT_EQ(samples, (std::vector<float>{4, 11, 18}));
  EXPECT_EQ(Text("rawequal(first, kept)"), "false");
  // Reading, both ways of asking for the length, and writing must all be refused after the call,
  // since the samples belong to the caller.
  for (const char* use : {"kept[0]", "kept.length", "#kept", "kept[0] = 1"}) {
    SCOPED_TRACE(use);
    // A Lua expression is not a statement, so the uses without '=' are assigned to a local first;
    // the write already is a statement and runs as it stands.
    EXPECT_EQ(test::ScriptErrorOf(*state, std::string("local x = 0 ") + (std::string(use).find('=') != std::string::npos
                                                                            ? use : std::string("x = ") + use)),
              "the array is no longer valid");
  }
}

TEST_F(Delegates, AKeptGeometryReadsNoneOnceDisposedOrGone) {
  Run("function keep(w, g, v, i) kept = g; counts = v .. ',' .. i end");
  auto cb = LuaDelegateFactory::factory.toolkit_Widget_PostFill(Fn("keep"), nullptr, false);
  // Lives on the stack, so its memory is still there after Dispose; the kept object must read as
  // null because of the dispose itself.
  toolkit::UIGeometry disposed;
  cb(nullptr, &disposed, 4, 6);
  EXPECT_EQ(Text("counts"), "4,6");
  EXPECT_EQ(Text("kept"), "UIGeometry");
  disposed.Dispose();
  EXPECT_EQ(Text("kept"), "null");
  auto gone = std::make_unique<toolkit::UIGeometry>();
  cb(nullptr, gone.get(), 0, 0);
  // The value stays on the stack across reset(), so both conversions look at the same Lua object:
  // first with its native side alive, then with it destroyed.
  lua_getglobal(L, "kept");
  EXPECT_EQ(script::ToNative<toolkit::UIGeometry>(L, -1), gone.get());
  gone.reset();
  EXPECT_EQ(script::ToNative<toolkit::UIGeometry>(L, -1), nullptr);
  lua_pop(L, 1);
  EXPECT_EQ(Text("kept"), "null");
  // A widget's own buffer goes with the widget.
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("widget");
  engine::Ref<toolkit::Widget> widget = go->AddComponent<toolkit::Widget>();
  // The script gets a pointer into the widget, so destroying the game object must end the kept
  // geometry too, though nobody disposes it directly.
  cb(widget.Get(), &widget->geometry(), 0, 0);
  EXPECT_EQ(Text("kept"), "UIGeometry");
  engine::DestroyImmediate(go.Get());
  EXPECT_EQ(Text("kept"), "null");
}

TEST_F(Delegates, ARecordPassedByReferenceIsNotWrittenBack) {
  // Assigning nil to the parameter changes only the script's local name, so the native record must
  // still hold 7 afterwards.
  Run("function f(change) got = tostring(change) change = nil end");
  engine::MemoryUsageChange change{7};
  LuaDelegateFactory::factory.engine_Application_MemoryUsageCallback(Fn("f"), nullptr, false)(change);
  EXPECT_EQ(Text("got"), "MemoryUsageChange");
  EXPECT_EQ(change.memoryUsage, 7);
}

// The script's way back into the callback that called it.
dt::Func_int_int* gDeep = nullptr;
// Needs gDeep set beforehand, as it is dereferenced without a test. It runs inside a call of the
// same callback, so each use adds one more level of native and Lua frames.
int Again(lua_State* L) {
  lua_pushnumber(L, (*gDeep)(static_cast<int32_t>(lua_tonumber(L, 1))));
  return 1;
}

TEST_F(Delegates, NestedCallsOfOneWrapperPastTheInlineFrames) {
  Run(R"(
    function deep(n) if n == 0 then return 0 end return 1 + again(n - 1) end
  )");
  auto cb = LuaDelegateFactory::factory.Func_int_int(Fn("deep"), nullptr, false);
  // Points at a local of this test, so scripts may call again() only while the test runs.
  gDeep = &cb;
  lua_register(L, "again", script::Guarded<Again>);
  int top = lua_gettop(L);
  // Eight calls are open at the deepest point, for n = 7 down to 0. The innermost returns 0 and
  // each of the seven others adds 1, so a level that lost its arguments or result would change the
  // sum.
  EXPECT_EQ(cb(7), 7);
  EXPECT_EQ(lua_gettop(L), top);
  // The count of running calls must fall back to zero once the outermost call returns.
  EXPECT_EQ(cb.WrapperAt(0)->Function()->CallCount(), 0);
}

// ---- the stack slot: check, convert, push

TEST_F(Delegates, SlotCheckTakesNilADetachedBoxAndABoxOfExactlyItsType) {
  Run("function f() end");
  auto ofInt = script::CreateDelegate<dt::Action_int>(Fn("f"));
  auto ofBool = script::CreateDelegate<dt::Action_bool>(Fn("f"));
  // This slot judges only nil and boxes. A plain function is refused here, although Hub.Add
  // accepts one through the full conversion.
  const auto& check = dt::Action_int::Type().check;
  struct Case { const char* what; std::function<void()> push; bool accepted; };
  const Case cases[] = {
      {"nil", [&] { lua_pushnil(L); }, true},
      {"own box", [&] { script::Push(L, ofInt); }, true},
      {"detached box", [&] { script::Push(L, ofBool); script::UnlinkCallback(L, -1); }, true},
      {"other box", [&] { script::Push(L, ofBool); }, false},
      {"function", [&] { lua_getglobal(L, "f"); }, false},
      {"number", [&] { lua_pushnumber(L, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each push leaves exactly one value, which the check reads in place and the pop below
    // removes.
    c.push();
    EXPECT_EQ(check(L, -1), c.accepted);
    lua_pop(L, 1);
  }
  // A detached box reads as none to scripts too.
  script::Push(L, ofBool);
  // Cuts the box off from its callback but leaves the box itself in Lua, which is why a box made
  // for Action_bool passes the Action_int check once detached.
  script::UnlinkCallback(L, -1);
  lua_setglobal(L, "detached");
  EXPECT_EQ(Text("detached"), "null");
  script::Push(L, ofInt);
  // The callback that comes back from the stack is the very one pushed, not a new one around the
  // same wrapper.
  EXPECT_TRUE(script::Check<dt::Action_int>(L, -1).SameAs(ofInt));
  EXPECT_TRUE(script::Convert<dt::Action_int>::Is(L, -1));
  EXPECT_FALSE(script::Convert<dt::Action_bool>::Is(L, -1));
  lua_setglobal(L, "box");
  EXPECT_EQ(Text("box"), "Action_int");
  EXPECT_EQ(test::ScriptErrorOf(*state, "Hub.Add(1)"), "Action_int expected, got number");
  // An empty callback goes to Lua as nil and not as an empty box, so scripts can test it in the
  // usual way.
  script::Push(L, dt::Action_int());
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
}

// ---- the wrapper cache

TEST_F(Delegates, BindingAFunctionAgainReusesItsWrapper) {
  Run("function f(self, v) end obj = {} other = {}");
  int made = 0;
  auto& type = dt::Action_int::Type();
  auto original = type.creator;
  // Counts how often a wrapper is really made, then passes the call on. The type object is shared
  // by the whole process, so the first creator is kept for putting back at the end.
  type.creator = [&](const LuaFunctionPtr& f, const LuaTablePtr& s, bool w) {
    ++made;
    return original(f, s, w);
  };
  LuaFunctionPtr f = Fn("f");
  auto a = script::CreateDelegate<dt::Action_int>(f);
  auto b = script::CreateDelegate<dt::Action_int>(f);
  EXPECT_EQ(made, 1);  // the second made no wrapper
  EXPECT_EQ(a.WrapperAt(0), b.WrapperAt(0));
  // The two callbacks share a wrapper and are still separate objects, so SameAs is stricter than
  // comparing wrappers.
  EXPECT_FALSE(a.SameAs(b));
  // The self table is part of the cache key: obj is looked up twice and gives one wrapper, other
  // gives another, and neither is the one made without a table. That brings the count from 1 to 3.
  auto s1 = script::CreateDelegate<dt::Action_int>(f, state->GetTable("obj"));
  auto s2 = script::CreateDelegate<dt::Action_int>(f, state->GetTable("obj"));
  auto s3 = script::CreateDelegate<dt::Action_int>(f, state->GetTable("other"));
  EXPECT_EQ(made, 3);
  EXPECT_EQ(s1.WrapperAt(0), s2.WrapperAt(0));
  EXPECT_NE(s1.WrapperAt(0), s3.WrapperAt(0));
  EXPECT_NE(s1.WrapperAt(0), a.WrapperAt(0));
  // Another type of the same signature rebuilds over the cached wrapper too; one of
  // another signature gets a wrapper of its own.
  auto removal = script::CreateDelegate<dt::toolkit_InputHooks_TouchRemoval>(f);
  EXPECT_EQ(removal.WrapperAt(0), a.WrapperAt(0));
  // By run-time type, through the registry.
  std::any any = script::CreateDelegate(dt::Action_int::Type(), f);
  EXPECT_EQ(std::any_cast<dt::Action_int>(any).WrapperAt(0), a.WrapperAt(0));
  EXPECT_EQ(made, 3);
  auto flag = script::CreateDelegate<dt::Action_bool>(f);
  EXPECT_NE(flag.WrapperAt(0), a.WrapperAt(0));
  // Held weakly: once the callbacks are gone the next one is made afresh.
  std::weak_ptr<script::ScriptDelegate> weak = a.WrapperAt(0);
  // Four callbacks hold this wrapper: a, b, removal and the one inside any. All must go before it
  // can expire, while s1, s2, s3 and flag hold other wrappers and may stay.
  a = b = {};
  removal = {};
  any.reset();
  EXPECT_TRUE(weak.expired());
  // The counting creator captures locals by reference, so it must be taken off the shared type
  // before they go out of scope.
  type.creator = original;
}

// ---- removal

TEST_F(Delegates, AFunctionAddedTwiceAndRemovedOnceStillFiresOnce) {
  Run(R"(
    count = 0
    function f(v) count = count + v end
    Hub.Add(f) Hub.Add(f)
  )");
  LuaFunctionPtr f = Fn("f");
  // Reading the global again gives the handle the two entries already use and adds a hold to it,
  // rather than making a second handle.
  EXPECT_EQ(f->Holds(), 3);  // two adds and this read
  gEvent.listeners(1);
  EXPECT_EQ(Number("count"), 2);
  Run("Hub.Remove(f)");
  // Only one entry is left, so the count rises by 1, from 2 to 3, where the call before the
  // removal added 2.
  gEvent.listeners(1);
  EXPECT_EQ(Number("count"), 3);
  // Removal does not let go of the function at once; the hold is dropped at this step. The
  // function must survive it, as one entry still needs it.
  state->StepCollect();  // the late beat drops the removed entry's hold
  EXPECT_TRUE(f->IsAlive());
  gEvent.listeners(1);
  EXPECT_EQ(Number("count"), 4);
  Run("Hub.Remove(f) Hub.Remove(f)");  // the second finds nothing
  EXPECT_FALSE(gEvent.listeners);
  // Gives up the hold taken by Fn, which is separate from the C++ pointer cleared two lines below.
  // Even with both gone, the handle lasts until the next StepCollect.
  f->Dispose();  // this test's own read
  std::weak_ptr<script::LuaRef> handle = f;
  f = nullptr;
  EXPECT_FALSE(handle.expired());  // the deferred release still holds it
  state->StepCollect();
  EXPECT_TRUE(handle.expired());
}

// The only entry removes itself while it runs: the list it ran from goes with the
// native field, and the call must still finish on a live wrapper (the sanitizer
// build sees a freed one).
TEST_F(Delegates, AnEntryThatRemovesItselfWhileItRunsFinishesItsCall) {
  // The collection runs between the removal and the last statement, so a function that was no
  // longer referenced could be freed in the middle of its own call. The count reaching 1 shows
  // that the body ran to its end.
  Run(R"(
    count = 0
    function once(v) Hub.Remove(once) collectgarbage() count = count + v end
    Hub.Add(once)
  )");
  // Held weakly so that the test does not itself keep the wrapper alive and hide its early or late
  // release.
  std::weak_ptr<script::ScriptDelegate> wrapper = gEvent.listeners.WrapperAt(0);
  gEvent.listeners(1);
  EXPECT_EQ(Number("count"), 1);
  EXPECT_FALSE(gEvent.listeners);
  EXPECT_TRUE(wrapper.expired()) << "the removed entry's wrapper goes once the call is done";
  // The list is empty now, and calling it does nothing.
  gEvent.listeners(1);
  EXPECT_EQ(Number("count"), 1);
}

// So must a native entry, whose captures live in the list.
TEST_F(Delegates, ANativeEntryThatClearsItsListWhileItRunsKeepsItsCaptures) {
  std::string seen;
  std::string name(64, 'n');  // on the heap
  // The assignment drops the list that owns this lambda, and name is read only after that. The
  // capture is still there only because the running call keeps the entry alive until it returns.
  gEvent.listeners = dt::Action_int([&seen, name](int) {
    gEvent.listeners = {};
    seen = name;
  });
  gEvent.listeners(1);
  EXPECT_EQ(seen, std::string(64, 'n'));
  EXPECT_FALSE(gEvent.listeners);
}

TEST_F(Delegates, RemovalByCallbackMatchesTheWrapperNotTheWithSelfFlag) {
  Run("count = 0 function f(self, v) count = count + 1 end obj = {}");
  LuaFunctionPtr f = Fn("f");
  LuaTablePtr obj = state->GetTable("obj");
  auto plain = script::CreateDelegate<dt::Action_int>(f);
  auto withSelf = script::CreateDelegate<dt::Action_int>(f, obj);
  // Made from native code, so it has no Lua function to be matched by; it can be removed only by
  // passing the callback itself.
  auto native = dt::Action_int(std::function<void(int32_t)>([](int32_t) {}));
  auto all = dt::Action_int::Combine(dt::Action_int::Combine(plain, withSelf), native);
  EXPECT_EQ(all.Count(), 3u);
  // The new callback for f gets the wrapper that plain still holds from the cache, so it matches
  // plain although they are separate objects. The entry bound to obj has another wrapper and
  // stays.
  auto noSelf = script::RemoveDelegate(all, script::CreateDelegate<dt::Action_int>(f));
  ASSERT_EQ(noSelf.Count(), 2u);
  EXPECT_EQ(noSelf.WrapperAt(0), withSelf.WrapperAt(0));
  auto none = script::RemoveDelegate(noSelf, native);
  ASSERT_EQ(none.Count(), 1u);
  // A table of its own only matches a wrapper with that table.
  EXPECT_EQ(script::RemoveDelegate(none, script::CreateDelegate<dt::Action_int>(f, nullptr)).Count(), 1u);
  // Matches on both the function and obj, takes off the last entry and leaves the empty callback.
  EXPECT_FALSE(script::RemoveDelegate(none, withSelf));
}

}  // namespace
}  // namespace orlith
