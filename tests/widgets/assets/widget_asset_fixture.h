// tests/widgets/assets/widget_asset_fixture.h
#pragma once
// The canvas asset fixture (packages "tex_red", "tex_blue", "mat_a", "plain", the
// held-back download "slow", frames of 1/32 s) with the toolkit side: the widget
// types, the toolkit's link targets, the spinner's shared buffers reset, a panel
// to put widgets under, and a progress source set by hand.

#include <string>

#include "host/lua/lua_binder.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "tests/assets/ui/ui_fixture.h"
#include "tests/support/lua_state.h"
#include "widgets/assets/asset_link_toolkit.h"
#include "widgets/assets/nui_asset_load_anim.h"
#include "widgets/widgets_startup.h"

namespace orlith::test {

class HandWork final : public engine::Object, public IProgress {
  ENGINE_OBJECT(HandWork, engine::Object)
 public:
  bool done = false;
  float process() const override { return done ? 1.0f : 0.0f; }
  bool isDone() const override { return done; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}
};

class WidgetAssetTest : public UiAssetTest {
 protected:
  void SetUp() override {
    UiAssetTest::SetUp();
    EnsureWidgetTypes();
    engine::EnsureRegistered<HandWork>();
    AssetLinkToolkit::AssetLinkReg();
    NUIAssetLoadAnim::ResetShared();
    panel_ = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    work_ = engine::New<HandWork>();
  }
  void TearDown() override {
    if (work_.Live()) engine::DestroyImmediate(work_.Get());
    NUIAssetLoadAnim::ResetShared();
    UiAssetTest::TearDown();
  }

  // A widget of kind W under the panel.
  template <class W = toolkit::TextureWidget>
  W* MakeWidget(const std::string& name, int32_t w = 64, int32_t h = 64) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(panel_->transform(), false);
    W* widget = go->template AddComponent<W>().Get();
    widget->set_width(w);
    widget->set_height(h);
    return widget;
  }

  toolkit::Panel* panel_ = nullptr;
  engine::Ref<HandWork> work_;
};

// Over the fixture `Base` (a WidgetAssetTest): a real Lua state with the game's
// classes bound and a texture widget under the panel as its global "w".
template <class Base>
class WidgetLuaTest : public LuaStateTest<Base> {
 protected:
  void SetUp() override {
    LuaStateTest<Base>::SetUp();
    this->OpenState([](lua_State* fresh) { LuaBinder::Bind(fresh); });
    w_ = this->MakeWidget("w");
    script::PushObject(this->L, w_);
    lua_setglobal(this->L, "w");
  }
  void TearDown() override {
    this->CloseState();
    this->state_.reset();
    // Gone before the player: the state may still have held them when it stopped.
    engine::DestroyImmediate(w_->gameObject());
    LuaStateTest<Base>::TearDown();
  }
  // tostring(expr), evaluated in the state.
  std::string Text(const std::string& expr) { return ScriptValueOf(*this->state_, expr); }
  toolkit::TextureWidget* w_ = nullptr;
};

}  // namespace orlith::test
