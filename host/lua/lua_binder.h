// host/lua/lua_binder.h
#pragma once
// LuaBinder: the Lua classes of the engine classes scripts use, made from the
// engine's reflection declarations (engine_reflect_bind.h), in the global module:
//
//   Engine.Object, Engine.GameObject, Engine.Component, Engine.Behaviour,
//   Engine.Transform (with LuaTransformExtend's properties), Engine.RectTransform,
//   Engine.Camera, Engine.WebRequest (with LuaWebExtend's members),
//   Engine.AudioListener, Engine.AudioSource, Engine.AudioClip
//                                                        classes of engine objects
//   Engine.Time, Engine.Screen, Engine.Input, Engine.Application,
//   Engine.PlayerPrefs, Engine.Log                       static tables
//   Engine.KeyCode, Engine.ScreenOrientation, Engine.DeviceOrientation,
//   Engine.NetworkReachability, Engine.AudioType         enum tables
//   Engine.Matrix4x4                                     copies of matrices, records
//                                                        (matrix_record.h)
//   CoreModule_SDK, SDK                                  the platform-SDK module
//                                                        (sdk_lua.h)
//   AudioManager, BgmMode, SoeSet, SoeSetPlayer          the audio layer's classes
//                                                        (audio/lua/audio_lua.h)
//   Toolkit.RectBase, Toolkit.Widget, Toolkit.Panel, Toolkit.TextureWidget,
//   Toolkit.Sprite, Toolkit.Label, Toolkit.ScrollView, Toolkit.InputField,
//   Toolkit.PopupList, Toolkit.Tweener, Toolkit.ProgressBar, Toolkit.Scrollbar
//                                                        the toolkit's classes, made
//                                                        after the engine's
//
// The value types (Vector3, Quaternion, Color, ...) are the binding layer's own,
// made when the state starts; the rectangle comes with LuaValueTypeExtend.
//
// The script host calls Bind by type name during start-up, through the utility
// library's registry: RegisterType puts the type "LuaBinder" (module "Game") there
// with its static "Bind", which takes one argument: the lua_State*, a
// script::LuaState* or a std::shared_ptr<script::LuaState>. Main thread only.
//
// Layers above the host add members to these classes through named hooks, filled
// before the host starts: "Engine.Component", "Engine.GameObject" and one per
// toolkit class (its full name, "Toolkit.Widget") run while that class is open,
// after its reflected members; "AfterEngineClasses" runs after every engine and
// toolkit class and table is registered, inside the global module. A hook holds a
// list of functions, run in the order added. Then the class step: the functions
// given to AddClasses, in the order their names were first added, inside the
// global module, where the layers above register classes of their own.

#include <functional>
#include <string_view>

#include "platform/script/lua.h"

namespace orlith {

struct LuaBinder {
  static void Bind(lua_State* L);
  // Enters LuaBinder into zorv::reflection's registry (once; repeating does nothing).
  static void RegisterType();

  using Hook = std::function<void(lua_State*)>;
  // Makes `hook` the named hook's only function (an empty one clears the hook).
  // False, logged, for a name that has no hook.
  static bool SetHook(std::string_view name, Hook hook);
  // Appends `hook` to the named hook's functions. False, logged, for a name that
  // has no hook.
  static bool AddHook(std::string_view name, Hook hook);
  // An entry of the class step. A name given again replaces its entry where it
  // stands; an empty function removes it.
  static void AddClasses(std::string_view name, Hook fn);

  static constexpr const char* kTypeName = "LuaBinder";
  static constexpr const char* kModule = "Game";
};

}  // namespace orlith
