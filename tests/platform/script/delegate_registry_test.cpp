// The binding layer's side of script delegates: registry, slots, wrapper cache and
// the values callbacks carry (bytes, native objects, expiring arrays).
#include "platform/script/delegate_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/script/array.h"
#include "platform/script/bytes.h"
#include "platform/script/native_object.h"

namespace script::test {

// Nothing in its NativeClass reports liveness, so Lua gets a copy of the value and has no lifetime
// to watch.
struct Record {
  int value = 0;
};
// An object that can go while Lua holds it.
struct Buffer {
  // The liveness token. The Buffer holds the one strong reference, so destroying the Buffer
  // expires each weak pointer taken from it.
  std::shared_ptr<const char> alive = std::make_shared<const char>();
};

}  // namespace script::test

namespace script {
template <>
struct NativeClass<test::Record> {
  static constexpr std::string_view kName = "Record";
};
template <>
struct NativeClass<test::Buffer> {
  static constexpr std::string_view kName = "Buffer";
  // Returns a weak pointer on purpose: a strong one would keep the token alive after the Buffer is
  // gone, and the userdata would go on looking live.
  static std::weak_ptr<const void> Liveness(const test::Buffer& b) { return b.alive; }
};
}  // namespace script

namespace script::test {
namespace {

using OnValue = Callback<"Test_OnValue", int32_t(int32_t)>;
using OnFlag = Callback<"Test_OnFlag", void(bool)>;

// The delegate that the test's creator hands out. Base does the real call into Lua; this class
// adds only a static entry point of the shape OnValue is built from.
class Wrapper final : public Delegate<int32_t(int32_t)> {
 public:
  using Base = Delegate<int32_t(int32_t)>;
  explicit Wrapper(LuaFunctionPtr f) : Base(std::move(f)) {}
  Wrapper(LuaFunctionPtr f, LuaTablePtr self) : Base(std::move(f), std::move(self)) {}
  // The cast is unchecked, so d must really be a Wrapper; the creator in SetUp keeps that rule by
  // pairing this function with Wrapper objects alone. Base::Call has to be spelled out because the
  // static Call hides the inherited one.
  static int32_t Call(const ScriptDelegate& d, int32_t v) { return static_cast<const Wrapper&>(d).Base::Call(v); }
};

// Drops the converted value, since only the check matters: a wrong argument raises a Lua error and
// a fitting one, nil included, returns quietly.
int TakeFlag(lua_State* L) {
  Check<OnFlag>(L, 1);
  return 0;
}
int NeedBuffer(lua_State* L) {
  CheckNative<Buffer>(L, 1);
  return 0;
}

// Replaces OnValue's creator for the length of one test, so that a test can count how often a
// wrapper is really made and how often the cache answers.
class DelegateRegistryTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // Saved before the next line overwrites it. The new creator captures this fixture, so it must
    // not stay in the type, which is shared between tests, once the fixture is gone.
    saved_ = OnValue::Type().creator;
    OnValue::Type().creator = [this](const LuaFunctionPtr& f, const LuaTablePtr& s, bool withSelf) {
      // Counted ahead of the check below, so a refused function counts as a creator call too.
      ++made;
      // A missing function or one without a positive reference number yields an empty callback
      // instead of a wrapper around nothing.
      if (!f || f->Ref() <= 0) return OnValue();
      auto w = withSelf ? std::make_shared<Wrapper>(f, s) : std::make_shared<Wrapper>(f);
      w->RecordMethod(OnValue::Record(&Wrapper::Call));
      return OnValue(w, &Wrapper::Call);
    };
  }
  void TearDown() override { OnValue::Type().creator = saved_; }

  int made = 0;

 private:
  DelegateTypeOf<OnValue>::Creator saved_;
};

TEST_F(DelegateRegistryTest, RegistryKeepsOrderAndRefusesATypeTwice) {
  // Starts from an empty registry, because registrations made earlier would upset the exact count
  // and order expected below.
  DelegateRegistry::Clear();
  DelegateRegistry::Add(OnValue::Type(), [](const LuaFunctionPtr&, const LuaTablePtr&, bool) { return std::any(); });
  DelegateRegistry::Add(OnFlag::Type(), [](const LuaFunctionPtr&, const LuaTablePtr&, bool) { return std::any(); });
  EXPECT_THROW(DelegateRegistry::Add(OnValue::Type(), {}), std::logic_error);
  // Still two: the refused third Add left the registry as it was.
  EXPECT_EQ(DelegateRegistry::Count(), 2u);
  EXPECT_EQ(DelegateRegistry::Types(), (std::vector<const DelegateType*>{&OnValue::Type(), &OnFlag::Type()}));
  DelegateRegistry::Clear();
  EXPECT_EQ(DelegateRegistry::Count(), 0u);
  EXPECT_EQ(DelegateRegistry::Find(OnValue::Type()), nullptr);
}

TEST_F(DelegateRegistryTest, AReusedReferenceNumberIsNoCacheHit) {
  Run("function f(v) return v + 1 end function g(v) return v + 2 end");
  LuaFunctionPtr f = state->GetFunction("f");
  OnValue first = CreateDelegate<OnValue>(f);
  // f's handle is released by force while its callback still holds it; g may take
  // its reference number, and must not be answered with f's wrapper.
  int ref = f->Ref();
  f->Release();
  LuaFunctionPtr g;
  // Keeps each function taken in the loop referenced, so a number that did not match stays in use
  // and is not simply handed out again in the next round.
  std::vector<LuaFunctionPtr> others;
  // Each round defines g anew, giving GetFunction a new function value to reference. It stops when
  // the number matches f's old one, or after 64 tries.
  for (int i = 0; i < 64 && (!g || g->Ref() != ref); ++i) {
    Run("function g(v) return v + 2 end");
    g = state->GetFunction("g");
    others.push_back(g);
  }
  // The rest proves something only if the number was really reused, so the test stops here
  // otherwise.
  ASSERT_EQ(g->Ref(), ref);
  OnValue second = CreateDelegate<OnValue>(g);
  // One creator call for f and one for g; a cache hit by number would have left this at 1.
  EXPECT_EQ(made, 2);
  // g adds 2, so 1 gives 3. An answer of 2 would mean that f's code ran.
  EXPECT_EQ(second(1), 3);
  EXPECT_THROW(first(1), ScriptError);  // "the Lua function has been disposed"
}

TEST_F(DelegateRegistryTest, ConvertOfABoxOrFunctionAndItsErrors) {
  Run("function f(v) return v * 10 end");
  lua_getglobal(L, "f");
  // A plain Lua function is turned into a callback through the creator set in SetUp, so 4 comes
  // back as 40.
  OnValue fromFunction = Check<OnValue>(L, -1);
  lua_pop(L, 1);
  EXPECT_EQ(fromFunction(4), 40);
  Push(L, fromFunction);
  EXPECT_TRUE(Check<OnValue>(L, -1).SameAs(fromFunction));
  // The slot check answers by type and leaves the stack alone, so the same box at -1 serves both
  // questions.
  EXPECT_TRUE(CheckDelegateSlot<OnValue>(L, -1));
  EXPECT_FALSE(CheckDelegateSlot<OnFlag>(L, -1));
  lua_setglobal(L, "box");
  EXPECT_EQ(Eval("box"), "Test_OnValue");
  lua_register(L, "flag", Guarded<TakeFlag>);
  EXPECT_EQ(ErrorOf("flag(box)"), "Test_OnFlag expected, got Test_OnValue");
  EXPECT_EQ(ErrorOf("flag(1)"), "Test_OnFlag expected, got number");
  EXPECT_EQ(ErrorOf("flag(function() end)"), "Delegate Test_OnFlag not register");  // no creator
  // nil passes as no callback and needs no creator, unlike the function just above.
  Run("flag(nil)");
}

TEST_F(DelegateRegistryTest, BytesFromStringsArraysAndNil) {
  struct Case {
    const char* lua;
    std::optional<std::vector<uint8_t>> bytes;
  };
  PushArray(L, std::vector<uint8_t>{7, 8});
  lua_setglobal(L, "arr");
  // The embedded zero shows that the length comes from Lua and not from a terminator: 'a\0b' has
  // to give three bytes. nil and '' must stay apart, as no value and as an empty one.
  const Case cases[] = {{"'a\\0b'", std::vector<uint8_t>{'a', 0, 'b'}},
                        {"arr", std::vector<uint8_t>{7, 8}},
                        {"nil", std::nullopt},
                        {"''", std::vector<uint8_t>{}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lua);
    Run(std::string("v = ") + c.lua);
    lua_getglobal(L, "v");
    EXPECT_TRUE(Convert<Bytes>::Is(L, -1));
    EXPECT_EQ(Check<Bytes>(L, -1), c.bytes);
    lua_pop(L, 1);
  }
  // Lua's own API lets a number pass as a string; Bytes must not.
  lua_pushnumber(L, 1);
  EXPECT_FALSE(Convert<Bytes>::Is(L, -1));
  lua_pop(L, 1);
  Push(L, Bytes(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ArrayLength(L, -1), 3u);
  lua_pop(L, 1);
}

TEST_F(DelegateRegistryTest, NativeObjectsReadNoneOnceTheirTokenExpires) {
  auto buffer = std::make_unique<Buffer>();
  // Pushed by pointer: the unique_ptr remains the owner, and Lua only watches the token.
  PushNative(L, buffer.get());
  lua_setglobal(L, "buf");
  Record record{5};
  Push(L, record);  // a copy
  lua_setglobal(L, "rec");
  record.value = 6;
  lua_getglobal(L, "rec");
  ASSERT_NE(ToNative<Record>(L, -1), nullptr);
  EXPECT_EQ(ToNative<Record>(L, -1)->value, 5);
  EXPECT_EQ(ToNative<Buffer>(L, -1), nullptr);  // another class
  lua_pop(L, 1);
  EXPECT_EQ(Eval("buf"), "Buffer");
  // Destroys the Buffer and its token while the global buf still holds the userdata, which must
  // read as none from here on.
  buffer.reset();
  EXPECT_EQ(Eval("buf"), "null");
  lua_getglobal(L, "buf");
  EXPECT_EQ(CheckNative<Buffer>(L, -1), nullptr);
  lua_pop(L, 1);
  lua_register(L, "need", Guarded<NeedBuffer>);
  EXPECT_EQ(ErrorOf("need(rec)"), "Buffer expected, got Record");
  // An expired buffer and nil are both accepted as none; only a value of another class is an
  // error.
  Run("need(buf) need(nil)");
}

TEST_F(DelegateRegistryTest, ALeasedArrayExpiresWithItsLease) {
  std::vector<float> samples{1, 2};
  {
    ArrayLease lease = PushArrayLease(L, std::span<float>(samples));
    lua_setglobal(L, "view");
    // Indexes start at zero and the view shares memory with samples, so this turns {1, 2} into {1,
    // 9}.
    Run("view[1] = 9");
    EXPECT_EQ(samples[1], 9);
    lua_getglobal(L, "view");
    EXPECT_TRUE(ToArray<float>(L, -1).has_value());
    lua_pop(L, 1);
  }
  lua_getglobal(L, "view");
  EXPECT_FALSE(ToArray<float>(L, -1).has_value());
  // Asked from C++, an expired array just has length 0; the Lua uses below raise an error instead.
  EXPECT_EQ(ArrayLength(L, -1), 0u);
  lua_pop(L, 1);
  for (const char* use : {"return view[0]", "view[0] = 1", "return #view", "return view.length", "for _ in view:Items() do end"}) {
    SCOPED_TRACE(use);
    EXPECT_EQ(ErrorOf(use), "the array is no longer valid");
  }
}

}  // namespace
}  // namespace script::test
