// The canvas input filter, typed into a real canvas input field: byte and width
// limits, ideographs, white space, and the field's own validation last.

#include "ui/input/ui_input_logic.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/canvas_types.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "ui/ui_startup.h"

namespace orlith {
namespace {

using CV = canvas::InputField::CharacterValidation;

class InputLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas::EnsureCanvasTypes();
    // Both registrations run before Field adds components of these types.
    EnsureUiTypes();
  }
  // A field with a filter, started; `text` typed in first, unfiltered.
  UIInputLogic* Field(const std::string& text, InputRules rules) {
    // The name `go` ends with this call, yet the tests keep using the raw pointers to its
    // components, so the object has to outlive this handle.
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("field");
    go->AddComponent<canvas::RectTransform>();
    field = go->AddComponent<canvas::InputField>().Get();
    field->TypeText(text);
    UIInputLogic* logic = go->AddComponent<UIInputLogic>().Get();
    // The rules go in after the component is added but before the first step, so the filter
    // already has them when a test types.
    logic->widthLimit = rules.widthLimit;
    logic->byteLimit = rules.byteLimit;
    logic->disableCN = rules.disableCN;
    logic->trimSpace = rules.trimSpace;
    player.Step(0.02f);
    return logic;
  }
  // The order is width, then bytes, and 0 means no limit: Rules(0, 6) limits bytes to 6, Rules(4,
  // 0) limits width to 4.
  static InputRules Rules(int32_t width, int32_t bytes, bool cn = false, bool space = false) {
    return {width, bytes, cn, space};
  }

  // Points to the field of the latest Field call; a second call in one test replaces it.
  canvas::InputField* field = nullptr;
  engine::Player player;
};

TEST_F(InputLogicTest, TypedTextMeetsTheLimitsAndTheRules) {
  struct Case {
    const char* name;
    InputRules rules;
    const char* before;
    const char* typed;
    const char* after;
  };
  // Traces: "abcde" is 5 bytes, so f makes 6 and g would make 7. "ab" plus one ideograph is 2 + 3
  // = 5 bytes, and a second would make 8. In width the same text is 2 + 2 = 4, so x no longer
  // fits. The refused range runs from U+4E00 to U+9FA5, hence U+9FA6 and the kana pass.
  const Case cases[] = {
      {"bytes: f fits, g does not", Rules(0, 6), "abcde", "fg", "abcdef"},
      {"bytes: one ideograph of three bytes, not two", Rules(0, 6), "ab", "中文", "ab中"},
      {"width: an ideograph counts 2", Rules(4, 0), "ab", "中x", "ab中"},
      {"ideographs refused at both ends of the range", Rules(0, 0, true), "", "\u4e00\u9fa5\u9fa6\u3042a", "\u9fa6\u3042a"},
      {"white space refused", Rules(0, 0, false, true), "", "a b\tc\u3000d", "abcd"},
      {"no limits: everything", Rules(0, 0), "", "中 文", "中 文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.before, c.rules);
    field->TypeText(c.typed);
    EXPECT_EQ(field->text(), c.after);
  }
}

TEST_F(InputLogicTest, TheFieldsOwnValidationComesLast) {
  UIInputLogic* logic = Field("", Rules(0, 3));
  field->set_characterValidation(CV::Integer);
  // The refused letter uses up no bytes, so the three digits exactly fill the limit of 3.
  field->TypeText("1a23");
  EXPECT_EQ(field->text(), "123");
  field->TypeText("4");  // the byte limit first
  EXPECT_EQ(field->text(), "123");
  // Validate answers 0 for a refused unit and the unit itself for an accepted one. One byte is
  // within the limit of 3, so this refusal comes from the Integer rule.
  EXPECT_EQ(logic->Validate("", 0, u'a'), 0);
  EXPECT_EQ(logic->Validate("", 0, u'7'), u'7');
}

TEST_F(InputLogicTest, SurrogateHalvesCountThreeBytesAndNeverThrow) {
  UIInputLogic* logic = Field("", Rules(0, 4));
  EXPECT_EQ(UIInputLogic::Utf8ByteCount("ab", 0xD83D), 5);
  // The limit is 4: 1 + 3 bytes just fit, while 2 + 3 below do not.
  EXPECT_EQ(logic->Validate("a", 1, 0xD83D), 0xD83D);
  EXPECT_EQ(logic->Validate("ab", 2, 0xDE00), 0);
  // Any text, malformed or not, and any unit.
  const std::string odd[] = {"\xff\xfe", "\xe4\xb8", std::string(1, '\0'), "\xed\xa0\x80"};
  for (const std::string& t : odd) {
    // The position -5 lies outside every one of these texts as well.
    for (char16_t ch : {u'\0', u'a', char16_t(0xFFFF), char16_t(0xDBFF)}) EXPECT_NO_THROW(logic->Validate(t, -5, ch));
  }
}

}  // namespace
}  // namespace orlith
