// AssetLink: the short type ids of recorded links and type names.

#include "assets/core/asset.h"
#include "assets/links/asset_link.h"
#include "core/type_util.h"
#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"

namespace orlith {

namespace {

struct Kind {
  // The class is kept as a function to call, so filling the table does not touch the engine's type
  // objects during static initialisation.
  std::string_view id;
  const engine::Type& (*type)();
};

// In the order a resource's id is looked for (components come after the data asset).
const Kind kKinds[] = {
    {AssetLink::ASSET_TYPE_TEXTURE, &engine::Texture::StaticType},
    {AssetLink::ASSET_TYPE_GAME_OBJECT, &engine::GameObject::StaticType},
    {AssetLink::ASSET_TYPE_SCRIPTABLE_OBJECT, &engine::DataAsset::StaticType},
    {AssetLink::ASSET_TYPE_FONT, &engine::Font::StaticType},
    {AssetLink::ASSET_TYPE_ANIMATOR_CONTROLLER, &engine::AnimatorController::StaticType},
    {AssetLink::ASSET_TYPE_ANIMATOR_SPRITE_ATLAS, &engine::SpriteAtlas::StaticType},
    {AssetLink::ASSET_TYPE_AUDIO_CLIP, &engine::AudioClip::StaticType},
    {AssetLink::ASSET_TYPE_MATERIAL, &engine::Material::StaticType},
    {AssetLink::ASSET_TYPE_MESH, &engine::Mesh::StaticType},
    {AssetLink::ASSET_TYPE_TEXT, &engine::TextAsset::StaticType},
    {AssetLink::ASSET_TYPE_SPRITE, &engine::Sprite::StaticType},
};

// Exact match on the id. Null means it is not one of the short ids, and callers then try it as a
// type name.
const engine::Type* KnownKind(std::string_view id) {
  for (const Kind& k : kKinds) {
    if (k.id == id) return &k.type();
  }
  return nullptr;
}

}  // namespace

// The first row whose class the resource derives from decides the id, so the order of the table
// matters for classes that fit more than one row. A null, destroyed or unlisted resource gives no
// id.
std::optional<std::string> AssetLink::GetTypeId(const engine::Object* res) {
  if (!res || res->destroyed()) return std::nullopt;
  const engine::Type& type = res->GetType();
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (type.IsA(kKinds[i].type())) return std::string(kKinds[i].id);
    // Index 2 is the data asset row. Components are tested right after it and get their type name
    // instead of a short id; adding or moving rows above it means changing this number.
    if (i == 2 && type.IsA(engine::Component::StaticType())) return GetTypeName(type);
  }
  return std::nullopt;
}

// Builds "FullName,Module", keeping only the part of the module name before its first comma: "Abc,
// more" gives "FullName,Abc". Types of the game module, and those with no module name, get the
// full name alone.
std::string AssetLink::GetTypeName(const engine::Type& type) {
  std::string full(type.FullName());
  if (type.ModuleName() == TypeUtil::ANM_GAME) return full;
  std::string_view module = type.ModuleName();
  module = module.substr(0, module.find(','));
  if (module.empty()) return full;
  return full + "," + std::string(module);
}

// Never fails: an empty or unknown id falls back to the base Object class, so callers cannot tell
// an unknown id from Object itself.
const engine::Type& AssetLink::GetTypeById(std::string_view id) {
  if (const engine::Type* known = KnownKind(id)) return *known;
  if (!id.empty()) {
    if (const engine::Type* found = TypeUtil::GetType(id)) return *found;
  }
  return engine::Object::StaticType();
}

// Differs from GetTypeById on ids that name no type: an unknown one gives an empty reference, and
// an empty one gives the asset's main resource whatever its class.
engine::Ref<engine::Object> AssetLink::GetAssetByTypeId(Asset* asset, std::string_view id) {
  if (!asset || asset->destroyed() || asset->isInvalid()) return {};
  if (const engine::Type* known = KnownKind(id)) return asset->GetAsset(*known);
  if (id.empty()) return asset->res();
  const engine::Type* type = TypeUtil::GetType(id);
  return type ? asset->GetAsset(*type) : engine::Ref<engine::Object>();
}

}  // namespace orlith
