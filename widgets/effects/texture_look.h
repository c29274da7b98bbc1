// widgets/effects/texture_look.h
#pragma once
// The look changes shared by the rich widgets that draw their own texture with an
// optional material or shader: where a new texture or shader can go in place
// (the packer, or a draw call that holds this widget alone and no material) and
// where the widget must be batched anew. Main thread only.

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/toolkit/rich_widget.h"

namespace orlith::texture_look {

// What a look setter did: nothing (the same value), the change went in place, or
// the widget must be re-batched by its owner.
enum class Change { Same, InPlace, Rebatch };

// The draw call holds `w` alone and no material is set: the look can change there.
toolkit::DrawCall* OwnDrawCall(const toolkit::Widget& w);
// Hands `w` to the packer when it is packable, services exist and it has a texture.
bool AddToPacker(toolkit::RichWidget& w, bool hasTexture);

// A texture into `field`: the packer, else the own draw call, else a re-batch.
Change SetTexture(toolkit::RichWidget& w, engine::Ref<engine::Texture>& field, engine::Ref<engine::Texture> t);
// A material into the widget's own (a live one clears `shader`); the packer takes
// it when there is no texture of its own.
Change SetMaterial(toolkit::RichWidget& w, engine::Ref<engine::Shader>& shader, bool hasTexture,
                   engine::Ref<engine::Material> m);
// A shader into `field` (a live one clears the own material): the own draw call,
// else a re-batch with the material cleared.
Change SetShader(toolkit::RichWidget& w, engine::Ref<engine::Shader>& field, engine::Ref<engine::Shader> s);

// True when the widget's material has a shader whose name contains "Premultiplied".
bool PremultipliedShader(const toolkit::RichWidget& w);

}  // namespace orlith::texture_look
