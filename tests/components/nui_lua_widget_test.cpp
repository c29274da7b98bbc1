// The script-filled widget: its fill read back from Lua on a panel's stepped
// frames, the colours' rounding, the actual bounds, the function held in the main
// state only, and the holds released by nil, the state's shutdown and the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/toolkit/nui_lua_widget.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/panel.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using test::ComponentsTest;

// Two quads and two more vertices, each list of equal length.
constexpr const char* kSixVertices = R"(
  function Six()
    local v, u, c = {}, {}, {}
    for i = 1, 6 do
      v[i] = Vector3(i, -i, 0)
      u[i] = Vector2(i / 10, 0)
      c[i] = Color(1.5, -0.2, 0.5, 1)
    end
    fills = (fills or 0) + 1
    return v, u, c
  end
)";

class NUILuaWidgetTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    Run(kSixVertices);
    root_ = engine::GameObject::Create("root");
    root_->AddComponent<toolkit::Panel>();
    engine::Ref<engine::GameObject> child = engine::GameObject::Create("w");
    child->transform()->SetParent(root_->transform(), false);
    widget_ = child->AddComponent<NUILuaWidget>();
    script::PushObject(L(), widget_.Get());
    lua_setglobal(L(), "w");
  }
  void TearDown() override {
    if (root_.Live()) root_->DestroyImmediate();
    ComponentsTest::TearDown();
  }
  void Texture() { widget_->set_mainTexture(engine::Texture2D::Create(2, 2)); }
  int Fills() { return std::stoi(Value("fills or 0")); }
  // A fill into a buffer of its own, as the panel's pass asks for one.
  void FillInto(toolkit::UIGeometry& g) { widget_->OnFill(g); }

  engine::Ref<engine::GameObject> root_;
  engine::Ref<NUILuaWidget> widget_;
};

TEST_F(NUILuaWidgetTest, WithoutTextureTheFunctionIsNeverCalled) {
  Run("w.OnFill = Six");
  Frame();
  Frame();
  EXPECT_EQ(Fills(), 0);
  EXPECT_FALSE(widget_->geometry().hasVertices());
}

TEST_F(NUILuaWidgetTest, PanelFramesFillQuadsAndRoundColours) {
  Texture();
  Run("w.OnFill = Six");
  Frame();
  Frame();
  ASSERT_GE(Fills(), 1);
  const toolkit::UIGeometry& g = widget_->geometry();
  ASSERT_EQ(g.verts().size(), 6u);
  EXPECT_EQ(g.verts()[5], engine::Vector3(6, -6, 0));
  EXPECT_EQ(g.uvs()[2].x, 0.3f);
  EXPECT_EQ(*g.mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  const engine::Color32 c = g.colors()[0];
  EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 0, 128, 255}));
  EXPECT_EQ(Value("w.OnFill == Six"), "true");
}

// A draw call that serves the widget alone takes a new texture or shader at once;
// with a material the widget is batched anew.
TEST_F(NUILuaWidgetTest, OwnDrawCallTakesTheNewLookStraight) {
  Texture();
  Run("w.OnFill = Six");
  Frame();
  Frame();
  toolkit::DrawCall* dc = widget_->drawCall();
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(dc->widgetCount, 1);
  engine::Ref<engine::Texture2D> next = engine::Texture2D::Create(4, 4);
  widget_->set_mainTexture(next);
  EXPECT_EQ(dc->mainTexture(), engine::Ref<engine::Texture>(next));
  EXPECT_EQ(widget_->mainTexture(), engine::Ref<engine::Texture>(next));
  engine::Ref<engine::Material> m = engine::Material::Create(engine::Shader::Find("Orlith/Toolkit/Transparent Colored"));
  widget_->set_shader(m->shader());
  ASSERT_TRUE(m->shader());
  EXPECT_EQ(dc->shader(), m->shader());
  widget_->set_material(m);
  EXPECT_EQ(widget_->mShader, nullptr);
  EXPECT_EQ(widget_->mainTexture(), engine::Ref<engine::Texture>(next));  // its own texture first
}

TEST_F(NUILuaWidgetTest, FillAppendsAfterWhatTheBufferHoldsAndCallsPostFill) {
  Texture();
  Run("w.OnFill = Six");
  std::vector<std::string> seen;
  widget_->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry* g, int32_t v, int32_t i) {
    seen.push_back(std::to_string(g->currentVertCount()) + " " + std::to_string(v) + " " + std::to_string(i));
  });
  toolkit::UIGeometry g;
  g.AddRichVert(engine::Vector3(), engine::Color32{}, 0, 0);
  g.AddTriangle(0, 0, 0);
  FillInto(g);
  EXPECT_EQ(seen, (std::vector<std::string>{"7 1 3"}));
  EXPECT_EQ(std::vector<int32_t>(g.mIndices->begin() + 3, g.mIndices->end()),
            (std::vector<int32_t>{1, 2, 3, 3, 4, 1}));
}

TEST_F(NUILuaWidgetTest, MissingAndEmptyResultsAddNothing) {
  Texture();
  for (const char* body : {"", "return nil, nil, nil", "return {}, {}", "return {}"}) {
    SCOPED_TRACE(body);
    Run(std::string("w.OnFill = function() ") + body + " end");
    toolkit::UIGeometry g;
    FillInto(g);
    EXPECT_EQ(g.currentVertCount(), 0);
    EXPECT_TRUE(g.uvs().empty());
    EXPECT_TRUE(g.colors().empty());
  }
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "NUILuaWidget"));
}

// Lists of other lengths, or an element of another type, would leave vertices
// without uvs or colours: the fill's share is cut back, logged once.
TEST_F(NUILuaWidgetTest, UnequalListsDrawNothingAndLogOnce) {
  Texture();
  struct Case {
    const char* body;
    const char* counts;
  };
  const Case cases[] = {
      {"return {Vector3(0,0,0), Vector3(1,0,0), Vector3(1,1,0), Vector3(0,1,0)}", "(4, 0, 0)"},
      {"return {Vector3(0,0,0)}, {Vector2(0,0), Vector2(1,1)}, {Color(1,1,1,1)}", "(1, 2, 1)"},
      {"return {Vector3(0,0,0), 5}, {Vector2(0,0)}, {Color(1,1,1,1)}", "(1, 1, 1)"},
      {"return {Vector3(0,0,0)}, {Vector2(0,0)}, {Vector2(1,1)}", "(1, 1, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Run(std::string("w.OnFill = function() ") + c.body + " end");
    toolkit::UIGeometry g;
    g.AddRichVert(engine::Vector3(9, 9, 9), engine::Color32{}, 0, 0);
    FillInto(g);
    EXPECT_EQ(g.currentVertCount(), 1);
    EXPECT_EQ(g.verts()[0], engine::Vector3(9, 9, 9));
    EXPECT_EQ(g.uvs().size(), 1u);
    EXPECT_EQ(g.colors().size(), 1u);
    EXPECT_EQ(g.currentIndicesCount(), 0);
  }
  int logged = 0;
  for (const engine::LogCapture::Entry& e : log_.Entries()) logged += e.message.find("NUILuaWidget") != std::string::npos;
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, std::string("lists differ ") + cases[0].counts));
}

TEST_F(NUILuaWidgetTest, ScriptErrorLeavesTheFillWithTheStackRestored) {
  Texture();
  Run("w.OnFill = function() error('fill broke') end");
  toolkit::UIGeometry g;
  const int top = lua_gettop(L());
  try {
    FillInto(g);
    ADD_FAILURE() << "no error";
  } catch (const script::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("fill broke"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L()), top);
  EXPECT_EQ(g.currentVertCount(), 0);
}

TEST_F(NUILuaWidgetTest, ActualBoundsFollowTheFilledVertices) {
  Texture();
  Run("w.OnFill = Six");
  toolkit::UIGeometry g;
  FillInto(g);
  const auto plain = widget_->localCorners();
  EXPECT_EQ(plain[0], engine::Vector3(-50, -50, 0));  // the layout rectangle
  widget_->isActualBounds = true;
  FillInto(g);
  // From index 0 of the buffer: both fills' vertices.
  const auto& corners = widget_->localCorners();
  EXPECT_EQ(corners[0], engine::Vector3(1, -6, 0));
  EXPECT_EQ(corners[1], engine::Vector3(1, -1, 0));
  EXPECT_EQ(corners[2], engine::Vector3(6, -1, 0));
  EXPECT_EQ(corners[3], engine::Vector3(6, -6, 0));
  widget_->transform()->set_localPosition(engine::Vector3(10, 0, 0));
  EXPECT_EQ(widget_->worldCorners()[0], engine::Vector3(11, -6, 0));
}

// Nil releases the hold and the shutdown notice; the shutdown after it does nothing.
TEST_F(NUILuaWidgetTest, NilReleasesThenShutdownDoesNothing) {
  Run("held = setmetatable({}, {__mode = 'k'}) local f = function() end held[f] = true w.OnFill = f");
  EXPECT_GT(widget_->mFuncRef, 0);
  EXPECT_EQ(widget_->mLuaState, LuaManager::mainState());
  Run("w.OnFill = 'text'");  // another value changes nothing
  EXPECT_GT(widget_->mFuncRef, 0);
  Run("w.OnFill = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(widget_->mFuncRef, 0);
  EXPECT_EQ(widget_->mLuaState, nullptr);
  EXPECT_EQ(Value("next(held)"), "nil");
  EXPECT_EQ(Value("w.OnFill"), "nil");
  LuaManager::mainState()->Dispose();
  EXPECT_EQ(widget_->mFuncRef, 0);
}

TEST_F(NUILuaWidgetTest, ShutdownReleasesTheHold) {
  Run("w.OnFill = Six");
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  main->Dispose();
  EXPECT_EQ(widget_->mFuncRef, 0);
  EXPECT_EQ(widget_->mLuaState, nullptr);
}

// The widget's end releases the hold and leaves the shutdown notice, which would
// otherwise reach a widget that is gone.
TEST_F(NUILuaWidgetTest, DestroyReleasesAndUnsubscribes) {
  Run("held = setmetatable({}, {__mode = 'k'}) local f = function() end held[f] = true w.OnFill = f");
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  root_->DestroyImmediate();
  Run("collectgarbage() collectgarbage()");
  EXPECT_EQ(Value("next(held)"), "nil");
  Run("w.OnFill = Six");  // a destroyed widget is skipped
  main->Dispose();        // reaches no widget
}

class NUILuaWidgetOtherStateTest : public NUILuaWidgetTest {
 protected:
  void SetUp() override {
    NUILuaWidgetTest::SetUp();
    other_ = script::LuaState::Create();
    NUILuaWidget::Register(other_->L());
    other_->Start();
    script::PushObject(other_->L(), widget_.Get());
    lua_setglobal(other_->L(), "w");
  }
  void TearDown() override {
    other_->Dispose();
    NUILuaWidgetTest::TearDown();
  }
  std::string OtherError(const std::string& code) { return test::ScriptErrorOf(*other_, code); }
  std::shared_ptr<script::LuaState> other_;
};

TEST_F(NUILuaWidgetOtherStateTest, AnotherStateReadsNilAndCannotSet) {
  Run("w.OnFill = Six");
  other_->DoString("seen = tostring(w.OnFill)", "test");
  lua_getglobal(other_->L(), "seen");
  EXPECT_STREQ(lua_tostring(other_->L(), -1), "nil");
  lua_pop(other_->L(), 1);
  // Its function would be stored under the main state's registry: refused.
  EXPECT_EQ(OtherError("w.OnFill = function() end"),
            "UILuaWidget.set_onFill(UILuaWidget w, LuaFunction onFill = nil), the function is not of the main "
            "State");
  EXPECT_EQ(Value("w.OnFill == Six"), "true");
  host_->DestroyImmediate();
  EXPECT_EQ(OtherError("w.OnFill = function() end"),
            "UILuaWidget.set_onFill(UILuaWidget w, LuaFunction onFill = nil), the State was Disposed");
  EXPECT_EQ(widget_->mFuncRef, 0);
}

}  // namespace
}  // namespace orlith
