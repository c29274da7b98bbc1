/*
 * Draws a miniature of the battle map's occupancy grid and turns touches on it into jumps of the
 * map's view. Update marks the widget as changed and places the marker from the map's local
 * position, then OnFill builds the squares from the grid, the colours and the sprite. Both touch
 * messages end in JumpToHit, which hands the view a position. The marker and the jump map over the
 * same extent, origin.x + size.x, in opposite directions, so the two formulas must change
 * together.
 */
#include "game/battle/bu_map_strategy.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "game/battle/bu_map.h"
#include "game/battle/bu_map_view.h"
#include "platform/engine/application.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/script/array.h"
#include "platform/script/objects.h"
#include "platform/script/checks.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"
#include "widgets/layout/self_anchor.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BU_MapStrategy, "BU_MapStrategy", "Game")

ENGINE_REFLECT(BU_MapStrategy) {
  using S = BU_MapStrategy;
  r.Field("map", &S::map);
  r.Field("frame", &S::frame);
  r.Field("space", &S::space);
  // Scripts reach it through AddScriptMembers, which also takes a table.
  r.Field("colors", &S::colors, engine::Visibility::Private);
  // The event camera's messages reach it by name.
  r.Method("OnPress", &S::OnPress, engine::Visibility::Private);
  r.Method("OnDrag", &S::OnDrag, engine::Visibility::Private);
}

namespace {

int GetColors(lua_State* L) {
  // An argument that is not a strip reads as nil here, while the setter raises a type error for
  // it.
  const auto* strip = engine::Cast<BU_MapStrategy>(script::ToObject(L, 1));
  if (!strip) {
    lua_pushnil(L);
    return 1;
  }
  script::PushArray(L, strip->colors);
  return 1;
}

int SetColors(lua_State* L) {
  script::CheckCount(L, 2);
  auto* strip = script::CheckObject<BU_MapStrategy>(L, 1);
  if (!strip) script::TypeError(L, 1, "BU_MapStrategy");
  // The new list is built aside and moved in whole after the last element has been read. Nil
  // leaves it empty, and with an empty list OnFill draws nothing.
  std::vector<engine::Color> colors;
  if (lua_istable(L, 2) && script::ValueTypeOf(L, 2) == script::ValueTypeCode::None) {
    colors.resize(lua_objlen(L, 2));
    for (size_t i = 0; i < colors.size(); ++i) {
      // Lua lists count from 1, so element i sits at i + 1. The pop keeps the stack level however
      // long the list is.
      lua_rawgeti(L, 2, static_cast<int>(i + 1));
      colors[i] = script::CheckColor(L, -1);
      lua_pop(L, 1);
    }
  } else if (!lua_isnil(L, 2)) {
    const script::ArrayView<const engine::Color> array = script::CheckArray<const engine::Color>(L, 2);
    colors.assign(array.items.begin(), array.items.end());
  }
  strip->colors = std::move(colors);
  return 0;
}

}  // namespace

void BU_MapStrategy::AddScriptMembers(script::Registrar& r) { r.Property("colors", &GetColors, &SetColors); }

void BU_MapStrategy::OnAtlasChanged() {
  if (toolkit::Panel* p = panel()) p->RebuildAllDrawCalls();
}

void BU_MapStrategy::Update() {
  Widget::Update();
  MarkAsChanged();  // the scripts write the grid without telling anyone
  if (!frame.Live() || !map.Live() || !engine::Application::isPlaying()) return;
  const float total = map->origin.x + map->size.x;
  // Written as a negated comparison so that NaN is caught too; total is a divisor twice below.
  if (!(total > 0) || !std::isfinite(total)) return;  // a marker share of nothing
  // The map moves left to show what lies right, hence the minus. With total 2000 and the map at x
  // = -500, f is 0.25, and on a strip 400 wide the marker goes to (0.25 - 0.5) * 400 = -100 from
  // the centre.
  const float f = engine::Mathf::Clamp(-map->transform()->localPosition().x / total, 0.0f, 1.0f);
  frame->transform()->set_localPosition({(f - 0.5f) * static_cast<float>(width()), 0, 0});
  // As wide as the visible share of the map, with a rim of 2 on each side.
  const int64_t visible = int64_t{width()} * SelfAnchor::ScreenWidth();
  // A strip 400 wide with a screen width of 1000 and a total of 2000 gives 400000 / 2000 + 4 =
  // 204.
  frame->set_width(engine::Mathf::FloatToInt(static_cast<float>(visible) / total) + 4);
  frame->set_height(height() + 4);
}

void BU_MapStrategy::OnFill(toolkit::UIGeometry& g) {
  if (!map.Live() || colors.empty() || !map->combatUnits) return;
  const int32_t columns = map->width, rows = map->height;
  if (columns < 1 || rows < 1) return;  // no cells to divide the strip into
  if (mainTexture().Live()) {
    const toolkit::SpriteData* s = NamedSprite();
    // The early returns all come before BeginFill, so a fill that was begun always reaches
    // EndFill.
    if (!s) return;
    const engine::Ref<engine::Texture> tex = mainTexture();
    mOuterUV = toolkit::PixelRectToUV(s->x, s->y, s->width, s->height, tex->width(), tex->height());
  }
  const FillStart start = BeginFill(g);
  const engine::Vector4 d = drawingDimensions();
  // A strip of 400 by 100 with 40 columns and 10 rows has cells of 10 by 10. With space 0.8 the
  // squares are 8 by 8, and mx and my leave a margin of 1 on each side.
  const float cw = (d.z - d.x) / static_cast<float>(columns), ch = (d.w - d.y) / static_cast<float>(rows);
  const float qw = cw * space, qh = ch * space;
  const float mx = (cw - qw) / 2, my = (ch - qh) / 2;

  // The fading below works on a copy; done on colors itself, it would darken them further at every
  // fill.
  mCors = colors;
  const float alpha = finalAlpha();
  const bool premultiply = mAtlas.Live() && mAtlas->premultipliedAlpha();
  std::vector<engine::Color32> bytes;
  bytes.reserve(mCors.size());
  for (engine::Color& c : mCors) {
    // Alpha comes first because the premultiplied channels need the faded value.
    c.a *= alpha;
    if (premultiply) {
      c.r *= c.a;
      c.g *= c.a;
      c.b *= c.a;
    }
    bytes.emplace_back(c);
  }

  const engine::Vector4 uv{mOuterUV.x, mOuterUV.y, mOuterUV.x + mOuterUV.width, mOuterUV.y + mOuterUV.height};
  const std::span<const int32_t> cells = map->combatUnits->items;
  const size_t classes = bytes.size();
  for (size_t i = 0; i < cells.size(); ++i) {
    const int32_t k = cells[i];
    // The lower bound also keeps the index k - 1 below from dropping under zero.
    if (k < 1 || static_cast<size_t>(k) > classes) continue;
    // The grid runs column by column: with 10 rows, element 23 is column 2, row 3.
    const size_t c = i / static_cast<size_t>(rows), r = i - c * static_cast<size_t>(rows);
    const float x = d.x + cw * static_cast<float>(c) + mx, y = d.y + ch * static_cast<float>(r) + my;
    RichVertexDraw::DrawRect(g, {x, y, x + qw, y + qh}, uv, bytes[static_cast<size_t>(k) - 1]);
  }
  EndFill(g, start);
}

void BU_MapStrategy::JumpToHit() {
  const toolkit::LastHit& hit = toolkit::CurrentInput::lastHit;
  // The last hit is shared by the whole toolkit, so it can lie on another object.
  if (!hit.collider.Live() || hit.collider->gameObject() != gameObject()) return;
  if (!map.Live() || !map->view.Live()) return;
  const engine::Vector3 p = transform()->InverseTransformPoint(hit.point);
  // Local x runs from the strip's centre. On a strip 400 wide, x = 100 gives 0.75, which with an
  // extent of 2000 asks the view for x = -1500; LocalMoveTo then clamps it.
  const float g = engine::Mathf::Clamp(p.x / static_cast<float>(width()) + 0.5f, 0.0f, 1.0f);
  map->view->LocalMoveTo({-(map->size.x + map->origin.x) * g, p.y});
}

void BU_MapStrategy::OnPress(bool pressed) {
  if (!map.Live() || !map->view.Live()) return;
  // The press goes first: it drops the followed target and sets lockTime to 1, and the jump then
  // raises that to 3. The other way round the hold would be the shorter one, and the rounding in
  // Press would alter the position just set.
  map->view->Press(pressed);
  if (pressed) JumpToHit();
}

void BU_MapStrategy::OnDrag(engine::Vector2) { JumpToHit(); }

}  // namespace orlith
