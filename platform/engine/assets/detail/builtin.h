// platform/engine/assets/detail/builtin.h
#pragma once
// Built-in resources (the black and white textures, the shaders) are never unloaded.

namespace engine {
class Object;
namespace detail {

bool IsBuiltinTexture(const Object* o);
bool IsBuiltinShader(const Object* o);
inline bool IsBuiltinResource(const Object* o) { return IsBuiltinTexture(o) || IsBuiltinShader(o); }

}  // namespace detail
}  // namespace engine
