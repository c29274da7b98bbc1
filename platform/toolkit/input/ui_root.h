// platform/toolkit/input/ui_root.h
#pragma once
// UIRoot: marks the top of a widget tree. list() gives the live roots (enabled, in
// the order they were enabled), so code that must reach every widget tree (a
// message to every anchor, a scale product that stops at the root) finds them.
// Main thread only.

#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/transform.h"
#include "platform/engine/value.h"

namespace toolkit {

class UIRoot : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(UIRoot, engine::ScriptBehaviour)

 public:
  UIRoot() = default;

  static const std::vector<UIRoot*>& list();
  // The nearest root on `t` or above it, or null.
  static UIRoot* Find(const engine::Transform* t);
  // Sends `method` by name to every active object under every live root (roots
  // included); a missing receiver is no error.
  static void Broadcast(std::string_view method, const engine::Value& arg = {});

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace toolkit
