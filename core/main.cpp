#include "core/main.h"

#include <string>
#include <vector>

#include "core/klogger.h"
#include "core/thread_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"
#include "util/logger.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(Main, "Orlith.Main", "Orlith.Core")

namespace {

engine::Ref<Main>& Current() {
  static engine::Ref<Main> current;
  return current;
}

struct ModuleSlot {
  std::string_view name;
  std::function<void()> init;
};

// The core modules in start-up order. The asset system lives above this layer and
// fills its slot through SetCoreModuleInit; a slot still empty is skipped.
std::vector<ModuleSlot>& CoreModules() {
  static std::vector<ModuleSlot> slots = {
      {"AssetManager", {}},
      {"ThreadManager", [] { ThreadManager::Init(); }},
      {"AudioManager", {}},
  };
  return slots;
}

}  // namespace

Main* Main::Instance() {
  engine::Ref<Main>& current = Current();
  if (!current.Live()) current = engine::FindObjectOfType<Main>();
  if (!current.Live()) {
    engine::Log::Error("main component can not find");
    return nullptr;
  }
  return current.Get();
}

Main* Main::Recorded() { return Current().Get(); }

void Main::SetCoreModuleInit(std::string_view name, std::function<void()> init) {
  for (ModuleSlot& slot : CoreModules()) {
    if (slot.name == name) {
      slot.init = std::move(init);
      return;
    }
  }
  engine::Log::Error("Main.SetCoreModuleInit: no core module named [" + std::string(name) + "]");
}

void Main::Awake() {
  engine::Ref<Main>& current = Current();
  if (Main* old = current.Get(); old && old != this) {
    // The old modules are its children and stay live until the end of the frame;
    // those that the start-up below brings up again move under this one first.
    engine::Destroy(old->transform()->root()->gameObject());
    old->OnDispose();
  }
  current = engine::Ref<Main>(this);
  engine::DontDestroyOnLoad(transform()->root()->gameObject());

  zorv::util::KLogger::SetLogger(&KLogger::Shared());

  for (const ModuleSlot& slot : CoreModules()) {
    if (slot.init) slot.init();
  }
  OnInit();
}

void Main::OnDestroy() {
  engine::Ref<Main>& current = Current();
  if (current.Raw() == this) current = nullptr;
}

}  // namespace orlith
