/*
 * Starts and ends loads on a canvas graphic by way of a UIGraphicLoader on the same scene object.
 * A load checks its arguments, finds or adds the loader, writes the settings and only then calls
 * it, because loading reads them. The loader stays on the object, so the settings of one texture
 * load carry over to later calls unless they are set again.
 */
#include "assets/ui/graphic_asset_extend.h"

#include <string>

#include "platform/engine/game_object.h"

namespace orlith {

namespace {

bool Present(const canvas::Graphic* g) { return g && !g->destroyed(); }

UIGraphicLoader* LoaderOf(canvas::Graphic* graphic) {
  engine::GameObject* go = graphic->gameObject();
  engine::Ref<UIGraphicLoader> loader = go->GetComponent<UIGraphicLoader>();
  if (!loader.Live()) loader = go->AddComponent<UIGraphicLoader>();
  return loader.Get();
}

UIGraphicLoader* LoadMat(canvas::Graphic* graphic, std::string_view name, bool async) {
  if (!Present(graphic) || name.empty()) return nullptr;
  UIGraphicLoader* loader = LoaderOf(graphic);
  if (!loader) return nullptr;
  // The shared loader steps read async when they make the request, so it can be put back right
  // after the call.
  const bool was = loader->async;
  loader->async = async;
  loader->LoadMaterial(std::string(name));
  loader->async = was;
  return loader;
}

}  // namespace

UIGraphicLoader* GrapchicAssetExtend::LoadAsync(canvas::Graphic* graphic, std::string_view name, bool showDefault,
                                                bool showLoading, bool smoothly) {
  if (!Present(graphic) || name.empty() || !UIGraphicLoader::ValidGraphic(graphic)) return nullptr;
  UIGraphicLoader* loader = LoaderOf(graphic);
  if (!loader) return nullptr;
  loader->showDefault = showDefault;
  loader->smoothly = smoothly;
  loader->showLoading = showLoading;
  loader->async = true;
  loader->Load(std::string(name));
  return loader;
}

UIGraphicLoader* GrapchicAssetExtend::LoadSync(canvas::Graphic* graphic, std::string_view name, bool showDefault) {
  if (!Present(graphic) || name.empty() || !UIGraphicLoader::ValidGraphic(graphic)) return nullptr;
  UIGraphicLoader* loader = LoaderOf(graphic);
  if (!loader) return nullptr;
  // showLoading and smoothly stay as they were last set, for example true after a LoadAsync with
  // its defaults.
  loader->showDefault = showDefault;
  loader->async = false;
  loader->Load(std::string(name));
  return loader;
}

UIGraphicLoader* GrapchicAssetExtend::LoadMatAsync(canvas::Graphic* graphic, std::string_view name) {
  return LoadMat(graphic, name, true);
}

UIGraphicLoader* GrapchicAssetExtend::LoadMatSync(canvas::Graphic* graphic, std::string_view name) {
  return LoadMat(graphic, name, false);
}

void GrapchicAssetExtend::UnLoad(canvas::Graphic* graphic) {
  if (!Present(graphic)) return;
  engine::Ref<UIGraphicLoader> loader = graphic->gameObject()->GetComponent<UIGraphicLoader>();
  // The object's one loader may be serving another graphic, whose picture must stay.
  if (loader.Live() && loader->target() == graphic) loader->Dispose();
}

}  // namespace orlith
