// Registry field access, calls by name and field copies, each beside a hand-written
// anchor doing the same work: a std::function accessor (the usual type-erased
// getter), a name-keyed table of std::function, and a copy written out by hand.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/reflection.h"

namespace engine {
namespace {

// Sample object whose registered fields cover a float, an integer, a string, a struct, a single
// reference, a list of references and a list of integers, so a field copy meets each of these
// kinds.
class Mover : public Object {
  ENGINE_OBJECT(Mover, Object)

 public:
  float speed = 1;
  int32_t hp = 10;
  std::string label = "mover";
  Vector3 home;
  Ref<Mover> leader;
  std::vector<Ref<Mover>> allies;
  std::vector<int32_t> path;
  // Not registered below, and the hand-written copy leaves it out too; registering it would mean
  // adding it there to keep the two copies equal.
  int calls = 0;
  void Tick() { ++calls; }
};
ENGINE_DEFINE_TYPE(Mover, "Bench.Mover", "Bench")
ENGINE_REFLECT(Mover) {
  // The strings are lookup keys: FindField is given "speed" and InvokeMethod "Tick", so renaming
  // either here means changing those callers.
  r.Field("speed", &Mover::speed);
  r.Field("hp", &Mover::hp);
  r.Field("label", &Mover::label);
  r.Field("home", &Mover::home);
  r.Field("leader", &Mover::leader);
  r.Field("allies", &Mover::allies);
  r.Field("path", &Mover::path);
  r.Method("Tick", &Mover::Tick);
}

struct Fixture {
  Fixture() {
    a->allies = {New<Mover>(), New<Mover>(), New<Mover>()};
    a->path = {1, 2, 3, 4, 5, 6, 7, 8};
    a->leader = a->allies[0];
    // Looked up once, so the field get and set loops time the access without the search by name.
    speed = FindField(Mover::StaticType(), "speed");
  }
  // Default member initialisers run before the constructor body, so both objects exist by the time
  // it fills the first.
  Ref<Mover> a = New<Mover>();
  Ref<Mover> b = New<Mover>();
  const FieldInfo* speed;
};

void BM_FieldGet_Registry(benchmark::State& state) {
  Fixture f;
  // The cast to Object comes before the type is lost to void*, so GetAt receives the address of
  // the Object base.
  const void* self = static_cast<const Object*>(f.a.Raw());
  for (auto _ : state) benchmark::DoNotOptimize(f.speed->GetAt(self));
}
void BM_FieldGet_StdFunction(benchmark::State& state) {
  Fixture f;
  // Returns a Value rather than a float, so this side also pays for wrapping the result.
  std::function<Value(const Object&)> get = [](const Object& o) {
    return Value(static_cast<const Mover&>(o).speed);
  };
  const Object& o = *f.a;
  for (auto _ : state) benchmark::DoNotOptimize(get(o));
}
BENCHMARK(BM_FieldGet_Registry);
BENCHMARK(BM_FieldGet_StdFunction);

void BM_FieldSet_Registry(benchmark::State& state) {
  Fixture f;
  void* self = static_cast<Object*>(f.a.Raw());
  const Value v(2.5f);
  for (auto _ : state) benchmark::DoNotOptimize(f.speed->SetAt(self, v));
}
void BM_FieldSet_StdFunction(benchmark::State& state) {
  Fixture f;
  std::function<bool(Object&, const Value&)> set = [](Object& o, const Value& v) {
    auto x = v.To<float>();
    // A value that does not convert to float leaves the field untouched and yields false; the 2.5f
    // used here converts.
    if (!x) return false;
    static_cast<Mover&>(o).speed = *x;
    return true;
  };
  Object& o = *f.a;
  const Value v(2.5f);
  for (auto _ : state) benchmark::DoNotOptimize(set(o, v));
}
BENCHMARK(BM_FieldSet_Registry);
BENCHMARK(BM_FieldSet_StdFunction);

void BM_InvokeByName_Registry(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(InvokeMethod(*f.a, "Tick", {}));
}
void BM_InvokeByName_FunctionTable(benchmark::State& state) {
  Fixture f;
  std::unordered_map<std::string, std::function<Value(Mover&)>> table = {
      {"Tick", [](Mover& m) { m.Tick(); return Value(); }},
      {"Other", [](Mover&) { return Value(); }},
  };
  std::string_view name = "Tick";
  for (auto _ : state) {
    // The map is keyed by std::string, so a key is built from the view on each pass and counts in
    // the time.
    auto it = table.find(std::string(name));
    benchmark::DoNotOptimize(it->second(*f.a));
  }
}
BENCHMARK(BM_InvokeByName_Registry);
BENCHMARK(BM_InvokeByName_FunctionTable);

void BM_CopyFields_Registry(benchmark::State& state) {
  Fixture f;
  // Identity mapping: the copied references still point at the original's leader and allies.
  Remap remap = [](Object* o) { return o; };
  for (auto _ : state) benchmark::DoNotOptimize(CopyFields(*f.a, *f.b, remap));
}
void BM_CopyFields_ByHand(benchmark::State& state) {
  Fixture f;
  std::function<Object*(Object*)> remap = [](Object* o) { return o; };
  for (auto _ : state) {
    Mover& from = *f.a;
    Mover& to = *f.b;
    to.speed = from.speed;
    to.hp = from.hp;
    to.label = from.label;
    to.home = from.home;
    // With one leader and three allies, remap runs 1 + 3 = 4 times per copy.
    to.leader = Ref<Mover>(static_cast<Mover*>(remap(from.leader.Raw())));
    // Copying the list first gives it the right length; the loop then replaces each entry in
    // place.
    to.allies = from.allies;
    for (auto& r : to.allies) r = Ref<Mover>(static_cast<Mover*>(remap(r.Raw())));
    to.path = from.path;
    benchmark::DoNotOptimize(to);
  }
}
BENCHMARK(BM_CopyFields_Registry);
BENCHMARK(BM_CopyFields_ByHand);

}  // namespace
}  // namespace engine
