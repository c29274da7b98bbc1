/*
 * Exercises InputField at three levels: the static Validate function with explicit text and
 * position, direct calls such as Insert, OnKey and SetSelection, and keyboard text queued with
 * engine::Input::TypeText and delivered by a frame. Which field receives that text depends on the
 * static InputField::selection, so selecting one field takes the keyboard from another. Values go
 * in and out as UTF-8 strings, while caret positions count UTF-16 units. The child label is the
 * visible side: it shows either the value or the default text, depending on selection and
 * emptiness.
 */
#include "platform/toolkit/controls/input_field.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/toolkit/label.h"

namespace toolkit {
namespace {

using engine::Color;
using V = InputField::Validation;

// Keyboard input is reached through static calls and outlives a test, so it is reset on both
// sides: no typed text comes in from an earlier test or leaks into a later one.
class InputFieldTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    engine::Input::Reset();
    panel = MakePanel();
  }
  void TearDown() override {
    engine::Input::Reset();
    ToolkitFixture::TearDown();
  }

  // A field on an object whose child label reads "Name..." in grey.
  InputField* MakeField() {
    // The label gets its text and colour before the field is added, because the default-text test
    // expects the field to have picked up both from it. The raw pointer returned stays usable
    // while the object lives under the panel.
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("input");
    go->transform()->SetParent(panel->transform(), false);
    Label* l = MakeWidget<Label>(go->transform(), {0, 0}, 200, 30);
    l->set_trueTypeFont(engine::Font::GetBuiltin("Arial.ttf"));
    l->set_color(Color(0.5f, 0.5f, 0.5f, 1));
    l->set_text("Name...");
    return go->AddComponent<InputField>().Get();
  }

  Panel* panel = nullptr;
};

// Validate needs no field: it is given the text so far, a position in UTF-16 units and the
// candidate character. The result is the character to insert, which may differ from the one typed,
// or 0 for a refusal.
TEST(InputFieldValidation, EachModeTakesRefusesOrChangesTheCharacter) {
  struct Case {
    V mode;
    std::u16string text;
    int32_t pos;
    char16_t ch;
    char16_t want;  // 0 refused
  };
  // For Name rows, the character at the given position decides the case. In "Jo", position 1 holds
  // a letter, so D becomes d; in "Jo ", position 2 holds the space, so D stays a capital and a
  // second space is refused. After the apostrophe in "O'", both c and C pass unchanged, but "O'b"
  // takes no second apostrophe.
  const Case cases[] = {
      {V::None, u"", 0, u'%', u'%'},
      {V::Integer, u"12", 0, u'-', u'-'},
      {V::Integer, u"-12", 0, u'-', 0},
      {V::Integer, u"12", 1, u'-', 0},
      {V::Integer, u"12", 2, u'7', u'7'},
      {V::Integer, u"12", 2, u'.', 0},
      {V::Float, u"3", 1, u'.', u'.'},
      {V::Float, u"3.5", 3, u'.', 0},
      {V::Float, u"3.5", 0, u'-', u'-'},
      {V::Float, u"3.5", 3, u'e', 0},
      {V::Alphanumeric, u"a", 1, u'Z', u'Z'},
      {V::Alphanumeric, u"a", 1, u'9', u'9'},
      {V::Alphanumeric, u"a", 1, u'_', 0},
      {V::Alphanumeric, u"a", 1, u'\u00e9', 0},
      {V::Username, u"", 0, u'Q', u'q'},
      {V::Username, u"q", 1, u'7', u'7'},
      {V::Username, u"q", 1, u' ', 0},
      {V::Name, u"", 0, u'j', u'J'},
      {V::Name, u"J", 1, u'o', u'o'},
      {V::Name, u"Jo", 1, u'D', u'd'},
      {V::Name, u"Jo ", 2, u'D', u'D'},
      {V::Name, u"Jo ", 2, u' ', 0},
      {V::Name, u"O'", 1, u'c', u'c'},
      {V::Name, u"O'", 1, u'C', u'C'},
      {V::Name, u"O'b", 2, u'\'', 0},
      {V::Name, u"Ob", 1, u'\'', u'\''},
      {V::Name, u"Ob", 1, u'1', 0},
      {V::Filename, u"a", 1, u'b', u'b'},
      {V::Filename, u"a", 1, u'.', u'.'},
      {V::Filename, u"a", 1, u'/', 0},
      {V::Filename, u"a", 1, u'\\', 0},
      {V::Filename, u"a", 1, u':', 0},
      {V::Filename, u"a", 1, u'?', 0},
      {V::Filename, u"a", 1, u'\t', 0},
      {V::Filename, u"a", 1, u'\u4e2d', u'\u4e2d'},
  };
  // Failures are labelled by mode and character code as numbers. Rows that share both, such as the
  // three minus signs under Integer, are told apart by their text and position in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(InputField::Validate(c.mode, c.text, c.pos, c.ch), c.want);
  }
}

// A refused character leaves text and caret as they were, so the next one is judged against what
// was accepted. For Integer, "-1-2a3" keeps the leading minus, refuses the second because the
// caret is no longer at 0, drops the a and ends as "-123". For Name, "jOHN  smith" has its case
// corrected letter by letter and loses one of the two spaces.
TEST_F(InputFieldTest, TypedTextPassesTheModeAtTheCaret) {
  struct Case {
    V mode;
    const char* typed;
    const char* value;
  };
  const Case cases[] = {
      {V::None, "a-b.c", "a-b.c"},
      {V::Integer, "-1-2a3", "-123"},
      {V::Float, "1.2.3", "1.23"},
      {V::Alphanumeric, "ab c!9", "abc9"},
      {V::Username, "Bob Smith", "bobsmith"},
      {V::Name, "jOHN  smith", "John Smith"},
      {V::Filename, "a/b:c.txt", "abc.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    InputField* f = MakeField();
    f->validation = c.mode;
    f->Insert(c.typed);
    EXPECT_EQ(f->value(), c.value);
    f->gameObject()->DestroyImmediate();
  }
}

TEST_F(InputFieldTest, TheSelectedFieldTakesTheFramesKeyboardText) {
  InputField* a = MakeField();
  InputField* b = MakeField();
  Frame();
  engine::Input::TypeText("lost");  // nobody selected
  Frame();
  EXPECT_EQ(a->value(), "");
  // The frame above used up "lost" with no field selected. Selecting a field afterwards must not
  // bring that text back, which the exact value "abc" below confirms.
  a->OnSelect(true);
  // The \b within the text works as Backspace: it removes the x, then c is appended, leaving "abc"
  // with the caret at 3.
  engine::Input::TypeText("abx\bc");
  Frame();
  EXPECT_EQ(a->value(), "abc");
  EXPECT_EQ(a->cursorPosition(), 3);
  EXPECT_EQ(b->value(), "");
  b->OnSelect(true);  // takes the keyboard from a
  EXPECT_FALSE(a->isSelected());
  EXPECT_EQ(InputField::selection, b);
  engine::Input::TypeText("z");
  Frame();
  EXPECT_EQ(a->value(), "abc");
  EXPECT_EQ(b->value(), "z");
}

TEST_F(InputFieldTest, TheLabelShowsTheDefaultTextUntilThereIsAValue) {
  InputField* f = MakeField();
  Label* l = f->label.Get();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(f->defaultText(), "Name...");
  // Turning the label white first makes the grey check below meaningful: showing the default text
  // must restore its colour as well as its words.
  f->label->set_color(Color::white);
  f->set_value("");
  EXPECT_EQ(l->text(), "Name...");
  EXPECT_EQ(l->color(), Color(0.5f, 0.5f, 0.5f, 1));
  // Selecting an empty field hides the default text, so the label goes blank before anything is
  // typed. Deselecting shows the default text again only if the value is still empty.
  f->OnSelect(true);
  EXPECT_EQ(l->text(), "");
  f->Insert("Ann");
  EXPECT_EQ(l->text(), "Ann");
  f->OnSelect(false);
  EXPECT_EQ(l->text(), "Ann");
  f->set_value("");
  EXPECT_EQ(l->text(), "Name...");
  f->set_defaultText("Who?");
  EXPECT_EQ(l->text(), "Who?");
}

TEST_F(InputFieldTest, CaretAndSelectionEditWhereTheyAre) {
  InputField* f = MakeField();
  f->OnSelect(true);
  f->Insert("hello");
  f->OnKey(engine::KeyCode::LeftArrow);
  f->OnKey(engine::KeyCode::LeftArrow);
  f->Insert("X");  // hel|lo
  EXPECT_EQ(f->value(), "helXlo");
  // The caret stands after the X, at 4. Delete takes the l behind it and leaves the caret there,
  // then Backspace takes the X in front of it.
  f->OnKey(engine::KeyCode::Delete);
  EXPECT_EQ(f->value(), "helXo");
  f->OnKey(engine::KeyCode::Backspace);
  EXPECT_EQ(f->value(), "helo");
  // The selection covers units 1 and 2, the "el" of "helo". Inserting replaces it, so h + ipp + o
  // gives "hippo".
  f->SetSelection(1, 3);
  f->Insert("ipp");
  EXPECT_EQ(f->value(), "hippo");
  f->SetSelection(0, 5);
  f->OnKey(engine::KeyCode::Backspace);
  EXPECT_EQ(f->value(), "");
  f->Insert("\xe4\xb8\xad\xf0\x9f\x98\x80");  // one BMP character, one pair of units
  EXPECT_EQ(f->cursorPosition(), 3);
  EXPECT_EQ(f->value(), "\xe4\xb8\xad\xf0\x9f\x98\x80");
  f->OnKey(engine::KeyCode::RightArrow);  // past the end stays at the end
  EXPECT_EQ(f->cursorPosition(), 3);
  // The event camera's messages reach the same handlers by name.
  // The event camera's messages reach the same handlers by name; the caret steps
  // over a surrogate pair whole.
  f->gameObject()->SendMessage("OnKey", engine::Value(engine::KeyCode::LeftArrow));
  EXPECT_EQ(f->cursorPosition(), 1);
  // The text is three units long: the BMP character at 0 and the pair at 1 and 2. Position 2 would
  // split the pair, so the caret goes to 3, and one Backspace then removes both halves.
  f->set_cursorPosition(2);  // inside the pair: moved past it
  EXPECT_EQ(f->cursorPosition(), 3);
  f->OnKey(engine::KeyCode::Backspace);
  EXPECT_EQ(f->value(), "\xe4\xb8\xad");
  f->gameObject()->SendMessage("OnSelect", engine::Value(false));
  EXPECT_FALSE(f->isSelected());
}

TEST_F(InputFieldTest, TheValidatorHookReplacesTheModeAndAThrowRefusesOneCharacter) {
  engine::LogCapture log;
  InputField* f = MakeField();
  f->validation = V::Integer;
  std::vector<int32_t> positions;
  // The hook sees the text as it stands at that moment. With the caret at the end of plain ASCII,
  // the text's size equals the position, which the hook checks on each call.
  f->onValidate = [&](const std::string& text, int32_t pos, char16_t ch) -> char16_t {
    positions.push_back(pos);
    EXPECT_EQ(static_cast<int32_t>(text.size()), pos);
    if (ch == u'!') throw std::runtime_error("validator broke");
    return ch == u'x' ? 0 : static_cast<char16_t>(ch == u'a' ? u'A' : ch);
  };
  f->Insert("ab!xc");
  EXPECT_EQ(f->value(), "Abc");
  // The a and b are accepted at 0 and 1. The throw on ! and the refusal of x both leave the caret
  // at 2, so !, x and c are all offered there.
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 2, 2}));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "validator broke"));

  // Half of a refused pair never stays behind.
  f->set_value("");
  // This hook accepts the first half of a surrogate pair and refuses the second. The half already
  // accepted has to be taken out again, otherwise the value would hold a lone surrogate.
  f->onValidate = [](const std::string&, int32_t, char16_t ch) -> char16_t {
    return ch >= 0xDC00 && ch < 0xE000 ? 0 : ch;
  };
  // The literal is split before b because a hex escape takes in as many hex digits as follow, and
  // b is one of them.
  f->Insert("a\xf0\x9f\x98\x80" "b");
  EXPECT_EQ(f->value(), "ab");
  EXPECT_EQ(f->cursorPosition(), 2);
}

// A whole Insert counts as one change, so "ab" is reported once and not per character. The newline
// runs the submit list and is not added to the value. InputField::current points to the field
// while the lists run and is null afterwards.
TEST_F(InputFieldTest, ChangeAndSubmitListsRunWithTheFieldCurrent) {
  InputField* f = MakeField();
  std::vector<std::string> seen;
  f->onChange.Add([&] { seen.push_back("change " + InputField::current->value()); });
  f->onSubmit.Add([&] { seen.push_back("submit " + InputField::current->value()); });
  f->Insert("ab");
  f->Insert("\n");
  f->set_value("ab");  // the same value: no change
  f->set_value("c");
  EXPECT_EQ(seen, (std::vector<std::string>{"change ab", "submit ab", "change c"}));
  EXPECT_EQ(InputField::current, nullptr);
}

TEST_F(InputFieldTest, ADisabledOrDestroyedFieldGivesUpTheKeyboard) {
  InputField* f = MakeField();
  f->OnSelect(true);
  f->set_enabled(false);
  EXPECT_EQ(InputField::selection, nullptr);
  f->OnSelect(true);  // refused while off
  EXPECT_EQ(InputField::selection, nullptr);
  f->set_enabled(true);
  f->OnSelect(true);
  // The static selection is a plain pointer to the field, so destruction has to clear it or it
  // would dangle.
  f->gameObject()->DestroyImmediate();
  EXPECT_EQ(InputField::selection, nullptr);
}

}  // namespace
}  // namespace toolkit
