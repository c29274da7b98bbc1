#include "platform/canvas/graphic.h"

#include <cstdint>
#include <cmath>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/detail/prefetch.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"

namespace canvas {

using engine::Ref;

ENGINE_DEFINE_ABSTRACT_TYPE(Graphic, "Engine.UI.Graphic", "Engine.UIModule")

ENGINE_REFLECT(Graphic) {
  using engine::Visibility;
  r.Field("m_Material", &Graphic::material_, Visibility::Private);
  r.Field("m_Color", &Graphic::color_, Visibility::Private);
  r.Field("m_RaycastTarget", &Graphic::raycastTarget_, Visibility::Private);
  r.Property("color", &Graphic::color, &Graphic::set_color);
  r.Property("material", &Graphic::material, &Graphic::set_material);
  r.Property("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget);
  r.Property("mainTexture", &Graphic::mainTexture);
  r.Property("depth", &Graphic::depth);
  r.Method("SetAllDirty", &Graphic::SetAllDirty);
  r.Method("SetLayoutDirty", &Graphic::SetLayoutDirty);
  r.Method("SetVerticesDirty", &Graphic::SetVerticesDirty);
  r.Method("SetMaterialDirty", &Graphic::SetMaterialDirty);
  r.Method("GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect);
}

Ref<engine::Material> Graphic::defaultGraphicMaterial() {
  static Ref<engine::Material> material;  // lives for the run once made
  if (!material.Live()) material = engine::Material::Create(engine::Shader::Find(engine::Shader::kUIDefaultName));
  return material;
}

VertexHelper& Graphic::workerVertexHelper() {
  static VertexHelper vh;
  return vh;
}

void Graphic::set_color(engine::Color c) {
  if (color_ == c) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::ConvertColor() const {
  convertedColor_ = color_;
  color32_ = engine::Color32(color_);
}

Ref<engine::Material> Graphic::material() const { return material_.Live() ? material_ : defaultMaterial(); }

void Graphic::set_material(Ref<engine::Material> material) {
  if (material_ == material) return;
  material_ = std::move(material);
  SetMaterialDirty();
}

namespace {
Ref<engine::Texture>& WhiteReplacement() {
  static Ref<engine::Texture> texture;
  return texture;
}
}  // namespace

Ref<engine::Texture> Graphic::defaultWhiteTexture() {
  const Ref<engine::Texture>& replaced = WhiteReplacement();
  if (replaced.Live()) return replaced;
  return engine::Texture2D::whiteTexture();
}

void Graphic::set_defaultWhiteTexture(Ref<engine::Texture> texture) { WhiteReplacement() = std::move(texture); }

Ref<engine::Texture> Graphic::mainTexture() const { return defaultWhiteTexture(); }

int32_t Graphic::depth() const { return renderer_.Live() ? renderer_->absoluteDepth() : -1; }

RectTransform* Graphic::FindRectTransform() const {
  const engine::GameObject* go = gameObject();
  if (!go) return nullptr;
  rectTransform_ = engine::Cast<RectTransform>(go->transform());
  rectTransformAt_ = go->componentsVersion();
  return rectTransform_;
}

Canvas* Graphic::canvas() const { return Canvas::Of(transform()); }

CanvasRenderer* Graphic::FindRenderer() {
  renderer_ = gameObject()->GetComponent<CanvasRenderer>();
  if (!renderer_.Live()) renderer_ = gameObject()->AddComponent<CanvasRenderer>();
  return renderer_.Get();
}

engine::Rect Graphic::GetPixelAdjustedRect() const {
  if (populating_) return populatedRect_;  // read once per rebuild
  const RectTransform* rt = rectTransform();
  return rt ? rt->rect() : engine::Rect();
}

void Graphic::SetAllDirty() {
  if (skipLayout_) {
    skipLayout_ = false;
  } else {
    SetLayoutDirty();
  }
  if (skipMaterial_) {
    skipMaterial_ = false;
  } else {
    SetMaterialDirty();
  }
  SetVerticesDirty();
}

void Graphic::SetLayoutDirty() {
  if (!isActiveAndEnabled()) return;
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
  OnLayoutDirty();
}

void Graphic::SetMaterialDirty() {
  if (!isActiveAndEnabled()) return;
  materialDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
}

void Graphic::CheckDimensions() {
  const RectTransform* rt = rectTransform();
  if (!rt || !hasPopulatedRect_) return;
  engine::Rect now = rt->rect();
  if (now != populatedRect_) SetVerticesDirty();
}

void Graphic::PrefetchRebuild() const {
  // The cached rect transform may be stale: a prefetch never faults.
  // Of the renderer, its object's fields and its mesh, which come first.
  detail::PrefetchLines(renderer_.Raw(), sizeof(engine::Component) + sizeof(engine::Ref<engine::Mesh>));
  // Of the rect transform, what its kept rectangle reads: its own fields and the
  // line before them (the transform's change count ends the base).
  const auto rectFields = reinterpret_cast<uintptr_t>(rectTransform_) + sizeof(engine::Transform) - 64;
  detail::PrefetchLines(reinterpret_cast<const void*>(rectFields), sizeof(RectTransform) - sizeof(engine::Transform) + 64);
  // Of the game object, its own fields (the rebuild reads no object field of it).
  const auto objectFields = reinterpret_cast<uintptr_t>(gameObject()) + sizeof(engine::Object);
  detail::PrefetchLines(reinterpret_cast<const void*>(objectFields), sizeof(engine::GameObject) - sizeof(engine::Object));
  detail::PrefetchLines(quadArrays_[0], 160);  // what the mesh's quad rewrite reads
  detail::PrefetchLines<true>(quadArrays_[1], 4 * sizeof(engine::Vector3));
  detail::PrefetchLines<true>(quadArrays_[2], 4 * sizeof(engine::Color32));
  detail::PrefetchLines<true>(quadArrays_[3], 4 * sizeof(engine::Vector4));
}

void Graphic::Rebuild(CanvasUpdate update) {
  if (update != CanvasUpdate::PreRender) return;
  if (vertsDirty_) {
    vertsDirty_ = false;
    UpdateGeometry();
  }
  if (materialDirty_) {
    materialDirty_ = false;
    UpdateMaterial();
  }
}

inline bool Graphic::RectQuadStands(const engine::GameObject& go) const {
  if (quadAt_ != go.componentsVersion()) return false;
  const engine::Sprite* sprite = quadSprite_;
  if (!sprite) return true;
  // The sprite's rect and border never change; its texture may go or be resized.
  const engine::Texture2D* texture = sprite->texture().Raw();
  return !sprite->destroyed() && texture == quadTexture_ && !texture->destroyed() &&
         texture->width() == quadTextureWidth_ && texture->height() == quadTextureHeight_;
}

bool Graphic::FindRectQuad() {
  quadAt_ = 0;
  const engine::GameObject& go = *gameObject();
  RectQuad quad;
  if (!rectTransform() || noModifiersAt_ != go.componentsVersion() || !PopulatesRectQuad(quad)) return false;
  quadUv_ = quad.uv;
  quadSprite_ = quad.sprite;
  quadTexture_ = quad.sprite ? quad.sprite->texture().Raw() : nullptr;
  // Without a live texture the answer holds for this rebuild only.
  if (quad.sprite && (!quadTexture_ || quadTexture_->destroyed())) return true;
  if (quadTexture_) {
    quadTextureWidth_ = quadTexture_->width();
    quadTextureHeight_ = quadTexture_->height();
  }
  quadAt_ = go.componentsVersion();
  return true;
}

inline void Graphic::PutRectQuad(const engine::Rect& r, engine::Mesh& mesh, engine::Mesh::QuadChannels quad,
                                 engine::Color32 color) {
  populatedRect_ = r;
  hasPopulatedRect_ = true;
  VertexHelper::WriteRectQuadOverZeros(r, quadUv_, color, quad.vertices, quad.colors, quad.uv0);
  quadArrays_[0] = &mesh;
  quadArrays_[1] = quad.vertices;
  quadArrays_[2] = quad.colors;
  quadArrays_[3] = quad.uv0;
}

bool Graphic::WriteRectQuadIntoRenderer() {
  // The renderer first: adding it changes the component list the answer is kept
  // against, as in the general rebuild.
  CanvasRenderer* renderer = canvasRenderer();
  if (!RectQuadStands(*gameObject()) && !FindRectQuad()) [[unlikely]] {
    return false;
  }
  // The rect transform is the one found at this version of the component list.
  const engine::Rect r = rectTransform_->rect();
  if (!(r.width >= 0 && r.height >= 0)) return false;
  engine::Mesh& mesh = renderer->meshToFill();
  PutRectQuad(r, mesh, mesh.WriteQuads(1), color32());
  return true;
}

void Graphic::UpdateGeometry() {
  // The direct quad where all it rests on stands as kept (the renderer and its
  // mesh live, the one-quad answer, the rectangle, the mesh's quads, the colour's
  // bytes): no call on the way, so no registers are saved. The rect transform is
  // the one found at the component list version the answer was kept at.
  engine::Mesh* mesh;
  if (renderer_.Live() && RectQuadStands(*gameObject()) && rectTransform_->rectKept() &&
      (mesh = renderer_.Raw()->liveMesh()) && mesh->KeepsQuads(1) && colorConverted()) [[likely]] {
    const engine::Rect& r = rectTransform_->keptRect();
    if (r.width >= 0 && r.height >= 0) {
      PutRectQuad(r, *mesh, mesh->RewriteKeptQuads(), color32_);
      return;
    }
  }
  UpdateGeometryInFull();
}

void Graphic::UpdateGeometryInFull() {
  if (WriteRectQuadIntoRenderer()) return;
  RebuildGeometry(workerVertexHelper(), [this](VertexHelper& vh) { OnPopulateMesh(vh); });
}

void Graphic::RebuildGeometry(VertexHelper& vh, void (*populate)(void*, VertexHelper&), void* step) {
  CanvasRenderer* renderer = canvasRenderer();
  vh.Clear();
  // The pixel-adjusted rect is the rect itself: read it once.
  const RectTransform* rt = rectTransform();
  const engine::Rect r = rt ? rt->rect() : engine::Rect();
  if (rt) {
    populatedRect_ = r;
    hasPopulatedRect_ = true;
  }
  populating_ = rt != nullptr;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{populating_};
  try {
    if (r.width >= 0 && r.height >= 0) populate(step, vh);
    RunMeshModifiers(vh);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    vh.Clear();
  } catch (...) {
    engine::Log::Error("Graphic: populating threw a non-standard exception");
    vh.Clear();
  }
  // The list's arrays become the renderer's; the list keeps the renderer's old
  // storage for the next graphic.
  vh.MoveIntoMesh(renderer->meshToFill());
}

engine::Vector2 Graphic::PixelAdjustPoint(engine::Vector2 point) {
  return {std::nearbyint(point.x), std::nearbyint(point.y)};
}

void Graphic::NoteCanvas(Canvas* found) {
  engine::Object* object = found;
  if (lastCanvas_.Raw() == object) return;
  lastCanvas_ = Ref<engine::Object>(object);
  OnCanvasHierarchyChanged();
}

namespace {

// Whether a component's class is a mesh modifier, answered once per class (a
// slot per class, kept while no other class lands on it): most objects hold
// none, and a dynamic_cast per component per rebuild adds up.
bool IsModifierClass(engine::Component& c) {
  struct Slot {
    const std::type_info* type;
    bool is;
  };
  static Slot slots[64];
  const std::type_info* type = &typeid(c);
  Slot& slot = slots[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
  if (slot.type != type) slot = {type, dynamic_cast<IMeshModifier*>(&c) != nullptr};
  return slot.is;
}

}  // namespace

void Graphic::RunMeshModifiers(VertexHelper& vh) {
  const engine::GameObject& go = *gameObject();
  if (noModifiersAt_ == go.componentsVersion()) return;  // most objects hold none
  const std::vector<Ref<engine::Component>>& components = go.components();
  size_t first = 0;
  while (first < components.size() && !IsModifierClass(*components[first])) ++first;
  if (first == components.size()) {
    noModifiersAt_ = go.componentsVersion();
    return;
  }
  // Copied first: a modifier may add or remove components.
  std::vector<Ref<engine::Component>> modifiers;
  for (size_t i = first; i < components.size(); ++i) {
    if (IsModifierClass(*components[i])) modifiers.push_back(components[i]);
  }
  for (const Ref<engine::Component>& c : modifiers) {
    if (c.Live() && c->isActiveAndEnabled()) dynamic_cast<IMeshModifier*>(c.Get())->ModifyMesh(vh);
  }
}

void Graphic::UpdateMaterial() {
  CanvasRenderer* renderer = canvasRenderer();
  renderer->set_materialCount(1);
  renderer->SetMaterial(materialForRendering(), 0);
  renderer->SetTexture(mainTexture());
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  engine::Rect r = GetPixelAdjustedRect();
  engine::Color32 c = color32();
  vh.Clear();
  vh.AddRectQuad(r, engine::Rect(0, 0, 1, 1), c);
}

void Graphic::OnEnable() {
  canvasRenderer();
  SetAllDirty();
}

void Graphic::OnDisable() {
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*this);
  if (renderer_.Live()) renderer_->Clear();
  vertsDirty_ = materialDirty_ = false;
}

void Graphic::ReleaseHeld() {
  ForgetRectQuad();
  quadSprite_ = nullptr;
  material_ = {};
  renderer_ = {};
  lastCanvas_ = {};
  Behaviour::ReleaseHeld();
}

}  // namespace canvas
