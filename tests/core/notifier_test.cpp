#include "core/notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace orlith {
namespace {

struct Owner {
  std::string name = "owner";
};
using N = Notifier<Owner*>;

std::vector<std::string> gHeard;

// A listener object: each method notes its name and what it heard.
struct Ear {
  explicit Ear(std::string n) : name(std::move(n)) {}
  std::string name;
  std::function<void()> during;  // run inside the call
  void Hear(Owner* o) {
    gHeard.push_back(name + ":" + o->name);
    if (during) during();
  }
  void HearInt(Owner*, int v) { gHeard.push_back(name + ":" + std::to_string(v)); }
  void HearText(Owner*, std::string v) { gHeard.push_back(name + ":" + v); }
  void HearPtr(Owner*, Owner* p) { gHeard.push_back(name + ":" + (p ? p->name : "null")); }
  void Fail(Owner*) {
    gHeard.push_back(name + ":threw");
    throw std::runtime_error("listener failed");
  }
  N::Receiver hear() { return {this, &Ear::Hear}; }
  N::ReceiverOf<int> hearInt() { return {this, &Ear::HearInt}; }
};

// A window-like target that can stop being alive.
struct Window : IAlive, Ear {
  using Ear::Ear;
  bool alive = true;
  bool IsAlive() const override { return alive; }
};

class Component : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Component, engine::ScriptBehaviour)
 public:
  void Hear(Owner*) { gHeard.push_back("component"); }
};
ENGINE_DEFINE_TYPE(Component, "Test.Notifier.Component", "Test.CoreModule")

class NotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timer::Reset();
    gHeard.clear();
  }
  void TearDown() override { Timer::Reset(); }
  void Frame() { player.Step(0.02f); }

  engine::Player player;
  engine::LogCapture log;
  Owner owner;
  Ear a{"a"}, b{"b"}, c{"c"}, d{"d"};
};

TEST_F(NotifierTest, DispatchIsBatchedInTheNextFramePass) {
  N n(&owner);
  n.On("e", a.hear());
  n.Emit("e");
  n.Emit("e");  // equal to the pending one: dropped
  EXPECT_TRUE(n.IsEmit("e"));
  EXPECT_TRUE(gHeard.empty());  // nobody is called at once
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});
  EXPECT_FALSE(n.IsEmit("e"));
  Frame();
  EXPECT_EQ(gHeard.size(), 1u);

  // An event nobody listens to queues nothing.
  n.Emit("none");
  EXPECT_FALSE(n.IsEmit("none"));

  // Values are boxed anew: two emissions of 5 are two notifications.
  n.On<int>("v", a.hearInt());
  n.Emit("v", 5);
  n.Emit("v", 5);
  EXPECT_FALSE(n.IsEmit("v", 5));
  gHeard.clear();
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"a:5", "a:5"}));
}

TEST_F(NotifierTest, ChainOrderAndRegistrationRules) {
  N n(&owner);
  n.On("e", a.hear());
  n.On("e", b.hear());
  n.On("e", c.hear());
  n.Once("e", a.hear());  // the same listener: now one-shot, at its old place
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"c:owner", "b:owner", "a:owner"}));
  gHeard.clear();
  n.Emit("e");
  Frame();
  // The spent one-shot's place went to the newest listener.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"b:owner", "c:owner"}));

  // Refused registrations change nothing.
  N m(&owner);
  m.On("e", N::Receiver());
  m.On("", a.hear());
  m.On("e", N::Receiver([](Owner*) { gHeard.push_back("static"); }));  // no target object
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Notifier.On func is null"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Notifier.On evt is null or empty"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Notifier.On Delegate.Target invalid"));
  m.Emit("e");
  EXPECT_FALSE(m.IsEmit("e"));
}

TEST_F(NotifierTest, RemovalMovesTheNewestIntoTheGap) {
  N n(&owner);
  for (Ear* e : {&a, &b, &c, &d}) n.On("e", e->hear());  // chain d, c, b, a
  n.Off("e", a.hear());
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"c:owner", "b:owner", "d:owner"}));

  // By target, by event, and a callback of another event.
  gHeard.clear();
  n.On("f", b.hear());
  n.Off("f", c.hear());  // not registered there: nothing
  n.Off("e", &b);
  n.Emit("e");
  n.Emit("f");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"c:owner", "d:owner", "b:owner"}));
  gHeard.clear();
  n.Off("e");
  n.Emit("e");
  EXPECT_FALSE(n.IsEmit("e"));
  n.On("e", a.hear());  // slots are reused from the free list
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});
}

TEST_F(NotifierTest, ArgumentKindsAndTheirListeners) {
  N n(&owner);
  Owner other{"other"};
  n.On("e", a.hear());
  n.On<int>("e", b.hearInt());
  n.On<std::string>("e", N::ReceiverOf<std::string>(&c, &Ear::HearText));
  n.On<Owner*>("e", N::ReceiverOf<Owner*>(&d, &Ear::HearPtr));
  n.Emit("e", 7);
  n.Emit("e", std::string("seven"));
  n.Emit("e", &other);
  n.Emit("e", &other);  // the same object: dropped
  EXPECT_TRUE(n.IsEmit("e", &other));
  EXPECT_FALSE(n.IsEmit("e"));
  Frame();
  // Plain listeners hear plain emissions only; each kind hears its own.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"b:7", "c:seven", "d:other"}));

  gHeard.clear();
  n.Emit("e", 1);
  n.Emit("e", &other);
  EXPECT_FALSE(n.RemoveEmit("e"));  // no plain emission pending
  EXPECT_TRUE(n.RemoveEmit("e", &other));
  EXPECT_FALSE(n.RemoveEmit("e", 1));  // a value is never the pending box
  n.Emit("e");
  EXPECT_TRUE(n.RemoveEmit("e"));  // takes every emission of the event
  Frame();
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(NotifierTest, OnceListenersAndFailures) {
  N n(&owner);
  n.On("e", a.hear());
  n.Once("e", N::Receiver(&b, &Ear::Fail));
  n.Once("e", c.hear());
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"c:owner", "b:threw", "a:owner"}));
  EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
  gHeard.clear();
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});  // the failing once-listener is gone too
}

TEST_F(NotifierTest, ChangesDuringADispatch) {
  N n(&owner);
  n.On("e", a.hear());
  n.On("e", b.hear());
  n.On("e", c.hear());
  // c (first) turns the event off: b and a are not called, all are unlinked.
  c.during = [&] { n.Off("e"); };
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"c:owner"});
  c.during = nullptr;
  n.Emit("e");
  EXPECT_FALSE(n.IsEmit("e"));

  // Registered during a dispatch: first heard at the next emission. An emission
  // during a dispatch makes a second dispatch in the next frame.
  gHeard.clear();
  n.On("e", a.hear());
  a.during = [&] {
    n.On("e", b.hear());
    n.Emit("e");
    a.during = nullptr;
  };
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"a:owner", "b:owner", "a:owner"}));

  // A listener that grows the slot array far past its first size: the walk goes on
  // over the live array and one-shots are still spent once.
  gHeard.clear();
  N g(&owner);
  std::vector<std::unique_ptr<Ear>> many;
  g.Once("e", d.hear());
  d.during = [&] {
    for (int i = 0; i < 40; ++i) {
      many.push_back(std::make_unique<Ear>("m" + std::to_string(i)));
      g.On("other", many.back()->hear());
    }
  };
  g.Once("e", c.hear());  // runs before d
  g.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"c:owner", "d:owner"}));
  d.during = nullptr;
  gHeard.clear();
  g.Emit("e");
  Frame();
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(NotifierTest, DeadTargetsAreDroppedUncalled) {
  N n(&owner);
  Window win("win");
  engine::Ref<Component> cmp = engine::GameObject::Create("c")->AddComponent<Component>();
  n.On("e", N::Receiver(&win, &Window::Hear));
  n.On("e", N::Receiver(cmp.Get(), &Component::Hear));
  n.On("e", a.hear());
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"a:owner", "component", "win:owner"}));

  gHeard.clear();
  win.alive = false;
  engine::DestroyImmediate(cmp);
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});
  win.alive = true;  // dropped for good: it was unlinked
  gHeard.clear();
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"a:owner"});
  // A dead target cannot register.
  win.alive = false;
  n.On("f", N::Receiver(&win, &Window::Hear));
  n.Emit("f");
  EXPECT_FALSE(n.IsEmit("f"));
}

TEST_F(NotifierTest, LargeBatchesUseABufferOfTheirOwn) {
  N n(&owner);
  n.On<int>("e", a.hearInt());
  for (int i = 0; i < 40; ++i) n.Emit("e", i);
  Frame();
  ASSERT_EQ(gHeard.size(), 40u);
  EXPECT_EQ(gHeard.front(), "a:0");
  EXPECT_EQ(gHeard.back(), "a:39");
}

TEST_F(NotifierTest, DisposeAndDestruction) {
  N n(&owner);
  n.On("e", a.hear());
  n.Emit("e");
  n.Dispose();
  Frame();  // the scheduled dispatch finds nothing
  EXPECT_TRUE(gHeard.empty());
  n.On("e", b.hear());  // usable again
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"b:owner"});

  // Disposed by a listener: the walk stops.
  gHeard.clear();
  n.On("e", c.hear());
  c.during = [&] { n.Dispose(); };
  n.Emit("e");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"c:owner"});
  c.during = nullptr;

  // Destroyed with a dispatch pending: nothing runs on it later.
  gHeard.clear();
  auto gone = std::make_unique<N>(&owner);
  gone->On("e", a.hear());
  gone->Emit("e");
  gone.reset();
  Frame();
  EXPECT_TRUE(gHeard.empty());

  // Destroyed by its own listener in the middle of a dispatch.
  auto owned = std::make_unique<N>(&owner);
  owned->On("e", a.hear());
  owned->On("e", b.hear());
  owned->On("f", c.hear());
  b.during = [&] { owned.reset(); };
  owned->Emit("e");
  owned->Emit("f");
  Frame();
  EXPECT_EQ(gHeard, std::vector<std::string>{"b:owner"});
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
}  // namespace orlith
