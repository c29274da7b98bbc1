/*
 * Keeps one scene component alive for as long as downloads are listed. Create finds or makes that
 * host and queues tasks on it, while Update polls the tasks and retires the host once the list is
 * empty. Both go through the shared reference in Instance, and leaving_ tells them when the
 * recorded host no longer counts.
 */
#include "assets/web/web_down.h"

#include "core/engine_extend.h"
#include "platform/engine/game_object.h"

namespace orlith {

ENGINE_DEFINE_TYPE(WebDown, "Orlith.WebDown", "Orlith.Assets")

namespace {
engine::Ref<WebDown>& Instance() {
  // Allocated once and never deleted, so no destructor runs on it during process exit.
  static auto* instance = new engine::Ref<WebDown>();
  return *instance;
}
}  // namespace

engine::Ref<WebDown> WebDown::_Instance() { return Instance(); }

engine::Ref<WebDownTask> WebDown::Create(std::string_view url, std::string_view path) {
  if (url.empty() || path.empty()) return {};
  WebDown* host = Instance().Get();
  if (host && !host->Usable()) host = nullptr;
  if (host && host->list_) {
    for (const auto& task : *host->list_) {
      if (task.Live() && task->url() == url) return task;
    }
  }
  if (!host) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("WebDown");
    engine::Ref<WebDown> made = go->AddComponent<WebDown>();
    // Create gets here only without a usable host, so the test in Awake finds no rival and lets
    // the new component stay.
    Instance() = made;
    engine::DontDestroyOnLoad(go);
    host = made.Get();
  }
  engine::Ref<WebDownTask> task = WebDownTask::New(std::string(url), std::string(path), kBlock);
  if (!host->list_) {
    host->list_.emplace();
    host->list_->reserve(8);
  }
  host->list_->push_back(task);
  return task;
}

void WebDown::Awake() {
  WebDown* current = Instance().Get();
  if (current && current != this && current->Usable()) Leave();
}

void WebDown::Update() {
  if (leaving_) return;
  // A list emptied by the loop below is noticed only at the next Update; a Create in between still
  // reuses this host.
  if (!list_ || list_->empty()) {
    Leave();
    return;
  }
  auto& list = *list_;
  for (size_t i = 0; i < list.size() && i < static_cast<size_t>(MaxDownCount);) {
    // A copy, not a reference into the vector, which a change to the list during isDone could
    // leave dangling.
    engine::Ref<WebDownTask> task = list[i];
    if (!task.Live() || task->isDone()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void WebDown::Leave() {
  leaving_ = true;
  EngineExtend::DestructIfOnly(this);
}

}  // namespace orlith
