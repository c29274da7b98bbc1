/*
 * Turns a tween's name and its list of options into a Spec, or logs why not and gives none.
 * ReadOptions looks the name up for its kind and mode, then a Reader applies the options one by
 * one to a single Spec, so a later option overrides an earlier one for the same field. A value of
 * the wrong kind ends the reading, while an unknown key is only warned about. The Reader also
 * notes which axes were given, and a tween without one is refused.
 */
#include "platform/tween/options.h"

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace tween {

using engine::TypeCode;
using engine::Value;

namespace {

struct Name {
  std::string_view name;
  Kind kind;
  Mode mode;
};

// The mode is where reading starts: "relative" can turn a To row into By. Shakes carry To as well,
// but take no "relative".
constexpr std::array<Name, 10> kNames = {{
    {"MoveTo", Kind::Move, Mode::To},
    {"MoveFrom", Kind::Move, Mode::From},
    {"ScaleTo", Kind::Scale, Mode::To},
    {"ScaleFrom", Kind::Scale, Mode::From},
    {"RotateTo", Kind::Rotate, Mode::To},
    {"RotateFrom", Kind::Rotate, Mode::From},
    {"ColorTo", Kind::Color, Mode::To},
    {"ColorFrom", Kind::Color, Mode::From},
    {"ShakePosition", Kind::ShakePosition, Mode::To},
    {"ShakeScale", Kind::ShakeScale, Mode::To},
}};

// The result points into the constant table, so it stays valid for the whole run and a Reader may
// hold a reference to it.
const Name* FindName(std::string_view name) {
  for (const Name& n : kNames) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

// The key naming the whole value of each kind.
std::string_view WholeKey(Kind kind) {
  switch (kind) {
    case Kind::Move: return "position";
    case Kind::Scale: return "scale";
    case Kind::Rotate: return "rotation";
    case Kind::Color: return "color";
    default: return "amount";
  }
}

// Unknown keys are logged once for the process, so a script that repeats a typo
// every frame does not flood the log.
void LogUnknownKey(std::string_view name, const std::string& key) {
  // Keyed by the option alone: once MoveTo has reported a key, the same key on ScaleTo stays
  // silent.
  static std::set<std::string> logged;
  if (!logged.insert(key).second) return;
  engine::Log::Warning("tween " + std::string(name) + ": unknown option \"" + key + "\" ignored");
}

// Lives for one ReadOptions call and writes straight into that call's Spec. After a false from
// Read the Spec is partly filled and must be dropped.
class Reader {
 public:
  Reader(std::string_view name, const Name& kind, Spec& spec) : name_(name), kind_(kind), spec_(spec) {}

  // False when the value has the wrong kind (logged).
  bool Read(const Option& option) {
    const std::string& key = option.key;
    if (const auto* fn = std::get_if<std::function<void(Tween&)>>(&option.value)) {
      if (Callback* cb = CallbackSlot(key)) {
        // An empty std::function throws when called, so it is refused here rather than at the
        // callback.
        if (!*fn) return WrongText(key, "a function or a method name", "an empty function");
        cb->function = *fn;
        // A slot holds a function or a method name, and setting one clears the other, so the last
        // one given wins.
        cb->method.clear();
        return true;
      }
      // A function for a data key: read as a value that fits no kind, so the key is
      // still told apart from an unknown one.
      got_ = "Function";
      bool ok = ReadValue(key, Value());
      // An unknown key returns true and reading goes on, so a leftover "Function" would mislabel a
      // later option's error.
      got_ = {};
      return ok;
    }
    return ReadValue(key, std::get<Value>(option.value));
  }

  bool given() const { return given_ != 0; }
  uint8_t axes() const { return given_; }

 private:
  bool ReadValue(const std::string& key, const Value& v) {
    if (Callback* cb = CallbackSlot(key)) {
      const std::string* method = v.String();
      if (!method || method->empty()) return Wrong(key, "a function or a method name", v);
      cb->method = *method;
      cb->function = nullptr;
      return true;
    }
    if (key == "duration") return Time(key, v, spec_.duration);
    if (key == "delay") return Time(key, v, spec_.delay);
    if (key == "ease") return EaseValue(key, v);
    if (key == "loop") return LoopValue(key, v);
    if (key == "loops") {
      std::optional<double> n = v.To<double>();
      if (!n || std::isnan(*n)) return Wrong(key, "a number", v);
      // NaN is out by now, and clamping before the cast keeps it in range: 2.7 becomes 2, 0.5
      // becomes 0, infinity the largest int32.
      spec_.loops = *n <= 0 ? 0 : *n >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(*n);
      return true;
    }
    if (key == "unscaled") return Bool(key, v, spec_.unscaledTime);
    if (key == "name") {
      const std::string* s = v.String();
      if (!s) return Wrong(key, "a text", v);
      spec_.name = *s;
      return true;
    }
    if (key == "receiver") {
      engine::Object* o = v.object();
      if (v.code() != TypeCode::Object ||
          !(engine::Cast<engine::GameObject>(o) || engine::Cast<engine::Component>(o))) {
        return Wrong(key, "a scene object or component", v);
      }
      spec_.receiver = engine::Ref<engine::Object>(o);
      return true;
    }
    bool shake = IsShakeKind();
    // Where "local" or "relative" does not apply, such as "local" on a scale, the key falls
    // through to Unknown: a warning, and the reading goes on.
    if (key == "local" && (kind_.kind == Kind::Move || kind_.kind == Kind::Rotate)) return Bool(key, v, spec_.local);
    if (key == "relative" && kind_.mode == Mode::To && !shake) {
      bool relative = false;
      if (!Bool(key, v, relative)) return false;
      spec_.mode = relative ? Mode::By : Mode::To;
      return true;
    }
    if (key == WholeKey(kind_.kind)) return Whole(key, v);
    // Single axes mix with the whole value in list order: "position" then "x" replaces x alone,
    // while "x" then "position" loses the x.
    if (int axis = AxisOf(key); axis >= 0) {
      std::optional<float> f = Finite(v);
      if (!f) return Wrong(key, "a finite number", v);
      Set(axis, *f);
      return true;
    }
    return Unknown(key);
  }

  bool IsShakeKind() const { return kind_.kind == Kind::ShakePosition || kind_.kind == Kind::ShakeScale; }

  Callback* CallbackSlot(const std::string& key) {
    if (key == "onStart") return &spec_.onStart;
    if (key == "onUpdate") return &spec_.onUpdate;
    if (key == "onComplete") return &spec_.onComplete;
    return nullptr;
  }

  // Only colours have a fourth axis; other kinds skip the last slot and give 0..2, or -1 for no
  // axis.
  int AxisOf(const std::string& key) const {
    static constexpr std::array<std::string_view, 4> kXyz = {"x", "y", "z", ""};
    static constexpr std::array<std::string_view, 4> kRgba = {"r", "g", "b", "a"};
    const auto& names = kind_.kind == Kind::Color ? kRgba : kXyz;
    for (int i = 0; i < 4; ++i) {
      if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == key) return i;
    }
    return -1;
  }

  // One bit per axis: x and z give 1 + 4 = 5, a whole vector 7, a whole colour 15.
  void Set(int axis, float f) {
    spec_.value[axis] = f;
    given_ |= static_cast<uint8_t>(1u << axis);
  }

  static std::optional<float> Finite(const Value& v) {
    std::optional<double> d = v.To<double>();
    // Tested after narrowing: 1e39 is finite as a double but not as a float.
    if (!d || !std::isfinite(static_cast<float>(*d))) return std::nullopt;
    return static_cast<float>(*d);
  }

  bool Whole(const std::string& key, const Value& v) {
    if (kind_.kind == Kind::Color) {
      std::optional<engine::Color> c = v.To<engine::Color>();
      if (!c) {
        if (auto c32 = v.To<engine::Color32>()) c = static_cast<engine::Color>(*c32);
      }
      // One sum tests all four parts, since a NaN or infinite one makes it non-finite.
      if (!c || !std::isfinite(c->r + c->g + c->b + c->a)) return Wrong(key, "a colour", v);
      for (int i = 0; i < 4; ++i) Set(i, (*c)[i]);
      return true;
    }
    // Scales and shakes also take one number for all three axes.
    if (kind_.kind == Kind::Scale || IsShakeKind()) {
      if (std::optional<float> f = Finite(v)) {
        // A scale of 2 becomes (2, 2, 2) and counts as all three axes given.
        for (int i = 0; i < 3; ++i) Set(i, *f);
        return true;
      }
    }
    std::optional<engine::Vector3> p = v.To<engine::Vector3>();
    if (!p || !std::isfinite(p->x + p->y + p->z)) {
      return Wrong(key, kind_.kind == Kind::Scale || IsShakeKind() ? "a 3-vector or a number" : "a 3-vector", v);
    }
    Set(0, p->x);
    Set(1, p->y);
    Set(2, p->z);
    return true;
  }

  bool Time(const std::string& key, const Value& v, float& out) {
    std::optional<double> d = v.To<double>();
    if (!d) return Wrong(key, "a number", v);
    out = static_cast<float>(*d);  // non-finite and negative times count as 0 later
    return true;
  }

  bool Bool(const std::string& key, const Value& v, bool& out) {
    std::optional<bool> b = v.To<bool>();
    if (!b) return Wrong(key, "a boolean", v);
    out = *b;
    return true;
  }

  bool EaseValue(const std::string& key, const Value& v) {
    std::optional<Ease> e;
    if (const std::string* s = v.String()) {
      e = EaseFromName(*s);
    } else if (std::optional<double> d = v.To<double>(); d && std::floor(*d) == *d) {
      e = EaseFromCode(static_cast<int64_t>(*d));
    }
    if (!e) return Wrong(key, "an ease name or code", v);
    spec_.ease = *e;
    return true;
  }

  bool LoopValue(const std::string& key, const Value& v) {
    static constexpr std::array<std::string_view, 3> kLoops = {"once", "restart", "pingPong"};
    if (const std::string* s = v.String()) {
      // The position in kLoops is the Loop value, so the two orders must agree. A text that
      // matches none goes straight to the error and is not tried as a number.
      for (size_t i = 0; i < kLoops.size(); ++i) {
        if (*s == kLoops[i]) {
          spec_.loop = static_cast<Loop>(i);
          return true;
        }
      }
    } else if (std::optional<double> d = v.To<double>(); d && (*d == 0 || *d == 1 || *d == 2)) {
      spec_.loop = static_cast<Loop>(static_cast<int>(*d));
      return true;
    }
    return Wrong(key, "\"once\", \"restart\" or \"pingPong\"", v);
  }

  bool Unknown(const std::string& key) {
    LogUnknownKey(name_, key);
    return true;
  }

  bool Wrong(const std::string& key, std::string_view wants, const Value& got) {
    // got_ comes first: a function arrives here as a default Value, whose own kind would mislead.
    std::string kind = !got_.empty() ? std::string(got_) : got.IsNone() ? "nil" : std::string(engine::ToString(got.code()));
    return WrongText(key, wants, kind);
  }
  bool WrongText(const std::string& key, std::string_view wants, std::string_view got) {
    engine::Log::Error("tween " + std::string(name_) + ": option \"" + key + "\" wants " + std::string(wants) +
                       ", got " + std::string(got) + "; not started");
    return false;
  }

  std::string_view name_;
  const Name& kind_;
  Spec& spec_;
  uint8_t given_ = 0;
  std::string_view got_;  // the kind to report when it is no Value's
};

}  // namespace

bool IsTweenName(std::string_view name) { return FindName(name) != nullptr; }

std::optional<Spec> ReadOptions(std::string_view name, const Options& options) {
  const Name* n = FindName(name);
  if (!n) {
    engine::Log::Error("tween: unknown tween \"" + std::string(name) + "\"");
    return std::nullopt;
  }
  Spec spec;
  spec.kind = n->kind;
  // Set before reading, as "relative" may change it to By.
  spec.mode = n->mode;
  Reader reader(name, *n, spec);
  for (const Option& o : options) {
    // The first bad option ends it, so one call logs at most one such error.
    if (!reader.Read(o)) return std::nullopt;
  }
  if (!reader.given()) {
    engine::Log::Error("tween " + std::string(name) + ": no \"" + std::string(WholeKey(n->kind)) +
                       "\" nor single axes given; not started");
    return std::nullopt;
  }
  // MoveTo with only "y" gives 2.
  spec.axes = reader.axes();  // only the axes given move
  return spec;
}

}  // namespace tween
