// delegates/delegate_rows.h
#pragma once
// The callback types that scripts may supply as functions, in registration order:
// ORLITH_DELEGATE_ROWS(X) calls X(Name, Signature) once per type. Name is the native
// callback type's name with "::", "<" and "," turned into "_", ">" dropped, the
// namespace orlith and pointer and const marks left out (an empty argument list adds
// nothing): PackTexture::OnPackTextureChanged gives PackTexture_OnPackTextureChanged,
// Action<int> Action_int. docs/delegates.md lists the native type of each row.
//
// delegate_types::Name is the row's callback type (script::Callback); the factory
// (lua_delegate_factory.h) makes one bridge per row from this table.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_loader.h"
#include "widgets/effects/widget_effect.h"
#include "platform/engine/assets/async_operation.h"
#include "platform/engine/camera.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/mesh_filter.h"
#include "platform/engine/physics_records.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"
#include "platform/engine/value.h"
#include "platform/script/any.h"
#include "platform/script/array.h"
#include "platform/script/bytes.h"
#include "platform/script/delegate_registry.h"
#include "platform/script/native_object.h"
#include "platform/toolkit/controls/typewriter_effect.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/input/input_hooks.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/ui_geometry.h"
#include "platform/toolkit/widget.h"
#include "ui/anim/animation_adapter.h"

// The language library's generic callback forms, as the rows name them.
namespace orlith {
// The argument list may be empty: Action<> is void(), Action<int32_t> is void(int32_t). Like any
// std::function it can hold nothing, and calling it then throws std::bad_function_call, so a
// caller must test it first. The rows' own types are separate: inside delegate_types, the row
// called Action declares an alias that hides this template, and code there that wants the
// std::function form has to write orlith::Action.
template <class... A>
using Action = std::function<void(A...)>;
// T is passed exactly as written, so Predicate<int32_t> receives a copy, while a large type is
// better named as a const reference to avoid copying it on each call. The matching row,
// Predicate_int, spells the signature out as bool(int32_t) and does not go through this alias.
template <class T>
using Predicate = std::function<bool(T)>;
// The result is a number, not a bool. Handed straight to std::sort, -1 and 1 would both convert to
// true, so sorting needs a test such as compare(a, b) < 0. For Comparison<Asset*>, T is the
// pointer itself, so the callback gets two pointers and must allow for null if the list can hold
// it.
template <class T>
using Comparison = std::function<int32_t(T, T)>;
// Func<R, A...>: the result first (so Func<int, int> is int(int), Func<bool> bool()).
template <class R, class... A>
using Func = std::function<R(A...)>;
}  // namespace orlith

// clang-format off
#define ORLITH_DELEGATE_ROWS(X)                                                                          \
  X(Action, void())                                                                                      \
  X(engine_EventAction, void())                                                                          \
  X(Predicate_int, bool(int32_t))                                                                        \
  X(Action_int, void(int32_t))                                                                           \
  X(Comparison_int, int32_t(int32_t, int32_t))                                                           \
  X(Func_int_int, int32_t(int32_t))                                                                      \
  X(PackTexture_OnPackTextureChanged, void(bool))                                                        \
  X(Action_engine_Type, void(const engine::Type*))                                                       \
  X(Comparison_Asset, int32_t(Asset*, Asset*))                                                           \
  X(AssetLoader_OnAssetLoad, void(AssetLoader*, Asset*))                                                 \
  X(Action_AnimationAdapter, void(AnimationAdapter*))                                                    \
  X(engine_Font_OnTextureRebuilt, void())                                                                \
  X(Action_engine_Font, void(engine::Font*))                                                             \
  X(toolkit_Widget_OnDimensionsChanged, void())                                                          \
  X(toolkit_Widget_PostFill, void(toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t))             \
  X(toolkit_DrawCall_OnRender, void(engine::Material*))                                                  \
  X(toolkit_Widget_HitCheck, bool(engine::Vector3))                                                      \
  X(toolkit_SpringPanel_OnFinished, void())                                                              \
  X(toolkit_EventList_Callback, void())                                                                  \
  X(Action_engine_GameObject_int, void(engine::GameObject*, int32_t))                                    \
  X(Action_WidgetEffect, void(WidgetEffect*))                                                            \
  X(toolkit_InputHooks_KeyStateQuery, bool(engine::KeyCode))                                            \
  X(toolkit_InputHooks_AxisQuery, float(const std::string&))                                            \
  X(toolkit_InputHooks_AnyKeyQuery, bool())                                                             \
  X(toolkit_InputHooks_MouseLookup, toolkit::Touch*(int32_t))                                           \
  X(toolkit_InputHooks_TouchLookup, toolkit::Touch*(int32_t, bool))                                     \
  X(toolkit_InputHooks_TouchRemoval, void(int32_t))                                                     \
  X(toolkit_InputHooks_ScreenResize, void())                                                            \
  X(toolkit_InputHooks_CustomInput, void())                                                             \
  X(toolkit_InputHooks_SchemeChange, void())                                                            \
  X(toolkit_InputHooks_ObjectEvent, void(engine::GameObject*))                                          \
  X(toolkit_InputHooks_StateEvent, void(engine::GameObject*, bool))                                     \
  X(toolkit_InputHooks_AmountEvent, void(engine::GameObject*, float))                                   \
  X(toolkit_InputHooks_VectorEvent, void(engine::GameObject*, engine::Vector2))                         \
  X(toolkit_InputHooks_PairEvent, void(engine::GameObject*, engine::GameObject*))                       \
  X(toolkit_InputHooks_KeyEvent, void(engine::GameObject*, engine::KeyCode))                            \
  X(toolkit_InputHooks_MoveEvent, void(engine::Vector2))                                                \
  X(toolkit_InputHooks_TouchCountQuery, int32_t())                                                      \
  X(toolkit_InputHooks_TouchQuery, engine::Touch*(int32_t))                                             \
  X(toolkit_Panel_OnGeometryUpdated, void())                                                             \
  X(toolkit_Panel_ClipMove, void(toolkit::Panel*))                                                       \
  X(toolkit_Panel_MaterialHook, engine::Material*(toolkit::Widget*, engine::Material*))                  \
  X(toolkit_DrawCall_OnCreated, void(toolkit::DrawCall*, engine::MeshFilter*, engine::MeshRenderer*))    \
  X(toolkit_Label_TextModifier, std::optional<std::string>(const std::string&))                          \
  X(toolkit_Grid_OnRepositioned, void())                                                                 \
  X(Comparison_engine_Transform, int32_t(engine::Transform*, engine::Transform*))                        \
  X(toolkit_Table_OnRepositioned, void())                                                                \
  X(toolkit_InputField_Validator, char16_t(const std::string&, int32_t, char16_t))                       \
  X(toolkit_ScrollView_Handler, void())                                                                  \
  X(toolkit_EventListener_ObjectEvent, void(engine::GameObject*))                                        \
  X(toolkit_EventListener_StateEvent, void(engine::GameObject*, bool))                                   \
  X(toolkit_EventListener_AmountEvent, void(engine::GameObject*, float))                                 \
  X(toolkit_EventListener_VectorEvent, void(engine::GameObject*, engine::Vector2))                       \
  X(toolkit_EventListener_PairEvent, void(engine::GameObject*, engine::GameObject*))                     \
  X(toolkit_EventListener_KeyEvent, void(engine::GameObject*, engine::KeyCode))                          \
  X(toolkit_ProgressBar_Handler, void())                                                                 \
  X(toolkit_Centerer_OnCentered, void(engine::GameObject*))                                         \
  X(toolkit_RecycleList_OnItemSetUp, void(engine::GameObject*, int32_t, int32_t))                        \
  X(Action_toolkit_TypewriterEffect, void(toolkit::TypewriterEffect*))                                   \
  X(toolkit_Toggle_Validator, bool(bool))                                                                \
  X(toolkit_Localization_Loader, script::Bytes(const std::string&))                                      \
  X(toolkit_Localization_OnLocalize, void())                                                             \
  X(toolkit_PopupList_LegacyEvent, void(const std::string&))                                             \
  X(toolkit_SpriteCollection_OnHover, void(const engine::Value&, bool))                                  \
  X(toolkit_SpriteCollection_OnPress, void(const engine::Value&, bool))                                  \
  X(toolkit_SpriteCollection_OnClick, void(const engine::Value&))                                        \
  X(toolkit_SpriteCollection_OnDrag, void(const engine::Value&, engine::Vector2))                        \
  X(toolkit_SpriteCollection_OnTooltip, void(const engine::Value&, bool))                                \
  X(engine_Camera_CameraCallback, void(engine::Camera*))                                                 \
  X(engine_Application_AdvertisingIdCallback, void(const std::string&, bool, const std::string&))        \
  X(engine_Application_LowMemoryCallback, void())                                                        \
  X(engine_Application_MemoryUsageCallback, void(engine::MemoryUsageChange&))                            \
  X(engine_Log_Handler, void(std::string_view, std::string_view, engine::LogType))                       \
  X(Action_bool, void(bool))                                                                             \
  X(Action_string, void(const std::string&))                                                             \
  X(Func_bool, bool())                                                                                   \
  X(engine_EventAction_engine_Scene_engine_LoadSceneMode,                                                \
    void(engine::Ref<engine::Scene>, engine::LoadSceneMode))                                             \
  X(engine_EventAction_engine_Scene, void(engine::Ref<engine::Scene>))                                   \
  X(engine_EventAction_engine_Scene_engine_Scene, void(engine::Ref<engine::Scene>, engine::Ref<engine::Scene>)) \
  X(Action_engine_PhysicsScene_engine_ModifiableContactPairs,                                            \
    void(engine::PhysicsScene, const engine::ModifiableContactPairs&))                                   \
  X(engine_Physics_ContactEvent, void(engine::PhysicsScene, const engine::ContactPairHeaders&))          \
  X(engine_AudioClip_SampleReader, void(std::span<float>))                                               \
  X(engine_AudioClip_PositionSetter, void(int32_t))                                                      \
  X(Action_engine_AsyncOperation, void(engine::AsyncOperation*))                                         \
  X(Action_int_int, void(int32_t, int32_t))                                                              \
  X(Action_int_string, void(int32_t, const std::string&))
// clang-format on

namespace orlith::delegate_types {
// Turns a row into an alias: X(Action_int, void(int32_t)) becomes using Action_int =
// script::Callback<"Action_int", void(int32_t)>. The name is part of the type, so rows with equal
// signatures stay distinct: toolkit_Grid_OnRepositioned and toolkit_Table_OnRepositioned are both
// void() but two types. Renaming a row therefore changes its type as well as its alias. The
// signature is taken as variadic arguments, so a comma outside parentheses, as in a result type
// with two template arguments, still arrives whole.
#define ORLITH_DELEGATE_TYPE(Name, ...) using Name = script::Callback<#Name, __VA_ARGS__>;
// Declares the whole table at once, so the compiler reports a mistake in any row against this
// line. Type names in the rows are looked up from this namespace, which is how a plain Asset finds
// orlith::Asset. Using one name for two different signatures fails to compile here, but an exact
// repeat of a row is legal C++ for aliases and passes unnoticed at this point. Reordering rows
// does not alter these aliases; it does alter the registration order that the table stands for.
ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_TYPE)
#undef ORLITH_DELEGATE_TYPE
}  // namespace orlith::delegate_types

// The native objects of the rows that are not engine objects.
#define ORLITH_NATIVE_CLASS(Type, Name)            \
  template <>                                      \
  struct NativeClass<Type> {                       \
    static constexpr std::string_view kName = Name; \
  };
namespace script {
// Written out because the macro above can give only a name, and this class also reports its
// lifetime. A specialization has to be declared in a namespace enclosing its template, hence
// script and not orlith. It must also be seen before anything instantiates NativeClass for the
// type, since the language forbids specializing afterwards; a new row with another native class
// needs its entry here, ahead of such a use.
template <>
struct NativeClass<toolkit::UIGeometry> {
  // The view points at a string literal, which lives as long as the program, so it can be kept
  // without copying.
  static constexpr std::string_view kName = "UIGeometry";
  // The weak pointer observes the geometry without keeping it alive, and it can still be asked
  // after the geometry has gone, which a raw pointer cannot. Its const void type hides the class,
  // so one holder can watch objects of different classes. The geometry supplies its own token for
  // this.
  static std::weak_ptr<const void> Liveness(const toolkit::UIGeometry& g) { return g.Liveness(); }
};
template <>
struct NativeClass<engine::AsyncOperation> {
  static constexpr std::string_view kName = "AsyncOperation";
  // Works only for an operation owned by a std::shared_ptr. For one on the stack or in a
  // unique_ptr, weak_from_this returns an empty pointer, which reads as expired although the
  // object exists. Code that creates operations to be passed to scripts should therefore use
  // shared ownership.
  static std::weak_ptr<const void> Liveness(const engine::AsyncOperation& op) { return op.weak_from_this(); }
};
// The types below get a name and no Liveness, so their entries offer no way to tell when an object
// has gone; a type that can report it needs the long form used above. The names need not follow
// the C++ ones: toolkit::Touch is "PointerRecord", which keeps it apart from engine::Touch, named
// "Touch". The macro takes exactly two arguments and ends its own struct, so no semicolon follows,
// and a type with a comma in its template arguments would need an alias first.
ORLITH_NATIVE_CLASS(toolkit::DrawCall, "DrawCall")
ORLITH_NATIVE_CLASS(toolkit::Touch, "PointerRecord")
ORLITH_NATIVE_CLASS(engine::Touch, "Touch")
ORLITH_NATIVE_CLASS(engine::PhysicsScene, "PhysicsScene")
ORLITH_NATIVE_CLASS(engine::ModifiableContactPairs, "ModifiableContactPair[]")
ORLITH_NATIVE_CLASS(engine::ContactPairHeaders, "ContactPairHeader[]")
ORLITH_NATIVE_CLASS(engine::MemoryUsageChange, "MemoryUsageChange")
}  // namespace script
#undef ORLITH_NATIVE_CLASS
