// widgets/layout/lua_event_listeners.h
#pragma once
// LuaEventCallback: the script functions listening to an authored event, as one
// registered callback (script::Callback of the delegate row Row) behind a single
// listener on the event. Scripts add with `ev = ev + f` (Combine) and give up with
// `ev = ev - f` (RemoveDelegate); an enumeration reaches them as its number. The
// owning component clears it in its ReleaseHeld, with the event. Main thread only.

#include <cstdint>
#include <type_traits>

#include "platform/engine/authored_event.h"
#include "platform/script/delegate_registry.h"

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

template <script::DelegateName Row, class... A>
class LuaEventCallback {
 public:
  using Callback = script::Callback<Row, void(typename detail::LuaArg<A>::Type...)>;

  // Listens on the event from the first function on.
  void Add(engine::AuthoredEvent<A...>& event, const Callback& fn) {
    if (!fn) return;
    if (!listening_) {
      event.AddListener([this](A... args) {
        // A copy: a function may give itself up while it runs.
        const Callback run = callback_;
        run(static_cast<typename detail::LuaArg<A>::Type>(args)...);
      });
      listening_ = true;
    }
    callback_ = Callback::Combine(callback_, fn);
  }
  // The first entry of this function; nothing when it does not listen.
  void Remove(const Callback& fn) { callback_ = script::RemoveDelegate(callback_, fn); }
  // With the event's own Clear.
  void Clear() {
    callback_ = {};
    listening_ = false;
  }
  const Callback& callback() const { return callback_; }

 private:
  Callback callback_;
  bool listening_ = false;
};

}  // namespace orlith
