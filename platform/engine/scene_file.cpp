/*
 * Turns a JSON scene text into trees of game objects in two passes. The first pass builds each
 * object with its transform, components and children in the template space, records the file's ids
 * and queues the "fields" sections; the second writes the queued fields through reflection, so a
 * reference may name an object that comes later in the text. LoadSceneFile reads the bytes and
 * hands them to LoadSceneText, which goes through LoadTemplateText to the Loader, then moves the
 * finished trees into the scene and activates them. A text that does not parse or has no "objects"
 * array fails as a whole, while a bad entry or value inside it is logged and skipped.
 */
#include "platform/engine/scene_file.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/engine/behaviour.h"
#include "platform/engine/detail/json.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/layers.h"
#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace engine {

using detail::ComponentAccess;
using detail::GameObjectAccess;
using detail::json::Find;
using detail::json::Text;
using Node = detail::json::Value;

namespace {

// Whole numbers a double holds exactly; larger ones would not convert to int64_t.
// A class's serialised state includes the private fields of its bases.
constexpr MemberFilter kSerialised{.nonPublic = true, .basePrivate = true};

// NaN fails the first test because it equals nothing, and infinity passes that one but fails the
// second. Callers rely on this to cast to int64_t without leaving its range.
bool IsWholeId(double v) { return std::floor(v) == v && std::fabs(v) <= 9007199254740992.0; }

// Nothing is escaped, so the result suits log lines and not JSON output.
std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out.append(s);
  out += '"';
  return out;
}

// One Loader serves one document. It keeps raw pointers into the parsed JSON and to the objects it
// builds, so the document must outlive Build, and the trees must stay alive until the fields are
// applied.
class Loader {
 public:
  explicit Loader(std::string_view source) : source_(source) {}

  // Builds the trees of `doc` as templates; false when the document is not a scene.
  bool Build(const Node& doc) {
    const Node* objects = Find(doc, "objects");
    if (!objects || !objects->IsArray()) {
      Error("the top level must be an object with an \"objects\" array");
      return false;
    }
    for (const Node& n : objects->GetArray()) {
      // An entry that is not a JSON object gives an empty Ref and is left out; the entries after
      // it still load.
      if (Ref<GameObject> go = Object(n, nullptr)) roots_.push_back(go);
    }
    // This has to follow the whole loop: a {"ref": 7} in the first tree can be resolved once id 7
    // in the last tree is in ids_.
    ApplyFields();
    return true;
  }

  std::vector<Ref<GameObject>>& roots() { return roots_; }

 private:
  void Error(const std::string& what) const { Log::Error("scene file " + std::string(source_) + ": " + what); }

  // An id is optional, and a bad one costs no more than a log line: the object stays but cannot be
  // referred to by it. The type is spelled engine::Object because plain Object means the method
  // below in this class.
  void Remember(const Node& n, engine::Object* o) {
    const Node* id = Find(n, "id");
    if (!id) return;
    if (!id->IsNumber() || !IsWholeId(id->GetDouble())) {
      Error("\"id\" must be a whole number");
      return;
    }
    auto key = static_cast<int64_t>(id->GetDouble());
    // emplace keeps the entry already there, so when two objects carry id 5, every reference to 5
    // reaches the one read first.
    if (!ids_.emplace(key, o).second) Error("id " + std::to_string(key) + " is used twice");
  }

  // All three numbers are checked before any is read, so a caller gets a full vector or nothing.
  static std::optional<Vector3> Vec3(const Node* n) {
    if (!n || !n->IsArray() || n->Size() != 3) return std::nullopt;
    for (const Node& i : n->GetArray()) {
      if (!i.IsNumber()) return std::nullopt;
    }
    const Node& a = *n;
    return Vector3(static_cast<float>(a[0].GetDouble()), static_cast<float>(a[1].GetDouble()),
                   static_cast<float>(a[2].GetDouble()));
  }

  // Each key stands alone: an absent one leaves the transform's value as it is, and a bad one is
  // logged without stopping the others. The values are local to the parent, with rotation as Euler
  // angles.
  void ReadTransform(const Node* t, Transform& tr, const std::string& owner) {
    if (!t) return;
    struct Slot {
      const char* key;
      void (*apply)(Transform&, Vector3);
    };
    // Lambdas without captures convert to plain function pointers, which lets one loop handle the
    // three setters.
    const Slot slots[] = {
        {"position", [](Transform& x, Vector3 v) { x.set_localPosition(v); }},
        {"rotation", [](Transform& x, Vector3 v) { x.set_localEulerAngles(v); }},
        {"scale", [](Transform& x, Vector3 v) { x.set_localScale(v); }},
    };
    for (const Slot& s : slots) {
      const Node* n = Find(*t, s.key);
      if (!n) continue;
      if (auto v = Vec3(n)) {
        s.apply(tr, *v);
      } else {
        Error("object " + Quote(owner) + ": transform " + s.key + " must be an array of 3 numbers");
      }
    }
  }

  // Null means either that no class was asked for or that the named one cannot be used; the second
  // case is logged. The object is made in both cases.
  const Type* TransformType(const Node* t, const std::string& owner) {
    const Node* type = t ? Find(*t, "type") : nullptr;
    if (!type) return nullptr;
    const Type* found = type->IsString() ? TypeRegistry::FindByName(Text(*type)) : nullptr;
    if (!found || !found->IsA(Transform::StaticType()) || found->IsAbstract()) {
      Error("object " + Quote(owner) + ": unknown transform class " + Quote(type->IsString() ? Text(*type) : "?"));
      return nullptr;
    }
    return found;
  }

  // Builds one object and, by recursion, everything below it; parent is null for a root. Bad parts
  // are logged and passed over, so an object entry yields an object even if its layer, tag or
  // components are wrong.
  Ref<GameObject> Object(const Node& n, Transform* parent) {
    if (!n.IsObject()) {
      Error("an object entry must be a JSON object");
      return {};
    }
    const Node* nameNode = Find(n, "name");
    std::string name(nameNode && nameNode->IsString() ? Text(*nameNode) : GameObject::kDefaultName);
    const Node* t = Find(n, "transform");
    // The tree stays in the template space until LoadSceneText moves it; LoadTemplateText hands it
    // out as it is.
    Ref<GameObject> go = detail::MakeGameObject(name, detail::TemplateSpace(), TransformType(t, name));
    if (parent) detail::PlaceTree(*go, parent, nullptr);
    // These ids are newly made and have no link to the file's "id", which serves just to resolve
    // references during this load. Before :: the name Object finds the class, since lookup there
    // ignores functions.
    go->SetLoadedInstanceID(Object::NewLoadedInstanceID());
    go->transform()->SetLoadedInstanceID(Object::NewLoadedInstanceID());
    Remember(n, go.Get());

    if (const Node* layer = Find(n, "layer")) {
      // -1 stands for a bad layer through all the branches. The range is tested before the cast,
      // as a double too large for int32_t must not be converted: 31 is kept, 32 becomes -1, and
      // 4.5 matches neither branch and stays -1.
      int32_t value = -1;
      if (layer->IsNumber() && std::floor(layer->GetDouble()) == layer->GetDouble()) {
        const double v = layer->GetDouble();
        value = v >= 0 && v <= 31 ? static_cast<int32_t>(v) : -1;
      } else if (layer->IsString()) {
        value = LayerMask::NameToLayer(Text(*layer));
      }
      if (value < 0) {
        Error("object " + Quote(name) + ": bad layer");
      } else {
        go->set_layer(value);
      }
    }
    if (const Node* tag = Find(n, "tag")) {
      if (tag->IsString()) {
        go->set_tag(std::string(Text(*tag)));
      } else {
        Error("object " + Quote(name) + ": \"tag\" must be a string");
      }
    }
    if (const Node* active = Find(n, "active")) {
      if (active->IsBool()) {
        GameObjectAccess::SetActiveSelfField(*go, active->GetBool());
      } else {
        Error("object " + Quote(name) + ": \"active\" must be true or false");
      }
    }
    // Queued fields are written after this, so where a field and one of these three keys set the
    // same thing, the field wins.
    ReadTransform(t, *go->transform(), name);
    if (t) Remember(*t, go->transform());  // a transform may carry an id of its own
    if (const Node* fields = t ? Find(*t, "fields") : nullptr) {
      // A transform's own members (a layout rectangle's size and anchors), set with the
      // components' fields.
      if (fields->IsObject()) {
        pending_.push_back({go->transform(), fields});
      } else {
        Error("object " + Quote(name) + ": transform \"fields\" must be an object");
      }
    }

    if (const Node* comps = Find(n, "components")) {
      if (!comps->IsArray()) {
        Error("object " + Quote(name) + ": \"components\" must be an array");
      } else {
        for (const Node& c : comps->GetArray()) AddComponent(*go, c);
      }
    }
    if (const Node* kids = Find(n, "children")) {
      if (!kids->IsArray()) {
        Error("object " + Quote(name) + ": \"children\" must be an array");
      } else {
        // The returned Ref can be dropped because the child was already placed under this object's
        // transform. A child that is not a JSON object is logged and its siblings still load.
        for (const Node& k : kids->GetArray()) Object(k, go->transform());
      }
    }
    return go;
  }

  // The enabled flag is set before the component is attached, and its fields come later still, in
  // ApplyFields. A component that cannot be made is left out and the object keeps the rest.
  void AddComponent(GameObject& go, const Node& c) {
    const Node* type = Find(c, "type");
    if (!type || !type->IsString()) {
      Error("object " + Quote(go.name()) + ": a component needs a \"type\" class name");
      return;
    }
    const Type* t = TypeRegistry::FindByName(Text(*type));
    // Transform classes are refused here because each object gets its transform when it is made;
    // the "type" in its "transform" section picks another class.
    if (!t || !t->IsA(Component::StaticType()) || t->IsAbstract() || t->IsA(Transform::StaticType())) {
      Error("object " + Quote(go.name()) + ": unknown component class " + Quote(Text(*type)));
      return;
    }
    engine::Object* raw = t->CreateRaw();
    if (!raw) return;
    // The cast holds because the class was checked above to derive from Component.
    Ref<Component> comp(static_cast<Component*>(raw));
    comp->SetLoadedInstanceID(Object::NewLoadedInstanceID());
    if (const Node* enabled = Find(c, "enabled")) {
      // Cast gives null for a component that is not a Behaviour, so even a proper true or false is
      // reported there. The component is still added.
      auto* b = Cast<Behaviour>(comp.Get());
      if (b && enabled->IsBool()) {
        ComponentAccess::SetEnabledField(*b, enabled->GetBool());
      } else {
        Error(std::string(t->Name()) + " on " + Quote(go.name()) + ": \"enabled\" must be true or false on a behaviour");
      }
    }
    Remember(c, comp.Get());
    if (const Node* fields = Find(c, "fields")) {
      if (fields->IsObject()) {
        pending_.push_back({comp.Get(), fields});
      } else {
        Error(std::string(t->Name()) + " on " + Quote(go.name()) + ": \"fields\" must be an object");
      }
    }
    // Attach comes last. Moving the Ref passes on the hold and not the object, so the raw pointers
    // just stored in ids_ and pending_ still point to the component.
    GameObjectAccess::Attach(go, std::move(comp));
  }

  template <class T>
  static std::optional<Value> Whole(const Node& n) {
    // A fraction or a value outside the slot's range is refused, not rounded or wrapped. For a
    // uint8_t slot 2.0 gives 2, while 2.5, -1 and 300 give nullopt.
    if (!n.IsNumber() || std::floor(n.GetDouble()) != n.GetDouble()) return std::nullopt;
    const double v = n.GetDouble();
    if (v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        v > static_cast<double>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
    return Value(static_cast<T>(v));
  }

  // The count must match exactly and one entry that is not a number rejects the whole array.
  static std::optional<std::vector<float>> Floats(const Node& n, size_t count) {
    if (!n.IsArray() || n.Size() != count) return std::nullopt;
    std::vector<float> out;
    for (const Node& i : n.GetArray()) {
      if (!i.IsNumber()) return std::nullopt;
      out.push_back(static_cast<float>(i.GetDouble()));
    }
    return out;
  }

  // The JSON value as a Value of the slot's type; nullopt when it does not fit.
  std::optional<Value> Convert(const Node& n, const TypeRef& t) const {
    // Handles values that can be made whole and then assigned. Plain classes have no case here and
    // end at the default; Fill writes those in place.
    switch (t.code) {
      case TypeCode::Bool:
        if (n.IsBool()) return Value(n.GetBool());
        return std::nullopt;
      case TypeCode::SByte: return Whole<int8_t>(n);
      case TypeCode::Byte: return Whole<uint8_t>(n);
      case TypeCode::Int16: return Whole<int16_t>(n);
      case TypeCode::UInt16: return Whole<uint16_t>(n);
      case TypeCode::Int32: return Whole<int32_t>(n);
      case TypeCode::UInt32: return Whole<uint32_t>(n);
      case TypeCode::Int64: return Whole<int64_t>(n);
      case TypeCode::UInt64: return Whole<uint64_t>(n);
      case TypeCode::Single:
        if (n.IsNumber()) return Value(static_cast<float>(n.GetDouble()));
        return std::nullopt;
      case TypeCode::Double:
        if (n.IsNumber()) return Value(n.GetDouble());
        return std::nullopt;
      case TypeCode::String:
        if (n.IsString()) return Value(std::string(Text(n)));
        if (n.IsNull()) return Value();
        return std::nullopt;
      case TypeCode::Enum: {
        const EnumInfo* info = t.Enum();
        if (!info) return std::nullopt;
        if (n.IsString()) {
          auto parsed = info->Parse(Text(n));
          if (parsed.value) return Value::Enum(*info, *parsed.value);
          return std::nullopt;
        }
        // The whole-number test comes first so that the cast to int64_t is exact.
        if (n.IsNumber() && IsWholeId(n.GetDouble())) return Value::Enum(*info, static_cast<int64_t>(n.GetDouble()));
        return std::nullopt;
      }
      // A reference is written {"ref": id}, and null gives an empty value. An id missing from ids_
      // returns nullopt, which the caller logs as a value that does not fit, so this must not run
      // before all trees are built.
      case TypeCode::Object: {
        if (n.IsNull()) return Value();
        const Node* ref = Find(n, "ref");
        if (!ref || !ref->IsNumber() || !IsWholeId(ref->GetDouble())) return std::nullopt;
        auto it = ids_.find(static_cast<int64_t>(ref->GetDouble()));
        if (it == ids_.end()) return std::nullopt;
        return Value(Ref<engine::Object>(it->second));
      }
      case TypeCode::Vector2:
        if (auto f = Floats(n, 2)) return Value(Vector2((*f)[0], (*f)[1]));
        return std::nullopt;
      case TypeCode::Vector3:
        if (auto f = Floats(n, 3)) return Value(Vector3((*f)[0], (*f)[1], (*f)[2]));
        return std::nullopt;
      case TypeCode::Vector4:
        if (auto f = Floats(n, 4)) return Value(Vector4((*f)[0], (*f)[1], (*f)[2], (*f)[3]));
        return std::nullopt;
      case TypeCode::Quaternion:
        // Euler degrees, as the transform section writes rotations.
        if (auto f = Floats(n, 3)) return Value(Quaternion::Euler((*f)[0], (*f)[1], (*f)[2]));
        return std::nullopt;
      case TypeCode::Color:
        if (auto f = Floats(n, 4)) return Value(Color((*f)[0], (*f)[1], (*f)[2], (*f)[3]));
        return std::nullopt;
      case TypeCode::Rect:
        if (auto f = Floats(n, 4)) return Value(Rect((*f)[0], (*f)[1], (*f)[2], (*f)[3]));
        return std::nullopt;
      // One item that does not fit rejects the whole list. Lists of plain classes go through Fill
      // instead, where a bad element is logged and the others are kept.
      case TypeCode::List: {
        if (!n.IsArray() || !t.element) return std::nullopt;
        std::vector<Value> items;
        for (const Node& i : n.GetArray()) {
          auto v = Convert(i, *t.element);
          if (!v) return std::nullopt;
          items.push_back(std::move(*v));
        }
        return Value::List(std::move(items));
      }
      default: return std::nullopt;
    }
  }

  // A curve as its keys, each [time, value, inTangent, outTangent]; one key that
  // does not fit leaves the curve as it was.
  static bool FillCurve(AnimationCurve& curve, const Node& n) {
    std::vector<Keyframe> keys;
    for (const Node& key : n.GetArray()) {
      auto f = Floats(key, 4);
      if (!f) return false;
      keys.emplace_back((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
    }
    // Reached once every key has fitted. An empty array gets here too and sets an empty list of
    // keys.
    curve.set_keys(keys);
    return true;
  }

  // Plain classes, and lists of them, are filled in place member by member, so they
  // need no constructor and keep their defaults where the file says nothing.
  static bool FilledInPlace(const TypeRef& t) {
    // Any optional counts, even one of a simple type, because its present or absent state has to
    // be changed in the slot itself. So a list of optional ints is filled in place, while a list
    // of plain ints goes through Convert.
    if (t.optional) return true;
    if (t.code == TypeCode::Struct) return t.ClassType() != nullptr;
    return t.code == TypeCode::List && t.element && t.list && FilledInPlace(*t.element);
  }

  // False when the node's shape does not fit; members that do not fit are logged
  // one by one and left as they were.
  // `path` names the slot ("Type.field[2].member"), `owner` the object it is on.
  bool Fill(void* at, const TypeRef& t, const Node& n, const std::string& path, const std::string& owner) const {
    if (t.optional) {
      if (n.IsNull()) {
        t.optional->reset(at);
        return true;
      }
      // A value that does not fit leaves an empty one empty.
      const bool had = t.optional->has(at);
      // The earlier state was read before emplace, since afterwards the slot holds a value either
      // way. The inner value may be of any type, so the recursion can end in Convert.
      if (Fill(t.optional->emplace(at), *t.inner, n, path, owner)) return true;
      if (!had) t.optional->reset(at);
      return false;
    }
    // A curve is also a Struct, so its array form must be caught before the general case, which
    // accepts nothing but a JSON object. A curve written as an object falls through and is filled
    // by member names.
    if (t.code == TypeCode::Struct && t.ClassType() == &AnimationCurve::StaticType() && n.IsArray()) {
      return FillCurve(*static_cast<AnimationCurve*>(at), n);
    }
    if (t.code == TypeCode::Struct && FilledInPlace(t)) {
      if (!n.IsObject()) return false;
      const Type& st = *t.ClassType();
      for (const auto& member : n.GetObject()) {
        const std::string key(Text(member.name));
        const FieldInfo* f = FindField(st, key, kSerialised);
        if (!f || f->IsStatic()) {
          Error(path + " on " + owner + ": " + std::string(st.Name()) + " has no field " + Quote(key));
        } else if (!Fill(f->AddressIn(at), f->FieldType(), member.value, path + "." + key, owner)) {
          // The failed member is reported here and the struct still returns true below; returning
          // false would make the caller log the same fault again for the whole struct.
          Error(path + "." + key + " on " + owner + ": the value does not fit " + f->FieldType().Name());
        }
      }
      return true;
    }
    if (t.code == TypeCode::List && FilledInPlace(t)) {
      if (!n.IsArray()) return false;
      // Emptying the list first makes every element new. Resizing a list of 3 straight to 2 would
      // let both elements keep old member values where the file is silent.
      t.list->resize(at, 0);
      t.list->resize(at, n.Size());
      size_t i = 0;
      for (const Node& item : n.GetArray()) {
        // The path takes the index before the element call below advances it, so a message for the
        // first item reads "[0]".
        std::string at_i = path + "[" + std::to_string(i) + "]";
        void* element = t.list->element(at, i++);
        if (!element || !Fill(element, *t.element, item, at_i, owner)) {
          Error(at_i + " on " + owner + ": the value does not fit " + t.element->Name());
        }
      }
      return true;
    }
    // Simple members, elements and the contents of optionals end here. Either a failed conversion
    // or a slot that refuses the value counts as not fitting.
    auto v = Convert(n, t);
    return v && t.ops && t.ops->set(at, *v);
  }

  // Sections are applied in the order they were queued: an object's transform, its components,
  // then its children. A name is tried as a field first and as a property second, so a field hides
  // a property of the same name.
  void ApplyFields() {
    for (const Pending& p : pending_) {
      const Type& type = p.component->GetType();
      for (const auto& member : p.fields->GetObject()) {
        const std::string key(Text(member.name));
        const Node& node = member.value;
        std::string where = std::string(type.Name()) + "." + key + " on " + Quote(p.component->name());
        // Types filled in place are written straight into the component's memory, at the field's
        // address inside it, without going through Set.
        if (const FieldInfo* f = FindField(type, key, kSerialised); f && !f->IsStatic() && FilledInPlace(f->FieldType())) {
          if (!Fill(f->AddressIn(detail::SelfOf(*p.component)), f->FieldType(), node,
                    std::string(type.Name()) + "." + key, Quote(p.component->name()))) {
            Error(where + ": the value does not fit " + f->FieldType().Name());
          }
          continue;
        }
        if (const FieldInfo* f = FindField(type, key, kSerialised); f && !f->IsStatic()) {
          auto v = Convert(node, f->FieldType());
          // The value is read just when the conversion gave one; a refusal by Set ends in the same
          // message.
          if (!v || f->Set(*p.component, *v).Failed()) Error(where + ": the value does not fit " + f->FieldType().Name());
          continue;
        }
        // A property takes a whole value through its setter and has no address to fill, so one
        // whose type is a plain class is reported as not fitting.
        if (const PropertyInfo* prop = FindProperty(type, key, kAllInstance); prop && !prop->IsStatic()) {
          auto v = Convert(node, prop->PropertyType());
          if (!v || prop->Set(*p.component, *v).Failed()) {
            Error(where + ": the value does not fit " + prop->PropertyType().Name());
          }
          continue;
        }
        Error(std::string(type.Name()) + " on " + Quote(p.component->name()) + " has no field " + Quote(key));
      }
    }
  }

  // Neither pointer owns anything: the tree keeps the component alive, and the parsed document
  // holds the node.
  struct Pending {
    Component* component;
    const Node* fields;
  };

  std::string_view source_;
  // Plain pointers, since the trees hold the objects; Convert makes a Ref when a reference is
  // resolved.
  std::unordered_map<int64_t, engine::Object*> ids_;
  std::vector<Pending> pending_;
  // Holds the root objects until LoadTemplateText moves them out.
  std::vector<Ref<GameObject>> roots_;
};

// The parsed document is moved out on success, and out is left alone on failure.
bool Parse(std::string_view text, std::string_view source, std::optional<rapidjson::Document>& out) {
  auto parsed = detail::json::Parse(text);
  if (!parsed.value) {
    Log::Error("scene file " + std::string(source) + ": " + parsed.error + " at byte " + std::to_string(parsed.offset) +
               "; nothing loaded");
    return false;
  }
  out = std::move(parsed.value);
  return true;
}

}  // namespace

bool LoadTemplateText(std::string_view text, std::string_view source, std::vector<Ref<GameObject>>& roots) {
  // Cleared before anything can fail, so a false return leaves the caller with an empty list and
  // not with old roots.
  roots.clear();
  std::optional<rapidjson::Document> doc;
  if (!Parse(text, source, doc)) return false;
  // The document is declared before the loader and so is destroyed after it, which keeps the
  // loader's node pointers valid throughout.
  Loader loader(source);
  if (!loader.Build(*doc)) return false;
  roots = std::move(loader.roots());
  return true;
}

// When the text is rejected the scene has not been touched. True can still mean that some entries
// were logged and left out.
bool LoadSceneText(std::string_view text, std::string_view source, Scene& scene) {
  std::vector<Ref<GameObject>> roots;
  if (!LoadTemplateText(text, source, roots)) return false;
  // Everything is built and every field set before anything wakes.
  for (auto& go : roots) detail::PlaceTree(*go, nullptr, &scene);
  // A second loop, so that every root is already in the scene when the first one wakes.
  for (auto& go : roots) {
    // Waking one root can run code that destroys a later one, so each is checked just before its
    // turn.
    if (go.Live()) detail::RefreshActive(*go);
  }
  return true;
}

bool LoadSceneFile(const std::string& path, Scene& scene) {
  // Binary mode leaves line endings as they are, so the byte offset in a parse error matches the
  // file on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("scene file " + path + ": cannot be read; nothing loaded");
    return false;
  }
  std::ostringstream text;
  // An empty file sets the output stream's fail bit, but the text is then simply empty and goes on
  // to the parser.
  text << in.rdbuf();
  return LoadSceneText(text.str(), path, scene);
}

}  // namespace engine
