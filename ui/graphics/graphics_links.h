// ui/graphics/graphics_links.h
#pragma once
// The asset link rows of the rich graphics, so a loaded texture, mesh, sprite or
// font lands in them by field name; every chain ends in the canvas material
// target, and UIText joins the canvas text's font target:
//
//   UIText       "m_FontData"   (the canvas text's nested font target)
//   UIImage      "mSprite"      sprite, then the material target
//   UIRawImage   "mTex"         texture, then the material target
//   UITrail      "mTex"         texture, then the material target
//   UIMeshLite   "mTex", "mMesh" texture, mesh, then the material target
//
// Once per run (later calls do nothing), after the canvas rows. Main thread only.

namespace orlith {

void InstallGraphicsLinks();

}  // namespace orlith
