#include "widgets/widgets_startup.h"

#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/toolkit/toolkit_types.h"
#include "ui/ui_startup.h"
#include "widgets/layout/nui_adapt.h"
#include "widgets/layout/nui_adapt_grid.h"
#include "widgets/layout/nui_input_logic.h"
#include "widgets/layout/nui_localize.h"
#include "widgets/layout/self_anchor.h"
#include "widgets/layout/view_clamps.h"

namespace orlith {

void EnsureWidgetTypes() {
  EnsureUiTypes();
  toolkit::EnsureToolkitTypes();
  engine::EnsureRegistered<NUIAdapt, NUIAdaptGrid, SelfAnchor, SpringAnchorRegion, ClampBackgroundView, ClampScale3D,
                           ClampCameraSize>();
  engine::EnsureRegistered<NUILabelLocalize, NUILocalize, NUIInputLogic>();
}

}  // namespace orlith
