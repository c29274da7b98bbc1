// components/toolkit/nui_lua_widget.h
#pragma once
// NUILuaWidget: a toolkit widget whose geometry comes from a script. At each fill
// it calls the function scripts stored in "OnFill" and appends the three arrays it
// returns (positions, uvs, colours), then two triangles per four vertices. It
// draws nothing without a main texture. The function is held in the main state;
// the hold goes with nil, a new function, the state's shutdown or the widget's
// end. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/script/state.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class NUILuaWidget : public toolkit::Widget {
  ENGINE_SCRIPT(NUILuaWidget, toolkit::Widget)

 public:
  engine::Ref<engine::Texture> mTexture;
  engine::Ref<engine::Shader> mShader;
  // The corners follow the filled vertices instead of the layout rectangle.
  bool isActualBounds = false;
  int mFuncRef = 0;
  std::shared_ptr<script::LuaState> mLuaState;
  engine::Vector3 mPosMin;
  engine::Vector3 mPosMax;

  const Corners& localCorners() const override;
  engine::Ref<engine::Material> material() const override { return mMat; }
  void set_material(engine::Ref<engine::Material> m) override;
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  void OnFill(toolkit::UIGeometry& geometry) override;

  // Releases the function and leaves the state's shutdown notice.
  void Dispose();
  // Takes a reference to the function at `index` of L (the main state's).
  void SetFunction(lua_State* L, int index, std::shared_ptr<script::LuaState> state);

  static void Register(lua_State* L);

 protected:
  void OnDestroy() override;

 private:
  // True when the draw call serves this widget alone and no material is set: a
  // new look goes straight to it.
  toolkit::DrawCall* OwnDrawCall() const;
  void ReadResults(lua_State* L, int top, toolkit::UIGeometry& g, int32_t firstVertex, int32_t firstIndex);

  int shutdownHandler_ = 0;
  bool unequalLogged_ = false;
  mutable Corners actualCorners_{};
};

}  // namespace orlith
