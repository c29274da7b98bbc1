// core/core_module.h
#pragma once
// CoreModule<T>: the base of the framework's long-lived services. One live instance
// per module class, found or made on demand by Init, kept across scene loads and
// parented under the start-up object (Main, main.h), so destroying that hierarchy
// ends every module at once.
//
//   class ThreadManager : public CoreModule<ThreadManager> { ... };
//   ThreadManager::Init();
//
// A module made by Init runs OnInit twice, once from its creation hook and once from
// Init itself: every OnInit must be safe to run again. Init of a live instance runs
// nothing but moves it under the start-up object when it lives elsewhere, so a module
// that a second start-up component brings up again leaves the old start-up hierarchy
// before that goes at the end of the frame. A newcomer replaces the current
// instance unless the current one has mHold set, in which case the newcomer destroys
// itself; destruction waits for the end of the frame, so the replaced instance is
// still live for the rest of it. Main thread only.

#include <functional>
#include <string_view>
#include <type_traits>

#include "core/engine_extend.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"

namespace orlith {

class CoreModuleBase : public engine::ScriptBehaviour {
  ENGINE_OBJECT(CoreModuleBase, engine::ScriptBehaviour)

 public:
  // Set in the module's scene asset: while this instance is current, a later instance
  // of the same module destroys itself instead of replacing it.
  bool mHold = false;

  // Loads a module's template by class name, or gives none. The asset system fills
  // this slot when it comes up; until then no template is found.
  using PrefabLoader = std::function<engine::Ref<engine::GameObject>(std::string_view className)>;
  static PrefabLoader& LoadPrefab();

 protected:
  CoreModuleBase() = default;

  // The module's own start-up (empty here); may run more than once.
  virtual void OnInit() {}

  // Activates this module's object and parents it under the start-up object with a
  // reset local transform (and the start-up object's layer). Nothing when there is no
  // start-up component or this object carries it.
  void MoveUnderMain();
  // MoveUnderMain for a live instance, when a start-up component is recorded and
  // this object is outside its hierarchy; searches and logs nothing.
  void StayUnderMain();

  // The copy of the module's template with its component of `type`, or none (logged).
  static engine::Ref<engine::Component> FromPrefab(const engine::Type& type);
  // Marks a root module object to survive scene loads.
  void KeepIfRoot();
};

template <class T>
class CoreModule : public CoreModuleBase {
 public:
  // The current instance, or null.
  static T* Instance() { return instance_.Get(); }

  static T* Init() { return Init<T>(); }
  // Makes sure an instance exists, creating one of class C (T or derived) if needed.
  template <class C>
    requires std::is_base_of_v<T, C>
  static T* Init();

  // Parents the current instance under the start-up object.
  static void MoveToMain() {
    if (T* inst = instance_.Get()) static_cast<CoreModule*>(inst)->MoveUnderMain();
  }

 protected:
  CoreModule() = default;

  // The creation hook. Subclasses that override it call this.
  void Awake() override;
  // The destruction hook. Subclasses that override it call this.
  void OnDestroy() override;

 private:
  inline static engine::Ref<T> instance_;
};

template <class T>
template <class C>
  requires std::is_base_of_v<T, C>
T* CoreModule<T>::Init() {
  if (instance_.Live()) {
    static_cast<CoreModule*>(instance_.Get())->StayUnderMain();
    return instance_.Get();
  }
  instance_ = engine::FindObjectOfType<C>();
  if (!instance_.Live()) instance_ = engine::RefCast<T>(FromPrefab(C::StaticType()));
  if (!instance_.Live()) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(std::string(C::StaticType().Name()));
    instance_ = go->template AddComponent<C>();
  }
  engine::Ref<T> inst = instance_;
  if (!inst.Live()) return nullptr;
  CoreModule* self = static_cast<CoreModule*>(inst.Get());
  self->KeepIfRoot();
  self->MoveUnderMain();
  self->OnInit();
  return inst.Get();
}

template <class T>
void CoreModule<T>::Awake() {
  if (!GetType().IsA(T::StaticType())) return;
  T* self = static_cast<T*>(this);
  if (T* current = instance_.Get()) {
    if (current == self) return;
    if (static_cast<CoreModuleBase*>(current)->mHold) {
      EngineExtend::DestructIfOnly(this);
      return;
    }
    EngineExtend::DestructIfOnly(current);
  }
  instance_ = engine::Ref<T>(self);
  KeepIfRoot();
  MoveUnderMain();
  OnInit();
}

template <class T>
void CoreModule<T>::OnDestroy() {
  if (instance_.Raw() == this) instance_ = nullptr;
}

}  // namespace orlith
