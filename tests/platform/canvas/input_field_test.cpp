/*
 * Checks how a canvas input field filters, stores, shows and reports its text. The fixture joins
 * one field to two text graphics, a label and a placeholder, and records the value-changed calls
 * in a list, so a test can compare the stored text, the shown text and the notifications after one
 * action. Text enters by two routes: typing, which works at the caret one character at a time, and
 * assignment, which filters a whole string. State carries over from step to step inside a test, so
 * the order of the statements matters.
 */
#include "platform/canvas/input_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/engine/reflection.h"

namespace canvas {
namespace {

using engine::Ref;
using CV = InputField::CharacterValidation;
using CT = InputField::ContentType;

// A graphic with a text, standing for the canvas text component.
class Label : public Graphic {
  ENGINE_OBJECT(Label, Graphic)

 public:
  Label() = default;
  const std::string& text() const { return text_; }
  void set_text(std::string_view t) { text_ = std::string(t); }

 private:
  std::string text_;
};
// The field receives this label as a plain Graphic, so the text has to reach it through the
// reflected property named text. Renaming that property would leave the label empty in these
// tests.
ENGINE_DEFINE_TYPE(Label, "Tests.InputField.Label", "Tests")
ENGINE_REFLECT(Label) { r.Property("text", &Label::text, &Label::set_text); }

class InputFieldTest : public testing::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // The type has to be registered before AddComponent creates a Label below.
    engine::EnsureRegistered<Label>();
    field = MakeControl<InputField>("field", {0, 0}, {100, 20});
    label = Place(MakeRect("text", field->transform()), {0, 0}, {100, 20})->gameObject()->AddComponent<Label>().Get();
    hint = Place(MakeRect("hint", field->transform()), {0, 0}, {100, 20})->gameObject()->AddComponent<Label>().Get();
    field->set_textComponent(Ref<Graphic>(label));
    field->set_placeholder(Ref<Graphic>(hint));
    // Notifications are collected in order, with their text, so tests can check how many calls
    // were made as well as what they carried.
    field->onValueChanged().AddListener([this](const std::string& t) { changes.push_back(t); });
  }
  InputField* field = nullptr;
  Label* label = nullptr;
  Label* hint = nullptr;
  std::vector<std::string> changes;
};

// A row gives the text so far, the insert position, the typed character and the expected result:
// the character to insert, perhaps changed, or 0 for a refusal. For example, Name turns j into J
// at the start of an empty text, but H into h after "Jo".
TEST_F(InputFieldTest, EachValidationAcceptsAndRefusesByPosition) {
  struct Case {
    CV validation;
    const char* text;
    int32_t pos;
    char16_t ch;
    char16_t want;
  };
  const Case cases[] = {
      {CV::None, "", 0, u'%', u'%'},
      {CV::Integer, "12", 2, u'3', u'3'},
      {CV::Integer, "12", 2, u'.', 0},
      {CV::Integer, "12", 0, u'-', u'-'},
      {CV::Integer, "12", 1, u'-', 0},
      {CV::Integer, "-12", 0, u'5', 0},  // nothing goes before the minus sign
      {CV::Integer, "-12", 0, u'-', 0},
      {CV::Integer, "-12", 1, u'5', u'5'},
      {CV::Decimal, "1", 1, u'.', u'.'},
      {CV::Decimal, "1.5", 3, u'.', 0},
      {CV::Decimal, "-1", 2, u'7', u'7'},
      {CV::Alphanumeric, "ab", 2, u'Z', u'Z'},
      {CV::Alphanumeric, "ab", 2, u'9', u'9'},
      {CV::Alphanumeric, "ab", 2, u'_', 0},
      {CV::Alphanumeric, "ab", 2, u'\u00e9', 0},
      {CV::Name, "", 0, u'j', u'J'},
      {CV::Name, "Jo", 2, u'H', u'h'},
      {CV::Name, "Jo", 2, u' ', u' '},
      {CV::Name, "Jo ", 3, u' ', 0},
      {CV::Name, "Jo ", 3, u'a', u'A'},
      {CV::Name, "", 0, u' ', 0},
      {CV::Name, "O", 1, u'\'', u'\''},
      {CV::Name, "O'", 2, u'N', u'N'},  // after an apostrophe the case stays
      {CV::Name, "O'Ne", 4, u'\'', 0},  // one apostrophe only
      {CV::Name, "Jo", 2, u'\u00e9', u'\u00e9'},
      {CV::Name, "Jo", 2, u'7', 0},
      {CV::EmailAddress, "a", 1, u'@', u'@'},
      {CV::EmailAddress, "a@b", 3, u'@', 0},
      {CV::EmailAddress, "a.", 2, u'.', 0},
      {CV::EmailAddress, "", 0, u'.', 0},
      {CV::EmailAddress, "a@b", 3, u'.', u'.'},
      {CV::EmailAddress, "a", 1, u'+', u'+'},
      {CV::EmailAddress, "a", 1, u' ', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.validation)) + " \"" + c.text + "\" at " + std::to_string(c.pos) +
                 " + " + std::to_string(static_cast<int>(c.ch)));
    field->set_characterValidation(c.validation);
    // Both sides are compared as integers so that a failure prints character codes.
    EXPECT_EQ(static_cast<int>(field->Validate(c.text, c.pos, c.ch)), static_cast<int>(c.want));
  }
  // The per-type check is reachable by name, for code that keeps it as a validator.
  field->set_characterValidation(CV::Integer);
  // The arguments follow the order of the direct call: text, position, character. The x is not a
  // digit, so the result must be present and hold 0, which is different from a call that returned
  // no value.
  engine::CallResult r = engine::InvokeMethod(*field, "Validate", {engine::Value(std::string("1")),
                                                                   engine::Value(int32_t{1}), engine::Value(u'x')});
  ASSERT_TRUE(r.ok()) << r.error.ToString();
  std::optional<char16_t> got = r.value.To<char16_t>();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(static_cast<int>(*got), 0);
}

// Setting a content type must overwrite both dependent settings, since the same field runs through
// the rows and would otherwise keep values from the row before.
TEST_F(InputFieldTest, ContentTypesSetInputTypeAndValidationTogether) {
  struct Case {
    CT type;
    InputField::InputType input;
    CV validation;
  };
  const Case cases[] = {
      {CT::Standard, InputField::InputType::Standard, CV::None},
      {CT::Autocorrected, InputField::InputType::AutoCorrect, CV::None},
      {CT::IntegerNumber, InputField::InputType::Standard, CV::Integer},
      {CT::DecimalNumber, InputField::InputType::Standard, CV::Decimal},
      {CT::Alphanumeric, InputField::InputType::Standard, CV::Alphanumeric},
      {CT::Name, InputField::InputType::Standard, CV::Name},
      {CT::EmailAddress, InputField::InputType::Standard, CV::EmailAddress},
      {CT::Password, InputField::InputType::Password, CV::None},
      {CT::Pin, InputField::InputType::Password, CV::Integer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    field->set_contentType(c.type);
    EXPECT_EQ(field->inputType(), c.input);
    EXPECT_EQ(field->characterValidation(), c.validation);
  }
  // The last row left the field as a Pin, so the Password input type expected below is carried
  // over from there. Changing the validation alone must not reset it.
  field->set_characterValidation(CV::Alphanumeric);  // alone: the type becomes Custom
  EXPECT_EQ(field->contentType(), CT::Custom);
  EXPECT_EQ(field->inputType(), InputField::InputType::Password);
}

TEST_F(InputFieldTest, TypingGoesThroughTheLimitAndTheValidatorAtTheCaret) {
  EXPECT_TRUE(hint->enabled());
  field->set_characterLimit(4);
  field->TypeText("ab");
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(label->text(), "ab");
  EXPECT_FALSE(hint->enabled());
  // Typing notifies once per accepted character, so two letters give two calls.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));

  // An installed validator decides instead of the field's own check; it sees the
  // text before the change and the caret.
  std::vector<std::string> seen;
  field->set_characterValidation(CV::Integer);  // not asked while a validator is installed
  field->set_onValidateInput([&](const std::string& text, int32_t pos, char16_t ch) -> char16_t {
    seen.push_back(text + "@" + std::to_string(pos));
    if (ch == u'x') return 0;
    return ch == u'q' ? u'Q' : ch;
  });
  // With the caret between a and b, x is refused and moves nothing, so q is checked against the
  // same text and position. It goes in as Q, and the caret steps from 1 to 2.
  field->set_caretPosition(1);
  field->TypeText("xq");
  EXPECT_EQ(field->text(), "aQb");
  EXPECT_EQ(seen, (std::vector<std::string>{"ab@1", "ab@1"}));
  EXPECT_EQ(field->caretPosition(), 2);
  // A position past the end is brought back to the end of the three-character text, so c lands
  // after b.
  field->set_caretPosition(99);
  field->TypeText("cd");  // the limit takes the fourth character and refuses the fifth
  EXPECT_EQ(field->text(), "aQbc");

  // Backspace, and a line end that ends the edit.
  std::vector<std::string> ended;
  field->onEndEdit().AddListener([&](const std::string& t) { ended.push_back(t); });
  changes.clear();
  // The caret stands after c, so the two backspaces remove c and then b, with one change call
  // each. The line end adds nothing to the text and hands the final "aQ" to the end-edit listener.
  field->TypeText("\b\b\n");
  EXPECT_EQ(field->text(), "aQ");
  EXPECT_EQ(changes, (std::vector<std::string>{"aQb", "aQ"}));
  EXPECT_EQ(ended, (std::vector<std::string>{"aQ"}));

  // Not interactable: nothing goes in.
  field->set_interactable(false);
  field->TypeText("z");
  EXPECT_EQ(field->text(), "aQ");
}

TEST_F(InputFieldTest, SettingTheTextKeepsToTheRulesAndPasswordsShowAsterisks) {
  field->set_contentType(CT::IntegerNumber);
  field->set_characterLimit(5);
  // Assignment drops what the rules refuse and carries on: the letter, the inner minus sign and
  // the line end are skipped, and the limit stops the text after 12345. The whole assignment makes
  // one change call, unlike typing.
  field->set_text("12a-34\n5678");
  EXPECT_EQ(field->text(), "12345");
  EXPECT_EQ(field->caretPosition(), 5);
  EXPECT_EQ(changes, (std::vector<std::string>{"12345"}));
  // The text does change here, but silently. The next assignment then finds an equal value and has
  // nothing to report.
  field->SetTextWithoutNotify("9");
  EXPECT_EQ(changes.size(), 1u);
  field->set_text("9");  // unchanged: no call
  EXPECT_EQ(changes.size(), 1u);

  field->set_contentType(CT::Password);
  // A limit of 0 means no limit.
  field->set_characterLimit(0);
  field->set_text("pa\u00df\u4e2d");
  EXPECT_EQ(field->text(), "pa\u00df\u4e2d");
  // The text is four characters in seven UTF-8 bytes (1 + 1 + 2 + 3), so counting bytes would show
  // seven asterisks.
  EXPECT_EQ(label->text(), "****");  // one per character, whatever its bytes
  field->set_characterLimit(2);  // a smaller limit cuts the text
  EXPECT_EQ(field->text(), "pa");
  EXPECT_EQ(label->text(), "**");
  field->set_text("");
  EXPECT_TRUE(hint->enabled());
}

TEST_F(InputFieldTest, CharactersBeyondTheBasicPlaneGoInWholeOrNotAtAll) {
  const std::string smile = "\U0001F600";
  field->TypeText("a" + smile + "b");
  EXPECT_EQ(field->text(), "a" + smile + "b");
  // The letters take one unit each and the emoji takes a surrogate pair: 1 + 2 + 1 = 4.
  EXPECT_EQ(field->caretPosition(), 4);  // UTF-16 units
  // The first backspace removes b and the second removes both halves of the pair. Taking one unit
  // would leave half a character behind.
  field->TypeText("\b\b");
  EXPECT_EQ(field->text(), "a");

  field->set_characterLimit(2);  // two units left for one more unit: refused whole
  field->TypeText(smile);
  EXPECT_EQ(field->text(), "a");
  // Lifting the limit makes the validator the one reason the emoji is refused in the next step.
  field->set_characterLimit(0);
  field->set_onValidateInput([](const std::string&, int32_t, char16_t ch) -> char16_t {
    return ch >= 0xD800 && ch <= 0xDFFF ? 0 : ch;
  });
  field->TypeText(smile + "c");
  EXPECT_EQ(field->text(), "ac");
  // A validator that hands back half a pair for a plain character is refused.
  field->set_onValidateInput([](const std::string&, int32_t, char16_t) -> char16_t { return 0xD800; });
  field->TypeText("d");
  EXPECT_EQ(field->text(), "ac");
  // Malformed bytes come in as the replacement character.
  field->set_onValidateInput(nullptr);
  // A lone 0xFF byte is never valid UTF-8. The validator was cleared first because it would have
  // refused this character too.
  field->TypeText("\xff");
  EXPECT_EQ(field->text(), "ac\ufffd");
}

}  // namespace
}  // namespace canvas
