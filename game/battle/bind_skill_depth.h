// game/battle/bind_skill_depth.h
#pragma once
// The binders that put a skill or hit effect into the battle's draw order and motion.
//
// BindSkillDepth gives the effect's toolkit widget a depth, and its engine renderer
// (particles, meshes drawn outside the toolkit) a render queue, by one of six rules
// read from BU_Map's depth settings: under every unit (Foot), at head height (Head),
// in the sky (Sky), relative to the battle unit it belongs to (Unit: fixed in front;
// UnitZ: in front or behind by world z), or at the depth of the grid row under it
// (Pos, asked of the map's script). Scripts call Bind right after adding it. It acts
// once before its first frame and then removes itself, except the unit kinds, which
// follow their unit's depth every frame. Depths and queues add with saturation.
// A script error inside the map's questions leaves the binder in place.
//
// BindUIEffectRelativeToMap makes a particle or trail widget on its object simulate
// relative to the battle map, so its particles travel with the map when the view
// pans; it too acts once and removes itself. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class BindSkillDepth : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BindSkillDepth, engine::ScriptBehaviour)

 public:
  enum class BindType : int32_t { Foot = 0, Unit = 1, UnitZ = 2, Head = 3, Pos = 4, Sky = 5 };

  BindSkillDepth() = default;

  BindType bindType = BindType::Foot;
  int32_t offset = 0;
  engine::Ref<engine::Renderer> render;
  engine::Ref<toolkit::Widget> w;
  int32_t depth = 0;
  engine::Ref<toolkit::Widget> unit;

  void Bind(BindType type, int32_t depthOffset);

 protected:
  void Start() override;
  void Update() override;

 private:
  // The renderer's own material, when there is a renderer.
  engine::Ref<engine::Material> OwnMaterial();
  // Unit and UnitZ: the unit's body widget, found once; false when there is none.
  bool FindUnit();
  void FollowUnit();
  void PlaceOnRow();
};

ENGINE_DECLARE_ENUM(BindSkillDepth::BindType);

class BindUIEffectRelativeToMap : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BindUIEffectRelativeToMap, engine::ScriptBehaviour)

 public:
  // Sets a widget on the object to simulate relative to the map's transform; false
  // when the object has no widget of its kind.
  using RelativeSetter = std::function<bool(engine::GameObject& effect, engine::Transform* map)>;

  BindUIEffectRelativeToMap() = default;

  // The effect widgets that simulate relative to a transform, in the order they are
  // tried; each one found on the object is set. The particle and trail widgets
  // enter here.
  static std::vector<RelativeSetter>& Kinds();

 protected:
  void Start() override;
};

}  // namespace orlith
