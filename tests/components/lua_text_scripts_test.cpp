// Lua text formatting of localised labels and the announcement button's script
// actions, on the host's main state.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "components/windows/lua_anno_button.h"
#include "components/windows/lua_ui_localize.h"
#include "host/localization.h"
#include "platform/canvas/event_handlers.h"
#include "platform/canvas/text.h"
#include "platform/engine/application.h"
#include "tests/components/windows_fixture.h"

namespace orlith {
namespace {

using engine::LogType;

// Entry script for the host. OnLocal finds nothing, which leaves translations to the table text in
// SetUp. Win.Open notes its arguments before it may fail, so even a failing call leaves a record.
// RunChunk takes the place of LUA_M.DoString and notes the chunk name before running the chunk,
// and its assert turns a chunk that does not compile into an error.
constexpr const char* kEntry = R"(
  seen = {}
  function note(s) seen[#seen + 1] = s end
  STRF = string.format
  function OnLocal(key) return nil end
  Win = {}
  function Win.Open(name, arg)
    note(name .. " " .. type(arg) .. " " .. tostring(arg))
    if name == "broken" then error("open broke") end
  end
  function RunChunk(chunk, name)
    note("chunk " .. name)
    assert(loadstring(chunk, name))()
  end
  LUA_M.DoString = RunChunk
)";

constexpr const char* kNoStrf = "want localize luaformat, but STRF(gconst.lua STRF = string.format) not found";
constexpr const char* kBadResult = "want localize luaformat, call STRF(gconst.lua STRF = string.format) return error";
constexpr const char* kNotReady = "want localize luaformat, but LuaMain.mainState not ready";

class LuaTextScriptsTest : public test::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    L::Reset();
    // One key=value pair a line: "hp" gives "Health" and "fmt" gives the pattern "%s has %s".
    std::string table = "hp=Health\nfmt=%s has %s";
    L::AppendToLib(std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
  }
  void TearDown() override {
    L::Reset();
    WindowsTest::TearDown();
  }
  // A label on a canvas text showing `shown`, created with its settings.
  LuaUITextLocalize* Label(BaseUILocalize::Style style, BaseUILocalize::Text text,
                           std::vector<BaseUILocalize::Text> args, const std::string& shown = "before") {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("label");
    // The object stays inactive while it is put together, so the label wakes only at the last
    // SetActive, when its text element, style, key and arguments are all in place.
    go->SetActive(false);
    go->AddComponent<canvas::Text>()->set_text(shown);
    LuaUITextLocalize* label = go->AddComponent<LuaUITextLocalize>().Get();
    label->mStyle = style;
    static_cast<BaseUILocalize*>(label)->mText = std::move(text);  // the key, not the element
    label->mTexts = std::move(args);
    go->SetActive(true);
    return label;
  }
  // Entries of that type holding `part`.
  int Logged(LogType type, std::string_view part) const {
    int n = 0;
    // Each comparison adds 0 or 1, so n is a count. Tests can then insist on exactly one message,
    // which Contains() could not tell from several.
    for (const auto& e : log_.Entries()) n += e.type == type && e.message.find(part) != std::string::npos;
    return n;
  }
  static void Click(engine::Component* button) {
    canvas::PointerEventData e;
    // The click goes through the event dispatch on the object instead of a direct call, so the
    // button must also be found as a click handler.
    canvas::ExecuteEvents::Execute<canvas::IPointerClickHandler>(button->gameObject(), e,
                                                                 &canvas::IPointerClickHandler::OnPointerClick);
  }
};

TEST_F(LuaTextScriptsTest, LabelsFormatThroughStrfWithLocalisedArguments) {
  StartWithRect(kEntry);
  using Style = BaseUILocalize::Style;
  const int top = Top();
  // The key without a translation reaches STRF as the key itself.
  LuaUITextLocalize* label = Label(Style::CustomFormat, {"fmt", false}, {{"hp", false}, {"no_such_key", false}});
  // "fmt" becomes "%s has %s" and "hp" becomes "Health", while the unknown key stands for itself.
  EXPECT_EQ(label->localText(), "Health has no_such_key");
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(LuaBaseUILocalize::CustumFormat("%s-%s", std::vector<std::string>{"a", "b"}), "a-b");

  struct Case {
    const char* strf;
    const char* logged;  // at error level, once; empty: the label changes
    const char* shown;
  };
  // A STRF that is no function counts as missing. The number 12 is refused just like no result at
  // all, although Lua would convert it to a string; in these cases the label keeps its old text.
  const Case cases[] = {
      {"STRF = nil", kNoStrf, "before"},
      {"STRF = 5", kNoStrf, "before"},
      {"STRF = function() return 12 end", kBadResult, "before"},
      {"STRF = function() end", kBadResult, "before"},
      {"STRF = function(f, a) return f .. a end", "", "%d:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strf);
    Run(c.strf);
    // The label formats while Label() activates it, so the log has to be emptied before that call
    // and not after it.
    log_.Clear();
    // The pattern and the argument arrive at STRF as written, so the last case joins "%d:" and "x"
    // into "%d:x" without anything having acted on the percent sign.
    LuaUITextLocalize* l = Label(Style::CustomFormat, {"%d:", true}, {{"x", true}});
    EXPECT_EQ(l->localText(), c.shown);
    EXPECT_EQ(Top(), top);
    if (*c.logged) {
      EXPECT_EQ(Logged(LogType::Error, c.logged), 1);
    }
  }

  // An error inside STRF leaves as a script error, the stack restored.
  Run("STRF = function() error('strf broke') end");
  // Caught by hand because the message is checked as well as the type; reaching the line after the
  // call counts as a failure.
  try {
    LuaBaseUILocalize::CustumFormat("x", std::vector<std::string>{});
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("strf broke"), std::string::npos);
  }
  EXPECT_EQ(Top(), top);

  // A label without a text element reads none and ignores writes.
  engine::Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  LuaUITextLocalize* none = bare->AddComponent<LuaUITextLocalize>().Get();
  EXPECT_EQ(none->localText(), std::nullopt);
  none->set_localText("x");
  EXPECT_EQ(none->localText(), std::nullopt);
}

TEST_F(LuaTextScriptsTest, WithoutAHostFormattingLogsAndGivesNone) {
  log_.Clear();
  // No host has been started in this test, so there is no main state to format on. The missing
  // value lets a caller tell this from a format that produced an empty string.
  EXPECT_EQ(LuaBaseUILocalize::CustumFormat("%s", std::vector<std::string>{"a"}), std::nullopt);
  EXPECT_EQ(Logged(LogType::Error, kNotReady), 1);
}

TEST_F(LuaTextScriptsTest, TheWindowActionPassesDecimalParamsAsNumbers) {
  StartWithRect(kEntry);
  LuaAnnoButton* button = engine::GameObject::Create("anno")->AddComponent<LuaAnnoButton>().Get();
  button->option = AnnoButton::Option::OpenWin;
  button->function = "Shop";
  struct Case {
    const char* param;
    const char* seen;
  };
  // Only a text that is a decimal number from end to end becomes a number, so -3e2 arrives as
  // -300. A plus sign, a leading space, hexadecimal, "inf" and an unfinished exponent stay
  // strings, though common number parsers accept several of them. An empty parameter is passed as
  // nil.
  const Case cases[] = {
      {"12", "Shop number 12"},     {"1.5", "Shop number 1.5"},  {"-3e2", "Shop number -300"},
      {".5", "Shop number 0.5"},    {"12a", "Shop string 12a"},  {"+1", "Shop string +1"},
      {" 12", "Shop string  12"},   {"0x10", "Shop string 0x10"}, {"inf", "Shop string inf"},
      {"1e", "Shop string 1e"},     {"", "Shop nil nil"},
  };
  const int top = Top();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    button->param = c.param;
    Click(button);
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_EQ(Top(), top);
  }
}

TEST_F(LuaTextScriptsTest, TheWindowActionRestoresTheStackOnEveryPath) {
  StartWithRect(kEntry);
  LuaAnnoButton* button = engine::GameObject::Create("anno")->AddComponent<LuaAnnoButton>().Get();
  button->option = AnnoButton::Option::OpenWin;
  const int top = Top();

  button->function = "broken";
  // Called directly so that the exception reaches the test. The record checked below shows that
  // Open had been entered, so the error comes from the function itself and not from looking it up.
  EXPECT_THROW(button->OnOpenWin(), script::ScriptError);
  EXPECT_EQ(Top(), top);
  EXPECT_EQ(Seen(), "broken nil nil");

  // Win is in turn missing, without Open, not a table, and a table whose lookup raises. The first
  // three end in a warning; in the last the error leaves as an exception, and the stack must be
  // back at its old height either way.
  for (const char* win : {"Win = nil", "Win = {}", "Win = 3", "Win = setmetatable({}, {__index = function() error('no') end})"}) {
    SCOPED_TRACE(win);
    Run(win);
    log_.Clear();
    button->function = "Shop";
    // The setup text itself decides which outcome is expected: only the raising lookup contains
    // the word "error".
    if (std::string(win).find("error") != std::string::npos) {
      EXPECT_THROW(button->OnOpenWin(), script::ScriptError);
    } else {
      button->OnOpenWin();
      EXPECT_TRUE(log_.Contains(LogType::Warning, "AnnoButton.OpenAnno : Win.Open not find"));
    }
    EXPECT_EQ(Top(), top);
  }
}

TEST_F(LuaTextScriptsTest, TheScriptActionRunsTheChunkThroughTheHost) {
  StartWithRect(kEntry);
  LuaAnnoButton* button = engine::GameObject::Create("anno")->AddComponent<LuaAnnoButton>().Get();
  button->option = AnnoButton::Option::DoScript;
  // For this action `function` holds script text and `param` the chunk's name, with "AnnoButton"
  // standing in when the name is empty.
  button->function = "note('ran')";
  Click(button);
  EXPECT_EQ(Seen(), "chunk AnnoButton|ran");
  button->param = "news";
  Click(button);
  EXPECT_EQ(Seen(), "chunk news|ran");
  // Without script text the host function is not called at all, so there is not even a "chunk"
  // record.
  button->function = "";
  Click(button);
  EXPECT_EQ(Seen(), "");

  // The address action stays a recorder.
  engine::Application::ClearOpenedURLs();
  button->option = AnnoButton::Option::OpenURL;
  button->function = "https://example.org";
  Click(button);
  EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{"https://example.org"});
  engine::Application::ClearOpenedURLs();
}

}  // namespace
}  // namespace orlith
