/*
 * Exercises events that hold two kinds of receivers: listeners added from code, and authored calls
 * stored as a target and a method name. The Wired component offers reflected entry methods that
 * append to a global list, so tests compare both who was called and in what order. Events are
 * raised directly, copied, loaded from scene text and instantiated along with their objects.
 * Problems inside one call are read from the captured log, since Invoke carries on past them.
 */
#include "platform/engine/authored_event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

// Calls in the order they ran, shared by all tests and emptied in SetUp.
std::vector<std::string> gCalls;

// Each argument type gets its own named class, because the registration that follows takes a class
// and the type name it goes by.
class PlainEvent : public AuthoredEvent<> {
  ENGINE_PLAIN(PlainEvent)
};
ENGINE_REFLECT_AUTHORED_EVENT(PlainEvent, "Test.Authored.PlainEvent", "Test.AuthoredModule")

class IntEvent : public AuthoredEvent<int32_t> {
  ENGINE_PLAIN(IntEvent)
};
ENGINE_REFLECT_AUTHORED_EVENT(IntEvent, "Test.Authored.IntEvent", "Test.AuthoredModule")

class VectorEvent : public AuthoredEvent<Vector2> {
  ENGINE_PLAIN(VectorEvent)
};
ENGINE_REFLECT_AUTHORED_EVENT(VectorEvent, "Test.Authored.VectorEvent", "Test.AuthoredModule")

// A component with entry methods for authored calls and an event of each kind.
class Wired : public Behaviour {
  // Gives the component its place in the object type system under Behaviour, which AddComponent
  // and GetComponent use it through.
  ENGINE_OBJECT(Wired, Behaviour)

 public:
  Wired() = default;
  PlainEvent onPlain;
  IntEvent onInt;
  VectorEvent onVector;

  // The object's name goes into the entry, which lets a test tell an original from its copy.
  void EntryOne() { gCalls.push_back(name() + ".EntryOne"); }
  void Boom() { throw std::runtime_error("entry failed"); }
  void TakeInt(int32_t v) { gCalls.push_back(name() + ".TakeInt " + std::to_string(v)); }
  void TakeVector(Vector2 v) { gCalls.push_back(name() + ".TakeVector " + std::to_string(static_cast<int>(v.x))); }
  // This and Other are not registered below, so they are used only through member pointers, as
  // listeners, and not by name.
  void Member(int32_t v) { gCalls.push_back("member " + std::to_string(v)); }
  void Other(int32_t v) { gCalls.push_back("other " + std::to_string(v)); }

 protected:
  // The events hold Refs to their targets, and in the scene test one target is the component
  // itself. They are emptied first, and the base class then releases what it holds.
  void ReleaseHeld() override {
    onPlain.Clear();
    onInt.Clear();
    onVector.Clear();
    Behaviour::ReleaseHeld();
  }
};
ENGINE_DEFINE_TYPE(Wired, "Test.Authored.Wired", "Test.AuthoredModule")
ENGINE_REFLECT(Wired) {
  // These names are the contract with scene text: field names are the keys under "fields", and
  // method names are what an authored call looks up. Renaming one here breaks the text that uses
  // it.
  r.Field("onPlain", &Wired::onPlain);
  r.Field("onInt", &Wired::onInt);
  r.Field("onVector", &Wired::onVector);
  r.Method("EntryOne", &Wired::EntryOne);
  r.Method("Boom", &Wired::Boom);
  r.Method("TakeInt", &Wired::TakeInt);
  r.Method("TakeVector", &Wired::TakeVector);
}

class AuthoredEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    // Scene text finds the component by its type name, so the type has to be registered before a
    // test loads any.
    EnsureRegistered<Wired>();
  }
  // Returns a plain pointer, which is good only until the game object is destroyed.
  Wired* MakeWired(const std::string& name) { return GameObject::Create(name)->AddComponent<Wired>().Get(); }
  Player player;
};

TEST_F(AuthoredEventTest, ListenersRunFirstThenAuthoredCallsAndFailuresAreLoggedPerCall) {
  Wired* a = MakeWired("a");
  Wired* b = MakeWired("b");
  PlainEvent e;
  e.AddPersistentCall({Ref<Object>(a), "EntryOne"});
  e.AddPersistentCall({Ref<Object>(b), "Boom"});
  e.AddPersistentCall({Ref<Object>(b), "NoSuchMethod"});
  e.AddPersistentCall({Ref<Object>(b), "TakeInt"});  // takes an argument this event has not
  e.AddPersistentCall({Ref<Object>(b), "EntryOne"});
  // Added after the authored calls, yet the listeners run first: the order between the two kinds
  // is fixed, and the order of adding counts only within a kind.
  e.AddListener([] { gCalls.push_back("listener 1"); });
  e.AddListener([] { throw std::runtime_error("listener failed"); });
  e.AddListener([] { gCalls.push_back("listener 3"); });

  LogCapture logs;
  e.Invoke();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"listener 1", "listener 3", "a.EntryOne", "b.EntryOne"}));
  EXPECT_TRUE(logs.Contains(LogType::Exception, "listener failed"));
  EXPECT_TRUE(logs.Contains(LogType::Exception, "entry failed"));
  EXPECT_TRUE(logs.Contains(LogType::Error, "NoSuchMethod"));
  EXPECT_TRUE(logs.Contains(LogType::Error, "TakeInt"));
  // Two throws and two calls that cannot be resolved make four entries, one for each failure.
  EXPECT_EQ(logs.Count(LogType::Exception) + logs.Count(LogType::Error), 4);

  // A destroyed or unset target is skipped without a word.
  a->gameObject()->DestroyImmediate();
  e.AddPersistentCall({Ref<Object>(), "EntryOne"});
  gCalls.clear();
  logs.Clear();
  // Takes away the listeners only; the authored calls stay and run again below.
  e.RemoveAllListeners();
  e.Invoke();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b.EntryOne"}));
  // The two errors are NoSuchMethod and TakeInt. Boom throws again too, but that is logged as
  // Exception and is not part of this count.
  EXPECT_EQ(logs.Count(LogType::Error), 2);  // Boom's throw and the missing method again, nothing more
}

TEST_F(AuthoredEventTest, CallsWithArgumentsGetTheEventsValue) {
  Wired* a = MakeWired("a");
  IntEvent ints;
  // The third member asks for the event's value to be passed on. The named method must then take
  // that type; left out, it must take nothing.
  ints.AddPersistentCall({Ref<Object>(a), "TakeInt", true});
  ints.AddPersistentCall({Ref<Object>(a), "EntryOne"});  // without: a parameterless method
  ints.Invoke(7);
  VectorEvent vectors;
  vectors.AddPersistentCall({Ref<Object>(a), "TakeVector", true});
  vectors.Invoke(Vector2(3, 4));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.TakeInt 7", "a.EntryOne", "a.TakeVector 3"}));
}

TEST_F(AuthoredEventTest, ListenersAreRemovedByIdOrByObjectAndMethod) {
  Wired* a = MakeWired("a");
  Wired* b = MakeWired("b");
  IntEvent e;
  auto id = e.AddListener([](int32_t v) { gCalls.push_back("lambda " + std::to_string(v)); });
  e.AddListener(a, &Wired::Member);
  e.AddListener(a, &Wired::Other);
  e.AddListener(b, &Wired::Member);
  // Object and method must both match. b has a listener and Other is registered for a, but this
  // pair was never added, so all four remain.
  e.RemoveListener(b, &Wired::Other);  // never added: nothing goes
  EXPECT_EQ(e.listenerCount(), 4u);
  e.RemoveListener(a, &Wired::Member);
  e.RemoveListener(id);
  e.Invoke(1);
  // What is left is a's Other and b's Member, in the order they were added.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"other 1", "member 1"}));
  // A destroyed object's member no longer runs.
  gCalls.clear();
  b->gameObject()->DestroyImmediate();
  e.Invoke(2);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"other 2"}));

  // Removing during a raise: the removed one is not called again; one added first runs next time.
  gCalls.clear();
  IntEvent f;
  // Declared before the first listener so that its lambda can capture it by reference; the real id
  // is filled in once the second listener exists, before Invoke.
  AuthoredEventBase::ListenerId second = 0;
  f.AddListener([&](int32_t) {
    gCalls.push_back("first");
    f.RemoveListener(second);
    f.AddListener([](int32_t) { gCalls.push_back("added"); });
  });
  second = f.AddListener([](int32_t) { gCalls.push_back("second"); });
  f.Invoke(0);
  // Neither "second" nor "added" appears: a removal takes effect within the running raise, an
  // addition does not.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"first"}));
}

TEST_F(AuthoredEventTest, CopiesCarryTheCallsButNotTheListeners) {
  Wired* a = MakeWired("a");
  PlainEvent e;
  e.AddPersistentCall({Ref<Object>(a), "EntryOne"});
  e.AddListener([] { gCalls.push_back("listener of e"); });
  PlainEvent copy(e);
  EXPECT_EQ(copy.listenerCount(), 0u);
  EXPECT_EQ(copy.GetPersistentEventCount(), 1);
  // The copied call points to the same object as the original.
  EXPECT_EQ(copy.GetPersistentTarget(0), a);
  EXPECT_EQ(copy.GetPersistentMethodName(0), "EntryOne");
  // An index outside the list gives null or an empty name and does not fail, on either side of the
  // range.
  EXPECT_EQ(copy.GetPersistentTarget(1), nullptr);
  EXPECT_EQ(copy.GetPersistentMethodName(-1), "");

  // Assigning replaces the calls and keeps the target's own listeners.
  PlainEvent wired;
  wired.AddListener([] { gCalls.push_back("listener of wired"); });
  // The listener of e is not brought along, so only wired's own listener and the copied call run.
  wired = e;
  wired.Invoke();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"listener of wired", "a.EntryOne"}));
}

TEST_F(AuthoredEventTest, SceneFilesSetTheCallsAndCopiesPointThemIntoTheCopy) {
  // Component ids let calls refer to objects in the same text. Root's first call refers to id 2,
  // which is defined only further down, so references have to work forwards as well.
  const char* text = R"({"objects": [
    {"name": "root", "components": [
      {"type": "Test.Authored.Wired", "id": 1, "fields": {
        "onPlain": {"calls": [{"target": {"ref": 2}, "method": "EntryOne"},
                              {"target": {"ref": 1}, "method": "EntryOne"}]},
        "onInt": {"calls": [{"target": {"ref": 2}, "method": "TakeInt", "withArguments": true},
                            {"target": 5, "method": "TakeInt"}]}}}],
     "children": [{"name": "child", "components": [{"type": "Test.Authored.Wired", "id": 2}]}]}
  ]})";
  std::vector<Ref<GameObject>> roots;
  LogCapture logs;
  ASSERT_TRUE(LoadTemplateText(text, "wired.json", roots));
  ASSERT_EQ(roots.size(), 1u);
  // The second int call's target does not fit: logged, the call kept empty.
  EXPECT_TRUE(logs.Contains(LogType::Error, "onInt.calls[1].target"));
  Wired* loaded = roots[0]->GetComponent<Wired>().Get();
  // Keeping the unusable call leaves the other entries at the index they have in the text.
  ASSERT_EQ(loaded->onInt.GetPersistentEventCount(), 2);
  EXPECT_EQ(loaded->onInt.GetPersistentTarget(1), nullptr);

  Ref<GameObject> copy = Instantiate(roots[0].Get());
  // The names are changed after copying, so the entries below prove that the calls reach the copy
  // and its child. A reference still pointing at the original would log "root" or "child".
  copy->set_name("copy");
  copy->transform()->GetChild(0)->gameObject()->set_name("copy child");
  Wired* w = copy->GetComponent<Wired>().Get();
  w->onPlain.Invoke();
  w->onInt.Invoke(5);
  // The second int call has no target and is passed over, so 5 arrives once.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"copy child.EntryOne", "copy.EntryOne", "copy child.TakeInt 5"}));

  // A call list that is not a list, and a member the call has not.
  logs.Clear();
  const char* bad = R"({"objects": [{"name": "x", "components": [{"type": "Test.Authored.Wired", "fields": {
      "onPlain": {"calls": 3}, "onVector": {"calls": [{"target": null, "method": "TakeVector", "colour": 1}]}}}]}]})";
  // Bad fields are logged but do not fail the load, and roots now starts with the new object x.
  ASSERT_TRUE(LoadTemplateText(bad, "bad.json", roots));
  EXPECT_TRUE(logs.Contains(LogType::Error, "onPlain.calls"));
  EXPECT_TRUE(logs.Contains(LogType::Error, "has no field \"colour\""));
  Wired* x = roots[0]->GetComponent<Wired>().Get();
  EXPECT_EQ(x->onPlain.GetPersistentEventCount(), 0);
  // An unknown member costs the call nothing else: it is kept with its method name, while the list
  // given as 3 is left empty.
  ASSERT_EQ(x->onVector.GetPersistentEventCount(), 1);
  EXPECT_EQ(x->onVector.GetPersistentMethodName(0), "TakeVector");
}

}  // namespace
}  // namespace engine
