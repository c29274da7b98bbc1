// The widget loader through the widget functions on real packages, frames of
// 1/32 s: applied during LoadAsync and faded in from 0, replaced at factor 1
// without a fade, the same name kept, an empty name fading out (exact steps) to the
// default, the spinner only after half a second of scaled time (and while the
// loader is disabled), a script's texture surviving a dispose, UnLoad of another
// widget's loader, materials (an unimplemented setter left alone), the guards, and
// the script faces through real Lua.

#include "widgets/assets/nui_widget_loader.h"

#include <gtest/gtest.h>

#include "assets/links/asset_link.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/not_implemented.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"
#include "tests/widgets/assets/widget_asset_fixture.h"

namespace orlith::test {

// A widget kind that takes no material.
class NoMaterialWidget final : public toolkit::TextureWidget {
  ENGINE_OBJECT(NoMaterialWidget, toolkit::TextureWidget)
 public:
  // Throws as an engine setter without an implementation does, so the material test can check that
  // the loader copes with such a widget.
  void set_material(engine::Ref<engine::Material>) override {
    throw engine::NotImplementedError("NoMaterialWidget.material");
  }
};
ENGINE_DEFINE_TYPE(NoMaterialWidget, "Test.Widgets.NoMaterialWidget", "Tests")

namespace {

using engine::Ref;

class NUIWidgetLoaderTest : public WidgetAssetTest {
 protected:
  // Returns a marker for a missing texture, so a failed comparison tells "nothing shown" from
  // "wrong texture shown".
  static std::string Shown(const toolkit::TextureWidget* w) {
    Ref<engine::Texture> t = w->texture();
    return t.Live() ? std::string(t->name()) : "<none>";
  }
  // Loads `name` synchronously on a widget of its own, so later loads find it done.
  void Preload(const std::string& name) { WidgetAssetExtend::LoadSync(MakeWidget("pre_" + name), name); }
  // The spinner sits on a child object of the widget, so the search has to go through the
  // children.
  bool HasSpinner(const toolkit::Widget* w) {
    return w->gameObject()->GetComponentInChildren<NUIAssetLoadAnim>(true).Live();
  }
};

// Both textures are preloaded so that LoadAsync finds them done and applies them before it
// returns. What remains to check frame by frame is the fade, first from 0 and then skipped for the
// replacement.
TEST_F(NUIWidgetLoaderTest, LoadedAssetIsAppliedInTheCallAndFadesInThenAReplacementIsAtOnce) {
  Preload("tex_red");
  Preload("tex_blue");
  toolkit::TextureWidget* w = MakeWidget("w");
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadAsync(w, "tex_red");
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(Shown(w), "tex_red");
  // The texture is already set but the fade starts at 0, so the picture does not pop in before the
  // first step.
  EXPECT_EQ(loader->mFadeValue, 0);
  EXPECT_TRUE(loader->enabled());
  float want = 0;
  // One step is 3.33 / 32, about 0.104. Nine steps give 0.937 and the tenth 1.041, so the loop
  // ends with the factor just past 1, not clamped yet.
  for (int f = 1; want < 1; ++f) {
    Frames(1);
    want += 3.33f * kDt;
    SCOPED_TRACE(f);
    EXPECT_NEAR(loader->mFadeValue, want, 1e-6f);
    // What the widget filled carries the fade.
    if (want < 1) {
      EXPECT_LT(w->geometry().colors().at(0).a, 255);
    }
  }
  // The frame after the overshoot brings 1.041 back to exactly 1 and switches the loader off, so
  // an idle loader no longer updates.
  Frames(1);
  EXPECT_EQ(loader->mFadeValue, 1);
  EXPECT_FALSE(loader->enabled());
  Frames(1);
  EXPECT_EQ(w->geometry().colors().at(0).a, 255);

  // The second call reuses the loader on the widget. Its factor is already 1, so tex_blue replaces
  // tex_red at full strength and no new fade starts.
  EXPECT_EQ(WidgetAssetExtend::LoadAsync(w, "tex_blue"), loader);
  EXPECT_EQ(Shown(w), "tex_blue");
  EXPECT_EQ(loader->mFadeValue, 1);
  Frames(1);
  EXPECT_FALSE(loader->enabled());
  EXPECT_EQ(w->geometry().colors().at(0).a, 255);
}

// Loading the name already held must not overwrite a texture that a script has set in the
// meantime; an explicit SetAsset afterwards does.
TEST_F(NUIWidgetLoaderTest, TheSameNameKeepsTheAssetAndTheNextApplyOverwrites) {
  toolkit::TextureWidget* w = MakeWidget("w");
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadSync(w, "tex_red");
  Asset* red = loader->asset();
  Ref<engine::Texture2D> mine = engine::Texture2D::Create(2, 2);
  mine->set_name("mine");
  w->set_texture(mine);
  loader->Load("tex_red");
  EXPECT_EQ(loader->asset(), red);
  EXPECT_EQ(Shown(w), "mine");  // not applied again
  // The repeated Load leaves the link flagged for a forced apply, so SetAsset writes tex_red over
  // "mine" although the asset is unchanged.
  EXPECT_TRUE(AssetLink::IsForceApply(loader->mRes));
  loader->SetAsset();
  EXPECT_EQ(Shown(w), "tex_red");
}

TEST_F(NUIWidgetLoaderTest, EmptyNameFadesOutInExactStepsThenShowsTheDefault) {
  Preload("tex_red");
  toolkit::TextureWidget* w = MakeWidget("w");
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadAsync(w, "tex_red", true);
  // Fading in takes ten steps and one more frame to settle at 1; twelve frames leave one to spare.
  Frames(12);
  ASSERT_EQ(loader->mFadeValue, 1);
  // The loader's own Load accepts an empty name and starts the fade out, whereas
  // WidgetAssetExtend::LoadAsync returns null for one.
  loader->Load("");
  EXPECT_TRUE(loader->enabled());
  // Fading out runs at 5 per second, 0.15625 a frame. Six steps leave 0.0625 and the seventh goes
  // to -0.09375, so the old picture is still set when the factor is below 0.
  for (int f = 1; f <= 7; ++f) {
    Frames(1);
    SCOPED_TRACE(f);
    EXPECT_EQ(loader->mFadeValue, 1 - f * 5 * kDt);  // multiples of 1/32: exact
    EXPECT_EQ(Shown(w), "tex_red");
  }
  // The eighth frame clamps the factor to 0, switches the loader off and swaps in the default,
  // which is shown because the load asked for it with its third argument.
  Frames(1);
  EXPECT_EQ(loader->mFadeValue, 0);
  EXPECT_FALSE(loader->enabled());
  EXPECT_EQ(Shown(w), "tex_default");
}

TEST_F(NUIWidgetLoaderTest, SpinnerOnlyAfterHalfAScaledSecondAndNotForQuickLoads) {
  // At half speed a frame counts 1/64 s, so the delay is told apart from real time: 31 real frames
  // are almost a full second but only 0.484 s scaled.
  engine::Time::set_timeScale(0.5f);
  toolkit::TextureWidget* w = MakeWidget("w");
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadAsync(w, "slow", false, true, false);
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->enabled());  // the delayed call runs while disabled
  Frames(31);                       // 0.484 s scaled
  EXPECT_FALSE(HasSpinner(w));
  // 33 frames make 0.516 s scaled, just past the half second.
  Frames(2);
  EXPECT_TRUE(HasSpinner(w));
  release_ = true;
  // The spinner fades before it removes itself, so its end is awaited. The limit of 40 frames
  // turns a spinner that stays into a failed check instead of a hang.
  for (int f = 0; f < 40 && HasSpinner(w); ++f) Frames(1);
  EXPECT_FALSE(HasSpinner(w));
  EXPECT_EQ(Shown(w), "slow");

  // Done sooner: never shown.
  engine::Time::set_timeScale(1);
  release_ = false;
  if (Ref<Asset> slow = AssetManager::GetAsset("slow"); slow.Live()) slow->mLoadCoroutine.reset();
  toolkit::TextureWidget* quick = MakeWidget("quick");
  WidgetAssetExtend::LoadAsync(quick, "tex_blue", false, true, false);
  // 40 frames at normal speed are 1.25 s, well past the delay, so a delayed call left pending
  // after the load was done would show up here.
  Frames(40);
  EXPECT_FALSE(HasSpinner(quick));
  EXPECT_EQ(Shown(quick), "tex_blue");
}

TEST_F(NUIWidgetLoaderTest, DisposeLeavesATextureAScriptPutThere) {
  struct Case {
    const char* name;
    bool scriptTexture;
    const char* after;
  } cases[] = {{"the loader's", false, "<none>"}, {"a script's", true, "mine"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::TextureWidget* w = MakeWidget(c.name);
    NUIWidgetLoader* loader = WidgetAssetExtend::LoadSync(w, "tex_red");
    if (c.scriptTexture) {
      Ref<engine::Texture2D> mine = engine::Texture2D::Create(2, 2);
      mine->set_name("mine");
      w->set_texture(mine);
    }
    // The loader gives up its asset in both cases, but clears the widget's texture only when that
    // is still the one it applied.
    WidgetAssetExtend::UnLoad(w);
    EXPECT_EQ(Shown(w), c.after);
    EXPECT_EQ(loader->asset(), nullptr);
  }
}

TEST_F(NUIWidgetLoaderTest, UnLoadOfAWidgetThatIsNotTheLoadersTargetDoesNothing) {
  toolkit::TextureWidget* first = MakeWidget("pair");
  // Both widgets share one game object and so one loader component. Finding a loader there is not
  // enough for UnLoad; it must also compare the loader's target.
  auto* second = first->gameObject()->AddComponent<toolkit::Sprite2D>().Get();
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadSync(first, "tex_red");
  ASSERT_EQ(loader->target(), first);
  WidgetAssetExtend::UnLoad(second);
  EXPECT_NE(loader->asset(), nullptr);
  WidgetAssetExtend::UnLoad(first);
  EXPECT_EQ(loader->asset(), nullptr);
}

TEST_F(NUIWidgetLoaderTest, MaterialsComeAndGoAndAKindWithoutThemIsLeftAlone) {
  toolkit::TextureWidget* w = MakeWidget("w");
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadSync(w, "tex_red");
  loader->LoadMaterial("mat_a");
  ASSERT_TRUE(w->material().Live());
  EXPECT_EQ(w->material()->name(), "mat_a");
  EXPECT_EQ(loader->material(), w->material());
  loader->Dispose();
  EXPECT_FALSE(w->material().Live());

  auto* bare = MakeWidget<NoMaterialWidget>("bare");
  NUIWidgetLoader* other = WidgetAssetExtend::LoadSync(bare, "tex_red");
  // The widget's setter throws, and the exception must not leave LoadMaterial. The loader still
  // holds the loaded material while the widget has none.
  EXPECT_NO_THROW(other->LoadMaterial("mat_a"));
  EXPECT_FALSE(bare->material().Live());
  EXPECT_TRUE(other->material().Live());
}

TEST_F(NUIWidgetLoaderTest, GuardsAndTheMissingWidgetWarning) {
  toolkit::TextureWidget* w = MakeWidget("w");
  EXPECT_EQ(WidgetAssetExtend::LoadAsync(nullptr, "tex_red"), nullptr);
  EXPECT_EQ(WidgetAssetExtend::LoadAsync(w, ""), nullptr);
  EXPECT_EQ(WidgetAssetExtend::LoadSync(w, ""), nullptr);
  // The refused calls return before they add a component, so the widget's object stays as it was.
  EXPECT_FALSE(w->gameObject()->GetComponent<NUIWidgetLoader>().Live());
  EXPECT_TRUE(NUIWidgetLoader::ValidWidget(w));
  EXPECT_FALSE(NUIWidgetLoader::ValidWidget(nullptr));

  // A loader on an object without a widget has no target. Load and LoadMaterial each log one
  // warning and load nothing, and the getters answer with their empty values.
  Ref<NUIWidgetLoader> bare = engine::GameObject::Create("bare")->AddComponent<NUIWidgetLoader>();
  bare->Load("tex_red");
  bare->LoadMaterial("mat_a");
  EXPECT_EQ(CountLogged("no widget in the NUIWidgetLoader["), 2);
  EXPECT_EQ(bare->asset(), nullptr);
  EXPECT_FALSE(bare->isDone());
  EXPECT_EQ(bare->process(), 0);
  EXPECT_EQ(bare->processMsg(), "");
  EXPECT_FALSE(bare->texture().Live());
}

// ---- through real Lua

using NUIWidgetLoaderLua = WidgetLuaTest<WidgetAssetTest>;

TEST_F(NUIWidgetLoaderLua, WidgetFunctionsTakeTheirArgumentFormsAndTheLoaderItsMembers) {
  struct Case {
    const char* call;
    const char* flags;  // async showDefault showLoading smoothly
  } cases[] = {
      {"w:LoadAsync('tex_red')", "true false true true"},
      {"w:LoadAsync('tex_red', true)", "true true true true"},
      {"w:LoadAsync('tex_blue', true, false)", "true true false true"},
      {"w:LoadAsync('tex_red', false, false, false)", "true false false false"},
      {"w:LoadSync('tex_blue')", "false false false false"},
      {"w:LoadSync('tex_red', true)", "false true false false"},
  };
  // The calls run in order on the same widget, so every flag must be written anew each time: a
  // LoadSync after a LoadAsync has to turn showLoading and smoothly off again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Run(std::string("l = ") + c.call);
    EXPECT_EQ(Text("l.async") + " " + Text("l.showDefault") + " " + Text("l.showLoading") + " " + Text("l.smoothly"),
              c.flags);
  }
  Frames(1);
  EXPECT_EQ(Text("l.assetName"), "tex_red");
  // In Lua, "and" gives its second operand only if the first is true, so the text "1" proves both
  // that the load is done and that its progress is full.
  EXPECT_EQ(Text("l.isDone and l.process"), "1");
  EXPECT_EQ(Text("l.isTimeOut"), "false");
  EXPECT_EQ(Text("l.processMsg"), "");
  EXPECT_EQ(Text("l.target == w"), "true");
  EXPECT_EQ(Text("l.texture == w.texture"), "true");
  EXPECT_EQ(Text("l:Contains(l.asset)"), "true");
  EXPECT_EQ(Text("NUIWidgetLoader.ValidWidget(w)"), "true");
  EXPECT_EQ(Text("l.material"), "nil");
  Run("l:LoadMaterial('mat_a')");
  EXPECT_EQ(Text("w.material == l.material"), "true");
  Run("l.smoothly = true; l:Load('tex_blue')");
  EXPECT_EQ(Text("w.texture.name"), "tex_blue");
  Run("w:UnLoad()");
  EXPECT_EQ(Text("l.asset"), "nil");
  EXPECT_EQ(Text("w:LoadAsync('')"), "nil");
  // Disposing again after UnLoad has already emptied the loader must not raise an error.
  Run("l:Dispose()");
  // Five arguments, or none for LoadSync, fit no accepted form; the error must name the function
  // so that a script's author can find the call.
  EXPECT_NE(ErrorOf("w:LoadAsync('a', true, true, true, true)").find("LoadAsync"), std::string::npos);
  EXPECT_NE(ErrorOf("w:LoadSync()").find("LoadSync"), std::string::npos);
}

}  // namespace
}  // namespace orlith::test
