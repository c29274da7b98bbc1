// session/progress_hub.h
#pragma once
// ProgressHub: one progress read over several sources (script components below the
// hub that implement IProgress). A missing source counts as done. Main thread only.

#include <string>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class ProgressHub : public engine::ScriptBehaviour, public IProgress {
  ENGINE_SCRIPT(ProgressHub, engine::ScriptBehaviour)

 public:
  // The sources; an entry whose component is gone counts as done.
  std::vector<engine::Ref<engine::ScriptBehaviour>> mBehaviour;

  void Init();
  // The sources, or empty when none.
  const std::vector<IProgress*>& Progress();
  virtual void OnProgressJoin(IProgress* pro);
  virtual void OnProgressLeave(IProgress* pro);
  virtual bool ContainsProgress(IProgress* pro) const;
  // No sources: 1 and true. Else every missing or done source counts 1, the others
  // their process; true (and 1) when all are done.
  virtual bool DoneAndProcess(float& progress);

  float process() const override;
  // The same rule as DoneAndProcess: done when every source is done or missing.
  bool isDone() const override;
  bool isTimeOut() const override;
  std::string processMsg() const override;
  void set_processMsg(std::string) override {}

 private:
  static IProgress* AsProgress(const engine::Ref<engine::ScriptBehaviour>& ref);
  bool Evaluate(float& progress) const;

  std::vector<IProgress*> mPros;
  bool cached_ = false;
};

}  // namespace orlith
