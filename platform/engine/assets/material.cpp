#include "platform/engine/assets/material.h"

#include <array>

#include "platform/engine/assets/detail/builtin.h"

namespace engine {

ENGINE_DEFINE_TYPE(Shader, "Engine.Shader", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(Material, "Engine.Material", "Engine.CoreModule")

namespace {

constexpr std::array<std::string_view, 3> kShaderNames = {Shader::kDefaultName, "Orlith/Texture Pack",
                                                          "Orlith/Texture Pack (Rotation)"};

// Kept for the process, made on first use; a destroyed one is made again.
std::array<Ref<Shader>, kShaderNames.size()>& Shaders() {
  static auto* shaders = new std::array<Ref<Shader>, kShaderNames.size()>();
  return *shaders;
}

}  // namespace

Ref<Shader> Shader::Find(std::string_view name) {
  for (size_t i = 0; i < kShaderNames.size(); ++i) {
    if (kShaderNames[i] != name) continue;
    Ref<Shader>& slot = Shaders()[i];
    if (!slot.Live()) {
      slot = Ref<Shader>(new Shader());
      slot->set_name(std::string(name));
      slot->SetLoadedInstanceID(Object::NewLoadedInstanceID());
    }
    return slot;
  }
  return {};
}

bool detail::IsBuiltinShader(const Object* o) {
  if (!o) return false;
  for (const Ref<Shader>& s : Shaders()) {
    if (s.Raw() == o) return true;
  }
  return false;
}

Ref<Material> Material::Create() { return Create(Ref<Shader>()); }

Ref<Material> Material::Create(Ref<Shader> shader) {
  Ref<Material> m(new Material());
  m->set_shader(std::move(shader));
  return m;
}

void Material::set_shader(Ref<Shader> shader) {
  shader_ = shader.Live() ? std::move(shader) : Shader::Find(Shader::kDefaultName);
}

void Material::ReleaseHeld() {
  shader_ = nullptr;
  mainTexture_ = nullptr;
  Object::ReleaseHeld();
}

}  // namespace engine
