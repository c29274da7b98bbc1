// The script table "UIMath" run from real Lua: one row per overload, its printed
// result against the native function's, and every error text.
#include "core/lua/ui_math_lua.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/ui_math.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/image.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "tests/host/bind_fixture.h"
#include "tests/platform/canvas/canvas_fixture.h"

namespace orlith {
namespace {

using engine::Rect;

// Nine significant digits: every float prints as exactly itself.
std::string F(double v) {
  // Ample room: the longest text is about 16 characters, as in -1.23456789e-308, plus the closing
  // zero.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}
// The order and the single spaces must match the branch for rectangles in the Lua fmt below, since
// the two texts are compared as they are.
std::string R(const Rect& r) { return F(r.x) + " " + F(r.y) + " " + F(r.width) + " " + F(r.height); }

// The order of the field tests decides the result: a four-part vector also has z and y, and a
// three-part one has y, so the larger shapes are asked for first. With y tested first, Vector3 (1,
// 2, 3) would print as "1 2". Whatever matches no branch, such as a boolean or a Color32 result,
// goes through tostring.
constexpr const char* kHelpers = R"(
  local function f(v) return string.format("%.9g", v) end
  function fmt(v)
    local mt = getmetatable(v)
    if type(v) == "number" then return f(v) end
    if type(v) == "table" and v.width then return f(v.x) .. " " .. f(v.y) .. " " .. f(v.width) .. " " .. f(v.height) end
    if type(v) == "table" and v.w then return f(v.x) .. " " .. f(v.y) .. " " .. f(v.z) .. " " .. f(v.w) end
    if type(v) == "table" and v.z then return f(v.x) .. " " .. f(v.y) .. " " .. f(v.z) end
    if type(v) == "table" and v.r then return f(v.r) .. " " .. f(v.g) .. " " .. f(v.b) .. " " .. f(v.a) end
    if type(v) == "table" and v.y then return f(v.x) .. " " .. f(v.y) end
    return tostring(v)
  end
)";

class UIMathLuaTest : public test::BoundState {
 protected:
  void SetUp() override {
    canvas::EnsureCanvasTypes();
    BoundState::SetUp();
    UIMathLua::Register(L);
    Run(kHelpers);
    // A canvas holding a 20 x 10 image with a 4 x 4 one sticking out above it, and
    // a turned, scaled frame to measure in.
    engine::Ref<engine::GameObject> root = engine::GameObject::Create("root");
    root->AddComponent<canvas::RectTransform>();
    root->AddComponent<canvas::Canvas>();
    content_ = Rectangle("content", root->transform(), {10, 10}, {20, 10});
    Rectangle("above", content_, {-5, 15}, {4, 4})->gameObject()->AddComponent<canvas::Image>();
    content_->gameObject()->AddComponent<canvas::Image>();
    frame_ = Rectangle("frame", root->transform(), {0, 0}, {0, 0});
    // The turn and the scale make a measurement in this frame differ from one in the content
    // itself: a 20 x 10 box measures 5 x 10 here. An overload that dropped or swapped the frame
    // would therefore show.
    frame_->set_localRotation(engine::Quaternion::Euler(0, 0, 90));
    frame_->set_localScale({2, 2, 1});
    Global("content", content_);
    Global("frame", frame_);
  }

  canvas::RectTransform* Rectangle(const char* name, engine::Transform* parent, engine::Vector2 at,
                                   engine::Vector2 size) {
    auto* rt = engine::GameObject::Create(name)->AddComponent<canvas::RectTransform>().Get();
    // The parent is set before the rectangle is placed, so position and size are applied with the
    // final parent in force.
    rt->SetParent(parent, false);
    return canvas::testing::Place(rt, at, size);
  }
  void Global(const char* name, engine::Object* o) {
    script::PushObject(L, o);
    lua_setglobal(L, name);
  }

  // Plain pointers that own nothing. Once a test has destroyed the content, this one must not be
  // used again; the Lua global of the same object may be.
  canvas::RectTransform* content_ = nullptr;
  canvas::RectTransform* frame_ = nullptr;
};

// The overload is picked from the number and types of the arguments, so there is a row for each
// shape of call. Most expected texts come from calling the native function with the same values;
// the rest are written out.
TEST_F(UIMathLuaTest, EveryOverloadGivesTheNativeResult) {
  // The script passes 0.1 as a double while the native call gets 0.1f. Nine digits would reveal
  // any difference, so the binding has to narrow the number to the same float.
  const engine::Vector2 v2 = UIMath::SpringLerp(engine::Vector2(0, 0), engine::Vector2(10, 20), 10, 0.1f);
  const engine::Vector3 v3 = UIMath::SpringLerp(engine::Vector3(0, 0, 0), engine::Vector3(10, 20, 30), 10, 0.1f);
  const engine::Quaternion q =
      UIMath::SpringLerp(engine::Quaternion::identity, engine::Quaternion::Euler(0, 0, 90), 10, 0.1f);
  const engine::Color g = UIMath::LinearToGammaSpace(engine::Color(0.5f, 0.25f, 1, 0.5f));
  struct Row {
    const char* call;
    std::string want;
  };
  // MinMaxRect turns corners into a size, 4 - 1 = 3 and 8 - 2 = 6, and RectRegion goes back.
  // RectEquals accepts a difference of 0.00009 but not 0.0001. Color32 channels wrap instead of
  // clamping: 1.5 x 255 = 382.5 gives 126, which is 382 - 256, and -127.5 gives 128, which is -128
  // + 256; a NaN factor gives 0. In the Color32 form of LinearToGammaSpace alpha is converted like
  // the colors, 128 to 188.
  const Row rows[] = {
      {"UIMath.SpringLerp(10, 0.1)", F(UIMath::SpringLerp(10, 0.1f))},
      {"UIMath.SpringLerp(3, 7, 10, 0.1)", F(UIMath::SpringLerp(3, 7, 10, 0.1f))},
      {"UIMath.SpringLerp(Vector2.New(0, 0), Vector2.New(10, 20), 10, 0.1)", F(v2.x) + " " + F(v2.y)},
      {"UIMath.SpringLerp(Vector3.New(0, 0, 0), Vector3.New(10, 20, 30), 10, 0.1)",
       F(v3.x) + " " + F(v3.y) + " " + F(v3.z)},
      {"UIMath.SpringLerp(Quaternion.New(0, 0, 0, 1), Quaternion.Euler(0, 0, 90), 10, 0.1)",
       F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w)},
      {"UIMath.CalculateUIRect(content)", R(UIMath::CalculateUIRect(content_))},
      {"UIMath.CalculateUIRect(frame, content)", R(UIMath::CalculateUIRect(frame_, content_))},
      {"UIMath.CalculateUIRect(content, false)", R(UIMath::CalculateUIRect(content_, false))},
      {"UIMath.CalculateUIRect(content, true, false)", R(UIMath::CalculateUIRect(content_, true, false))},
      {"UIMath.CalculateUIRect(frame, content, false)", R(UIMath::CalculateUIRect(frame_, content_, false))},
      {"UIMath.CalculateUIRect(frame, content, true, false)",
       R(UIMath::CalculateUIRect(frame_, content_, true, false))},
      {"UIMath.CalculateUIRect(nil)", "0 0 0 0"},
      {"UIMath.CalculateUIRect(nil, content)", "0 0 0 0"},
      {"UIMath.RectEquals(Rect.New(1, 2, 3, 4), Rect.New(1, 2, 3, 4.00009))", "true"},
      {"UIMath.RectEquals(Rect.New(1, 2, 3, 4), Rect.New(1, 2, 3, 4.0001))", "false"},
      {"UIMath.MinMaxRect(Vector4.New(1, 2, 4, 8))", "1 2 3 6"},
      {"UIMath.RectRegion(Rect.New(1, 2, 3, 6))", "1 2 4 8"},
      {"UIMath.Color32Multi(Color.New(200 / 255, 100 / 255, 50 / 255, 1), Color.New(0.5, 0.5, 0.5, 1))",
       "RGBA(100, 50, 25, 255)"},
      {"UIMath.Color32Multi(UIMath.Color32Multi(Color.New(1, 1, 1, 1), Color.New(1, 1, 1, 1)), Color.New(1.5, -0.5, 0 / 0, 1))",
       "RGBA(126, 128, 0, 255)"},
      {"UIMath.Color32MultiAlpha(Color.New(0, 0, 0, 25 / 255), 0.5)", "RGBA(0, 0, 0, 12)"},
      {"UIMath.LinearToGammaSpace(UIMath.Color32Multi(Color.New(0, 1 / 255, 128 / 255, 128 / 255), Color.New(1, 1, 1, 1)))",
       "RGBA(0, 13, 188, 188)"},
      {"UIMath.LinearToGammaSpace(Color.New(0.5, 0.25, 1, 0.5))", F(g.r) + " " + F(g.g) + " " + F(g.b) + " " + F(g.a)},
      {"UIMath.COLOR32_F", F(0.003921569f)},
      {"UIMath.Color32Multi(Color.New(1, 1, 1, 1), Color.New(1, 1, 1, 1)) == "
       "UIMath.Color32Multi(Color.New(1, 1, 1, 1), Color.New(1, 1, 1, 1))",
       "true"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    EXPECT_EQ(Text(std::string("fmt(") + row.call + ")"), row.want);
  }
  // A destroyed content reads as none.
  content_->gameObject()->DestroyImmediate();
  // The Lua global still holds its value, but the object behind it is gone. The call must give the
  // same zero rectangle as for nil and raise nothing. This stands after the loop because the rows
  // need the content alive.
  EXPECT_EQ(Text("fmt(UIMath.CalculateUIRect(frame, content))"), "0 0 0 0");
}

// A call that matches no overload must raise one fixed text for its function, whatever was wrong
// with the arguments.
TEST_F(UIMathLuaTest, ArgumentsThatFitNoOverloadRaiseThePartsTexts) {
  struct Row {
    const char* call;
    const char* error;
  };
  const char* spring = "invalid arguments to method: UIMath.SpringLerp";
  const char* rect = "invalid arguments to method: UIMath.CalculateUIRect";
  const char* gamma = "invalid arguments to method: UIMath.LinearToGammaSpace";
  // The matching is strict: the text '1' does not count as a number, nil does not stand for one,
  // and a Vector4 is not taken as a Color although both have four parts. SpringLerp has forms with
  // two and four arguments, so three fit none. A game object is not accepted in place of its
  // transform. The last two rows are not about overloads: one names the bad argument's type, the
  // other refuses a write to a constant.
  const Row rows[] = {
      {"UIMath.SpringLerp(1)", spring},
      {"UIMath.SpringLerp('1', 2)", spring},
      {"UIMath.SpringLerp(1, 2, 3)", spring},
      {"UIMath.SpringLerp(Vector2.New(), Vector3.New(), 1, 2)", spring},
      {"UIMath.SpringLerp(Vector2.New(), Vector2.New(), 1, nil)", spring},
      {"UIMath.SpringLerp(Color.New(), Color.New(), 1, 2)", spring},
      {"UIMath.SpringLerp(1, Vector2.New(), 1, 2)", spring},
      {"UIMath.CalculateUIRect()", rect},
      {"UIMath.CalculateUIRect(content, 1)", rect},
      {"UIMath.CalculateUIRect(content, content, content)", rect},
      {"UIMath.CalculateUIRect(true, content)", rect},
      {"UIMath.CalculateUIRect(content, true, content)", rect},
      {"UIMath.CalculateUIRect(content, false, false, false)", rect},
      {"UIMath.CalculateUIRect(content, content, true, true, true)", rect},
      {"UIMath.CalculateUIRect(content.gameObject)", rect},
      {"UIMath.LinearToGammaSpace()", gamma},
      {"UIMath.LinearToGammaSpace(1)", gamma},
      {"UIMath.LinearToGammaSpace(Vector4.New(1, 1, 1, 1))", gamma},
      {"UIMath.LinearToGammaSpace(Color.New(), Color.New())", gamma},
      {"UIMath.Color32Multi(1, Color.New())", "Color32 expected, got number"},
      {"UIMath.COLOR32_F = 1", "property 'UIMath.COLOR32_F' is read-only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    // The whole message is compared, so a position in front of it or any added word would fail the
    // row.
    EXPECT_EQ(ErrorOf(row.call), row.error);
  }
}

}  // namespace
}  // namespace orlith
