/*
 * Drives script methods by their registered names, at once through SendMessage and
 * BroadcastMessage, and later through Invoke. OnAnswer and Ping append a line to the shared gGot,
 * which the tests compare in order. SetUp empties it, and stepping the fixture's player lets
 * delayed calls come due.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

std::vector<std::string> gGot;

class Listener : public ScriptBehaviour {
  ENGINE_SCRIPT(Listener, ScriptBehaviour)
 public:
  void OnAnswer(std::string text) { gGot.push_back(name() + " got " + text); }
  void Ping() { gGot.push_back(name() + " ping"); }
  void Boom() { throw std::runtime_error("boom"); }
};
ENGINE_DEFINE_TYPE(Listener, "Test.Message.Listener", "Test.MessageModule")
ENGINE_REFLECT(Listener) {
  r.Method("OnAnswer", &Listener::OnAnswer);
  r.Method("Ping", &Listener::Ping);
  r.Method("Boom", &Listener::Boom);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override { gGot.clear(); }
  Player player;
};

TEST_F(MessageTest, SendAndBroadcastByMethodName) {
  Ref<GameObject> a = GameObject::Create("a");
  a->AddComponent<Listener>();
  a->AddComponent<Listener>()->set_enabled(false);  // disabled ones still receive
  Ref<GameObject> b = GameObject::Create("b");
  b->transform()->SetParent(a->transform());
  b->AddComponent<Listener>();
  Ref<GameObject> off = GameObject::Create("off");
  off->transform()->SetParent(a->transform());
  off->AddComponent<Listener>();
  off->SetActive(false);

  a->SendMessage("OnAnswer", Value("yes"));
  EXPECT_EQ(gGot, (std::vector<std::string>{"a got yes", "a got yes"}));
  gGot.clear();
  // The broadcast goes down the tree, so b answers after both listeners on a, while the inactive
  // child off stays silent.
  a->BroadcastMessage("Ping", Value("dropped"));  // a method without parameters takes it too
  EXPECT_EQ(gGot, (std::vector<std::string>{"a ping", "a ping", "b ping"}));

  LogCapture log;
  a->SendMessage("Nothing");
  // DontRequireReceiver silences the complaint, so the two unanswered sends leave one error.
  a->SendMessage("Nothing", Value(), SendMessageOptions::DontRequireReceiver);
  EXPECT_EQ(log.Count(LogType::Error), 1);
  EXPECT_TRUE(log.Contains(LogType::Error, "has no receiver"));
  // The exception thrown by Boom ends up in the log and does not reach the caller.
  b->SendMessage("Boom");
  EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
}

TEST_F(MessageTest, InvokeAfterADelayAndCancel) {
  Ref<Listener> l = GameObject::Create("a")->AddComponent<Listener>();
  l->Invoke("Ping", 0.05f);
  l->Invoke("OnAnswer", 0.0f);
  EXPECT_TRUE(l->IsInvoking("Ping"));
  player.Step(0.02f);
  EXPECT_EQ(gGot, (std::vector<std::string>{"a got "}));  // a one-argument method gets none
  // The clock reads 0.04 after this step, short of the 0.05 delay; the third step brings it to
  // 0.06 and Ping fires.
  player.Step(0.02f);
  EXPECT_EQ(gGot.size(), 1u);
  player.Step(0.02f);
  EXPECT_EQ(gGot.back(), "a ping");
  EXPECT_FALSE(l->IsInvoking("Ping"));

  gGot.clear();
  l->Invoke("Ping", 0.01f);
  l->Invoke("Ping", 0.01f);
  // Cancelling by name must drop both pending Pings; the call without a name then drops OnAnswer.
  l->CancelInvoke("Ping");
  l->Invoke("OnAnswer", 0.01f);
  l->CancelInvoke();
  player.Step(0.02f);
  EXPECT_TRUE(gGot.empty());

  LogCapture log;
  l->Invoke("Missing", 0);
  player.Step(0.02f);
  EXPECT_TRUE(log.Contains(LogType::Error, "Missing"));
  l->Invoke("Ping", 0);
  // A pending call dies with its component, although l still refers to it.
  DestroyImmediate(l);
  player.Step(0.02f);
  EXPECT_TRUE(gGot.empty());
}

}  // namespace
}  // namespace engine
