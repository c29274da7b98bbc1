// The component atlas from Lua: its script class "Orlith.NUIAtlas" with the
// declared functions and properties, on the host's main state.

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "widgets/assets/nui_atlas.h"

namespace orlith::test {
namespace {

using NUIAtlasLuaTest = ComponentsTest;

TEST_F(NUIAtlasLuaTest, FunctionsAndPropertiesFromLua) {
  Start("");
  engine::Ref<NUIAtlas> a = Add<NUIAtlas>("atlas");
  engine::Ref<NUIAtlas> b = Add<NUIAtlas>("other");
  a->mSprites = {{.name = "btn_ok", .width = 20}, {.name = "Btn", .width = 9}, {.name = "icon"}};
  Run("atlas.pixelSize = 10");
  EXPECT_EQ(a->pixelSize(), 4);
  EXPECT_EQ(Value("atlas.pixelSize"), "4");
  EXPECT_EQ(Value("#atlas:GetListOfSprites()"), "3");
  Run("local l = atlas:GetListOfSprites('ok btn'); one = l[0]; count = #l");
  EXPECT_EQ(Value("one"), "btn_ok");
  EXPECT_EQ(Value("count"), "1");
  Run("atlas:SortAlphabetically()");
  EXPECT_EQ(a->mSprites[0].name, "Btn");
  EXPECT_EQ(Value("atlas:GetSprite('btn_ok') ~= nil"), "true");  // a record value, passed on as it is
  EXPECT_EQ(Value("atlas:GetSprite('none')"), "nil");
  EXPECT_EQ(Value("atlas.premultipliedAlpha"), "false");
  EXPECT_EQ(Value("atlas.texture"), "nil");
  Run("atlas.replacement = other");
  EXPECT_EQ(a->replacement().Raw(), b->face().Raw());
  EXPECT_EQ(Value("atlas:References(other)"), "true");
  EXPECT_EQ(Value("other:References(atlas)"), "false");
  Run("atlas.replacement = nil; atlas:MarkAsChanged(); atlas:MarkSpriteListAsChanged()");
  EXPECT_FALSE(a->replacement().Live());
  EXPECT_EQ(Value("#atlas.spriteList"), "3");
}

}  // namespace
}  // namespace orlith::test
