// game/battle/bu_map_view.h
#pragma once
// BU_MapView: the component that pans the battle map. Declared so the map can hold
// its view; it does nothing yet. Main thread only.

#include "platform/engine/behaviour.h"

namespace orlith {

class BU_MapView : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BU_MapView, engine::ScriptBehaviour)

 public:
  BU_MapView() = default;
};

}  // namespace orlith
