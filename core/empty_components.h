// core/empty_components.h
#pragma once
// SceneRoot and EmptyCmp: components with no fields and no behaviour. Nothing in the
// framework refers to them; scene assets and scripts attach them by class name, as
// markers.

#include "platform/engine/behaviour.h"

namespace orlith {

class SceneRoot final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SceneRoot, engine::ScriptBehaviour)
};

class EmptyCmp final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EmptyCmp, engine::ScriptBehaviour)
};

}  // namespace orlith
