// assets/links/asset_link.h
#pragma once
// AssetLink: putting a loaded resource into a component field named by a path.
//
// A registry maps component types to targets (asset_link_target.h) that know one
// field of one type and the setter to write it through; a type without one, or a
// target that declines, falls back to ReflectApply, which walks the path itself:
// segments separated by "." (indexes are decimal only), fields found on each
// holder's run-time class among its instance fields, public or not, the bases'
// private ones too, up to but not including engine::Component.
//
// Every application takes `from`, the resource the caller believes the field holds
// (what it applied last time, or none); a field that holds something else is left
// alone. After a write `from` is what the field now holds. FORCE_APPLY_FROM() as
// `from` switches the test off; it is one marker for the whole run, compared by
// identity, and nothing destroys it.
//
// Also here: the short type ids that recorded links name resource kinds with, type
// names, and the conversion between engine property paths ("m_Materials.Array.
// data[2]") and field paths ("m_Materials.2"). Paths, ids and names come from
// downloaded packages: every segment is parsed with bounds, and a bad one gives a
// logged warning, never undefined behaviour. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/core/res_wrap.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace orlith {

class Asset;

// A target answers to one field name of one component type.
class IAssetLinkTarget : public std::enable_shared_from_this<IAssetLinkTarget> {
 public:
  virtual ~IAssetLinkTarget() = default;
  virtual const engine::Type& targetType() const = 0;
  virtual const std::string& fieldName() const = 0;
  // True: handled, the caller stops (also when the field was left alone).
  virtual bool Apply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
                     const ResWrap& to) = 0;
};

class AssetLink {
 public:
  static constexpr std::string_view ASSET_TYPE_TEXTURE = "1";
  static constexpr std::string_view ASSET_TYPE_GAME_OBJECT = "2";
  static constexpr std::string_view ASSET_TYPE_SCRIPTABLE_OBJECT = "3";
  static constexpr std::string_view ASSET_TYPE_FONT = "4";
  static constexpr std::string_view ASSET_TYPE_ANIMATOR_CONTROLLER = "5";
  static constexpr std::string_view ASSET_TYPE_ANIMATOR_SPRITE_ATLAS = "6";
  static constexpr std::string_view ASSET_TYPE_AUDIO_CLIP = "7";
  static constexpr std::string_view ASSET_TYPE_MATERIAL = "8";
  static constexpr std::string_view ASSET_TYPE_MESH = "9";
  static constexpr std::string_view ASSET_TYPE_TEXT = "10";
  static constexpr std::string_view ASSET_TYPE_SPRITE = "11";

  // Instance fields, public or not, the bases' private ones included, up to but not
  // including engine::Component.
  static const engine::MemberFilter& FIELD_BINDING_FLAGS();

  static const engine::Ref<engine::Object>& FORCE_APPLY_FROM();
  static bool IsForceApply(const engine::Ref<engine::Object>& from) {
    return from.Raw() == FORCE_APPLY_FROM().Raw();
  }

  // ---- reflective application (asset_link_reflect.cpp)
  static void ReflectApply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
                           const ResWrap& to);
  // The declared type a path leads to; null when a field is missing or an index
  // meets a type without elements (a growable list has none).
  static const engine::TypeRef* ReflectType(const engine::Type* type, std::string_view path);
  static const engine::FieldInfo* GetAssetField(const engine::Type* type, std::string_view name);
  // On the type itself only.
  static const engine::FieldInfo* GetPriField(const engine::Type* type, std::string_view name);
  // Null, and the generic bases: Component, Behaviour, ScriptBehaviour, Object.
  static bool InvalidCmpType(const engine::Type* type);

  // ---- type ids (asset_link_types.cpp)
  // None for an absent or destroyed resource and for kinds without an id (a
  // shader); a component gives its type name.
  static std::optional<std::string> GetTypeId(const engine::Object* res);
  // The game module's types: the full name; others "Full.Name,Module".
  static std::string GetTypeName(const engine::Type& type);
  // A known id's kind, else the type the name resolves to, else engine::Object.
  static const engine::Type& GetTypeById(std::string_view id);
  static engine::Ref<engine::Object> GetAssetByTypeId(Asset* asset, std::string_view id);

  // ---- path conversions (asset_link_paths.cpp); both raise zorv::util format
  // errors for a malformed element marker or a number that is no 32-bit integer.
  static std::string PropertyToFieldPath(std::string_view propertyPath);
  static std::string FieldToPropertyPath(std::string_view fieldPath);

  // ---- the registry (asset_link_registry.cpp); the animator's and renderer's
  // targets are registered on first use.
  // A null type means the target's own. Types that are not components, and
  // Component itself, are ignored; a type's earlier target is replaced.
  static void SetLinkTarget(std::shared_ptr<IAssetLinkTarget> target, const engine::Type* type = nullptr);
  // The type's target, else its base's, up to a type whose base is absent or one
  // of Component, Behaviour, ScriptBehaviour.
  static IAssetLinkTarget* GetLinkTarget(const engine::Type* type);
  static std::optional<std::string> GetLinkFieldName(const engine::Type* type);
  // A target of the component's type first, then ReflectApply. Nothing for an
  // absent or destroyed component or an empty path. Failures of a setter other
  // than engine::NotImplementedError reach the caller.
  static void ApplyAsset(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
                         const ResWrap& to);

  // A value as a resource: the live object it holds, else none.
  static engine::Ref<engine::Object> AsRes(const engine::Value& value);
};

}  // namespace orlith
