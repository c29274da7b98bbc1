// debug/debug_cmp.h
#pragma once
// DebugCmp: the on-device console, drawn with the immediate GUI. Closed it is a
// small window with an open button; open, a window whose top row is a tab strip
// over a tree of named pages: the console (the engine's log with counters, filters,
// colours and stack traces) and the resource page (the asset system's loaded assets
// and a release button). Labels are the product's texts, exactly. Scenes or scripts
// place the component; the framework never adds it by itself.
//
// The console collects main-thread log entries from its creation on, open or not;
// entries of other threads arrive at the next frame's start (platform log queue).
// What it shows is what was logged: answers that carry secrets are redacted where
// they are logged. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/value.h"

namespace orlith {

class Asset;
class DebugCmp;

class DebugWin {
 public:
  virtual ~DebugWin() = default;
  // Lays out the page's content in the current GUI group.
  virtual void Draw() = 0;
};

struct Node {
  explicit Node(std::string name) : nm(std::move(name)) {}
  virtual ~Node() = default;
  std::string nm;
};

struct FileNode final : Node {
  FileNode(std::string name, std::shared_ptr<DebugWin> v) : Node(std::move(name)), val(std::move(v)) {}
  std::shared_ptr<DebugWin> val;
};

struct DirNode final : Node {
  using Node::Node;
  std::vector<std::unique_ptr<Node>> ns;
  int32_t idx = 0;
  // A page under a '/'-separated path (empty parts are names too), making the
  // folders on the way; a missing page, an empty path, a name taken or a page in
  // the way logs "error" and adds nothing.
  void AddFileNode(std::string_view path, std::shared_ptr<DebugWin> v);
};

class ConsoleWin final : public DebugWin {
 public:
  struct Info {
    engine::DateTime time;
    engine::LogType type = engine::LogType::Log;
    std::string condition;
    std::string stackTrace;
    Info& Fill(engine::DateTime t, engine::LogType ty, std::string_view c, std::string_view s);
  };
  using InfoPtr = std::shared_ptr<Info>;

  ConsoleWin();
  ~ConsoleWin() override;
  ConsoleWin(const ConsoleWin&) = delete;
  ConsoleWin& operator=(const ConsoleWin&) = delete;

  void OnLogMessageReceived(std::string_view condition, std::string_view stackTrace, engine::LogType type);
  void SetInfoInc(engine::LogType type, int32_t inc);
  void Draw() override;
  // The row label of a record, rich colour markup included.
  static std::string LabelOf(const Info& info, bool selected);

  std::deque<InfoPtr> mInfos;
  InfoPtr mSltInfo;
  engine::Vector2 mConScrollPosition{0, 0};
  bool mIsLockConScroll = true;
  bool mHasLogInfo = true, mHasWarningInfo = true, mHasErrorInfo = true;
  int32_t mLogQty = 0, mWarningQty = 0, mErrorQty = 0;
  int32_t mMaxQty = 1000;

 private:
  bool Passes(const Info& info) const;
  int logHandler_ = 0;
};

class ResWin final : public DebugWin {
 public:
  void Draw() override;
  // None before the first refresh.
  std::shared_ptr<std::vector<engine::Ref<Asset>>> assets;
  engine::Vector2 mScrollPosition{0, 0};
};

class DebugCmp final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DebugCmp, engine::ScriptBehaviour)

 public:
  static constexpr int32_t OFFSET = 30;

  void DrawDir(DirNode& dn);

  std::unique_ptr<DirNode> mDir;
  bool mIsOpen = false;
  engine::Rect mIconRect{30, 30, 60, 60};
  engine::Rect mWinRect;
  int32_t mWidth = 0, mHeight = 0;

  // The console page of the tree (none once removed).
  ConsoleWin* console() const;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnDrawGui() override;
};

}  // namespace orlith
