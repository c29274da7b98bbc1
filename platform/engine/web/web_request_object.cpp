/*
 * Registers WebRequestObject with the reflection system and wraps idle requests in such objects;
 * the instance members listed here reach the wrapped WebRequest through Req().
 */
#include "platform/engine/web/web_request_object.h"

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(WebRequestObject, "Engine.WebRequest", "Engine.CoreModule")

ENGINE_REFLECT(WebRequestObject) {
  r.StaticMethod("Get", [](std::string url) { return WebRequestObject::Get(std::move(url)); });
  r.StaticMethod("Head", [](std::string url) { return WebRequestObject::Head(std::move(url)); });
  r.Property("url", &WebRequestObject::url);
  r.Method("SetRequestHeader", &WebRequestObject::SetRequestHeader);
  r.Method("GetResponseHeader", &WebRequestObject::GetResponseHeader);
  r.Method("SendWebRequest", &WebRequestObject::SendWebRequest);
  r.Property("isSent", &WebRequestObject::isSent);
  r.Property("isDone", &WebRequestObject::isDone);
  r.Property("error", &WebRequestObject::error);
  r.Property("responseCode", &WebRequestObject::responseCode);
  r.Property("downloadProgress", &WebRequestObject::downloadProgress);
  r.Property("downloadedBytes", &WebRequestObject::downloadedBytes);
  // Callers by name see Release, yet this ends the transfer and leaves the object's reference
  // count alone. The request stays held, so isDone can still be read afterwards and gives true.
  r.Method("Release", &WebRequestObject::ReleaseRequest);
}

// With a null request_, the constructor's default, even reads such as isDone throw here. Const
// methods can still get a mutable request, since a const shared_ptr does not make its target
// const.
WebRequest& WebRequestObject::Req() const {
  if (!request_) throw std::logic_error("Engine.WebRequest: the object holds no request");
  return *request_;
}

Ref<WebRequestObject> WebRequestObject::Get(std::string url) {
  return New<WebRequestObject>(WebRequest::Get(std::move(url)));
}

Ref<WebRequestObject> WebRequestObject::Head(std::string url) {
  return New<WebRequestObject>(WebRequest::Head(std::move(url)));
}

}  // namespace engine
