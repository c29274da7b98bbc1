/*
 * Binds the effect widgets into one Lua state from their reflection data. Two enums and the rich
 * widget base are bound here, through a registrar over that state; the other widgets follow
 * through their own static Register calls on the same state.
 */
#include "widgets/effects/lua/effect_widgets_lua.h"

#include "host/lua/engine_reflect_bind.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/rich_widget.h"
#include "widgets/effects/cloth.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/effects/particle.h"
#include "widgets/effects/repeat.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/effects/trail.h"
#include "widgets/effects/tweens.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {

void RegisterEffectWidgets(lua_State* L) {
  script::Registrar r(L);
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<toolkit::UVWrapMode>()));
  // NUIMultiWidget::Register gives NUIRichWidget as its script base, so this binding comes before
  // that call.
  BeginReflectedClass(r, toolkit::RichWidget::StaticType(), &toolkit::Widget::StaticType(), "NUIRichWidget",
                      "Toolkit.Widget");
  r.EndClass();
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<NUIRepeat::Arrangement>()));
  NUIRepeat::Register(L);
  TweenFade::Register(L);
  TweenMove::Register(L);
  NUISpriteTimer::Register(L);
  NUIParticle::Register(L);
  NUIMeshTexture::Register(L);
  WidgetEffect::Register(L);
  NUITrail::Register(L);
  NUIMultiWidget::Register(L);
  NUICopy::Register(L);
  NUICloth::Register(L);
}

}  // namespace orlith
