#include "core/core_module.h"

#include <exception>
#include <string>

#include "core/main.h"
#include "platform/engine/log.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/reflection.h"
#include "platform/engine/template.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(CoreModuleBase, "Orlith.CoreModule", "Orlith.Core")
ENGINE_REFLECT(CoreModuleBase) { r.Field("mHold", &CoreModuleBase::mHold); }

CoreModuleBase::PrefabLoader& CoreModuleBase::LoadPrefab() {
  static PrefabLoader loader;
  return loader;
}

engine::Ref<engine::Component> CoreModuleBase::FromPrefab(const engine::Type& type) {
  std::string name(type.Name());
  engine::Ref<engine::GameObject> prefab;
  if (const PrefabLoader& load = LoadPrefab()) {
    try {
      prefab = load(name);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  if (!prefab.Live()) {
    engine::Log::Info("Can't find prefab for [" + name + "]");
    return {};
  }
  engine::Ref<engine::GameObject> copy = engine::Instantiate(prefab.Get());
  engine::Ref<engine::Component> module = copy ? copy->GetComponent(type) : nullptr;
  if (!module.Live()) {
    engine::Destroy(copy);
    engine::Log::Info("Prefab for [" + name + "] dose not contains the component");
    return {};
  }
  copy->set_name(name);
  return module;
}

void CoreModuleBase::KeepIfRoot() {
  if (!transform()->parent()) engine::DontDestroyOnLoad(this);
}

void CoreModuleBase::StayUnderMain() {
  Main* main = Main::Recorded();
  if (!main || GetComponent<Main>()) return;
  if (transform()->root() == main->transform()->root()) return;
  MoveUnderMain();
}

void CoreModuleBase::MoveUnderMain() {
  Main* main = Main::Instance();
  if (!main || GetComponent<Main>()) return;
  engine::GameObject* go = gameObject();
  go->SetActive(true);
  engine::GameObject* home = main->gameObject();
  if (go == home) return;
  if (go->layer() != home->layer()) EngineExtend::SetLayer(go, home->layer());
  engine::Transform* t = transform();
  t->SetParent(home->transform());
  t->set_localPosition(engine::Vector3::zero);
  t->set_localRotation(engine::Quaternion::identity);
  t->set_localScale(engine::Vector3::one);
}

}  // namespace orlith
