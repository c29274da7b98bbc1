#include "game/battle/bu_map_view.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BU_MapView, "BU_MapView", "Game")

}  // namespace orlith
