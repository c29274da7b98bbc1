// tests/components/extend/extend_fixture.h
#pragma once
// A main state bound as the host binds it (engine classes, rectangle value type),
// with the script component classes and the scene extension library installed, and
// helpers that make scene objects and components and hand them to Lua as globals.

#include <gtest/gtest.h>

#include <string>

#include "components/components_startup.h"
#include "components/containers/lua_container.h"
#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_hooks.h"
#include "components/extend/lua_base_extend.h"
#include "components/extend/lua_cmp_extend.h"
#include "host/lua_srf.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/log.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "tests/host/bind_fixture.h"

namespace orlith::test {

class ExtendTest : public BoundState {
 protected:
  void SetUp() override {
    InstallComponents();  // fills the binder's hooks with the library
    OpenState([](lua_State* fresh) {
      script::Registrar r(fresh);
      r.BeginModule();
      LuaCmp::Register(fresh);
      LuaContainer::Register(fresh);
      LuaSrf::Register(fresh);
      LuaBaseExtend::ArrayReg(fresh);
      r.EndModule();
      LuaBinder::Bind(fresh);
    });
    Run(kRectModule);
    LuaValueTypeExtend::Register(L);
    // The typed handler as a plain function, to call it with any receiver.
    lua_pushcfunction(L, &script::Guarded<&LuaCmpExtend::GetCmp<LuaCmp>>);
    lua_setglobal(L, "luaCmpOf");
    for (auto [name, type] : {std::pair{"tLuaCmp", &LuaCmp::StaticType()},
                              std::pair{"tContainer", &LuaContainer::StaticType()},
                              std::pair{"tCollider", &engine::BoxCollider::StaticType()},
                              std::pair{"tTransform", &engine::Transform::StaticType()}}) {
      script::PushType(L, type);
      lua_setglobal(L, name);
    }
  }

  void Global(const std::string& name, engine::Object* o) {
    script::PushObject(L, o);
    lua_setglobal(L, name.c_str());
  }
  // A new active scene object, under `parent` when given; also the global `name`.
  engine::GameObject* Go(const std::string& name, engine::GameObject* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name).Get();
    if (parent) go->transform()->SetParent(parent->transform());
    Global(name, go);
    return go;
  }
  // A new T on the object; also the global `name` when given.
  template <class T>
  T* Add(engine::GameObject* go, const std::string& name = {}) {
    T* c = go->AddComponent<T>().Get();
    if (!name.empty()) Global(name, c);
    return c;
  }
  // Binds the table `expr` evaluates to, as the component's own setter would.
  void Bind(LuaCmp* cmp, const std::string& expr) {
    Run("__t = " + expr);
    lua_getglobal(L, "__t");
    cmp->mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    cmp->mLuaState = state_;
  }
  // The scripts' class test ("luaIs"), a function expression.
  void SetClassTest(const std::string& expr) {
    Run("__f = " + expr);
    lua_getglobal(L, "__f");
    SetLuaCmpHook(L, LuaCmpHook::Is, lua_gettop(L));
    lua_pop(L, 1);
  }
  // A component that was destroyed, as the global `dead` (its class name: "LuaCmp").
  void Dead() {
    engine::GameObject* go = engine::GameObject::Create("gone").Get();
    LuaCmp* c = Add<LuaCmp>(go, "dead");
    c->DestroyImmediate();
  }

  engine::LogCapture log_;
};

}  // namespace orlith::test
