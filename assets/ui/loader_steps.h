// assets/ui/loader_steps.h
#pragma once
// The load, dispose, apply and fade steps that the canvas graphic loader
// (UIGraphicLoader) and the toolkit's widget loader share: one piece of code over
// the loader's fields (mAssetName, mMatName, async, showDefault, showLoading,
// smoothly, mTarget, mAsset, mMatAsset, mFadeValue, mRes), with what differs
// between their targets asked of the loader L:
//   bool CheckTarget()             mTarget, found again when unset (warned when none)
//   void AddAnim()                 shows the loading animation over the target
//   void DeleteAnim()              removes it from the loader's object
//   bool TargetShowsTexture()      the target draws a main texture now
//   bool FadeReady()               what the fade rises towards is there
//   float TargetFinalAlpha()       the target's alpha as drawn
//   void MarkTargetChanged()       the target is drawn again
//   kFadesOnlySmoothly             the fade step stops when smoothly is off
//   kDisposeAppliesAtOnce          a dispose without a fade applies at once even
//                                  with smoothly set (else only without smoothly)
// OnAssetComplete ends in the base completion, which may dispose or reload the
// loader: nothing here holds a reference across it. Main thread only.

#include <optional>
#include <string>
#include <utility>

#include "assets/core/asset.h"
#include "assets/core/asset_loader.h"
#include "assets/core/asset_manager.h"
#include "assets/links/asset_link.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/time.h"

namespace orlith {

// One frame of a loader's cross-fade, dt the unscaled frame time: up by 3.33·dt
// while what it rises to is ready (Shown once at 1), else down by 5·dt while the
// target is still drawn (Cleared once at 0, when the old picture may go).
enum class FadeStep { Running, Shown, Cleared };
inline constexpr float kLoaderFadeIn = 3.33f;
inline constexpr float kLoaderFadeOut = 5.0f;
inline FadeStep StepFade(float& value, bool ready, float finalAlpha, float dt) {
  if (ready) {
    if (value < 1) {
      value += kLoaderFadeIn * dt;
      return FadeStep::Running;
    }
    value = 1;
    return FadeStep::Shown;
  }
  if (value > 0 && finalAlpha > 0) {
    value -= kLoaderFadeOut * dt;
    return FadeStep::Running;
  }
  value = 0;
  return FadeStep::Cleared;
}

template <class L>
struct LoaderSteps {
  static constexpr float FADE_IN_SPEED = kLoaderFadeIn;
  static constexpr float FADE_OUT_SPEED = kLoaderFadeOut;

  static void Load(L& l, std::string name) {
    if (!l.CheckTarget()) return;
    if (!l.mAsset.Live() || l.mAsset->mName != name) DisposeAsset(l);
    if (name.empty()) return;
    l.mAssetName = std::move(name);
    l.mRes = AssetLink::FORCE_APPLY_FROM();
    Request(l, l.mAssetName);
  }

  static void LoadMaterial(L& l, std::string name) {
    if (!l.CheckTarget()) return;
    if (!l.mMatAsset.Live() || l.mMatAsset->mName != name) DisposeMaterial(l);
    if (name.empty()) return;
    l.mMatName = std::move(name);
    Request(l, l.mMatName);
  }

  static void OnAssetAdd(L& l, Asset* asset) {
    if (!asset) return;
    if (!l.mAssetName.empty() && asset->mName == l.mAssetName) {
      l.mAsset = engine::Ref<Asset>(asset);
      if (l.showLoading && !asset->isDone()) {
        l.CancelInvoke("AddLoadingAnim");
        if (l.mTarget.Live()) l.Invoke("AddLoadingAnim", AssetLoader::ANIM_WAIT_TIME);
      }
    }
    if (!l.mMatName.empty() && asset->mName == l.mMatName) l.mMatAsset = engine::Ref<Asset>(asset);
  }

  static void AddLoadingAnim(L& l) {
    if (l.showLoading && l.mAsset.Live() && !l.mAsset->isDone()) l.AddAnim();
  }

  static void OnAssetComplete(L& l, Asset* asset) {
    if (asset && asset == l.mAsset.Raw()) {
      l.CancelInvoke("AddLoadingAnim");
      if (l.smoothly && l.mTarget.Live()) l.set_enabled(true);  // fade in
      SetAsset(l);
    }
    if (asset && asset == l.mMatAsset.Raw()) SetMaterial(l);
    l.AssetLoader::OnAssetComplete(asset);
  }

  static void DisposeAsset(L& l) {
    engine::Ref<Asset> held = std::move(l.mAsset);
    l.mAsset = nullptr;
    l.RemoveAsset(held.Raw(), false);
    if (l.mTarget.Live()) {
      if (l.smoothly && l.gameObject()->activeInHierarchy() && l.TargetShowsTexture()) {
        if (l.mFadeValue <= 0) l.mFadeValue = 1;
        l.set_enabled(true);  // fade out; the picture goes when the fade ends
      } else {
        l.mFadeValue = 0;
        if (!l.smoothly || L::kDisposeAppliesAtOnce) SetAsset(l);
      }
    }
    l.mAssetName.clear();
    // A pending start of the animation is left: it finds the current asset.
    l.DeleteAnim();
  }

  static void DisposeMaterial(L& l) {
    engine::Ref<Asset> held = std::move(l.mMatAsset);
    l.mMatAsset = nullptr;
    l.RemoveAsset(held.Raw(), false);
    SetMaterial(l);
    l.mMatName.clear();
  }

  static void SetAsset(L& l) {
    auto* target = l.mTarget.Get();
    if (!target) return;
    std::optional<std::string> field = AssetLink::GetLinkFieldName(&target->GetType());
    if (!field || field->empty()) {
      engine::Log::Warning(target->ToString() + " link field name is null or empty");
      return;
    }
    AssetLink::ApplyAsset(target, *field, l.mRes, ResWrap(l.mAsset, l.showDefault));
  }

  static void SetMaterial(L& l) {
    auto* target = l.mTarget.Get();
    if (!target) return;
    try {
      engine::Ref<engine::Material> m = Material(l);
      if (m.Live()) {
        target->set_material(m);
      } else if (!l.mMatName.empty()) {
        // Only the material this loader put there, by name; another one stays.
        engine::Ref<engine::Material> current = target->material();
        if (current.Live() && current->name() == l.mMatName) target->set_material(nullptr);
      }
    } catch (const engine::NotImplementedError&) {
      // A kind without materials of its own keeps what it has.
    }
  }

  // None until the asset is done; then its texture, else (showDefault) the
  // manager's default texture.
  static engine::Ref<engine::Texture> Texture(const L& l) {
    Asset* a = l.mAsset.Get();
    if (!a || !a->isDone()) return {};
    engine::Ref<engine::Texture> t = a->template GetAsset<engine::Texture>();
    if (!t.Live() && l.showDefault) t = AssetManager::defaultTexture();
    return t;
  }

  static engine::Ref<engine::Material> Material(const L& l) {
    Asset* a = l.mMatAsset.Get();
    if (!a || !a->isDone()) return {};
    return a->material();
  }

  // One frame of the fade, N the unscaled frame time.
  static void Fade(L& l) {
    if (!l.mTarget.Live() || (L::kFadesOnlySmoothly && !l.smoothly)) {
      l.set_enabled(false);
      return;
    }
    const FadeStep step = StepFade(l.mFadeValue, l.FadeReady(), l.TargetFinalAlpha(), engine::Time::unscaledDeltaTime());
    if (step != FadeStep::Running) l.set_enabled(false);
    if (step == FadeStep::Cleared) SetAsset(l);  // the old picture goes only now
    l.MarkTargetChanged();
  }

 private:
  static void Request(L& l, const std::string& name) {
    if (l.async) {
      AssetManager::LoadAssetAsync(name, &l);
    } else {
      AssetManager::LoadAsset(name, &l);
    }
  }
};

}  // namespace orlith
