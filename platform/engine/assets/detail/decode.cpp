/*
 * Builds engine objects from raw bytes by switching on the resource kind. JSON kinds are parsed
 * into a document first, and small readers pull out its members, throwing Bad at the first value
 * that does not fit. DecodeResource catches that, logs one line and gives an empty Ref, so no Bad
 * leaves it. Texture names are resolved through the caller's lookup. TextureReferences applies the
 * same name checks but looks nothing up, which lets a caller learn the names before any texture is
 * there.
 */
#include "platform/engine/assets/detail/decode.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/detail/json.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_file.h"

namespace engine::detail {

namespace {

using Node = json::Value;
using json::Text;

// A JSON form failed; the message says where.
struct Bad {
  std::string why;
};

// `error` is written without a null test, so callers must pass one. Nodes point into the returned
// document, which therefore has to outlive each reference taken from it.
std::optional<rapidjson::Document> ParseJson(std::string_view text, std::string* error) {
  json::Parsed parsed = json::Parse(text);
  if (!parsed.value) {
    *error = fmt::format("not JSON: {} at byte {}", parsed.error, parsed.offset);
    return std::nullopt;
  }
  if (!parsed.value->IsObject()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  return std::move(parsed.value);
}

// N finite numbers; throws Bad naming the key.
std::vector<float> Numbers(const Node& n, size_t count, std::string_view key) {
  // The exact count is settled here, so callers index v[0] to v[count - 1] without testing again.
  if (!n.IsArray() || n.Size() != count) throw Bad{fmt::format("\"{}\" must be {} numbers", key, count)};
  std::vector<float> out;
  for (const Node& x : n.GetArray()) {
    if (!x.IsNumber() || !std::isfinite(x.GetDouble())) throw Bad{fmt::format("\"{}\" must be {} numbers", key, count)};
    out.push_back(static_cast<float>(x.GetDouble()));
  }
  return out;
}

// An explicit null counts as absent: `"pivot": null` keeps the default pivot instead of failing as
// a wrong type.
const Node* Optional(const Node& o, std::string_view key) {
  const Node* n = json::Find(o, key);
  return n && !n->IsNull() ? n : nullptr;
}

std::string TextureName(const Node& o) {
  const Node* t = Optional(o, "texture");
  if (!t || !t->IsString() || Text(*t).empty()) throw Bad{"\"texture\" must name a texture"};
  return std::string(Text(*t));
}

// The lookup itself may be empty; calling an empty std::function would throw, so that case ends in
// the same message as a texture that was not found.
Ref<Texture2D> NeedTexture(const TextureLookup& textures, const std::string& name) {
  Ref<Texture2D> t = textures ? textures(name) : Ref<Texture2D>();
  if (!t.Live()) throw Bad{fmt::format("texture '{}' is missing or does not load", name)};
  return t;
}

// Serves both single sprites and atlas members. `texture` must be live, since its size gives the
// default rect: without any optional keys a 64 by 32 texture yields the rect 0, 0, 64, 32 with its
// pivot at the centre and 100 pixels per unit.
Ref<Sprite> MakeSprite(const Node& o, Ref<Texture2D> texture, std::string name) {
  Rect rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  Vector2 pivot(0.5f, 0.5f);
  Vector4 border;
  float ppu = 100.0f;
  if (const Node* n = Optional(o, "rect")) {
    auto v = Numbers(*n, 4, "rect");
    rect = Rect(v[0], v[1], v[2], v[3]);
  }
  if (const Node* n = Optional(o, "pivot")) {
    auto v = Numbers(*n, 2, "pivot");
    pivot = Vector2(v[0], v[1]);
  }
  if (const Node* n = Optional(o, "border")) {
    auto v = Numbers(*n, 4, "border");
    border = Vector4(v[0], v[1], v[2], v[3]);
  }
  if (const Node* n = Optional(o, "pixelsPerUnit")) {
    // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through; the last
    // test stops infinity.
    if (!n->IsNumber() || !(n->GetDouble() > 0) || !std::isfinite(n->GetDouble())) {
      throw Bad{"\"pixelsPerUnit\" must be above 0"};
    }
    ppu = static_cast<float>(n->GetDouble());
  }
  // The texture is moved away here, so nothing below may use it. `name` is moved only after the
  // liveness test, because the message still needs it.
  Ref<Sprite> s = Sprite::Create(std::move(texture), rect, pivot, ppu, border);
  if (!s.Live()) throw Bad{fmt::format("sprite '{}' does not fit its texture", name)};
  s->set_name(std::move(name));
  return s;
}

// An absent shader hands an empty Ref to Material::Create, while a shader name that finds nothing
// is an error. Absent texture and colour keys leave the new material's own values alone.
Ref<Object> DecodeMaterial(const Node& o, const TextureLookup& textures) {
  Ref<Shader> shader;
  if (const Node* s = Optional(o, "shader")) {
    if (!s->IsString()) throw Bad{"\"shader\" must be a name"};
    shader = Shader::Find(Text(*s));
    if (!shader.Live()) throw Bad{fmt::format("unknown shader '{}'", Text(*s))};
  }
  Ref<Material> m = Material::Create(shader);
  if (const Node* t = Optional(o, "mainTexture")) {
    if (!t->IsString() || Text(*t).empty()) throw Bad{"\"mainTexture\" must name a texture"};
    m->set_mainTexture(NeedTexture(textures, std::string(Text(*t))));
  }
  if (const Node* c = Optional(o, "color")) {
    auto v = Numbers(*c, 4, "color");
    m->set_color(Color(v[0], v[1], v[2], v[3]));
  }
  return m;
}

// Vertices are read first because their count is the measure for the rest: uv and colors must
// match it and triangle indices must stay below it.
Ref<Object> DecodeMesh(const Node& o, const std::string& name) {
  Ref<Mesh> mesh = Mesh::Create();
  std::vector<Vector3> vertices;
  if (const Node* list = Optional(o, "vertices")) {
    if (!list->IsArray()) throw Bad{"\"vertices\" must be an array"};
    for (const Node& v : list->GetArray()) {
      auto x = Numbers(v, 3, "vertices");
      vertices.emplace_back(x[0], x[1], x[2]);
    }
  }
  // Taken before the move below, after which the vector's size can no longer be relied on.
  size_t count = vertices.size();
  mesh->set_vertices(std::move(vertices));
  if (const Node* list = Optional(o, "uv")) {
    if (!list->IsArray() || list->Size() != count) throw Bad{"\"uv\" must hold one pair per vertex"};
    std::vector<Vector2> uv;
    for (const Node& v : list->GetArray()) {
      auto x = Numbers(v, 2, "uv");
      uv.emplace_back(x[0], x[1]);
    }
    mesh->set_uv(std::move(uv));
  }
  if (const Node* list = Optional(o, "colors")) {
    if (!list->IsArray() || list->Size() != count) throw Bad{"\"colors\" must hold one colour per vertex"};
    std::vector<Color32> colors;
    for (const Node& v : list->GetArray()) {
      auto x = Numbers(v, 4, "colors");
      for (float c : x) {
        // Checked before the casts, since converting a float outside 0..255 to uint8_t is
        // undefined. Fractions are cut, not rounded: 127.9 is stored as 127.
        if (c < 0 || c > 255) throw Bad{"\"colors\" channels must be 0..255"};
      }
      colors.emplace_back(static_cast<uint8_t>(x[0]), static_cast<uint8_t>(x[1]), static_cast<uint8_t>(x[2]),
                          static_cast<uint8_t>(x[3]));
    }
    mesh->set_colors32(std::move(colors));
  }
  if (const Node* list = Optional(o, "triangles")) {
    if (!list->IsArray() || list->Size() % 3 != 0) throw Bad{"\"triangles\" must hold 3 indices per triangle"};
    std::vector<int32_t> triangles;
    for (const Node& v : list->GetArray()) {
      // Anything that is not a number becomes -1 and fails the range test below. With 4 vertices,
      // 3 passes while 4, 2.5 and the string "0" are refused; without vertices only an empty list
      // passes.
      const double i = v.IsNumber() ? v.GetDouble() : -1;
      if (i < 0 || i >= static_cast<double>(count) || i != std::floor(i)) {
        throw Bad{fmt::format("\"triangles\" index outside the {} vertices", count)};
      }
      triangles.push_back(static_cast<int32_t>(i));
    }
    mesh->set_triangles(std::move(triangles));
  }
  mesh->set_name(name);
  return mesh;
}

// The texture is resolved once and shared by the sprites of the atlas. Any bad sprite throws,
// which drops the partly filled atlas, so the caller gets the whole atlas or none.
Ref<Object> DecodeAtlas(const Node& o, const std::string& name, const TextureLookup& textures) {
  Ref<Texture2D> texture = NeedTexture(textures, TextureName(o));
  const Node* list = Optional(o, "sprites");
  if (!list || !list->IsArray()) throw Bad{"\"sprites\" must be an array"};
  Ref<SpriteAtlas> atlas = SpriteAtlas::Create(name);
  for (const Node& s : list->GetArray()) {
    const Node* n = json::Find(s, "name");
    if (!n || !n->IsString() || Text(*n).empty()) throw Bad{"every sprite needs a name"};
    const std::string spriteName(Text(*n));
    // Asks the atlas filled so far, so two names clash exactly when GetSprite would find the first
    // one under the second.
    if (atlas->GetSprite(spriteName).Live()) throw Bad{fmt::format("sprite '{}' appears twice", spriteName)};
    atlas->Add(MakeSprite(s, texture, spriteName));
  }
  return atlas;
}

// Reports its own failures and returns an empty Ref instead of throwing Bad. `where` joins source
// and name so that the reader's messages point at this entry.
Ref<Object> DecodeTemplate(const std::string& text, const std::string& name, std::string_view source) {
  std::vector<Ref<GameObject>> roots;
  std::string where = fmt::format("{}: {}", source, name);
  if (!LoadTemplateText(text, where, roots)) return {};  // logged by the reader
  if (roots.size() != 1) {
    Log::Error(fmt::format("{}: a template holds one root object, not {}", where, roots.size()));
    // The reader has already built these objects, so refusing the template means destroying each
    // of them. With no roots the loop does nothing.
    for (auto& r : roots) engine::DestroyImmediate(r.Get());
    return {};
  }
  roots[0]->set_name(name);
  return roots[0];
}

}  // namespace

// `bytes` comes by value so that text kinds can move it into the finished asset. Expected failures
// go through `fail`; the second catch turns other standard exceptions, such as a failed
// allocation, into the same logged result.
Ref<Object> DecodeResource(ResourceKind kind, std::string bytes, const std::string& name, std::string_view source,
                           const TextureLookup& textures, const EntryLookup& entries) {
  auto fail = [&](std::string_view why) {
    Log::Error(fmt::format("{}: {} '{}' does not load: {}", source, ToString(kind), name, why));
    return Ref<Object>();
  };
  Ref<Object> out;
  try {
    switch (kind) {
      case ResourceKind::Texture: {
        // The image loader fills an existing texture, so a 1x1 one is made for it to load into.
        Ref<Texture2D> t = Texture2D::Create(1, 1, TextureFormat::RGBA32, false);
        t->set_name(name);
        std::string why;
        if (!LoadImageQuiet(*t, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &why)) {
          return fail(why);
        }
        out = t;
        break;
      }
      case ResourceKind::Template:
        // Returns straight away, so the common steps after the switch do not run for templates;
        // DecodeTemplate sets the name itself.
        return DecodeTemplate(bytes, name, source);
      case ResourceKind::Text:
        out = TextAsset::Create(std::move(bytes), name);
        break;
      case ResourceKind::Data: {
        std::string why;
        // Parsed only as a check: the document is dropped and the asset receives the original
        // text.
        if (!ParseJson(bytes, &why)) return fail(why);
        out = DataAsset::Create(std::move(bytes), name);
        break;
      }
      case ResourceKind::Font:
        out = Font::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()), name);
        if (!out.Live()) return fail("not a font it can read");
        break;
      case ResourceKind::Audio:
        out = AudioClip::FromWav({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, name);
        if (!out.Live()) return fail("not a WAV file it can read");
        break;
      case ResourceKind::AnimatorController: {
        std::string why;
        std::optional<rapidjson::Document> o = ParseJson(bytes, &why);
        if (!o) return fail(why);
        if (!o->IsObject()) return fail("not a JSON object");
        out = AnimatorController::Create(std::move(bytes), name);
        break;
      }
      case ResourceKind::Material:
      case ResourceKind::Mesh:
      case ResourceKind::Sprite:
      case ResourceKind::SpriteAtlas: {
        std::string why;
        // Lives until the end of this case, which keeps the nodes valid while the decoders below
        // run. Exactly one of the four tests on `kind` matches.
        std::optional<rapidjson::Document> o = ParseJson(bytes, &why);
        if (!o) return fail(why);
        if (kind == ResourceKind::Material) out = DecodeMaterial(*o, textures);
        if (kind == ResourceKind::Mesh) out = DecodeMesh(*o, name);
        if (kind == ResourceKind::Sprite) out = MakeSprite(*o, NeedTexture(textures, TextureName(*o)), name);
        if (kind == ResourceKind::SpriteAtlas) out = DecodeAtlas(*o, name, textures);
        break;
      }
      default: {
        const ResourceCreator* creator = FindResourceCreator(kind);
        if (!creator) return fail("no creator is registered for the kind");
        std::string why;
        // Stands in for an empty `entries`, so a creator can call its lookup without testing it
        // and simply finds nothing.
        const EntryLookup none = [](std::string_view, ResourceKind) { return Ref<Object>(); };
        out = creator->create(bytes, name, entries ? entries : none, &why);
        if (!out.Live()) return fail(why.empty() ? "the creator made nothing" : why);
        break;
      }
    }
  } catch (const Bad& bad) {
    return fail(bad.why);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!out.Live()) return {};
  // Shared finish for kinds that leave the switch by break. The ID is drawn only once the object
  // is live, so a failed decode uses none up.
  out->set_name(name);
  out->SetLoadedInstanceID(Object::NewLoadedInstanceID());
  return out;
}

// Appends to `names` and leaves it untouched on failure. A material without a main texture
// succeeds and adds nothing; kinds that name no texture are only checked for being a JSON object.
bool TextureReferences(ResourceKind kind, std::string_view text, std::vector<std::string>& names, std::string* error) {
  std::optional<rapidjson::Document> o = ParseJson(text, error);
  if (!o) return false;
  try {
    if (kind == ResourceKind::Material) {
      if (const Node* t = Optional(*o, "mainTexture")) {
        if (!t->IsString() || Text(*t).empty()) throw Bad{"\"mainTexture\" must name a texture"};
        names.emplace_back(Text(*t));
      }
    } else if (kind == ResourceKind::Sprite || kind == ResourceKind::SpriteAtlas) {
      names.push_back(TextureName(*o));
    }
  } catch (const Bad& bad) {
    *error = bad.why;
    return false;
  }
  return true;
}

}  // namespace engine::detail
