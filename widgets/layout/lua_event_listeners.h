// widgets/layout/lua_event_listeners.h
#pragma once
// LuaEventListeners: Lua functions listening to an authored event, each kept with
// its listener id so that the same function removes it again (script `ev = ev - f`).
// The functions are held Lua references: the owning component clears the list in
// its ReleaseHeld, with the event. Main thread only.

#include <algorithm>
#include <type_traits>
#include <vector>

#include "platform/engine/authored_event.h"
#include "platform/script/delegate.h"

namespace orlith {

namespace detail {
// Scripts get an enumeration as its number.
template <class T, bool = std::is_enum_v<T>>
struct LuaArg {
  using Type = T;
};
template <class T>
struct LuaArg<T, true> {
  using Type = std::underlying_type_t<T>;
};
}  // namespace detail

template <class... A>
class LuaEventListeners {
 public:
  using Signature = void(typename detail::LuaArg<A>::Type...);
  using Function = script::Delegate<Signature>;

  void Add(engine::AuthoredEvent<A...>& event, Function fn) {
    const auto id = event.AddListener(
        [fn](A... args) { fn(static_cast<typename detail::LuaArg<A>::Type>(args)...); });
    entries_.push_back({std::move(fn), id});
  }
  // The first listener of this function; nothing when it does not listen.
  void Remove(engine::AuthoredEvent<A...>& event, const Function& fn) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&fn](const Entry& e) { return e.fn == fn; });
    if (it == entries_.end()) return;
    event.RemoveListener(it->id);
    entries_.erase(it);
  }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Function fn;
    engine::AuthoredEventBase::ListenerId id;
  };
  std::vector<Entry> entries_;
};

}  // namespace orlith
