/*
 * Adds downloads to the Lua web request class. GetAssetBundle, GetTexture and GetAudioClip build a
 * request, give it a handler for the expected kind of data and return it unsent, while Download
 * also sends it. The properties later look at the handler's actual type: a matching handler has
 * the object ready, otherwise textures and bundles are made from the raw bytes. Request and
 * Handler report a bad receiver by C++ exception, and the properties using them are registered
 * through script::Guarded.
 */
#include "host/lua/web_extend.h"

#include <stdexcept>
#include <string>

#include "core/engine_extend.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/web/media_handlers.h"
#include "platform/engine/web/web_request_object.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

using engine::WebRequestObject;

int Push(lua_State* L, engine::Ref<WebRequestObject> request) {
  script::PushObject(L, request.Get());
  return 1;
}

WebRequestObject& Request(lua_State* L) {
  WebRequestObject* r = script::CheckObject<WebRequestObject>(L, 1);
  if (!r) throw std::invalid_argument("Engine.WebRequest expected, got " + script::ShortTypeName(L, 1));
  return *r;
}

// The request's handler; a request without one is an error for the data members.
engine::DownloadHandler& Handler(lua_State* L) {
  engine::DownloadHandler* h = Request(L).request().downloadHandler();
  if (!h) throw std::runtime_error("the request has no download handler");
  return *h;
}

// Goes through 64 bits and keeps the low 32, because converting an out-of-range double straight to
// uint32_t is undefined. 4294967295 arrives unchanged and 4294967296 becomes 0.
uint32_t Unsigned(lua_State* L, int index) {
  return static_cast<uint32_t>(static_cast<uint64_t>(script::NumberToInt64(script::CheckNumber(L, index))));
}

int Download(lua_State* L) {
  script::CheckCount(L, 1);
  auto request = WebRequestObject::Get(std::string(script::CheckString(L, 1)));
  request->SendWebRequest();
  return Push(L, request);
}

int GetAssetBundle(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || n > 3) script::CountError(L);
  const std::string url(script::CheckString(L, 1));
  uint32_t version = 0, crc = 0;
  // With two arguments the second is the checksum, not the version: (url, 5) means version 0 and
  // crc 5, while (url, 2, 5) means version 2 and crc 5.
  if (n == 2) crc = Unsigned(L, 2);
  if (n == 3) {
    version = Unsigned(L, 2);
    crc = Unsigned(L, 3);
  }
  auto request = WebRequestObject::Get(url);
  // The casts keep the bit pattern, so a crc of 4294967295 is handed over as -1.
  request->request().set_downloadHandler(
      std::make_shared<engine::PackageHandler>(static_cast<int32_t>(version), static_cast<int32_t>(crc), url));
  return Push(L, request);
}

int GetTexture(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || n > 2) script::CountError(L);
  const std::string url(script::CheckString(L, 1));
  const bool nonReadable = n == 2 ? script::CheckBoolean(L, 2) : true;
  auto request = WebRequestObject::Get(url);
  // The script's flag says "not readable" and the handler takes the opposite, so GetTexture(url)
  // passes false.
  request->request().set_downloadHandler(std::make_shared<engine::TextureHandler>(!nonReadable));
  return Push(L, request);
}

int GetAudioClip(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || n > 2) script::CountError(L);
  const std::string url(script::CheckString(L, 1));
  const auto type = static_cast<engine::AudioType>(n == 2 ? script::CheckEnum(L, 2) : 0);
  auto request = WebRequestObject::Get(url);
  request->request().set_downloadHandler(std::make_shared<engine::AudioClipHandler>(type, url));
  return Push(L, request);
}

// Serves both the function "getTexture", which may carry a size, and the property "texture", so
// only an empty call is refused by count.
int TextureOf(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) script::CountError(L);
  engine::DownloadHandler& handler = Handler(L);
  // A texture handler already holds the result, so a width and height given by the script are
  // ignored.
  if (auto* t = dynamic_cast<engine::TextureHandler*>(&handler)) {
    script::PushObject(L, t->texture().Get());
    return 1;
  }
  // A missing size is 128 on its own axis: (request, 256) asks for 256 by 128. This path creates
  // and decodes a new texture on each call, so a script that needs it repeatedly should keep the
  // result.
  const int32_t width = n >= 2 ? script::CheckInteger(L, 2) : 128;
  const int32_t height = n >= 3 ? script::CheckInteger(L, 3) : 128;
  // Made at the asked size first: a body that is no image leaves that size.
  auto texture = engine::Texture2D::Create(width, height);
  texture->LoadImage(handler.data(), true);
  script::PushObject(L, texture.Get());
  return 1;
}

int Progress(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushnumber(L, Request(L).downloadProgress());
  return 1;
}

int BytesDownloaded(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushnumber(L, Request(L).downloadedBytes());
  return 1;
}

int Bytes(lua_State* L) {
  script::CheckCount(L, 1);
  const auto data = Handler(L).data();
  // Copies the whole body on each read; a script that loops over the bytes should read the
  // property once.
  script::PushArray(L, std::vector<uint8_t>(data.begin(), data.end()));
  return 1;
}

int Text(lua_State* L) {
  script::CheckCount(L, 1);
  script::PushString(L, Handler(L).text());
  return 1;
}

int AssetBundleOf(lua_State* L) {
  script::CheckCount(L, 1);
  WebRequestObject& request = Request(L);
  engine::DownloadHandler& handler = Handler(L);
  if (auto* p = dynamic_cast<engine::PackageHandler*>(&handler)) {
    script::PushObject(L, p->assetBundle().Get());
    return 1;
  }
  // Without a package handler the complete body is copied and loaded as a bundle from memory,
  // again on each read.
  const auto data = handler.data();
  auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data.begin(), data.end()), request.url());
  script::PushObject(L, bundle.Get());
  return 1;
}

int AudioClipOf(lua_State* L) {
  if (lua_gettop(L) == 0) script::CountError(L);
  engine::DownloadHandler& handler = Handler(L);
  if (auto* a = dynamic_cast<engine::AudioClipHandler*>(&handler)) {
    script::PushObject(L, a->audioClip().Get());
  } else {
    // Unlike textures and bundles, audio is not decoded from raw bytes: another handler gives nil.
    lua_pushnil(L);
  }
  return 1;
}

// The three error tests never fail on a wrong object: they give false.
template <bool (*Test)(const engine::WebRequest&)>
int ErrorTest(lua_State* L) {
  script::CheckCount(L, 1);
  // dynamic_cast turns both a null pointer and an object of another class into null, so the result
  // stays false.
  auto* r = dynamic_cast<WebRequestObject*>(script::ToObject(L, 1));
  bool result = false;
  if (r) {
    try {
      // request() is inside the try because it may throw as well. Only logic_error and its
      // subclasses become false; a runtime_error passes on to the caller.
      result = Test(r->request());
    } catch (const std::logic_error&) {
      result = false;  // an object without a request is no request either
    }
  }
  lua_pushboolean(L, result);
  return 1;
}

}  // namespace

void LuaWebExtend::Register(lua_State* L) {
  script::Registrar r(L);
  r.Function<&Download>("Download");
  r.Function<&GetAssetBundle>("GetAssetBundle");
  r.Function<&GetTexture>("GetTexture");
  r.Function<&GetAudioClip>("GetAudioClip");
  // Differs from "GetTexture" only in its first letter: that one takes a URL and builds a request,
  // this one takes a request and returns its texture.
  r.Function<&TextureOf>("getTexture");
  r.Property("progress", &script::Guarded<&Progress>);
  r.Property("bytesDownloaded", &script::Guarded<&BytesDownloaded>);
  r.Property("bytes", &script::Guarded<&Bytes>);
  r.Property("text", &script::Guarded<&Text>);
  r.Property("texture", &script::Guarded<&TextureOf>);
  r.Property("assetBundle", &script::Guarded<&AssetBundleOf>);
  r.Property("audioClip", &script::Guarded<&AudioClipOf>);
  // Each test is a template argument, so every property gets its own plain C function and no
  // upvalue has to carry the choice.
  r.Property("errNotFound", &script::Guarded<&ErrorTest<&EngineExtend::Is404NotFound>>);
  r.Property("errBadLen", &script::Guarded<&ErrorTest<&EngineExtend::IsBadFileLength>>);
  r.Property("errRes", &script::Guarded<&ErrorTest<&EngineExtend::HasGetResError>>);
}

}  // namespace orlith
