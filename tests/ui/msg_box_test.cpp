// The message box queue: the item grammar, duplicates, waits, clicks with and
// without exit, the delayed next message, instances made late or replaced.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "ui/msgbox/msg_box.h"
#include "ui/msgbox/msg_items.h"
#include "ui/ui_startup.h"
#include "tests/ui/msg_box_support.h"

namespace orlith {

// A box that writes down what it is told and keeps the items as text.
class RecBox : public MsgBox {
  ENGINE_SCRIPT(RecBox, MsgBox)

 public:
  std::vector<std::string> notes;
  std::vector<std::string> buttons, toggles, inputs;
  // What OnExit returns: the delay before the queue moves on. At 0 the next message is current as
  // soon as Exit or a click returns.
  float exitTime = 0;

  void OnShow(const std::string& msg) override { notes.push_back("show " + msg); }
  void OnLayout() override { notes.push_back("layout"); }
  float OnExit() override {
    notes.push_back("exit");
    return exitTime;
  }
  // Emptying the lists here keeps the counts, and the texts the tests compare, to those of the
  // message on show.
  void OnClear() override {
    buttons.clear();
    toggles.clear();
    inputs.clear();
  }
  // The style is dropped in these three builders; the ItemGrammar test checks styles through the
  // parser instead.
  void BuildButton(std::string_view txt, const MsgStyle*) override { buttons.emplace_back(txt); }
  void BuildToggle(std::string_view txt, const MsgStyle*) override { toggles.emplace_back(txt); }
  void BuildInput(std::string_view txt, const MsgStyle*) override { inputs.emplace_back(txt); }
  int32_t ButtonCount() const override { return static_cast<int32_t>(buttons.size()); }
  int32_t ToggleCount() const override { return static_cast<int32_t>(toggles.size()); }
  int32_t InputCount() const override { return static_cast<int32_t>(inputs.size()); }
  // The box makes no real controls, so there is no component to hand out; the counts above still
  // report what was built.
  engine::Component* ButtonAt(int32_t) const override { return nullptr; }
  engine::Component* ToggleAt(int32_t) const override { return nullptr; }
  engine::Component* InputAt(int32_t) const override { return nullptr; }
  bool CheckToggle(int32_t) const override { return false; }
  std::optional<std::string> CheckInput(int32_t) const override { return std::nullopt; }
};

ENGINE_DEFINE_TYPE(RecBox, "Test.RecBox", "Test.UI")
ENGINE_REFLECT(RecBox) {}

namespace {

// The items as the builder sees them: "text" or "text{key=n,...}".
std::vector<std::string> Items(std::string_view cmp) {
  std::vector<std::string> out;
  ParseMsgItems(cmp, [&out](std::string_view text, const MsgStyle* style) {
    std::string item(text);
    // A null style and an empty one are told apart: plain "A" had no style block, while "A{}" had
    // one without a usable key.
    if (style) {
      item += "{";
      for (const auto& [k, v] : style->entries()) item += std::string(k) + "=" + std::to_string(v) + ",";
      item += "}";
    }
    out.push_back(item);
  });
  return out;
}

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::EnsureRegistered<RecBox>(); }
  // The box becomes the current instance as soon as the component is added, with no frame in
  // between; AMessageWaitsForAnInstance relies on this.
  RecBox* MakeBox(const std::string& name = "box") {
    return engine::GameObject::Create(name)->AddComponent<RecBox>().Get();
  }
  static std::string CurrentText() {
    auto c = MsgBox::Current();
    return c ? c->msg : "<none>";
  }
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) player_.Step(dt);
  }

  // The order of these members matters. env_ registers the UI types and resets the shared state
  // before SetUp runs, logs_ refers into it, and player_ is destroyed before env_ resets that
  // state again.
  testing::MsgBoxEnv env_;
  std::vector<std::string>& logs_ = env_.logs;
  engine::Player player_;
};

TEST_F(MsgBoxTest, ItemGrammar) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
    const char* error;
  };
  // A bar separates items, and a closed brace block in front gives keys with numbers. Digits end a
  // key, so "s-1" is key "s-" with 1, and "1s" has no key before its digit and stores nothing. A
  // number that cannot be read, such as one too large or one with a letter behind it, is stored as
  // 0 and logged. A repeated key keeps its last value. Leading spaces vanish before a block but
  // stay in plain text.
  const Case cases[] = {
      {"OK|{s1}Cancel", {"OK", "Cancel{s=1,}"}, nullptr},
      {"{* c12}Password", {"Password{*=0,c=12,}"}, nullptr},
      {"{g1 t}On|{g1}Off", {"On{g=1,t=0,}", "Off{g=1,}"}, nullptr},
      {"{s1", {"{s1"}, nullptr},
      {"a||b", {"a", "", "b"}, nullptr},
      {"  {s2}X", {"X{s=2,}"}, nullptr},
      {"  OK", {"  OK"}, nullptr},
      {"{s1x}A", {"A{s=0,}"}, "MsgBox invalid style : s1x"},
      {"{1s}A", {"A{}"}, nullptr},
      {"{s99999999999}A", {"A{s=0,}"}, "MsgBox invalid style : s99999999999"},
      {"{s-1}A", {"A{s-=1,}"}, nullptr},
      {"{s\xd9\xa1}A", {"A{s=0,}"}, "MsgBox invalid style : s\xd9\xa1"},  // an Arabic-Indic one
      {"{\xc3\xa9\xe4\xb8\x80" "3}A", {"A{\xc3\xa9\xe4\xb8\x80=3,}"}, nullptr},  // letters of two and three bytes
      {"{s\xff\xe0\x80\xb0" "4}A", {"A{s\xff\xe0\x80\xb0=4,}"}, nullptr},  // malformed bytes, an overlong "0", are key
      {"{s1 s2}A", {"A{s=2,}"}, nullptr},
      {"{s1}A|B", {"A{s=1,}", "B"}, nullptr},  // the style does not leak into the next item
      {"", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is compared as a whole, so lines from the previous case must go first.
    logs_.clear();
    EXPECT_EQ(Items(c.text), c.items);
    EXPECT_EQ(logs_, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
}

TEST_F(MsgBoxTest, DuplicatesAreDroppedAndTheQueueShowsInTurn) {
  RecBox* box = MakeBox();
  // A new box with nothing to show is inactive; showing a message activates it.
  EXPECT_FALSE(box->gameObject()->activeSelf());
  MsgBox::Show("a");
  // A message given without button text gets this one default button.
  EXPECT_EQ(box->buttons, std::vector<std::string>{"确定"});
  EXPECT_TRUE(box->gameObject()->activeSelf());
  MsgBox::Show("a");
  MsgBox::Show("b", "Yes|No", {}, false);
  MsgBox::Show("b", "Yes|No", {}, false);
  MsgBox::Show("b", "Yes|No", {}, true);  // another exit flag: another message
  // The size leaves out the current message: "a" is on show, and the two forms of "b" that differ
  // in their exit flag wait.
  EXPECT_EQ(MsgBox::QueueSize(), 2u);
  box->HandleClick(0);
  EXPECT_EQ(CurrentText(), "b");
  EXPECT_EQ(box->buttons, (std::vector<std::string>{"Yes", "No"}));
  // Two messages with the text "b" are waiting, so it takes two clicks to empty the queue.
  box->HandleClick(1);
  box->HandleClick(1);  // exit true without a callback: Exit all the same
  EXPECT_EQ(CurrentText(), "<none>");
  EXPECT_FALSE(box->gameObject()->activeSelf());
}

TEST_F(MsgBoxTest, EmptyTextWithoutButtonsShowsNothing) {
  RecBox* box = MakeBox();
  MsgBox::Show(MsgBox::Msg{});
  EXPECT_EQ(CurrentText(), "<none>");
  EXPECT_FALSE(box->gameObject()->activeSelf());
  // The box was not even told to show an empty text, which the inactive object alone would not
  // prove.
  EXPECT_TRUE(std::find(box->notes.begin(), box->notes.end(), "show ") == box->notes.end());
}

TEST_F(MsgBoxTest, AWaitStaysUntilExit) {
  RecBox* box = MakeBox();
  MsgBox::Wait("loading");
  EXPECT_EQ(box->ButtonCount(), 0);
  // Twenty frames of 0.1 make 2 seconds, in which nothing but Exit may end the wait.
  Steps(20);
  EXPECT_EQ(CurrentText(), "loading");
  MsgBox::Exit();
  EXPECT_EQ(CurrentText(), "<none>");
  EXPECT_FALSE(box->gameObject()->activeSelf());
}

TEST_F(MsgBoxTest, AClickCallsBackThenExitsUnlessTheMessageKeepsItself) {
  RecBox* box = MakeBox();
  std::vector<int> clicks;
  MsgBox::ClickBtn click(&clicks, [&clicks](int32_t index, MsgBox*) { clicks.push_back(index); });
  MsgBox::Show("stay", "A|B", click, true);
  // With the exit flag set the callback runs but the message stays, so the test has to call Exit
  // before the next one.
  box->HandleClick(1);
  EXPECT_EQ(CurrentText(), "stay");
  MsgBox::Exit();
  MsgBox::Show("go", "A|B", click, false);
  box->HandleClick(0);
  EXPECT_EQ(CurrentText(), "<none>");
  // Each click reached the callback once, with the index of its button, whatever the exit flag
  // was.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
}

TEST_F(MsgBoxTest, AThrowingCallbackStillEndsTheMessage) {
  RecBox* box = MakeBox();
  MsgBox::ClickBtn bad([](int32_t, MsgBox*) { throw std::runtime_error("handler failed"); });
  MsgBox::Show("modal", "OK", bad, false);
  box->HandleClick(0);
  EXPECT_EQ(CurrentText(), "<none>");
  // The exception becomes one log line and does not leave HandleClick; the line may hold more than
  // the exception's text, hence the search.
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("handler failed"), std::string::npos);
  // With exit set, ending it stays the handler's business.
  MsgBox::Show("modal", "OK", bad, true);
  box->HandleClick(0);
  EXPECT_EQ(CurrentText(), "modal");
}

TEST_F(MsgBoxTest, TheNextMessageFollowsTheExitTime) {
  RecBox* box = MakeBox();
  // The delay is 0.3 and a frame is 0.1. After one and after two frames "a" is still current;
  // after four, at 0.4, "b" has taken over and "c" is the one left waiting.
  box->exitTime = 0.3f;
  MsgBox::Show("a");
  MsgBox::Show("b");
  MsgBox::Exit();
  Steps(1);
  MsgBox::Show("c");  // queued behind b: a is still current
  EXPECT_EQ(CurrentText(), "a");
  Steps(1);
  EXPECT_EQ(CurrentText(), "a");
  Steps(2);
  EXPECT_EQ(CurrentText(), "b");
  EXPECT_EQ(MsgBox::QueueSize(), 1u);
}

TEST_F(MsgBoxTest, AMessageWaitsForAnInstance) {
  MsgBox::Show("early");
  // The message is kept although no box exists yet; the warning is the only sign until one is
  // made.
  EXPECT_EQ(logs_, std::vector<std::string>{"MsgBox have not instance"});
  RecBox* box = MakeBox();
  EXPECT_EQ(box->notes, std::vector<std::string>{"show early"});
  EXPECT_TRUE(box->gameObject()->activeSelf());
}

TEST_F(MsgBoxTest, ANewInstanceReplacesTheOldSceneObject) {
  RecBox* first = MakeBox("first");
  MsgBox::Show("kept");
  // A handle on the object, so that Live can still be asked once the object is destroyed.
  engine::Ref<engine::GameObject> firstObject(first->gameObject());
  RecBox* second = MakeBox("second");
  EXPECT_EQ(MsgBox::Instance(), second);
  ASSERT_EQ(logs_.size(), 1u);
  // The names between the brackets are not compared, just the fixed parts of the line.
  EXPECT_EQ(logs_[0].rfind("MsgBox.Instance replace from [", 0), 0u) << logs_[0];
  EXPECT_NE(logs_[0].find("] to ["), std::string::npos);
  // The current message moves to the new box, which shows it again without another call to Show.
  EXPECT_EQ(second->notes, std::vector<std::string>{"show kept"});
  // The replaced object is looked at after a frame has passed, not straight after the replacement.
  Steps(1);
  EXPECT_FALSE(firstObject.Live());
  second->gameObject()->DestroyImmediate();
  EXPECT_EQ(MsgBox::Instance(), nullptr);
  // Exit also has to work with no instance left: it still clears the message that was current.
  MsgBox::Exit();
  EXPECT_EQ(CurrentText(), "<none>");
}

}  // namespace
}  // namespace orlith
