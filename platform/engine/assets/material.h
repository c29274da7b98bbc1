// platform/engine/assets/material.h
#pragma once
// Shaders and materials, headless: a shader is a name from a fixed built-in list
// with the properties it declares, a material a shader with named properties
// (textures, numbers, colours) by property id, a main texture ("_MainTex"), a
// colour ("_Color") and a render queue. Main thread only; the last Ref may drop on
// any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Shader final : public Object {
  ENGINE_OBJECT(Shader, Object)

 public:
  // The built-in shaders: "Orlith/Default" (what a material made without one
  // gets), "Orlith/Texture Pack" (an upright copy), "Orlith/Texture Pack
  // (Rotation)" (a copy turned by 90 degrees), and the canvas shaders
  // "Orlith/UI/Default", "Orlith/UI/DefaultETC1" (alpha from the renderer's alpha
  // texture) and "Orlith/UI/Rich" (the rasteriser decodes the rich vertex channels
  // for the latter), and the widget toolkit's "Orlith/Toolkit/
  // Transparent Colored" and "Orlith/Toolkit/Premultiplied Colored" (for atlases
  // whose colours carry their alpha already; code asks a shader whether its name
  // holds "Premultiplied"). One object per name; none for other names.
  static Ref<Shader> Find(std::string_view name);
  // Test switch: Find gives none for this name until cleared (an empty name clears).
  static void SetMissingForTest(std::string_view name);
  static constexpr std::string_view kDefaultName = "Orlith/Default";
  static constexpr std::string_view kUIDefaultName = "Orlith/UI/Default";
  static constexpr std::string_view kUIRichName = "Orlith/UI/Rich";
  // The canvas default for a texture whose alpha comes from a second texture.
  static constexpr std::string_view kUIAlphaSplitName = "Orlith/UI/DefaultETC1";
  static constexpr std::string_view kToolkitName = "Orlith/Toolkit/Transparent Colored";
  static constexpr std::string_view kToolkitPremultipliedName = "Orlith/Toolkit/Premultiplied Colored";

  // One id per property name for the process (never 0); the same name always
  // gives the same id.
  static int32_t PropertyToID(std::string_view name);
  // The name an id was made for; empty for ids never handed out.
  static std::string_view PropertyName(int32_t id);

  // Geometry 2000 for the default and packing shaders, transparent 3000 for the
  // canvas and toolkit ones.
  int32_t renderQueue() const { return renderQueue_; }
  // Whether the shader declares the property (with its default value).
  bool HasProperty(int32_t id) const;

 private:
  friend class Material;
  enum class Kind : uint8_t { Texture, Number, Color };
  struct Declared {
    int32_t id;
    Kind kind;
    float number;  // the default of a number property
  };
  Shader() = default;
  const Declared* FindDeclared(int32_t id) const;
  int32_t renderQueue_ = 2000;
  std::vector<Declared> declared_;
};

class Material final : public Object {
  ENGINE_OBJECT(Material, Object)

 public:
  // A material with the default shader.
  static Ref<Material> Create();
  // A missing shader gives the default one.
  static Ref<Material> Create(Ref<Shader> shader);
  // A copy of `source`: shader, properties and render queue (a missing source gives
  // a material with the default shader).
  static Ref<Material> Create(const Material* source);

  const Ref<Shader>& shader() const { return shader_; }
  // Its shader's name holds "Premultiplied": colours carry their alpha already.
  bool premultipliedShader() const { return shader_.Live() && shader_->name().find("Premultiplied") != std::string::npos; }
  void set_shader(Ref<Shader> shader);
  const Ref<Texture>& mainTexture() const { return mainTexture_; }
  void set_mainTexture(Ref<Texture> texture) {
    mainTexture_ = std::move(texture);
    ++version_;
  }
  // Where the main texture starts, in texture units (scrolled by effects).
  Vector2 mainTextureOffset() const { return mainTextureOffset_; }
  void set_mainTextureOffset(Vector2 offset) {
    mainTextureOffset_ = offset;
    ++version_;
  }
  Color color() const { return color_; }
  void set_color(Color color) {
    color_ = color;
    ++version_;
  }

  // The shader's queue unless set; a negative value goes back to the shader's.
  int32_t renderQueue() const;
  void set_renderQueue(int32_t queue) { renderQueue_ = queue < 0 ? -1 : queue; }

  // Properties by id (Shader::PropertyToID) or name. "_MainTex" is the main texture
  // and "_Color" the colour. Ints are kept as numbers, as floats are, so either
  // read gives the other's value (ints truncated). A property never set reads as
  // the shader's default, else none, 0 or clear.
  bool HasProperty(int32_t id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  void SetTexture(int32_t id, Ref<Texture> texture);
  void SetTexture(std::string_view name, Ref<Texture> t) { SetTexture(Shader::PropertyToID(name), std::move(t)); }
  Ref<Texture> GetTexture(int32_t id) const;
  Ref<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
  float GetFloat(int32_t id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  void SetInt(int32_t id, int32_t value) { SetFloat(id, static_cast<float>(value)); }
  void SetInt(std::string_view name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
  int32_t GetInt(int32_t id) const { return Mathf::FloatToInt(GetFloat(id)); }
  int32_t GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
  void SetColor(int32_t id, Color value);
  void SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
  Color GetColor(int32_t id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }

  // Bumped by every property, shader or queue change, so drawers may cache what
  // they derive from the material.
  uint32_t version() const { return version_; }

 protected:
  void ReleaseHeld() override;

 private:
  template <class V>
  struct Slot {
    int32_t id;
    V value;
  };
  Material() = default;
  Ref<Shader> shader_;
  Ref<Texture> mainTexture_;
  Vector2 mainTextureOffset_;
  Color color_ = Color::white;
  int32_t renderQueue_ = -1;
  uint32_t version_ = 0;
  std::vector<Slot<Ref<Texture>>> textures_;
  std::vector<Slot<float>> numbers_;
  std::vector<Slot<Color>> colors_;
};

}  // namespace engine
