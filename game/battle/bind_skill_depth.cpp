/*
 * Puts a battle effect into the draw order by writing a widget depth, a material render queue, or
 * both. Start looks up the effect's own renderer and widget, then branches on bindType: Unit and
 * UnitZ store a unit and are refreshed by Update, while the other kinds write their values once
 * and destroy the component. Bind only stores its arguments, so it has to run before Start for the
 * type to take effect. The second component walks a list of setters that tie effect widgets to the
 * map's transform, then removes itself as well.
 */
#include "game/battle/bind_skill_depth.h"

#include <limits>

#include "core/engine_extend.h"
#include "game/battle/bu_map.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/panel.h"
#include "widgets/effects/particle.h"

namespace orlith {

using Kind = BindSkillDepth::BindType;

ENGINE_DEFINE_ENUM(BindSkillDepth::BindType, "BindSkillDepth.BindType", "Game", {"Foot", Kind::Foot},
                   {"Unit", Kind::Unit}, {"UnitZ", Kind::UnitZ}, {"Head", Kind::Head}, {"Pos", Kind::Pos},
                   {"Sky", Kind::Sky})

ENGINE_DEFINE_TYPE(BindSkillDepth, "BindSkillDepth", "Game")

ENGINE_REFLECT(BindSkillDepth) {
  using B = BindSkillDepth;
  r.Field("bindType", &B::bindType);
  r.Field("offset", &B::offset);
  r.Field("render", &B::render, engine::Visibility::Private);
  r.Field("w", &B::w, engine::Visibility::Private);
  r.Field("depth", &B::depth, engine::Visibility::Private);
  r.Field("unit", &B::unit, engine::Visibility::Private);
  r.Method("Bind", &B::Bind);
}

ENGINE_DEFINE_TYPE(BindUIEffectRelativeToMap, "BindUIEffectRelativeToMap", "Game")

ENGINE_REFLECT(BindUIEffectRelativeToMap) {}

using toolkit::SaturatingAdd;

// Start turns offset into depth only once, so a later call no longer moves the widget of a unit
// kind, though FollowUnit still reads the new offset for the render queue.
void BindSkillDepth::Bind(BindType type, int32_t depthOffset) {
  bindType = type;
  offset = depthOffset;
}

engine::Ref<engine::Material> BindSkillDepth::OwnMaterial() {
  return render.Live() ? render->material() : engine::Ref<engine::Material>();
}

void BindSkillDepth::Start() {
  render = gameObject()->GetComponent<engine::Renderer>();
  w = gameObject()->GetComponent<toolkit::Widget>();
  switch (bindType) {
    case Kind::Unit:
    case Kind::UnitZ:
      // Without a unit there is nothing to follow, so the break leads to the removal at the end.
      if (!FindUnit()) break;
      // Offset 5 with the default spacing of 10 gives depth 15. A later change of SkillDepthSpace
      // does not reach this binder.
      depth = SaturatingAdd(offset, BU_Map::SkillDepthSpace);
      FollowUnit();
      return;  // kept: it follows the unit
    case Kind::Pos:
      PlaceOnRow();  // a script error leaves before the removal
      break;
    case Kind::Foot:
    case Kind::Head:
    case Kind::Sky: {
      const int32_t base = bindType == Kind::Foot   ? BU_Map::SkillFootDepth
                           : bindType == Kind::Head ? BU_Map::SkillHeadDepth
                                                    : BU_Map::SkillSkyDepth;
      // With the default settings, offset 2 gives 5 for Foot, 402 for Head and 602 for Sky.
      if (w.Live()) w->set_depth(SaturatingAdd(offset, base));
      const engine::Ref<engine::Material> material = OwnMaterial();
      toolkit::Panel* panel = toolkit::Panel::Find(transform());
      if (material.Live() && panel) {
        // Foot behind everything the panel draws; Head and Sky in front of it.
        const int32_t front = bindType == Kind::Foot ? 0 : panel->drawCallCount();
        // The offset plays no part here: with a starting queue of 3000 and 4 draw calls, Foot gets
        // 3000, Head and Sky 3004. The count is read once, so draw calls added later are not
        // allowed for.
        material->set_renderQueue(SaturatingAdd(panel->startingRenderQueue, front));
      }
      break;
    }
  }
  engine::Destroy(this);
}

bool BindSkillDepth::FindUnit() {
  engine::Transform* battleUnit = EngineExtend::FindInParentByTag(transform(), "BattleUnit", true);
  engine::Transform* body = battleUnit ? battleUnit->Find("body") : nullptr;
  if (body) unit = body->gameObject()->GetComponent<toolkit::Widget>();
  return unit.Live();
}

void BindSkillDepth::Update() {
  // Once the unit is no longer live the binder stays idle, and the last depth and queue remain.
  if (unit.Live()) FollowUnit();
}

namespace {

// -v held to the int range.
int32_t Negated(int32_t v) {
  // Negating the smallest int overflows, which is undefined in C++, so it becomes the largest int.
  return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
}

}  // namespace

void BindSkillDepth::FollowUnit() {
  // UnitZ: behind the unit when farther from the viewer.
  const bool behind = bindType == Kind::UnitZ && transform()->position().z > unit->transform()->position().z;
  // With depth 15 and a unit at depth 100, UnitZ gives 85 when behind and 115 otherwise. The queue
  // below flips offset alone, without SkillDepthSpace.
  const auto signed_ = [behind](int32_t v) { return behind ? Negated(v) : v; };
  if (w.Live()) {
    w->set_depth(bindType == Kind::Unit ? SaturatingAdd(depth, unit->depth())
                                        : SaturatingAdd(unit->depth(), signed_(depth)));
  }
  const toolkit::DrawCall* call = unit->panel() ? unit->drawCall() : nullptr;
  const engine::Ref<engine::Material> material = OwnMaterial();
  if (call && material.Live()) {
    material->set_renderQueue(bindType == Kind::Unit ? SaturatingAdd(offset, call->renderQueue)
                                                     : SaturatingAdd(call->renderQueue, signed_(offset)));
  }
}

void BindSkillDepth::PlaceOnRow() {
  if (!w.Live()) return;
  engine::Ref<BU_Map> map = gameObject()->GetComponentInParent<BU_Map>();
  if (!map.Live() || !map->active) return;
  // World position to map space, then to a grid cell through the map's script; only the cell's y
  // matters.
  const engine::Vector3 p = map->transform()->InverseTransformPoint(w->transform()->position());
  const engine::Vector2 cell = map->InversePosition({p.x, p.y});
  const int32_t row = engine::Mathf::RoundToInt(cell.y);
  const int32_t rowDepth = map->GetDepth(row);
  // Written last, so a script error in either question leaves the widget's depth as it was. Offset
  // 2, spacing 10 and a row depth of 100 give 112.
  w->set_depth(SaturatingAdd(SaturatingAdd(offset, BU_Map::SkillDepthSpace), rowDepth));
}

// ---------------------------------------------------------------------------

std::vector<BindUIEffectRelativeToMap::RelativeSetter>& BindUIEffectRelativeToMap::Kinds() {
  // Built on the first call and returned by reference, so a setter appended by a caller is seen by
  // each later Start.
  static std::vector<RelativeSetter> kinds = {
      [](engine::GameObject& effect, engine::Transform* map) {
        NUIParticle* p = effect.GetComponent<NUIParticle>().Get();
        if (p) p->set_Relative(map);
        return p != nullptr;
      },
  };
  return kinds;
}

void BindUIEffectRelativeToMap::Start() {
  engine::Ref<BU_Map> map = gameObject()->GetComponentInParent<BU_Map>();
  if (map.Live() && map->active) {
    for (const RelativeSetter& set : Kinds()) set(*gameObject(), map->transform());
  }
  engine::Destroy(this);
}

}  // namespace orlith
