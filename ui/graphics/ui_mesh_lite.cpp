/*
 * Hands a stored mesh to the canvas renderer in place of generated vertices. The setters only
 * store a reference and mark what must be redone, and UpdateGeometry later passes on the mesh held
 * at that moment. Each use tests that the reference is still live, so a destroyed mesh counts as
 * none.
 */
#include "ui/graphics/ui_mesh_lite.h"

#include "platform/engine/reflection.h"
#include "ui/graphics/native_size.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIMeshLite, "Orlith.UIMeshLite", "Orlith.UI")

ENGINE_REFLECT(UIMeshLite) {
  using engine::Visibility;
  r.Field("mTex", &UIMeshLite::mTex, Visibility::Private);
  r.Field("mMesh", &UIMeshLite::mMesh, Visibility::Private);
  r.Property("texture", &UIMeshLite::texture, &UIMeshLite::set_texture);
  r.Property("mesh", &UIMeshLite::mesh, &UIMeshLite::set_mesh);
  r.Method("SetNativeSize", &UIMeshLite::SetNativeSize);
}

void UIMeshLite::set_texture(engine::Ref<engine::Texture> texture) {
  if (mTex.Raw() == texture.Raw()) return;
  mTex = std::move(texture);
  SetVerticesDirty();
  SetMaterialDirty();
}

void UIMeshLite::set_mesh(engine::Ref<engine::Mesh> mesh) {
  if (mMesh.Raw() == mesh.Raw()) return;
  mMesh = std::move(mesh);
  // Only the vertices are marked, since the mesh has no part in choosing the material or texture.
  SetVerticesDirty();
}

engine::Ref<engine::Texture> UIMeshLite::mainTexture() const {
  if (mTex.Live()) return mTex;
  engine::Ref<engine::Material> m = material();
  if (m.Live() && m->mainTexture().Live()) return m->mainTexture();
  return {};
}

void UIMeshLite::SetNativeSize() {
  if (!mMesh.Live()) return;
  // Extents are half sizes: (50, 20, 0) gives a rectangle of 100 by 40, and depth is ignored.
  const engine::Vector3 e = mMesh->bounds().extents;
  SetNativeRect(rectTransform(), {e.x * 2.0f, e.y * 2.0f});
}

void UIMeshLite::UpdateGeometry() {
  // The renderer copies the mesh; none drops only the geometry.
  canvasRenderer()->SetMesh(mMesh.Live() ? mMesh.Get() : nullptr);
}

void UIMeshLite::ReleaseHeld() {
  mTex = {};
  mMesh = {};
  MaskableGraphic::ReleaseHeld();
}

}  // namespace orlith
