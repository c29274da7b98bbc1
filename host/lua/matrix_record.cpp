#include "host/lua/matrix_record.h"

#include <memory>
#include <string>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/reflection.h"
#include "platform/script/record.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using engine::Matrix4x4;

constexpr const char* kClass = "Engine.Matrix4x4";

// The entries by name and the point and direction products. Declared here, where
// scripts meet the matrix, so the math header that nearly every file includes
// stays free of the reflection machinery. The matrix-valued members are the
// class's own (below): a plain result of a reflected member would reach scripts
// as an opaque value, not as a record.
void Declare(engine::TypeReflection& t) {
  engine::Reflector<Matrix4x4> r(t);
  struct Entry {
    const char* name;
    float Matrix4x4::*member;
  };
  static constexpr Entry kEntries[] = {
      {"m00", &Matrix4x4::m00}, {"m01", &Matrix4x4::m01}, {"m02", &Matrix4x4::m02}, {"m03", &Matrix4x4::m03},
      {"m10", &Matrix4x4::m10}, {"m11", &Matrix4x4::m11}, {"m12", &Matrix4x4::m12}, {"m13", &Matrix4x4::m13},
      {"m20", &Matrix4x4::m20}, {"m21", &Matrix4x4::m21}, {"m22", &Matrix4x4::m22}, {"m23", &Matrix4x4::m23},
      {"m30", &Matrix4x4::m30}, {"m31", &Matrix4x4::m31}, {"m32", &Matrix4x4::m32}, {"m33", &Matrix4x4::m33},
  };
  for (const Entry& e : kEntries) r.Field(e.name, e.member);
  r.Method("MultiplyPoint", &Matrix4x4::MultiplyPoint);
  r.Method("MultiplyPoint3x4", &Matrix4x4::MultiplyPoint3x4);
  r.Method("MultiplyVector", &Matrix4x4::MultiplyVector);
}

const Matrix4x4& CheckMatrix(lua_State* L) {
  return *static_cast<const Matrix4x4*>(script::CheckRecord(L, 1, MatrixType(), kClass));
}

int GetInverse(lua_State* L) {
  PushMatrix(L, CheckMatrix(L).inverse());
  return 1;
}

int GetTranspose(lua_State* L) {
  PushMatrix(L, CheckMatrix(L).transpose());
  return 1;
}

int ToString(lua_State* L) {
  const std::string text = CheckMatrix(L).ToString();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

}  // namespace

const engine::Type& MatrixType() {
  static const engine::Type& type = engine::detail::MakePlainType(kClass, "Engine.CoreModule", Declare);
  return type;
}

void RegisterMatrixRecord(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedRecordClass(r, L, MatrixType(), kClass);
  r.Property("inverse", GetInverse);
  r.Property("transpose", GetTranspose);
  r.Metamethod("__tostring", ToString);
  r.EndClass();
}

void PushMatrix(lua_State* L, const engine::Matrix4x4& m) {
  script::PushOwnedRecord(L, std::make_shared<Matrix4x4>(m), MatrixType());
}

}  // namespace orlith
