#include "session/progress_hub.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ProgressHub, "Orlith.ProgressHub", "Orlith.Core")

IProgress* ProgressHub::AsProgress(const engine::Ref<engine::ScriptBehaviour>& ref) {
  engine::ScriptBehaviour* b = ref.Get();
  return b ? dynamic_cast<IProgress*>(b) : nullptr;
}

void ProgressHub::Init() {
  if (cached_) return;
  mPros.clear();
  for (const auto& ref : mBehaviour) mPros.push_back(AsProgress(ref));
  cached_ = true;
}

const std::vector<IProgress*>& ProgressHub::Progress() {
  static const std::vector<IProgress*> kNone;
  if (mBehaviour.empty()) return kNone;
  Init();
  // A source destroyed since the cache was built reads as missing.
  for (size_t i = 0; i < mBehaviour.size() && i < mPros.size(); ++i)
    if (!mBehaviour[i].Live()) mPros[i] = nullptr;
  return mPros;
}

bool ProgressHub::Evaluate(float& progress) const {
  if (mBehaviour.empty()) {
    progress = 1;
    return true;
  }
  float sum = 0;
  bool all = true;
  for (const auto& ref : mBehaviour) {
    IProgress* p = AsProgress(ref);
    if (!p || p->isDone()) {
      sum += 1;
    } else {
      sum += p->process();
      all = false;
    }
  }
  if (all) {
    progress = 1;
    return true;
  }
  progress = sum / static_cast<float>(mBehaviour.size());
  return false;
}

bool ProgressHub::DoneAndProcess(float& progress) { return Evaluate(progress); }

float ProgressHub::process() const {
  float progress = 0;
  Evaluate(progress);
  return progress;
}

bool ProgressHub::isDone() const {
  float progress = 0;
  return Evaluate(progress);
}

bool ProgressHub::isTimeOut() const {
  return std::any_of(mBehaviour.begin(), mBehaviour.end(), [](const auto& ref) {
    IProgress* p = AsProgress(ref);
    return p && p->isTimeOut();
  });
}

std::string ProgressHub::processMsg() const {
  for (const auto& ref : mBehaviour) {
    IProgress* p = AsProgress(ref);
    if (p && !p->isDone()) return p->processMsg();
  }
  return {};
}

void ProgressHub::OnProgressJoin(IProgress* pro) {
  auto* component = dynamic_cast<engine::ScriptBehaviour*>(pro);
  if (!component || component->destroyed()) {
    engine::Log::Warning("OnProgressJoin, arg pro must be a script component");
    return;
  }
  engine::Transform* own = transform();
  engine::Transform* theirs = component->transform();
  if (!own || !theirs || !theirs->IsChildOf(own)) {
    engine::Log::Warning("OnProgressJoin, arg pro must be child of this");
    return;
  }
  engine::Ref<engine::ScriptBehaviour> ref(component);
  if (std::find(mBehaviour.begin(), mBehaviour.end(), ref) != mBehaviour.end()) return;
  auto empty = std::find_if(mBehaviour.begin(), mBehaviour.end(), [](const auto& r) { return !r.Live(); });
  if (empty != mBehaviour.end()) *empty = ref;
  else mBehaviour.push_back(ref);
  cached_ = false;
}

void ProgressHub::OnProgressLeave(IProgress* pro) {
  auto* component = dynamic_cast<engine::ScriptBehaviour*>(pro);
  if (!component || mBehaviour.empty()) return;
  engine::Ref<engine::ScriptBehaviour> ref(component);
  auto it = std::find(mBehaviour.begin(), mBehaviour.end(), ref);
  if (it == mBehaviour.end()) return;
  mBehaviour.erase(it);
  cached_ = false;
}

bool ProgressHub::ContainsProgress(IProgress* pro) const {
  auto* component = dynamic_cast<engine::ScriptBehaviour*>(pro);
  if (!component) return false;
  return std::find(mBehaviour.begin(), mBehaviour.end(), engine::Ref<engine::ScriptBehaviour>(component)) != mBehaviour.end();
}

}  // namespace orlith
