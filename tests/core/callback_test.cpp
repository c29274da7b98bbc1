/*
 * Pins down when two callbacks count as equal, how they are called, combined and moved, and what
 * they report about their target, then checks the hash map that uses them as keys. The types at
 * the top serve as targets of different kinds: plain, with an offset base part, reporting its own
 * liveness, and owned by the engine. Typed callbacks are copied into the untyped CallbackBase
 * wherever a table or key list holds them, so equality and hash have to work without the
 * signature.
 */
#include "core/callback.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/detail/callback_map.h"

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace orlith {
namespace {

struct Counter {
  int hits = 0;
  void Hit() { ++hits; }
  void Other() {}
  int Twice(int x) const { return 2 * x; }
};

struct Base {
  virtual ~Base() = default;
  std::vector<std::string>* log = nullptr;
  void Note() { log->push_back("base"); }
};
// Has data and a virtual function and comes first in Derived, so it takes the front of the object
// and pushes Base further in.
struct Extra {
  virtual ~Extra() = default;
  int pad = 0;
};
// The Base part does not start at the object's address.
struct Derived : Extra, Base {};

void FreeA() {}
void FreeB() {}
// Returns int to fit Callback<int()>; the Remove test uses it as a part that is not in the list.
int FreeA2() { return 0; }

// Can report itself dead while the object still exists, which a destroyed engine object cannot
// show.
class Window : public IAlive {
 public:
  bool open = true;
  bool IsAlive() const override { return open; }
  void Paint() {}
};

class Host : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Host, engine::ScriptBehaviour)
 public:
  void Tick() {}
};
ENGINE_DEFINE_TYPE(Host, "Test.Callback.Host", "Test.CoreModule")

TEST(Callback, IdentityIsFunctionAndTarget) {
  Counter a, b;
  // Kept in a variable because each lambda expression has a closure type of its own: copies of
  // this one share a function, two written-out lambdas do not.
  auto lambda = [] {};
  struct Case {
    const char* name;
    CallbackBase x, y;
    bool equal;
  };
  int n = 0;
  // Copies keep the identity made by this one construction; building again from the same source
  // text gives a different one.
  Callback<void()> capturing([&n] { ++n; });
  const Case cases[] = {
      {"same member, same target", Callback<void()>(&a, &Counter::Hit), Callback<void()>(&a, &Counter::Hit), true},
      {"same member, other target", Callback<void()>(&a, &Counter::Hit), Callback<void()>(&b, &Counter::Hit), false},
      {"other member, same target", Callback<void()>(&a, &Counter::Hit), Callback<void()>(&a, &Counter::Other), false},
      {"same free function", Callback<void()>(&FreeA), Callback<void()>(&FreeA), true},
      {"other free function", Callback<void()>(&FreeA), Callback<void()>(&FreeB), false},
      {"captureless lambda copies", Callback<void()>(lambda), Callback<void()>(lambda), true},
      {"two captureless lambdas", Callback<void()>([] {}), Callback<void()>([] {}), false},
      {"copies of a capturing lambda", capturing, capturing, true},
      {"two constructions of a capturing lambda", Callback<void()>([&n] { ++n; }), Callback<void()>([&n] { ++n; }), false},
      {"lambda bound to the same target", Callback<void()>(&a, lambda), Callback<void()>(&a, lambda), true},
      {"lambda bound to other targets", Callback<void()>(&a, lambda), Callback<void()>(&b, lambda), false},
      {"two empty", Callback<void()>(), Callback<void()>(nullptr), true},
      {"empty and set", Callback<void()>(), Callback<void()>(&FreeA), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.x == c.y, c.equal);
    if (c.equal) {
      // Checked in this direction only: equal keys must share a hash, but unequal ones may share
      // it too.
      EXPECT_EQ(c.x.Hash(), c.y.Hash());
    }
  }
  // The hash covers the function alone: targets share a bucket.
  EXPECT_EQ(Callback<void()>(&a, &Counter::Hit).Hash(), Callback<void()>(&b, &Counter::Hit).Hash());
}

TEST(Callback, CallsEachForm) {
  Counter c;
  Callback<void()>(&c, &Counter::Hit)();
  EXPECT_EQ(c.hits, 1);
  const Counter& cc = c;
  EXPECT_EQ(Callback<int(int)>(&cc, &Counter::Twice)(21), 42);
  int seen = 0;
  Callback<void(int)> f([&seen](int v) { seen = v; });
  f(7);
  EXPECT_EQ(seen, 7);
  // A lambda's result converts to the callback's.
  EXPECT_EQ(Callback<double(int)>([](int v) { return v + 1; })(1), 2.0);
}

TEST(Callback, BaseMemberOnDerivedTargetKeepsTheObjectIdentity) {
  Derived d;
  std::vector<std::string> log;
  d.log = &log;
  Callback<void()> cb(&d, &Base::Note);
  cb();
  EXPECT_EQ(log, std::vector<std::string>{"base"});
  // Holds a different address from &d, yet must lead to the same identity. Comparing raw pointers
  // would make the two callbacks unequal.
  Base* asBase = &d;
  EXPECT_EQ(cb.Target(), CallbackBase::IdentityOf(asBase));
  EXPECT_EQ(cb, Callback<void()>(asBase, &Base::Note));
}

TEST(Callback, WrongShapeAndEmptyCallsThrow) {
  Callback<void(int)> f([](int) {});
  const CallbackBase& base = f;
  EXPECT_THROW(base.Invoke<void>(), InvalidCastError);
  // A plain call would convert 1.0f to int, but Invoke wants the exact parameter types and
  // refuses.
  EXPECT_THROW((base.Invoke<void, float>(1.0f)), InvalidCastError);
  EXPECT_NO_THROW((base.Invoke<void, int>(1)));
  EXPECT_THROW(Callback<void()>()(), std::bad_function_call);
}

TEST(Callback, CombinedCallsInOrderAndComparesItsList) {
  std::vector<int> order;
  Callback<int()> one(&order, [&order] { order.push_back(1); return 1; });
  // Bound to &one only to have a target other than &order, so the Target check below can tell
  // which part is reported.
  Callback<int()> two(&one, [&order] { order.push_back(2); return 2; });
  Callback<int()> both = Callback<int()>::Combine(one, two);
  EXPECT_TRUE(both.IsCombined());
  EXPECT_EQ(both(), 2);  // the last part's result counts
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(both, Callback<int()>::Combine(one, two));
  EXPECT_NE(both, Callback<int()>::Combine(two, one));
  EXPECT_EQ(both.Hash(), two.Hash());
  EXPECT_EQ(both.Target(), two.Target());

  // Remove takes out the last occurrence of the list.
  Callback<int()> three = Callback<int()>::Combine(both, one);  // 1 2 1
  // Taking out the first occurrence instead would leave 2 1, which differs from both because order
  // counts.
  Callback<int()> less = Callback<int()>::Remove(three, one);   // 1 2
  EXPECT_EQ(less, both);
  EXPECT_EQ(Callback<int()>::Remove(less, both), Callback<int()>());
  // 1 2 without 1 leaves a single part, which must be an ordinary callback again and not a list of
  // one.
  EXPECT_EQ(Callback<int()>::Remove(less, one), two);
  EXPECT_FALSE(Callback<int()>::Remove(less, one).IsCombined());
  EXPECT_EQ(Callback<int()>::Remove(both, Callback<int()>(&FreeA2)), both);
}

TEST(Callback, TargetStates) {
  Counter plain;
  Window w;
  EXPECT_TRUE(Callback<void()>(&FreeA).IsStatic());
  EXPECT_TRUE(Callback<void()>([] {}).IsStatic());
  Callback<void()> onPlain(&plain, &Counter::Hit);
  EXPECT_FALSE(onPlain.IsStatic());
  // A plain object cannot be asked whether it lives, so it counts as alive; keeping it valid is up
  // to its owner.
  EXPECT_TRUE(onPlain.TargetAlive());
  EXPECT_EQ(onPlain.TargetObject(), nullptr);

  Callback<void()> onWindow(&w, &Window::Paint);
  EXPECT_TRUE(onWindow.TargetAlive());
  w.open = false;
  EXPECT_FALSE(onWindow.TargetAlive());
  // Not alive and destroyed are separate answers: the window is closed, but no engine object has
  // gone away.
  EXPECT_FALSE(onWindow.TargetDestroyed());

  engine::Player player;
  engine::Ref<Host> host = engine::GameObject::Create("h")->AddComponent<Host>();
  Callback<void()> onHost(host.Get(), &Host::Tick);
  EXPECT_EQ(onHost.TargetObject(), host.Get());
  EXPECT_TRUE(onHost.TargetAlive());
  engine::DestroyImmediate(host);
  EXPECT_TRUE(onHost.TargetDestroyed());
  EXPECT_FALSE(onHost.TargetAlive());
}

TEST(Callback, MovedFromIsEmpty) {
  Counter c;
  Callback<void()> a(&c, &Counter::Hit);
  Callback<void()> b = std::move(a);
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the state after a move is the point
  EXPECT_EQ(a, Callback<void()>());
  EXPECT_EQ(b, Callback<void()>(&c, &Counter::Hit));
}

// Keys of one function on many targets share a hash, so probe runs are long and
// erasing shifts members back: the map must still agree with a plain one.
TEST(CallbackMap, AgreesWithAReferenceMapUnderChurn) {
  // Sized once and never grown, because the keys hold the addresses of the elements.
  std::vector<Counter> targets(300);
  std::vector<CallbackBase> keys;
  for (Counter& t : targets) {
    keys.push_back(Callback<void()>(&t, &Counter::Hit));
    keys.push_back(Callback<void()>(&t, &Counter::Other));
  }
  keys.push_back(Callback<void()>(&FreeA));
  keys.push_back(Callback<void()>(&FreeB));
  detail::CallbackMap<int> map(4);
  std::map<size_t, int> want;  // key index -> value
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    size_t k = rng() % keys.size();
    // Two of three draws set and one erases, so about two thirds of the 602 keys are present once
    // the run settles.
    switch (rng() % 3) {
      case 0:
      case 1:
        map.Set(keys[k], step);
        want[k] = step;
        break;
      default:
        // The erasing happens inside the check, on both maps, and the results must agree on
        // whether the key was there.
        EXPECT_EQ(map.Erase(keys[k]), want.erase(k) == 1);
        break;
    }
    // A full comparison looks up every key, so it runs at steps 0, 997, 1994 and so on up to
    // 19940.
    if (step % 997 == 0) {
      ASSERT_EQ(map.size(), want.size());
      for (size_t i = 0; i < keys.size(); ++i) {
        int* got = map.Find(keys[i]);
        auto it = want.find(i);
        // Must be an ASSERT: if only the tested map had the key, the next check would dereference
        // want.end().
        ASSERT_EQ(got != nullptr, it != want.end()) << "key " << i << " at step " << step;
        if (got) {
          ASSERT_EQ(*got, it->second);
        }
      }
    }
  }
  map.Clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.Contains(keys[0]));
}

}  // namespace
}  // namespace orlith
