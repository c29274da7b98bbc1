// assets/packing/pack_texture.h
#pragma once
// PackTexture: the run-time texture packer's face. Widgets register themselves with
// Add when visible (or when their texture changes) and Remove when hidden; the
// packer copies each small texture into one of up to 8 shared square pages and
// tells the holder the page and the transform into it. When the pages run full,
// or a setting that changes the layout is altered, all pages are rebuilt at the
// end of the frame from the registered holders, largest first. Nothing here raises
// to its caller; holder, listener and drawing failures are logged. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "assets/packing/packable.h"
#include "core/matrix2d.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/render_texture.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class PackTexture {
 public:
  static constexpr float ROTATION_DEG = 90.0f;
  static const Matrix2D MATRIX_ZERO;

  // Settings: sizes round to the nearest power of two, then clamp (a change
  // requests a rebuild); Padding clamps to 0..8 and applies to later rectangles;
  // MaxPackQty clamps to 1..8 and requests a rebuild before it lowers the count.
  static int32_t PackTextureSize();
  static void SetPackTextureSize(int32_t value);
  static int32_t TextureMaxSize();
  static void SetTextureMaxSize(int32_t value);
  static int32_t Padding();
  static void SetPadding(int32_t value);
  static bool AllowRotation();
  // True is kept only while the rotation shader exists.
  static void SetAllowRotation(bool value);
  static int32_t MaxPackQty();
  static void SetMaxPackQty(int32_t value);

  // Made on first use and kept; none (with a warning) while the shader is missing.
  static engine::Material* RotationMat();
  static engine::Material* NormalMat();

  // True when the holder is packed now. False when it is not packable, has no
  // texture or one too large (a registered holder is then told -1), when a rebuild
  // is pending (it is registered and the rebuild places it), or when every page
  // refuses (it waits for the rebuild this requests). A holder that throws is
  // logged and refused.
  static bool Add(IPackable* holder);
  // Deregisters a registered holder and tells it -1 and MATRIX_ZERO.
  static void Remove(IPackable* holder);
  static engine::RenderTexture* GetTexture(int32_t index);
  static std::vector<engine::RenderTexture*> GetAllTexture();
  static engine::RenderTexture* FirstTexture();
  // Requests a rebuild at the end of this frame; requests coalesce, and after a
  // rebuild they are ignored until something has been allocated.
  static void ReBuild();
  // Restores pages whose pixels the device lost (not while a rebuild is pending).
  static void CheckTexture();

  // Told false when Add made a page or gave a released page a new texture, true
  // after every completed rebuild. One slot: a script's assignment replaces it.
  static std::function<void(bool)>& onPackTextureChanged();
  // Native listeners of the same news, told first, in the order added; each throw
  // is logged and the rest still run. They outlive ResetForTests. The id (never 0)
  // removes one; an unknown id is ignored.
  static int32_t AddPageListener(std::function<void(bool)> listener);
  static void RemovePageListener(int32_t id);

  // Larger area first.
  struct HolderArea {
    PackableRef holder;
    int64_t area = 0;
  };
  static bool Compare(const HolderArea& a, const HolderArea& b) { return a.area > b.area; }

  // Tests and the rebuild object's component.
  static bool RebuildPending();
  static bool RebuildTag();
  static int32_t RegisteredCount();
  static void ResetForTests();
};

// The component whose only use is to run the rebuild routine.
class Rebuilder final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Rebuilder, engine::ScriptBehaviour)
};

}  // namespace orlith
