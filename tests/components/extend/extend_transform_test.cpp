// Creating children, reparenting, layers, local values and the pointer and screen
// mapped into an object's space, driven from Lua.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/layers.h"
#include "platform/engine/screen.h"
#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

// The fixture runs each call from Lua and checks either the resulting text or the engine object
// behind it. Dead() runs after the base set-up, because the scripts below use the global `dead` as
// a refused argument.
class ExtendTransform : public test::ExtendTest {
 protected:
  void SetUp() override {
    ExtendTest::SetUp();
    Dead();
  }
  // Joins the results of `call` with commas, using select('#') so that trailing nils count too. No
  // result at all gives "", while a single nil gives "nil", so "" proves that the call returned
  // nothing.
  std::string Results(const std::string& call) {
    return Text("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                "return table.concat(t, ',') .. '' end)(" + call + ")");
  }
  // A vector expression as "x,y,z", each rounded to 3 decimals.
  std::string Vec(const std::string& expr) {
    // The expression becomes the argument `v`, so it is evaluated once for all three fields. The
    // match is on text: a tiny negative value would print as "-0.000" and fail against "0.000".
    return Text("(function(v) return string.format('%.3f,%.3f,%.3f', v.x, v.y, v.z) end)(" + expr + ")");
  }
};

// The kind of the first argument picks the form: none, a name, a template object or component, or
// a type value. Anything else creates nothing.
TEST_F(ExtendTransform, AddChildForms) {
  engine::GameObject* parent = Go("parent");
  parent->set_layer(5);
  engine::GameObject* tmpl = Go("tmpl");
  // A position other than zero lets the checks below tell kept local values from reset ones.
  tmpl->transform()->set_localPosition({1, 2, 3});
  Add<engine::BoxCollider>(tmpl, "tmplBox");

  EXPECT_EQ(Text("parent:AddChild().name"), "New GameObject");
  // Index 1 is the child that the check above has just created, so this line must follow it. The
  // child has taken layer 5 from its parent.
  EXPECT_EQ(Text("parent:GetAllChild()[1].gameObject.layer"), "5");
  // A number serves as a name in its text form: 3 gives "3" and 1.5 gives "1.5".
  EXPECT_EQ(Text("parent:AddChild(3).name"), "3");
  EXPECT_EQ(Text("parent:AddChild(1.5).name"), "1.5");
  EXPECT_EQ(Text("parent:AddChild('named', true).transform.parent == parent.transform"), "true");
  // The flag after a name must be a real boolean; 1 is refused rather than read as true.
  EXPECT_EQ(ErrorOf("parent:AddChild('named', 1)"), "boolean expected, got number");

  // A template keeps its name and local values unless told otherwise.
  Run("copy = parent:AddChild(tmpl)");
  EXPECT_EQ(Text("copy.name"), "tmpl");
  EXPECT_EQ(Vec("copy.transform.localPosition"), "1.000,2.000,3.000");
  EXPECT_EQ(Text("copy ~= tmpl and copy:GetCmp('BoxCollider') ~= nil"), "true");
  // A component stands for the object it sits on, so tmplBox copies the whole of tmpl. The true
  // flag then resets the position from (1, 2, 3) to zero.
  Run("reset = parent:AddChild(tmplBox, 'reset', true)");
  EXPECT_EQ(Text("reset.name"), "reset");
  EXPECT_EQ(Vec("reset.transform.localPosition"), "0.000,0.000,0.000");
  // With a template the flag comes after the name. The number 3 passes as a name, and the error is
  // about 'x'.
  EXPECT_EQ(ErrorOf("parent:AddChild(tmpl, 3, 'x')"), "boolean expected, got string");

  // A type value: an empty child carrying the component; the child comes back.
  Run("withBox = parent:AddChild(tCollider, 'withBox')");
  EXPECT_EQ(Text("withBox.name"), "withBox");
  EXPECT_EQ(Text("withBox:GetCmp('BoxCollider') ~= nil and withBox.transform.parent == parent.transform"), "true");

  // Counted after the successful forms above, so the comparison after the loop shows that no
  // refused argument left a child behind.
  const int before = parent->transform()->childCount();
  for (const char* nothing : {"nil", "{}", "dead", "true", "print"}) {
    SCOPED_TRACE(nothing);
    EXPECT_EQ(Results(std::string("parent:AddChild(") + nothing + ")"), "");
  }
  EXPECT_EQ(parent->transform()->childCount(), before);
}

// The steps build on one another: each expected position follows from the parent and local values
// left by the step before.
TEST_F(ExtendTransform, SetParentAndTheParentSetter) {
  engine::GameObject* p = Go("p");
  p->transform()->set_localPosition({10, 0, 0});
  engine::GameObject* q = Go("q");
  q->transform()->set_localPosition({0, 5, 0});
  engine::GameObject* x = Go("x");
  x->transform()->set_localPosition({1, 1, 1});
  Add<engine::BoxCollider>(q, "qbox");

  // p is at (10, 0, 0), so keeping the world position (1, 1, 1) gives x the local position (-9, 1,
  // 1). The next step starts from that value.
  Run("x.tparent = p");  // the setter keeps world values
  EXPECT_EQ(x->transform()->parent(), p->transform());
  EXPECT_EQ(Vec("x.transform.position"), "1.000,1.000,1.000");
  // A component is accepted as the parent and stands for its object. The local (-9, 1, 1) under q
  // at (0, 5, 0) gives the world position (-9, 6, 1).
  Run("x:SetParent(qbox, false)");  // local values kept
  EXPECT_EQ(x->transform()->parent(), q->transform());
  EXPECT_EQ(Vec("x.transform.position"), "-9.000,6.000,1.000");
  Run("x:SetParent(p.transform, 'not a flag')");  // a non-boolean keeps world values
  EXPECT_EQ(Vec("x.transform.position"), "-9.000,6.000,1.000");
  Run("x:SetParent(nil)");
  EXPECT_EQ(x->transform()->parent(), nullptr);
  EXPECT_EQ(Text("x.tparent"), "nil");
  // The engine refuses a parent below the object, with its log line.
  Run("x:SetParent(p) p:SetParent(x)");
  EXPECT_EQ(p->transform()->parent(), nullptr);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 1);
}

TEST_F(ExtendTransform, SetLayerGoesDepthFirstThroughEveryDescendant) {
  engine::GameObject* root = Go("root");
  engine::GameObject* kid = Go("kid", root);
  engine::GameObject* grand = Go("grand", kid);
  engine::GameObject* other = Go("other", root);
  engine::GameObject* source = Go("source");
  source->set_layer(9);
  Add<engine::BoxCollider>(source, "sourceBox");
  // One digit for each object, in the order root, kid, grand, other. This reads clearly only while
  // the layers stay below 10.
  auto layers = [&] {
    return std::to_string(root->layer()) + std::to_string(kid->layer()) + std::to_string(grand->layer()) +
           std::to_string(other->layer());
  };
  Run("root:SetLayer(5)");
  EXPECT_EQ(layers(), "5555");
  // A component as the argument means the layer of its object, here 9. Only kid and grand change,
  // so "5555" becomes "5995".
  Run("kid:SetLayer(sourceBox)");
  EXPECT_EQ(layers(), "5995");
  Run("root:SetLayer('UI')");
  EXPECT_EQ(layers(), std::string(4, static_cast<char>('0' + engine::LayerMask::NameToLayer("UI"))));
  Run("kid:SetLayer(source)");
  EXPECT_EQ(layers(), "5995");
  // An unknown name gives the engine's -1, which it refuses with a log line each.
  const int errors = log_.Count(engine::LogType::Error) + log_.Count(engine::LogType::Warning);
  Run("root:SetLayer('NoSuchLayer')");
  EXPECT_EQ(layers(), "5995");
  EXPECT_GT(log_.Count(engine::LogType::Error) + log_.Count(engine::LogType::Warning), errors);
  EXPECT_EQ(ErrorOf("root:SetLayer(dead)"),
            "SetLayer(GameObject/Component, GameObject/Component/nullm, bool) the second param must be string or "
            "number or GameObject/Component");
}

TEST_F(ExtendTransform, LocalValuesOnObjectsAndComponents) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  go->transform()->set_localPosition({1, 2, 3});
  // Writing one axis through a component changes the shared transform and leaves the other two
  // axes alone: (1, 2, 3) becomes (1, 3.5, 3).
  Run("box.localY = 3.5");
  EXPECT_EQ(Vec("go.localPosition"), "1.000,3.500,3.000");
  EXPECT_EQ(Text("go.localX == box.localX and box.localX == 1"), "true");
  Run("go.localX = '7'");  // a numeric string is a number to the checked reader
  Run("box.localZ = -1");
  EXPECT_EQ(Vec("box.localPosition"), "7.000,3.500,-1.000");
  Run("go.localPosition = Vector3.New(4, 5, 6)");
  EXPECT_EQ(Vec("box.transform.localPosition"), "4.000,5.000,6.000");
  Run("box.localScale = Vector3.New(2, 2, 1)");
  EXPECT_EQ(Vec("go.localScale"), "2.000,2.000,1.000");
  Run("go.localEuler = Vector3.New(0, 0, 90)");
  EXPECT_EQ(Vec("box.localEuler"), "0.000,0.000,90.000");
}

// Pointer at (150, 75) on a 200 x 100 screen; the receiver at world (1, 1, 0).
class ExtendPointer : public ExtendTransform {
 protected:
  // The old screen size is saved before it is changed, so that TearDown can put it back. A frame
  // is stepped after the pointer moves and before any test reads it.
  void SetUp() override {
    ExtendTransform::SetUp();
    oldW_ = engine::Screen::width();
    oldH_ = engine::Screen::height();
    engine::Screen::SetSize(200, 100);
    engine::Input::MovePointer({150, 75});
    player.Step(0.02f);
    engine::GameObject* go = Go("go");
    go->transform()->set_position({1, 1, 0});
  }
  // Screen size and pointer are static engine state that outlives the test, so they are restored
  // here, before the base fixture is taken down.
  void TearDown() override {
    engine::Screen::SetSize(oldW_, oldH_);
    engine::Input::Reset();
    ExtendTransform::TearDown();
  }
  // Makes a camera ten units in front of the receiver's plane and publishes it as `cam`. Both
  // projections are set up, but only the chosen one applies: size 5 on a 2:1 screen shows half
  // extents of 10 by 5. Only a camera tagged as main is found by calls that name no camera.
  engine::Camera* MakeCamera(bool orthographic, bool main) {
    engine::GameObject* go = engine::GameObject::Create("cam").Get();
    if (main) go->set_tag(std::string(engine::Camera::kMainCameraTag));
    go->transform()->set_position({0, 0, -10});
    auto* cam = go->AddComponent<engine::Camera>().Get();
    cam->set_orthographic(orthographic);
    cam->set_orthographicSize(5);
    cam->set_fieldOfView(90);
    Global("cam", cam);
    return cam;
  }
  int32_t oldW_ = 0;
  int32_t oldH_ = 0;
};

TEST_F(ExtendPointer, WithoutACameraPixelsComeUnchanged) {
  // Raw pixels come back even though the receiver is at (1, 1, 0): without a camera its position
  // is not subtracted.
  for (const char* call : {"go:GetMousePos(nil)", "go:GetMousePos()", "go.mousePos"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Vec(call), "150.000,75.000,0.000");
  }
  Run("lo, hi = go:GetScreen(nil)");
  EXPECT_EQ(Vec("lo") + " " + Vec("hi"), "0.000,0.000,0.000 200.000,100.000,0.000");
  Run("lo, hi = go:GetScreen()");  // no main camera
  EXPECT_EQ(Vec("lo") + " " + Vec("hi"), "0.000,0.000,0.000 200.000,100.000,0.000");
}

TEST_F(ExtendPointer, AnOrthographicCameraMapsIntoTheReceiversSpace) {
  MakeCamera(true, false);
  // Viewport (0.75, 0.75): world (5, 2.5) at the receiver's depth.
  EXPECT_EQ(Vec("go:GetMousePos(cam)"), "4.000,1.500,0.000");
  EXPECT_EQ(Vec("go.mousePos"), "150.000,75.000,0.000");  // not the main camera
  // The view spans (-10, -5) to (10, 5) in the world. Less the receiver's (1, 1), the corners are
  // (-11, -6) and (9, 4), the lower left first.
  Run("lo, hi = go:GetScreen(cam)");
  EXPECT_EQ(Vec("lo") + " " + Vec("hi"), "-11.000,-6.000,0.000 9.000,4.000,0.000");
}

TEST_F(ExtendPointer, APerspectiveMainCameraMapsAtTheReceiversDepth) {
  MakeCamera(false, true);
  // Ten units away with a 90 degree view: half extents 20 by 10.
  for (const char* call : {"go:GetMousePos()", "go.mousePos", "go:GetMousePos(cam)"}) {
    SCOPED_TRACE(call);
    // The pointer is halfway from the centre to the right and top edges, at world (10, 5). Less
    // the receiver's (1, 1) that is (9, 4).
    EXPECT_EQ(Vec(call), "9.000,4.000,0.000");
  }
  // The same subtraction on the corners: (-20, -10) and (20, 10) become (-21, -11) and (19, 9).
  Run("lo, hi = go:GetScreen()");
  EXPECT_EQ(Vec("lo") + " " + Vec("hi"), "-21.000,-11.000,0.000 19.000,9.000,0.000");
}

}  // namespace
}  // namespace orlith
