// core/main.h
#pragma once
// Main: the start-up component, the first framework component the engine creates.
// Its creation hook takes over from an earlier start-up component (destroying that
// one's hierarchy at the end of the frame; the modules it brings up again move under
// the new one first, see CoreModule<T>::Init), keeps its own
// hierarchy across scene loads, installs the utility library's log sink, brings up
// the core modules in their fixed order (AssetManager, ThreadManager, AudioManager)
// and then calls OnInit, where the game's subclass brings up the rest. Abstract:
// the game derives from it. Main thread only.

#include <functional>
#include <string_view>

#include "platform/engine/behaviour.h"

namespace orlith {

class Main : public engine::ScriptBehaviour {
  ENGINE_OBJECT(Main, engine::ScriptBehaviour)

 public:
  // The current start-up component. When none is recorded, the first active one in
  // the loaded scenes is recorded; when there is none, logs "main component can not
  // find" and gives null.
  static Main* Instance();
  // The recorded start-up component while it lives, else null; searches and logs
  // nothing.
  static Main* Recorded();

  // Fills the start-up slot of a core module that lives in a layer above this one
  // (the asset system fills "AssetManager"); ThreadManager's slot is filled here.
  // The slots run in their fixed order; an empty slot is skipped. An unknown name
  // is logged and changes nothing.
  static void SetCoreModuleInit(std::string_view name, std::function<void()> init);

 protected:
  Main() = default;

  virtual void OnInit() {}
  // Called on a start-up component that a newer one replaced.
  virtual void OnDispose() {}

  // The creation and destruction hooks; overrides call these.
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace orlith
