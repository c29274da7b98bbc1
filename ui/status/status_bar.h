// ui/status/status_bar.h
#pragma once
// StatusBar: the class-wide bar for work in progress. It shows one progress at a
// time (its message and percentage), keeps the others in a ring, and hides when all
// are done or timed out. The class-wide part polls every second frame on the Timer;
// the scene holds one concrete instance (UIStatusBar) that draws it.
//
// Progresses are held two ways, never as bare pointers: the timed progresses made
// here (TP) are shared, and engine objects that report progress (assets) are weak
// handles, which count as done once the object is destroyed. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "core/callback.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class StatusBar : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(StatusBar, engine::ScriptBehaviour)

 public:
  class IProgressVar : public IProgress {
   public:
    virtual void Done(float delay) = 0;
    virtual void ResetTimeout() = 0;
    virtual void ResetTimeout(float timeout) = 0;
    virtual void SetProcess(float pro) = 0;
    virtual void SetProcessMsg(std::string msg) = 0;

   protected:
    ~IProgressVar() = default;
  };

  // Identifiers of the application's long steps, for the id of a timed progress.
  struct ID {
    static constexpr int32_t TEMP = 0, INIT = 1, CHECK_LINK = 2, CHECK_CLIENT = 3, LOAD_DB = 4, LOAD_SVR_LST = 5,
                             CONNECT = 6, LOGIN = 7, LOGOUT = 8, LOAD_SCENE = 9;
  };

  // The timed progress: done by Done(delay) or by its time-out, on real time.
  class TP final : public IProgressVar {
   public:
    TP(int32_t id, std::optional<std::string> msg, float timeout);
    int32_t id;
    float timeout;
    float timeoutExp;
    float doneExp;
    float mProgress = 0;
    std::optional<std::string> mMsg;

    float process() const override { return mProgress; }
    bool isDone() const override;
    bool isTimeOut() const override;
    std::string processMsg() const override { return mMsg.value_or(""); }
    void set_processMsg(std::string msg) override { mMsg = std::move(msg); }
    void Done(float delay) override;
    void ResetTimeout() override;
    void ResetTimeout(float t) override;
    void SetProcess(float pro) override { mProgress = pro; }
    void SetProcessMsg(std::string msg) override { mMsg = std::move(msg); }
  };

  // A held progress: shared, or an engine object read through a weak handle.
  class Progress {
   public:
    Progress() = default;
    Progress(std::shared_ptr<IProgress> shared) : shared_(std::move(shared)) {}
    template <class T>
      requires(std::is_base_of_v<engine::Object, T> && std::is_base_of_v<IProgress, T>)
    Progress(T* object) : object_(static_cast<engine::Object*>(object)) {}

    // Null when empty or destroyed.
    IProgress* Get() const;
    bool empty() const { return !shared_ && !object_.Raw(); }
    explicit operator bool() const { return !empty(); }
    // Done when reported so, or when its object is gone.
    bool isDone() const;
    const std::shared_ptr<IProgress>& shared() const { return shared_; }
    friend bool operator==(const Progress& a, const Progress& b) {
      return a.shared_ == b.shared_ && a.object_.Raw() == b.object_.Raw();
    }

   private:
    std::shared_ptr<IProgress> shared_;
    engine::Ref<engine::Object> object_;
  };

  static constexpr float DefaultTimeout = 10.0f;
  static constexpr int32_t kMaxQueue = 1024;

  static StatusBar* Instance();
  static const Progress& Current();

  static std::shared_ptr<IProgressVar> Show();
  static Progress Show(Progress progress, bool delay);
  static std::shared_ptr<IProgressVar> Show(std::string msg, float timeout, bool delay);
  static std::shared_ptr<IProgressVar> Show(int32_t id, float timeout, bool delay);
  static std::shared_ptr<IProgressVar> Show(int32_t id, std::string msg, float timeout, bool delay);
  static void Remove(int32_t id);
  static void Remove(const Progress& progress);
  static void Clear();
  static std::shared_ptr<IProgressVar> Get(int32_t id);

  // The waiting progresses, head first (for tests and the debug view).
  static std::vector<Progress> Waiting();
  static size_t QueueCapacity();
  static int32_t QueueHead();
  // Back to the state at start-up: nothing held, the step stopped. Tests.
  static void ResetForTests();

  virtual void SetActive(bool active);
  virtual void OnShow() = 0;
  virtual void OnProgress(IProgress& progress) = 0;
  virtual void OnHide() = 0;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static void UpdateBar();
  // The update step's identity on the Timer.
  static const Callback<void()>& UpdateStep();
  static std::shared_ptr<IProgressVar> ShowTP(int32_t id, std::optional<std::string> msg, float timeout, bool delay);
};

}  // namespace orlith
