#include "core/core_types.h"

#include "core/core_module.h"
#include "core/empty_components.h"
#include "core/main.h"
#include "core/motion.h"
#include "core/screen_event.h"
#include "core/thread_manager.h"
#include "core/timer.h"
#include "platform/engine/type.h"

namespace orlith {

void EnsureCoreTypes() {
  engine::EnsureRegistered<CoreModuleBase, Main, SceneRoot, EmptyCmp, BehaviourCoroutine, Timer::Looper, Timer::Later,
                           ThreadManager, SpringValue, LockEulerAngles, ScreenEvent>();
}

}  // namespace orlith
