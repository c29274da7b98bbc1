// PackTexture as scripts see it, on a bare state.

#include "assets/packing/lua/pack_texture_lua.h"

#include "platform/script/objects.h"
#include "tests/assets/packing/packing_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith::test {
namespace {

class PackTextureLuaTest : public LuaStateTest<PackingTest> {
 protected:
  // The packer's fixture comes up first, then the script state on top of it; TearDown undoes the
  // two in reverse, so the state never outlives the fixture.
  void SetUp() override {
    PackingTest::SetUp();
    OpenState([](lua_State* state) { PackTextureLua::Register(state); });
  }
  void TearDown() override {
    CloseState();
    PackingTest::TearDown();
  }
  void SetGlobal(const char* name, engine::Object* o) {
    script::PushObject(L, o);
    lua_setglobal(L, name);
  }
};

TEST_F(PackTextureLuaTest, SettingsReadBackAsStored) {
  // The order matters in one place: GetAllTexture has one slot for each allowed page, made or not,
  // so its length of 8 comes from the MaxPackQty stored just before.
  Run(R"(
    PackTexture.PackTextureSize = 4096
    assert(PackTexture.PackTextureSize == 2048)
    PackTexture.TextureMaxSize = 3
    assert(PackTexture.TextureMaxSize == 8)
    PackTexture.Padding = -5
    assert(PackTexture.Padding == 0)
    PackTexture.MaxPackQty = 12
    assert(PackTexture.MaxPackQty == 8)
    PackTexture.AllowRotation = true
    assert(PackTexture.AllowRotation == true)
    assert(PackTexture.ROTATION_DEG == 90)
    assert(PackTexture.GetTexture(-1) == nil and PackTexture.FirstTexture() == nil)
    assert(PackTexture.GetAllTexture().length == 8)
    local z = PackTexture.MATRIX_ZERO
    for _, k in ipairs({"m00","m01","m02","m10","m11","m12","m20","m21","m22"}) do assert(z[k] == 0, k) end
    assert(PackTexture.NormalMat ~= nil and PackTexture.RotationMat ~= nil)
  )");
}

TEST_F(PackTextureLuaTest, CallbackSeesFalseThenTrue) {
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  SetGlobal("holder", h);
  // The flags are kept as strings because table.concat does not accept booleans. Add makes the
  // first page and reports false at once; ReBuild only files a request.
  Run(R"(
    calls = {}
    local function listen(rebuild) calls[#calls + 1] = tostring(rebuild) end
    PackTexture.onPackTextureChanged = listen
    assert(PackTexture.onPackTextureChanged == listen, "reads back as the function")
    assert(PackTexture.Add(holder) == true)
    assert(PackTexture.GetTexture(0) ~= nil and PackTexture.GetTexture(0) == PackTexture.FirstTexture())
    PackTexture.ReBuild()
  )");
  // The rebuild runs at the end of the frame, so the script is split in two and the second call is
  // looked for only after this step.
  Step();
  Run(R"(
    assert(#calls == 2 and calls[1] == "false" and calls[2] == "true", table.concat(calls, ","))
    PackTexture.Remove(holder)
    PackTexture.onPackTextureChanged = nil
    assert(PackTexture.onPackTextureChanged == nil)
  )");
  EXPECT_EQ(h->last().index, -1);
}

TEST_F(PackTextureLuaTest, HolderArguments) {
  TestHolder* gone = NewHolder(PatternTexture(10, 10));
  SetGlobal("gone", gone);
  SetGlobal("plain", engine::GameObject::Create("plain").Get());
  // Destroyed only after it was made a global, so the script still holds a value for a dead
  // object. That counts like nil: Add returns false and Remove does nothing, with no error.
  engine::DestroyImmediate(gone->gameObject());
  Run(R"(
    assert(PackTexture.Add(nil) == false)
    assert(PackTexture.Add(gone) == false)
    PackTexture.Remove(nil)
    PackTexture.Remove(gone)
  )");
  struct Case {
    const char* code;
    const char* error;
  };
  // A live object of the wrong type is an error, unlike a dead holder. Leaving the argument out is
  // one too, although an explicit nil is accepted.
  const Case cases[] = {
      {"PackTexture.Add(42)", "invalid arguments to method: PackTexture.Add"},
      {"PackTexture.Add(plain)", "invalid arguments to method: PackTexture.Add"},
      {"PackTexture.Add()", "invalid arguments to method: PackTexture.Add"},
      {"PackTexture.Remove({})", "invalid arguments to method: PackTexture.Remove"},
      {"PackTexture.Remove(plain)", "invalid arguments to method: PackTexture.Remove"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(PackTextureLuaTest, ListenerErrorsAreLoggedAndAddStillPacks) {
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  SetGlobal("holder", h);
  // The assert inside the script shows that the listener's error does not travel through Add to
  // its caller.
  Run(R"(
    PackTexture.onPackTextureChanged = function() error("listener broke") end
    assert(PackTexture.Add(holder) == true)
  )");
  EXPECT_TRUE(Logged("listener broke"));
  EXPECT_EQ(h->last().index, 0);
}

}  // namespace
}  // namespace orlith::test
