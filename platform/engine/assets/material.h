// platform/engine/assets/material.h
#pragma once
// Shaders and materials, headless: a shader is a name from a fixed built-in list,
// a material a shader with a main texture and a colour. Main thread only; the last
// Ref may drop on any thread.

#include <string>
#include <string_view>

#include "platform/engine/assets/texture.h"
#include "platform/engine/math/color.h"
#include "platform/engine/object.h"

namespace engine {

class Shader final : public Object {
  ENGINE_OBJECT(Shader, Object)

 public:
  // The built-in shaders: "Orlith/Default" (what a material made without one
  // gets), "Orlith/Texture Pack" (an upright copy) and "Orlith/Texture Pack
  // (Rotation)" (a copy turned by 90 degrees). One object per name; none for
  // other names.
  static Ref<Shader> Find(std::string_view name);
  static constexpr std::string_view kDefaultName = "Orlith/Default";

 private:
  Shader() = default;
};

class Material final : public Object {
  ENGINE_OBJECT(Material, Object)

 public:
  // A material with the default shader.
  static Ref<Material> Create();
  // A missing shader gives the default one.
  static Ref<Material> Create(Ref<Shader> shader);

  const Ref<Shader>& shader() const { return shader_; }
  void set_shader(Ref<Shader> shader);
  const Ref<Texture>& mainTexture() const { return mainTexture_; }
  void set_mainTexture(Ref<Texture> texture) { mainTexture_ = std::move(texture); }
  Color color() const { return color_; }
  void set_color(Color color) { color_ = color; }

 protected:
  void ReleaseHeld() override;

 private:
  Material() = default;
  Ref<Shader> shader_;
  Ref<Texture> mainTexture_;
  Color color_ = Color::white;
};

}  // namespace engine
