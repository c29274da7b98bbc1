// Toolkit localisation (the label localiser and the key localiser with its prefix,
// suffix and separator) and the toolkit input filter, typed into a real field.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "host/localization.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/controls/button.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/sprites.h"
#include "widgets/layout/nui_input_logic.h"
#include "widgets/layout/nui_localize.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using Mode = toolkit::InputField::Validation;

// Drives the localisers and the input filter through real toolkit objects and compares the text
// that ends up on them. Each helper builds a new object, sets the component's fields and then
// steps the player once, so that the component has started before anything is asserted. The
// localiser tests look keys up in the small table loaded by the fixture. The filter tests insert
// text into a field and read back what was let through. The `label` and `field` pointers are
// shared state: each refers to the object built last.
class LocalizeTest : public testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    L::Reset();
    // One key=value entry per line. "Lv.{0}" carries a placeholder, which the label localiser test
    // fills with 7.
    const std::string table = "ui_title=Title\na=Alpha\nb=Beta\ntitle_key=Heading\nlv=Lv.{0}";
    // The span covers size() bytes, so the string's terminating null is not part of the table.
    L::AppendToLib(std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
  }
  void TearDown() override {
    L::Reset();
    WidgetsFixture::TearDown();
  }
  // A localiser set up as a template would, on an object with a label of `text`.
  NUILocalize* Localizer(const std::string& key, const std::string& head, const std::string& tail,
                         const std::string& split, const std::string& text = "") {
    Ref<GameObject> go = GameObject::Create("text");
    label = go->AddComponent<toolkit::Label>().Get();
    label->set_text(text);
    NUILocalize* n = go->AddComponent<NUILocalize>().Get();
    // The fields are set before the step below, which is where the localiser first acts on them.
    n->key = key;
    n->head = head;
    n->tail = tail;
    n->split = split;
    player.Step(0.02f);
    return n;
  }
  // Null until Localizer runs, and replaced by every call, so a loop over cases must check it
  // before building the next one.
  toolkit::Label* label = nullptr;
};

TEST_F(LocalizeTest, KeysWithPrefixSuffixAndSeparators) {
  struct Case {
    const char* name;
    const char* key;
    const char* head;
    const char* tail;
    const char* split;
    const char* shown;
  };
  // The wrapped key gives "[Title]" and not "[[Title]]", because the lookup uses the bare key. In
  // the escape rows the separator is two characters, a backslash and a letter, while the key holds
  // the real control character, so the separator is unescaped before the split. "a||b" splits into
  // "a", "" and "b", and both separators survive in the result.
  const Case cases[] = {
      {"wrapped", "ui_title", "[", "]", "", "[Title]"},
      {"already wrapped", "[ui_title]", "[", "]", "", "[Title]"},
      {"split at an escaped line feed", "a\nb", "", "", "\\n", "Alpha\nBeta"},
      {"two separators in a row", "a||b", "", "", "|", "Alpha||Beta"},
      {"a trailing separator: the empty remainder is looked up", "a|", "", "", "|", "Alpha|"},
      {"tab and return escapes", "a\tb", "<", "", "\\t", "<Alpha\tBeta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Localizer(c.key, c.head, c.tail, c.split);
    EXPECT_EQ(label->text(), c.shown);
  }
}

TEST_F(LocalizeTest, TheLabelsTextIsTheKeyAndNothingWithoutOne) {
  // With an empty key the label's own text serves as one: "title_key" is looked up and shows as
  // "Heading".
  Localizer("", "", "", "", "title_key");
  EXPECT_EQ(label->text(), "Heading");
  Ref<GameObject> bare = GameObject::Create("bare");
  NUILocalize* n = bare->AddComponent<NUILocalize>().Get();
  // Starts a localiser that has no label to take a key from, so its key has to stay empty.
  player.Step(0.02f);
  EXPECT_TRUE(n->key.empty());
  n->set_value("x");  // no widget: nothing
}

TEST_F(LocalizeTest, InputFieldsTakeTheDefaultTextAndButtonsTheirSprite) {
  Ref<GameObject> fieldGo = GameObject::Create("field");
  auto* field = fieldGo->AddComponent<toolkit::InputField>().Get();
  Ref<GameObject> text = GameObject::Create("text");
  text->transform()->SetParent(fieldGo->transform(), false);
  auto* fieldLabel = text->AddComponent<toolkit::Label>().Get();
  // The field names the child's label as its own, so the localised text is expected as the field's
  // default text.
  field->label = Ref<toolkit::Label>(fieldLabel);
  NUILocalize* n = text->AddComponent<NUILocalize>().Get();
  n->key = "ui_title";
  player.Step(0.02f);
  EXPECT_EQ(field->defaultText(), "Title");

  Ref<GameObject> buttonGo = GameObject::Create("button");
  auto* button = buttonGo->AddComponent<toolkit::Button>().Get();
  Ref<GameObject> icon = GameObject::Create("icon");
  icon->transform()->SetParent(buttonGo->transform(), false);
  auto* sprite = icon->AddComponent<toolkit::Sprite>().Get();
  // The icon is the button's tween target, so the localised name has to reach the button's normal
  // sprite as well as the sprite itself.
  button->tweenTarget = icon;
  NUILocalize* pic = icon->AddComponent<NUILocalize>().Get();
  pic->key = "a";
  player.Step(0.02f);
  EXPECT_EQ(sprite->spriteName(), "Alpha");
  EXPECT_EQ(button->normalSprite(), "Alpha");
}

TEST_F(LocalizeTest, LabelLocaliserWritesTheLabelsStoredText) {
  Ref<GameObject> go = GameObject::Create("level");
  // Kept inactive while style and texts are filled in. Activation then localises with both in
  // place, without a player step.
  go->SetActive(false);
  go->AddComponent<toolkit::Label>()->set_text("lv");
  NUILabelLocalize* l = go->AddComponent<NUILabelLocalize>().Get();
  l->mStyle = BaseUILocalize::Style::Format;
  l->mTexts = {{"7", true}};
  go->SetActive(true);
  // The stored text "lv" is the key. It finds "Lv.{0}", and the Format style puts the "7" into the
  // placeholder.
  EXPECT_EQ(go->GetComponent<toolkit::Label>()->text(), "Lv.7");
  Ref<GameObject> bare = GameObject::Create("bare");
  NUILabelLocalize* lone = bare->AddComponent<NUILabelLocalize>().Get();
  // Without a label there is no stored text to give, and setting one leaves that unchanged.
  EXPECT_FALSE(lone->localText());
  lone->set_localText("x");
  EXPECT_FALSE(lone->localText());
}

class InputTest : public testing::WidgetsFixture {
 protected:
  // A started field with a filter; `text` set first, unfiltered.
  NUIInputLogic* Field(const std::string& text, InputRules rules, Mode mode = Mode::None) {
    Ref<GameObject> go = GameObject::Create("field");
    field = go->AddComponent<toolkit::InputField>().Get();
    field->set_value(text);
    field->validation = mode;
    NUIInputLogic* logic = go->AddComponent<NUIInputLogic>().Get();
    logic->widthLimit = rules.widthLimit;
    logic->byteLimit = rules.byteLimit;
    logic->disableCN = rules.disableCN;
    logic->TrimSpace = rules.trimSpace;
    // Starts the filter, so that what Typed inserts afterwards passes through it.
    player.Step(0.02f);
    return logic;
  }
  // A negative caret leaves the field's own position. The text goes in through Insert at the
  // caret, and the result is the whole value, not only what was accepted.
  std::string Typed(const std::string& typed, int32_t caret = -1) {
    if (caret >= 0) field->set_cursorPosition(caret);
    field->Insert(typed);
    return field->value();
  }
  toolkit::InputField* field = nullptr;
};

TEST_F(InputTest, ByteCountsAndLimits) {
  EXPECT_EQ(NUIInputLogic::GetInputByteCount(""), 0);
  // ASCII counts one, and the other units two: 1 + 1 + 2 + 2 = 6. This is not the UTF-8 length,
  // which would be 7.
  EXPECT_EQ(NUIInputLogic::GetInputByteCount("ab中é"), 6);
  EXPECT_EQ(NUIInputLogic::GetInputByteCount("\xF0\x9F\x98\x80"), 4);  // two surrogate halves
  struct Case {
    const char* name;
    InputRules rules;
    const char* before;
    const char* typed;
    const char* after;
  };
  // Rules are positional: width limit, byte limit, ideographs refused, white space refused; a
  // limit of 0 is off. In the first row "ab" and one ideograph make 4, and a second would make 6,
  // so typing keeps the part that fits. The width sum uses whole division: (4 - 2 - 1) / 2 is 0,
  // so 2 + 0 + 1 just fits 3. In the last row U+4E00 goes but U+9FA6 stays, being past the refused
  // range, and U+3000 counts as white space.
  const Case cases[] = {
      {"bytes: one ideograph of two", {0, 4}, "ab", "中文", "ab中"},
      {"bytes: an accented letter counts two", {0, 4}, "abc", "é", "abc"},
      {"width: 2 + (4 - 2 - 1) / 2 + 1 = 3", {3, 0}, "ab", "中", "ab中"},
      {"ideographs and white space", {0, 0, true, true}, "", "\u4e00 \u9fa6\u3042\u3000x", "\u9fa6\u3042x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.before, c.rules);
    EXPECT_EQ(Typed(c.typed), c.after);
  }
}

TEST_F(InputTest, ModesByTypedText) {
  struct Case {
    const char* name;
    Mode mode;
    const char* before;
    int32_t caret;
    const char* typed;
    const char* after;
  };
  // Characters are judged one by one, so a refused one does not stop the rest: ".7" after "3.5"
  // loses its full stop and keeps the 7. A minus needs caret 0 and a value without one. The name
  // mode looks at the character before the caret, which is why "D" after "Jo" becomes "d".
  const Case cases[] = {
      {"integer: a minus first", Mode::Integer, "12", 0, "-", "-12"},
      {"integer: a minus later", Mode::Integer, "12", 1, "-x", "12"},
      {"integer: a second minus", Mode::Integer, "-12", 0, "-", "-12"},
      {"float: one full stop", Mode::Float, "3.5", 3, ".7", "3.57"},
      {"alphanumeric", Mode::Alphanumeric, "", 0, "aZ9_ é", "aZ9"},
      {"user name lowers", Mode::Username, "", 0, "AbC1-", "abc1"},
      {"personal name", Mode::Name, "", 0, "jo", "Jo"},
      {"personal name: a capital after a letter lowers", Mode::Name, "Jo", 2, "D", "Jod"},
      {"personal name: a blank after a blank", Mode::Name, "Jo ", 3, " ", "Jo "},
      {"file name refuses everything", Mode::Filename, "", 0, "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.before, {}, c.mode);
    EXPECT_EQ(Typed(c.typed, c.caret), c.after);
  }
}

TEST_F(InputTest, DisabledSkipsTheModesNotTheLimits) {
  NUIInputLogic* logic = Field("", {0, 3}, Mode::Integer);
  logic->set_enabled(false);
  // Integer mode would refuse both letters, so their presence shows that the mode is skipped. The
  // byte limit still holds: 1 + 1 + 2 = 4 is over 3.
  EXPECT_EQ(Typed("ab中"), "ab");
  // Any text and unit, without a throw.
  for (const char* t : {"\xff", "\xe4\xb8", "", "a'b"}) {
    // The texts include malformed UTF-8, and the units a null and half a surrogate pair. The
    // positions lie before, inside and past the text.
    for (char16_t ch : {u'\0', u'\'', char16_t(0xD800), char16_t(0xFFFF)}) {
      for (int32_t pos : {-3, 0, 1, 100}) EXPECT_NO_THROW(logic->Validate(t, pos, ch));
    }
  }
}

}  // namespace
}  // namespace orlith
