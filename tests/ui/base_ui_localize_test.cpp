// Localised labels: the five styles, the creation step and the argument setters.

#include "ui/localize/base_ui_localize.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/localization.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/text.h"
#include "platform/engine/not_implemented.h"
#include "ui/localize/ui_text_localize.h"
#include "ui/ui_startup.h"

namespace orlith {

// A label that is a plain string; `shown` none stands for a missing element.
class PlainLocalize : public BaseUILocalize {
  ENGINE_SCRIPT(PlainLocalize, BaseUILocalize)

 public:
  // Starts as an empty string and not as none, so a new label has an element that shows nothing
  // yet.
  std::optional<std::string> shown = std::string();
  // Counts writes through set_localText only; Make assigns `shown` directly, so the setup is not
  // counted.
  int writes = 0;
  std::optional<std::string> localText() const override { return shown; }
  void set_localText(std::string text) override {
    shown = std::move(text);
    ++writes;
  }
};

ENGINE_DEFINE_TYPE(PlainLocalize, "Test.PlainLocalize", "Test.UI")
ENGINE_REFLECT(PlainLocalize) {}

namespace {

using Text = BaseUILocalize::Text;
using Style = BaseUILocalize::Style;

class BaseUILocalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTypes();
    engine::EnsureRegistered<PlainLocalize>();
    L::Reset();
    // One key=value pair per line. "bad" asks for an argument {2} that a two-argument label does
    // not have, and "odd" never closes its brace; both are there to make formatting fail.
    std::string table = "fmt={0} of {1}\nten=10\ntitle_key=Title\nsep=-\nbad=x {2}\nodd=x {0";
    L::AppendToLib(std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
  }
  void TearDown() override {
    L::Reset();
    // The formatter is static and one test's lambda holds a reference to a local vector, so it
    // must not outlive that test.
    BaseUILocalize::customFormat = nullptr;
  }
  // A label set up before it is created (as a template would), then created.
  PlainLocalize* Make(Style style, Text text, std::vector<Text> args, std::string shown = "") {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("label");
    // While the object is inactive the creation step waits. On an active object it would run
    // inside AddComponent, before the fields below are filled.
    go->SetActive(false);
    PlainLocalize* label = go->AddComponent<PlainLocalize>().Get();
    label->mStyle = style;
    label->mText = std::move(text);
    label->mTexts = std::move(args);
    label->shown = std::move(shown);
    go->SetActive(true);
    return label;
  }
  engine::Player player_;
};

TEST_F(BaseUILocalizeTest, EachStyleCombinesTheResolvedTexts) {
  struct Case {
    const char* name;
    Style style;
    Text text;
    std::vector<Text> args;
    const char* shown;
  };
  // In each Text the flag says whether the string is used as it stands (true) or looked up as a
  // key (false): {"ten", true} shows "ten", {"ten", false} shows "10". A key that is not in the
  // table stands for itself, as "nokey" does.
  const Case cases[] = {
      {"plain key", Style::None, {"ten", false}, {{"x", true}}, "10"},
      {"plain local", Style::None, {"ten", true}, {}, "ten"},
      {"format", Style::Format, {"fmt", false}, {{"3", true}, {"5", true}}, "3 of 5"},
      {"format without arguments", Style::Format, {"fmt", false}, {}, "{0} of {1}"},
      {"concat", Style::Concat, {"Lv.", true}, {{"ten", false}}, "Lv.10"},
      {"join", Style::Join, {", ", true}, {{"a", true}, {"b", true}, {"c", true}, {"d", true}}, "a, b, c, d"},
      {"join by key", Style::Join, {"sep", false}, {{"a", true}, {"ten", false}}, "a-10"},
      {"missing key", Style::Concat, {"nokey", false}, {{"ten", false}}, "nokey10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainLocalize* label = Make(c.style, c.text, c.args);
    EXPECT_EQ(label->shown, c.shown);
  }
}

TEST_F(BaseUILocalizeTest, CustomFormatUsesTheSharedFormatterOrKeepsTheText) {
  {
    // Without a formatter the base step fails; the engine logs it at creation.
    engine::LogCapture log;
    PlainLocalize* unformatted = Make(Style::CustomFormat, {"fmt", true}, {{"a", true}}, "before");
    EXPECT_EQ(unformatted->shown, "before");
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "not implemented"));
    // Called directly, the base step lets its exception out to the caller, where creation above
    // turned it into a log entry.
    const Text args[] = {{"a", true}};
    EXPECT_THROW(unformatted->OnCustumFormat("f", args), engine::NotImplementedError);
  }

  std::vector<std::string> seen;
  // Reads args[0] and args[1], so a label formatted with it needs two arguments, unless the text
  // is "none", which returns first.
  BaseUILocalize::customFormat = [&](std::string_view f, std::span<const std::string> args) -> std::optional<std::string> {
    seen.assign(args.begin(), args.end());
    if (f == "none") return std::nullopt;
    return std::string(f) + "(" + args[0] + "," + args[1] + ")";
  };
  PlainLocalize* label = Make(Style::CustomFormat, {"fmt", false}, {{"a", true}, {"ten", false}});
  // The key "fmt" is resolved before the call, so the formatter receives "{0} of {1}" with its
  // placeholders unfilled, and appends "(a,10)".
  EXPECT_EQ(label->shown, "{0} of {1}(a,10)");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "10"})) << "arguments resolved first";

  PlainLocalize* kept = Make(Style::CustomFormat, {"none", true}, {{"a", true}, {"b", true}}, "before");
  EXPECT_EQ(kept->shown, "before");
  // Only none keeps the text: an empty result is written.
  BaseUILocalize::customFormat = [](std::string_view, std::span<const std::string>) -> std::optional<std::string> {
    return std::string();
  };
  // One argument is enough here, since the new formatter ignores its arguments.
  PlainLocalize* emptied = Make(Style::CustomFormat, {"fmt", true}, {{"a", true}}, "before");
  EXPECT_EQ(emptied->shown, "");
}

TEST_F(BaseUILocalizeTest, ATranslationThatDoesNotFormatKeepsTheTextWithOneLogLine) {
  for (const char* key : {"bad", "odd"}) {
    SCOPED_TRACE(key);
    // Opened before Make, because the formatting fails during the creation step inside it.
    engine::LogCapture log;
    PlainLocalize* label = Make(Style::Format, {key, false}, {{"a", true}, {"b", true}}, "before");
    EXPECT_EQ(label->shown, "before");
    // No write at all, which `shown` alone could not tell from "before" being written again.
    EXPECT_EQ(label->writes, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, key));
  }
}

TEST_F(BaseUILocalizeTest, AMissingArgumentTextIsTheEmptyKeyAndReachesTheFallbacks) {
  std::vector<std::string> asked;
  // The lambda refers to the local `asked`, so the id is kept to remove the fallback before the
  // test ends.
  const int id = L::AddFallback([&](std::string_view key) -> std::optional<std::string> {
    asked.emplace_back(key);
    return std::string("<fallback>");
  });
  PlainLocalize* label = Make(Style::Concat, {"Lv.", true}, {{"", false}});
  EXPECT_EQ(label->shown, "Lv.<fallback>");
  // "Lv." is local and is never looked up, so the empty key is the only one asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{""}));
  L::RemoveFallback(id);
}

TEST_F(BaseUILocalizeTest, TextLocalizeWritesItsCanvasText) {
  canvas::EnsureCanvasTypes();
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("title");
  go->SetActive(false);
  // Set before the object turns active, so that the creation step finds "title_key" on the canvas
  // text and takes it as the label's key.
  go->AddComponent<canvas::Text>()->set_text("title_key");
  engine::Ref<UITextLocalize> label = go->AddComponent<UITextLocalize>();
  go->SetActive(true);
  EXPECT_EQ(go->GetComponent<canvas::Text>()->text(), "Title");
  // The key stays in the base class's mText while the canvas text shows the translation, so the
  // label can be localised again later.
  EXPECT_EQ(label->BaseUILocalize::mText.text, "title_key");
  // Without a text element: nothing to read, writes go nowhere.
  engine::Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  engine::Ref<UITextLocalize> lone = bare->AddComponent<UITextLocalize>();
  EXPECT_FALSE(lone->localText());
  lone->SetText("ten", false);
  EXPECT_FALSE(lone->localText());
}

TEST_F(BaseUILocalizeTest, CreationTakesTheShownTextAsKeyAndEmptyTextsWriteNothing) {
  PlainLocalize* label = Make(Style::None, {"", false}, {}, "title_key");
  EXPECT_EQ(label->mText.text, "title_key");
  EXPECT_FALSE(label->mText.local);
  EXPECT_EQ(label->shown, "Title");

  PlainLocalize* empty = Make(Style::None, {"", false}, {}, "");
  EXPECT_EQ(empty->writes, 0);
  empty->shown.reset();  // no element: nothing to take or show
  // Creation is long over, so the localising step is run by hand to meet the missing element.
  empty->OnLocalize();
  EXPECT_EQ(empty->writes, 0);
}

TEST_F(BaseUILocalizeTest, SettersLocaliseAgainOnlyOnChange) {
  PlainLocalize* label = Make(Style::Concat, {"Lv.", true}, {{"1", true}, {"2", true}, {"3", true}});
  EXPECT_EQ(label->shown, "Lv.123");
  const int writes = label->writes;
  // Three arguments give the valid indexes 0 to 2; 5 and -1 are ignored, without an error and
  // without growing the list.
  label->SetText(5, "x", true);
  label->SetText(-1, "x", true);
  label->set_style(Style::Concat);
  // Setting the style the label already has must not write either.
  EXPECT_EQ(label->writes, writes);
  label->SetText(1, "ten", false);
  // Index 1 changes from "2" to the translation "10", so the parts are "Lv.", "1", "10" and "3".
  EXPECT_EQ(label->shown, "Lv.1103");
  label->set_style(Style::Join);
  // Join uses the same main text as separator, so "Lv." moves from the front to between the
  // arguments.
  EXPECT_EQ(label->shown, "1Lv.10Lv.3");
  // Without an index SetText replaces the main text, here the separator, which "sep" resolves to
  // "-".
  label->SetText("sep", false);
  EXPECT_EQ(label->shown, "1-10-3");
}

TEST_F(BaseUILocalizeTest, ATemplateSetsTheStyleAndTextsByName) {
  engine::Ref<engine::Scene> scene = engine::SceneManager::CreateScene("labels");
  // The entry in "mTexts" leaves out "local", which then loads as false, so "ten" is looked up as
  // a key and the label shows "Lv.10".
  ASSERT_TRUE(engine::LoadSceneText(R"({"objects": [{"name": "level", "components": [{"type": "Test.PlainLocalize",
      "fields": {"mStyle": "Concat", "mText": {"text": "Lv.", "local": true}, "mTexts": [{"text": "ten"}]}}]}]})",
                                    "labels.scene", *scene));
  engine::Ref<engine::GameObject> go = engine::GameObject::Find("level");
  ASSERT_TRUE(go.Live());
  engine::Ref<PlainLocalize> label = go->GetComponent<PlainLocalize>();
  ASSERT_TRUE(label.Live());
  EXPECT_EQ(label->mStyle, Style::Concat);
  ASSERT_EQ(label->mTexts.size(), 1u);
  EXPECT_FALSE(label->mTexts[0].local);
  EXPECT_EQ(label->shown, "Lv.10");
}

}  // namespace
}  // namespace orlith
