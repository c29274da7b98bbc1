/*
 * Checks the translation table behind L: parsing of key=value lines, lookup with fallbacks,
 * pattern formatting, the saved language and the order of load sources. L is used through static
 * calls and keeps its state between them, so the fixture resets it before and after each test.
 * Text goes in directly through AppendToLib, or is placed in the maps ext and in, from which Load
 * and set_Language fetch it through the installed sources. A listener counts completed loads.
 */
#include "host/localization.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/preferences.h"
#include "platform/engine/reflection.h"
#include "tests/support/temp_folder.h"
#include "util/errors.h"

namespace orlith {
namespace {

using engine::Value;
using test::Bytes;
using Entries = std::map<std::string, std::string>;

// L over in-memory sources and a fresh preference store.
class LocalizationTest : public ::testing::Test {
 protected:
  // The preferences are loaded first because L takes its language from them.
  LocalizationTest() {
    engine::PlayerPrefs::Load();
    L::Reset();
    // The callbacks look into the fixture's maps at the time of the call, so a test can fill or
    // clear them between two loads.
    L::SetSources({
        .setSub = [this](std::string_view sub) { subs.emplace_back(sub); },
        .loadExtData = [this](std::string_view name, bool isEnc) { return Find(ext, name, isEnc); },
        .loadInData = [this](std::string_view path, bool isEnc) { return Find(in, path, isEnc); },
    });
    loads = L::onLoad().Add([this] { ++loaded; });
  }
  ~LocalizationTest() override {
    L::Reset();
    // Without this a language saved by one test would replace the default "en" that another
    // expects.
    engine::PlayerPrefs::DeleteAll();
  }

  std::optional<std::vector<uint8_t>> Find(const std::map<std::string, std::string>& files, std::string_view name,
                                           bool isEnc) {
    EXPECT_FALSE(isEnc);  // the table is read as stored
    auto it = files.find(std::string(name));
    // No value means the file is absent, which is different from an empty file and lets Load try
    // the next source.
    if (it == files.end()) return std::nullopt;
    return Bytes(it->second);
  }

  // As a member it exists before the constructor's body loads the preferences, and outlives the
  // destructor's body that clears them.
  test::TempFolder folder;  // the preferences' file lands here
  std::map<std::string, std::string> ext, in;
  std::vector<std::string> subs;
  int loaded = 0;
  int loads = 0;
};

TEST_F(LocalizationTest, TableLinesAreReadAsTheyAre) {
  struct Case {
    std::string_view data;
    Entries entries;
  };
  // In "x=y=z" the second sign makes "y" the key and "x" is lost. A line without a sign adds
  // nothing, spaces are kept, and a repeated key takes the later value.
  const Case cases[] = {
      {"a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1\nb=2\rc=3\r\nd=4\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {"x=y=z", {{"y", "z"}}},  // an "=" always ends a key
      {"=v\nk=", {{"", "v"}, {"k", ""}}},
      {"no sign here\n\n\r\nk=v", {{"k", "v"}}},
      {" a = b ", {{" a ", " b "}}},
      {"k=1\nk=2", {{"k", "2"}}},
      {"\xEF\xBB\xBFk=v", {{"\xEF\xBB\xBFk", "v"}}},  // a BOM belongs to the first key
      {"k=\xE7\xA1\xAE\xE5\xAE\x9A\r", {{"k", "\xE7\xA1\xAE\xE5\xAE\x9A"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    L::Reset();
    L::AppendToLib(Bytes(c.data));
    // The count catches surplus entries, such as a stray "x", that the lookups below would not
    // notice.
    EXPECT_EQ(L::Count(), c.entries.size());
    for (const auto& [key, value] : c.entries) EXPECT_EQ(L::Get(key), value) << key;
  }
}

TEST_F(LocalizationTest, MissingKeysGoToTheLastFallbackOrStayAsTheyAre) {
  L::AppendToLib(Bytes("known=yes"));
  EXPECT_EQ(L::Get("known"), "yes");
  EXPECT_EQ(L::Get("missing"), "missing");

  // A fallback may decline by returning no value, and the key itself then comes back.
  int none = L::AddFallback([](std::string_view) { return std::nullopt; });
  EXPECT_EQ(L::Get("missing"), "missing");
  int first = L::AddFallback([](std::string_view txt) { return "first:" + std::string(txt); });
  int last = L::AddFallback([](std::string_view txt) { return "last:" + std::string(txt); });
  EXPECT_EQ(L::Get("missing"), "last:missing");
  EXPECT_EQ(L::Get("known"), "yes");  // the table answers first
  // Fallbacks are removed by the number AddFallback returned, in any order; the one before it then
  // becomes the last and answers.
  L::RemoveFallback(last);
  EXPECT_EQ(L::Get("missing"), "first:missing");
  L::RemoveFallback(first);
  L::RemoveFallback(none);
  EXPECT_FALSE(L::HasFallback());

  // An exception from a fallback passes through both Get and Format to the caller.
  L::AddFallback([](std::string_view) -> std::optional<std::string> { throw std::runtime_error("script failed"); });
  EXPECT_THROW(L::Get("missing"), std::runtime_error);
  EXPECT_THROW(L::Format("missing {0}", Value(1)), std::runtime_error);
}

TEST_F(LocalizationTest, NameAsksForUnkownWhenEmpty) {
  // An empty name is looked up as the key "unkown". That spelling is the key itself, so fallbacks
  // and tables have to match it letter for letter.
  EXPECT_EQ(L::Name(""), "unkown");
  L::AddFallback([](std::string_view txt) { return "asked " + std::string(txt); });
  EXPECT_EQ(L::Name(""), "asked unkown");
  L::AppendToLib(Bytes("unkown=?\nhero=Held"));
  EXPECT_EQ(L::Name(""), "?");
  EXPECT_EQ(L::Name("hero"), "Held");
}

TEST_F(LocalizationTest, FormatUsesTheTranslationAsThePattern) {
  L::AppendToLib(Bytes("greet=hi {0}, {1}!\nprompt=请输入{0}"));
  EXPECT_EQ(L::Format("greet", Value("bob"), Value(2)), "hi bob, 2!");
  EXPECT_EQ(L::Format("prompt", Value("名字")), "请输入名字");
  EXPECT_EQ(L::Format("{0} left", Value(3)), "3 left");  // no entry: the key is the pattern
  struct Case {
    std::string_view pattern;
    std::string_view text;
  };
  const std::vector<Value> args = {Value(3.14159), Value("ab"), Value(true)};
  // "{{{1}}}" reads as an escaped brace, argument 1 and another escaped brace. A width of 4 pads
  // "ab" on the left, -4 on the right.
  const Case cases[] = {
      {"{0:F2}", "3.14"},
      {"[{1,4}][{1,-4}]", "[  ab][ab  ]"},
      {"{{{1}}}", "{ab}"},
      {"{2} {2}", "True True"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L::Format(c.pattern, args), c.text) << c.pattern;
  }
  // Unclosed items, an index past the three arguments, a lone brace, a non-numeric or spaced index
  // and an empty width are all format errors.
  for (std::string_view bad : {"{0", "{3}", "}", "{x}", "{ 1}", "{0,}", "{0:F2"}) {
    SCOPED_TRACE(bad);
    try {
      L::Format(bad, args);
      ADD_FAILURE() << "no error";
    } catch (const zorv::util::Error& e) {
      // The kind is checked as well as the type, which is why this is a try block and not
      // EXPECT_THROW.
      EXPECT_EQ(e.kind(), zorv::util::ErrorKind::Format);
    }
  }
}

TEST_F(LocalizationTest, LanguageIsSavedAndSwitchingReloadsFromTheSubFolder) {
  EXPECT_EQ(L::Language(), "en");  // nothing saved
  ext["dat_local.dat"] = "ok=Oui";
  // One call selects the sub folder, loads the table, fires the load event and saves the code.
  L::set_Language("fr");
  EXPECT_EQ(subs, std::vector<std::string>{"fr"});
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(L::Get("ok"), "Oui");
  EXPECT_EQ(engine::PlayerPrefs::GetString(L::FN_LANGUAGE), "fr");

  L::set_Language("fr");  // the same code
  // Neither call may load again, so the count stays at 1.
  L::set_Language("");    // ignored
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(L::Language(), "fr");

  // A fresh start reads the saved code; Load is left to the game.
  L::Reset();
  EXPECT_EQ(L::Language(), "fr");
  EXPECT_EQ(L::Count(), 0u);
}

TEST_F(LocalizationTest, LoadPrefersTheDataFolderThenTheBuiltInTable) {
  // The built-in table is asked for by path without an extension, the downloaded one by file name
  // with ".dat".
  in["Data/dat_local"] = "ok=built in\nold=gone soon";
  L::Load();
  EXPECT_EQ(L::Get("ok"), "built in");
  EXPECT_EQ(subs, std::vector<std::string>{"en"});

  ext["dat_local.dat"] = "ok=downloaded";
  L::Load();
  EXPECT_EQ(L::Get("ok"), "downloaded");
  EXPECT_EQ(L::Get("old"), "old");  // a reload clears the table first

  ext.clear();
  in.clear();
  // With no source left the table still ends up empty, and the load event fires all the same,
  // making three.
  L::Load();
  EXPECT_EQ(L::Count(), 0u);
  EXPECT_EQ(loaded, 3);
}

TEST_F(LocalizationTest, ScriptsReachTheClassThroughReflection) {
  L::AppendToLib(Bytes("ok=fine\ncount={0} units"));
  engine::CallResult got = engine::CallStatic("Orlith.L", "Get", {Value("ok")});
  ASSERT_TRUE(got.ok()) << got.error.ToString();
  EXPECT_EQ(got.value, Value("fine"));
  // The format arguments follow the key directly, as a script would pass them, with no list around
  // them.
  got = engine::CallStatic("Orlith.L", "Format", {Value("count"), Value(4)});
  ASSERT_TRUE(got.ok()) << got.error.ToString();
  EXPECT_EQ(got.value, Value("4 units"));
}

}  // namespace
}  // namespace orlith
