#include "platform/script/delegate_registry.h"

#include <new>
#include <stdexcept>
#include <unordered_map>

#include "platform/script/detail/boxes.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/state.h"

namespace script {

// ---------------------------------------------------------------------------
// Registry

namespace {

struct Registry {
  std::vector<std::pair<const DelegateType*, DelegateCreator>> entries;
  std::unordered_map<const DelegateType*, size_t> index;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void DelegateRegistry::Clear() {
  Registry& r = TheRegistry();
  r.entries.clear();
  r.index.clear();
}

void DelegateRegistry::Add(const DelegateType& type, DelegateCreator creator) {
  Registry& r = TheRegistry();
  if (!r.index.emplace(&type, r.entries.size()).second) {
    throw std::logic_error("Delegate " + std::string(type.Name()) + " is already registered");
  }
  r.entries.emplace_back(&type, std::move(creator));
}

size_t DelegateRegistry::Count() { return TheRegistry().entries.size(); }

const DelegateCreator* DelegateRegistry::Find(const DelegateType& type) {
  Registry& r = TheRegistry();
  auto it = r.index.find(&type);
  return it == r.index.end() ? nullptr : &r.entries[it->second].second;
}

std::vector<const DelegateType*> DelegateRegistry::Types() {
  std::vector<const DelegateType*> out;
  for (const auto& [type, creator] : TheRegistry().entries) out.push_back(type);
  return out;
}

// ---------------------------------------------------------------------------
// Wrapper cache

namespace {

std::tuple<int, int, bool> CacheKey(const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf) {
  return {func->Ref(), withSelf && self ? self->Ref() : 0, withSelf};
}

detail::StateData* DataOf(const LuaRef& ref) {
  lua_State* L = ref.L();
  return L ? detail::TryData(L) : nullptr;
}

}  // namespace

std::shared_ptr<ScriptDelegate> detail::FindWrapper(const LuaFunctionPtr& func, const LuaTablePtr& self,
                                                    bool withSelf) {
  StateData* d = DataOf(*func);
  if (!d) return nullptr;
  auto it = d->delegateWrappers.find(CacheKey(func, self, withSelf));
  if (it == d->delegateWrappers.end()) return nullptr;
  std::shared_ptr<ScriptDelegate> w = it->second.lock();
  // A reference number comes back for another value once released: only a wrapper
  // over these very handles is a hit.
  if (!w || w->Function() != func || w->WithSelf() != withSelf || (withSelf && w->Self() != self)) return nullptr;
  return w;
}

void detail::CacheWrapper(const std::shared_ptr<ScriptDelegate>& wrapper) {
  const LuaFunctionPtr& func = wrapper->Function();
  if (!func || func->Ref() <= 0) return;
  StateData* d = DataOf(*func);
  if (!d) return;
  auto& cache = d->delegateWrappers;
  // Drop the entries of wrappers gone since, once the cache has doubled.
  static constexpr size_t kSweepAt = 64;
  if (cache.size() >= kSweepAt && (cache.size() & (cache.size() - 1)) == 0) {
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
  }
  cache[CacheKey(func, wrapper->Self(), wrapper->WithSelf())] = wrapper;
}

void detail::ThrowNotRegistered(const DelegateType& type) {
  throw ScriptError("Delegate " + std::string(type.Name()) + " not register");
}

void detail::DeferRelease(const std::shared_ptr<LuaRef>& ref) {
  if (!ref) return;
  lua_State* L = ref->L();
  if (!L) return;
  if (LuaState* state = LuaState::From(L)) {
    state->DeferRelease(ref);
  } else {
    ref->Dispose();
  }
}

namespace {

std::any Create(const DelegateType& type, const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf) {
  const DelegateCreator* creator = DelegateRegistry::Find(type);
  if (!creator) detail::ThrowNotRegistered(type);
  if (!func || func->Ref() <= 0) return (*creator)(nullptr, nullptr, withSelf);
  if (std::shared_ptr<ScriptDelegate> cached = detail::FindWrapper(func, self, withSelf)) {
    std::any rebuilt = type.Rebind(cached);
    if (rebuilt.has_value()) return rebuilt;
  }
  std::any made = (*creator)(func, self, withSelf);
  if (std::shared_ptr<ScriptDelegate> wrapper = type.WrapperOf(made)) detail::CacheWrapper(wrapper);
  return made;
}

}  // namespace

std::any CreateDelegate(const DelegateType& type, const LuaFunctionPtr& func) {
  return Create(type, func, nullptr, false);
}

std::any CreateDelegate(const DelegateType& type, const LuaFunctionPtr& func, const LuaTablePtr& self) {
  return Create(type, func, self, true);
}

// ---------------------------------------------------------------------------
// Callback boxes

namespace {

using detail::CallbackBox;

int CallbackCollect(lua_State* L) {
  // Only the boxes' own metatable reaches here.
  static_cast<CallbackBox*>(lua_touserdata(L, 1))->~CallbackBox();
  return 0;
}

int CallbackToString(lua_State* L) {
  CallbackBox* box = detail::ToCallbackBox(L, 1);
  if (!box || !box->type) {
    lua_pushliteral(L, "null");
  } else {
    std::string_view name = box->type->Name();
    lua_pushlstring(L, name.data(), name.size());
  }
  return 1;
}

}  // namespace

void detail::PushCallbackBox(lua_State* L, const DelegateType& type, std::any callback) {
  void* memory = lua_newuserdata(L, sizeof(CallbackBox));
  new (memory) CallbackBox{&type, std::move(callback)};
  PushBoxMeta(L, Data(L).callbackMeta, CallbackCollect, Guarded<CallbackToString>, "Delegate");
  lua_setmetatable(L, -2);
}

CallbackBox* detail::ToCallbackBox(lua_State* L, int index) {
  return static_cast<CallbackBox*>(ToBoxWithMeta(L, index, Data(L).callbackMeta.ptr));
}

void UnlinkCallback(lua_State* L, int index) {
  if (CallbackBox* box = detail::ToCallbackBox(L, index)) {
    box->type = nullptr;
    box->callback.reset();
  }
}

}  // namespace script
