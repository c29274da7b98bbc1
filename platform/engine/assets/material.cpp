/*
 * Hands out the built-in shaders as shared objects, one per listed name, and keeps material
 * properties in small arrays searched by integer id. Names become ids through one locked table, so
 * a shader's declarations and a material's slots meet on the same number. A number is read from
 * the material's own slot, then from the shader's declared default, then as 0. "_MainTex" and
 * "_Color" bypass the slots and live in fields of their own.
 */
#include "platform/engine/assets/material.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "platform/engine/assets/detail/builtin.h"

namespace engine {

ENGINE_DEFINE_TYPE(Shader, "Engine.Shader", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(Material, "Engine.Material", "Engine.CoreModule")

namespace {

// The position of a name here is also the index of its object in Shaders(), which takes its length
// from this list.
constexpr std::array<std::string_view, 8> kShaderNames = {
    Shader::kDefaultName, "Orlith/Texture Pack",       "Orlith/Texture Pack (Rotation)",   Shader::kUIDefaultName,
    Shader::kUIRichName,  Shader::kToolkitName,        Shader::kToolkitPremultipliedName,  Shader::kUIAlphaSplitName};

// Kept for the process, made on first use; a destroyed one is made again.
std::array<Ref<Shader>, kShaderNames.size()>& Shaders() {
  static auto* shaders = new std::array<Ref<Shader>, kShaderNames.size()>();
  return *shaders;
}

// Names to ids for the process. Ids are handed out from any thread that asks (a
// worker may look one up ahead of use), so the table is locked.
struct PropertyIds {
  std::mutex mutex;
  std::unordered_map<std::string, int32_t> ids;
  std::vector<std::string> names{""};  // index = id; 0 is never handed out
};
PropertyIds& Ids() {
  static auto* ids = new PropertyIds();
  return *ids;
}

// Blend factor codes of the canvas shaders: one, source alpha and one minus source
// alpha.
constexpr float kBlendOne = 1;
constexpr float kBlendSrcAlpha = 5;
constexpr float kBlendOneMinusSrcAlpha = 10;

}  // namespace

int32_t Shader::PropertyToID(std::string_view name) {
  PropertyIds& t = Ids();
  std::lock_guard lock(t.mutex);
  // The candidate id is the length of names before the append, so names[id] is the matching
  // string: with just the placeholder present the first name gets 1 and the next 2. A known name
  // keeps its id and adds nothing.
  auto [it, added] = t.ids.try_emplace(std::string(name), static_cast<int32_t>(t.names.size()));
  if (added) t.names.emplace_back(name);
  return it->second;
}

std::string_view Shader::PropertyName(int32_t id) {
  PropertyIds& t = Ids();
  std::lock_guard lock(t.mutex);
  // Negative ids are turned away before the cast, which would make them huge indices.
  if (id <= 0 || static_cast<size_t>(id) >= t.names.size()) return {};
  return t.names[static_cast<size_t>(id)];
}

namespace {
std::string& MissingShader() {
  static auto* name = new std::string();
  return *name;
}
}  // namespace

void Shader::SetMissingForTest(std::string_view name) { MissingShader() = std::string(name); }

Ref<Shader> Shader::Find(std::string_view name) {
  // Tested before the slots, so the switch also hides a shader that was made earlier.
  if (!MissingShader().empty() && name == MissingShader()) return {};
  for (size_t i = 0; i < kShaderNames.size(); ++i) {
    if (kShaderNames[i] != name) continue;
    Ref<Shader>& slot = Shaders()[i];
    if (!slot.Live()) {
      slot = Ref<Shader>(new Shader());
      slot->set_name(std::string(name));
      slot->SetLoadedInstanceID(Object::NewLoadedInstanceID());
      auto& d = slot->declared_;
      // The trailing 0 is no default for a texture or colour, but GetFloat does return it for such
      // an id, as it doesn't look at the kind.
      d.push_back({PropertyToID("_MainTex"), Kind::Texture, 0});
      d.push_back({PropertyToID("_Color"), Kind::Color, 0});
      if (name == kUIDefaultName || name == kUIRichName || name == kToolkitName ||
          name == kToolkitPremultipliedName || name == kUIAlphaSplitName) {
        slot->renderQueue_ = 3000;
        // Premultiplied colours must not be scaled by alpha again: white at alpha 0.5 is stored as
        // 0.5, and a source alpha factor would bring it down to 0.25.
        const bool premultiplied = name == kToolkitPremultipliedName;
        d.push_back({PropertyToID("_SrcBlend"), Kind::Number, premultiplied ? kBlendOne : kBlendSrcAlpha});
        d.push_back({PropertyToID("_DstBlend"), Kind::Number, kBlendOneMinusSrcAlpha});
      }
      if (name == kUIRichName) {
        for (const char* tex : {"_PackTex1", "_PackTex2", "_PackTex3", "_PackTex4", "_FontTex"}) {
          d.push_back({PropertyToID(tex), Kind::Texture, 0});
        }
      }
    }
    return slot;
  }
  return {};
}

const Shader::Declared* Shader::FindDeclared(int32_t id) const {
  for (const Declared& d : declared_) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

bool Shader::HasProperty(int32_t id) const { return FindDeclared(id) != nullptr; }

bool detail::IsBuiltinShader(const Object* o) {
  if (!o) return false;
  for (const Ref<Shader>& s : Shaders()) {
    // Identity decides, not the name. Slots of shaders nobody has asked for hold null, so a null
    // argument has to be turned away first or it would match one.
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

Ref<Material> Material::Create(const Material* source) {
  if (!source || source->destroyed()) return Create();
  Ref<Material> m(new Material());
  m->set_name(source->name());
  m->shader_ = source->shader_.Live() ? source->shader_ : Shader::Find(Shader::kDefaultName);
  m->mainTexture_ = source->mainTexture_;
  m->mainTextureOffset_ = source->mainTextureOffset_;
  m->color_ = source->color_;
  m->renderQueue_ = source->renderQueue_;
  // The slots are copied but their textures are shared by reference, so a later set on one
  // material leaves the other unchanged.
  m->textures_ = source->textures_;
  m->numbers_ = source->numbers_;
  m->colors_ = source->colors_;
  return m;
}

void Material::set_shader(Ref<Shader> shader) {
  // The material's own slots stay as they are, so values set under the old shader still override
  // the defaults of the new one.
  shader_ = shader.Live() ? std::move(shader) : Shader::Find(Shader::kDefaultName);
  ++version_;
}

int32_t Material::renderQueue() const {
  // The stored -1 means "follow the shader". The 2000 is reached when the shader was destroyed or
  // already released.
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_.Live() ? shader_->renderQueue() : 2000;
}

namespace {

template <class V>
auto* FindSlot(V& slots, int32_t id) {
  for (auto& s : slots) {
    if (s.id == id) return &s;
  }
  // decltype doesn't evaluate its operand, so an empty array is fine here. It supplies the pointer
  // type, const for a const array, which has to equal that of the other return.
  return static_cast<decltype(&slots[0])>(nullptr);
}

template <class V, class T>
void Put(V& slots, int32_t id, T value) {
  if (auto* s = FindSlot(slots, id)) {
    s->value = std::move(value);
  } else {
    slots.push_back({id, std::move(value)});
  }
}

const int32_t& MainTexId() {
  // Looked up once, which spares the property calls below the table's lock and a string search.
  static const int32_t id = Shader::PropertyToID("_MainTex");
  return id;
}
const int32_t& ColorId() {
  static const int32_t id = Shader::PropertyToID("_Color");
  return id;
}

}  // namespace

bool Material::HasProperty(int32_t id) const {
  if (id == MainTexId() || id == ColorId()) return true;
  if (shader_.Live() && shader_->HasProperty(id)) return true;
  return FindSlot(textures_, id) || FindSlot(numbers_, id) || FindSlot(colors_, id);
}

void Material::SetTexture(int32_t id, Ref<Texture> texture) {
  // Returns at once because the setter already raises the version.
  if (id == MainTexId()) return set_mainTexture(std::move(texture));
  Put(textures_, id, std::move(texture));
  ++version_;
}

Ref<Texture> Material::GetTexture(int32_t id) const {
  if (id == MainTexId()) return mainTexture_;
  if (auto* s = FindSlot(textures_, id)) return s->value;
  return {};
}

void Material::SetFloat(int32_t id, float value) {
  Put(numbers_, id, value);
  ++version_;
}

float Material::GetFloat(int32_t id) const {
  // A material on the premultiplied toolkit shader reads "_SrcBlend" as 1 until SetFloat stores a
  // value of its own.
  if (auto* s = FindSlot(numbers_, id)) return s->value;
  if (shader_.Live()) {
    if (const Shader::Declared* d = shader_->FindDeclared(id)) return d->number;
  }
  return 0;
}

void Material::SetColor(int32_t id, Color value) {
  if (id == ColorId()) return set_color(value);
  Put(colors_, id, value);
  ++version_;
}

Color Material::GetColor(int32_t id) const {
  if (id == ColorId()) return color_;
  if (auto* s = FindSlot(colors_, id)) return s->value;
  return Color::clear;
}

void Material::ReleaseHeld() {
  shader_ = nullptr;
  mainTexture_ = nullptr;
  textures_.clear();
  numbers_.clear();
  colors_.clear();
  Object::ReleaseHeld();
}

}  // namespace engine
