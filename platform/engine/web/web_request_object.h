// platform/engine/web/web_request_object.h
#pragma once
// Engine.WebRequest: a web request as an engine object, so scripts hold it with
// identity and a class. Its members are declared once in its reflection
// declaration (making, headers, sending, state, error, status, progress, release);
// the script host adds its own on the same class. Main thread only; destroying the
// object does not stop the request, Release does.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/web/web_request.h"

namespace engine {

class WebRequestObject : public Object {
  ENGINE_OBJECT(WebRequestObject, Object)

 public:
  explicit WebRequestObject(std::shared_ptr<WebRequest> request = nullptr) : request_(std::move(request)) {}

  // An idle GET of the url, as an object.
  static Ref<WebRequestObject> Get(std::string url);
  static Ref<WebRequestObject> Head(std::string url);

  // Throws std::logic_error for an object made without a request.
  WebRequest& request() const { return Req(); }

  std::string url() const { return Req().url(); }
  void SetRequestHeader(std::string name, std::string value) { Req().SetRequestHeader(name, value); }
  std::string GetResponseHeader(std::string name) const { return Req().GetResponseHeader(name); }
  void SendWebRequest() { Req().Send(); }
  bool isSent() const { return Req().isSent(); }
  bool isDone() const { return Req().isDone(); }
  // Empty while running and on success.
  std::string error() const { return Req().error().value_or(""); }
  int32_t responseCode() const { return static_cast<int32_t>(Req().responseCode()); }
  float downloadProgress() const { return Req().downloadProgress(); }
  double downloadedBytes() const { return static_cast<double>(Req().downloadedBytes()); }
  // Not named Release: that is the reference count of every engine object.
  void ReleaseRequest() { Req().Release(); }

 private:
  WebRequest& Req() const;
  std::shared_ptr<WebRequest> request_;
};

}  // namespace engine
