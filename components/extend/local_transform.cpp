// Local position, scale and rotation read and written on any scene value, one
// coordinate at a time if wished, and the pointer and screen corners mapped into an
// object's local space.

#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kFewer1 = " requires at least 1 params";
constexpr std::string_view kFewer2 = " requires at least 2 params";

// A vector property: its texts and the transform's accessors.
struct VectorMember {
  std::string_view getUsage;     // the too-few text's usage
  std::string_view getReceiver;  // the receiver prefix, with its ",)"
  std::string_view setUsage;
  engine::Vector3 (engine::Transform::*get)() const;
  void (engine::Transform::*set)(engine::Vector3);
};

// These rows serve as template arguments by reference, which requires objects with static storage;
// moving one into a function as a plain local would not compile.
constexpr VectorMember kPosition = {"get_localPosition(GameObject/Component)",
                                    "get_localPosition(GameObject/Component,)",
                                    "set_localPosition(GameObject/Component, Vector3/Vector2)",
                                    &engine::Transform::localPosition, &engine::Transform::set_localPosition};
constexpr VectorMember kScale = {"get_localScale(GameObject/Component)", "get_localScale(GameObject/Component,)",
                                 "set_localScale(GameObject/Component, Vector3)", &engine::Transform::localScale,
                                 &engine::Transform::set_localScale};
constexpr VectorMember kEuler = {"get_localEulerAngles(GameObject/Component)",
                                 "get_localEulerAngles(GameObject/Component,)",
                                 "set_localEulerAngles(GameObject/Component, Vector3)",
                                 &engine::Transform::localEulerAngles, &engine::Transform::set_localEulerAngles};

// Each row gives its own instantiation with the plain signature Lua expects, so the property is
// chosen at compile time and no upvalue or lookup is needed.
template <const VectorMember& M>
int GetVector(lua_State* L) {
  if (lua_gettop(L) < 1) [[unlikely]] Raise(L, M.getUsage, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, M.getReceiver);
  script::Push(L, (t->*M.get)());
  return 1;
}

template <const VectorMember& M>
int SetVector(lua_State* L) {
  // Missing arguments are reported first, then a bad receiver, then a bad vector. The setter runs
  // after all three checks, so a failed call leaves the transform as it was.
  if (lua_gettop(L) < 2) [[unlikely]] Raise(L, M.setUsage, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, M.setUsage);
  (t->*M.set)(script::CheckVector3(L, 2));
  return 0;
}

constexpr std::string_view kGetCoord = "get_localPositionSpecify(GameObject/Component)";
constexpr std::string_view kSetCoord = "set_localPositionSpecify(GameObject/Component, float)";

// C is a pointer to one member of Vector3, so a single body serves x, y and z. All three share one
// usage text, which therefore does not say which coordinate was asked for.
template <float engine::Vector3::*C>
int GetCoord(lua_State* L) {
  if (lua_gettop(L) < 1) [[unlikely]] Raise(L, kGetCoord, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, kGetCoord);
  lua_pushnumber(L, t->localPosition().*C);
  return 1;
}

template <float engine::Vector3::*C>
int SetCoord(lua_State* L) {
  if (lua_gettop(L) < 2) [[unlikely]] Raise(L, kSetCoord, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kSetCoord);
  // Writes one coordinate by reading the whole vector, replacing the member and storing it back.
  // With a local position of (1, 2, 3), setting y to 5 stores (1, 5, 3).
  engine::Vector3 p = t->localPosition();
  // The script number is narrowed to float, so 0.1 reads back as roughly 0.1000000015. A value
  // that is not a number raises here, before anything is written.
  p.*C = static_cast<float>(script::CheckNumber(L, 2));
  t->set_localPosition(p);
  return 0;
}

constexpr std::string_view kMousePos = "get_mousePos(GameObject/Component, Camera cam = Camera.main)";
constexpr std::string_view kScreen = "GetScreenArea(GameObject/Component, Camera cam = Camera.main)";

// The main camera for the receiver alone, else the checked camera at 2 (nil: none).
engine::Camera* PickCamera(lua_State* L) {
  // The count decides, not the value: leaving the camera out means the main one, while passing nil
  // explicitly means no camera. Either path can yield null, so callers must test the result.
  if (lua_gettop(L) == 1) return engine::Camera::main().Get();
  return script::CheckObject<engine::Camera>(L, 2);
}

// A screen point at the receiver's depth before the camera, in the receiver's space.
engine::Vector3 ToLocal(const engine::Transform& t, const engine::Camera& cam, float x, float y) {
  // The depth is a plain difference of world z, in which the camera's rotation plays no part. A
  // receiver at z 10 and a camera at z -10 give 20.
  const float depth = t.position().z - cam.transform()->position().z;
  // Two steps: the camera turns the screen point and depth into a world point, then the receiver's
  // inverse transform makes it local. The result thus depends on the receiver's own position,
  // rotation and scale.
  return t.InverseTransformPoint(cam.ScreenToWorldPoint(engine::Vector3(x, y, depth)));
}

}  // namespace

// Plain named functions over the templates, which stay private to this unnamed namespace. The
// registration tables in lua_cmp_extend.cpp take the addresses of these.
int GetLocalPosition(lua_State* L) { return GetVector<kPosition>(L); }
int SetLocalPosition(lua_State* L) { return SetVector<kPosition>(L); }
int GetLocalScale(lua_State* L) { return GetVector<kScale>(L); }
int SetLocalScale(lua_State* L) { return SetVector<kScale>(L); }
int GetLocalEuler(lua_State* L) { return GetVector<kEuler>(L); }
int SetLocalEuler(lua_State* L) { return SetVector<kEuler>(L); }
int GetLocalX(lua_State* L) { return GetCoord<&engine::Vector3::x>(L); }
int GetLocalY(lua_State* L) { return GetCoord<&engine::Vector3::y>(L); }
int GetLocalZ(lua_State* L) { return GetCoord<&engine::Vector3::z>(L); }
int SetLocalX(lua_State* L) { return SetCoord<&engine::Vector3::x>(L); }
int SetLocalY(lua_State* L) { return SetCoord<&engine::Vector3::y>(L); }
int SetLocalZ(lua_State* L) { return SetCoord<&engine::Vector3::z>(L); }

// Also registered as the getter of "mousePos".
int GetMousePos(lua_State* L) {
  if (lua_gettop(L) < 1) Raise(L, kMousePos, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, kMousePos);
  engine::Camera* cam = PickCamera(L);
  const engine::Vector3 pointer = engine::Input::mousePosition();
  // Without a camera the pointer is passed on unchanged in screen coordinates. With one, only its
  // x and y are used and the receiver's depth takes the place of its z.
  script::Push(L, cam ? ToLocal(*t, *cam, pointer.x, pointer.y) : pointer);
  return 1;
}

// Returns two vectors, the corner at (0, 0) and then the corner at (width, height), so a script
// reads them with a double assignment.
int GetScreen(lua_State* L) {
  if (lua_gettop(L) < 1) Raise(L, kScreen, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, kScreen);
  engine::Camera* cam = PickCamera(L);
  const auto w = static_cast<float>(engine::Screen::width());
  const auto h = static_cast<float>(engine::Screen::height());
  if (cam) {
    // Both corners are taken at the same depth, so they lie on one plane. They are in the
    // receiver's units: for a receiver without a parent, a uniform scale of 2 halves the distance
    // between them.
    script::Push(L, ToLocal(*t, *cam, 0, 0));
    script::Push(L, ToLocal(*t, *cam, w, h));
  } else {
    // Without a camera the corners stay in pixels with z 0: a 1920 by 1080 screen gives (0, 0, 0)
    // and (1920, 1080, 0).
    script::Push(L, engine::Vector3(0, 0, 0));
    script::Push(L, engine::Vector3(w, h, 0));
  }
  return 2;
}

}  // namespace orlith::cmp_extend
