/*
 * Draws a debug window whose pages hang in a tree of DirNode folders and FileNode leaves. Awake
 * builds the tree, Update fits the window to the screen, and OnDrawGui draws either the small
 * closed window or, through DrawDir, the tab rows and the chosen page. ConsoleWin fills its list
 * from a log handler whether or not it is drawn, and its Draw only filters and shows what is
 * there. The three counters must move together with the list, so records are added, recycled and
 * cleared along with them.
 */
#include "debug/debug_cmp.h"

#include <fmt/format.h>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "core/composite_format.h"
#include "platform/engine/gui/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"

namespace orlith {

ENGINE_DEFINE_TYPE(DebugCmp, "Orlith.DebugCmp", "Orlith.Debug")

namespace {

// Asserts and exceptions are folded into errors on arrival, so they share one counter, filter and
// colour.
bool IsErrorKind(engine::LogType type) {
  return type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
}

}  // namespace

// ---- page tree

void DirNode::AddFileNode(std::string_view path, std::shared_ptr<DebugWin> v) {
  if (!v || path.empty()) {
    engine::Log::Error("error");
    return;
  }
  // The parts view the caller's path and are copied into strings only when a node is made. "a//b"
  // gives "a", "" and "b".
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    size_t slash = path.find('/', from);
    parts.push_back(path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  // Walks down one folder per part, creating those not found. Children keep the order in which
  // they were added, which is also the order of the tabs.
  DirNode* dir = this;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    Node* found = nullptr;
    for (const auto& child : dir->ns) {
      if (child->nm == parts[i]) {
        found = child.get();
        break;
      }
    }
    if (!found) {
      if (last) {
        dir->ns.push_back(std::make_unique<FileNode>(std::string(parts[i]), std::move(v)));
        return;
      }
      auto next = std::make_unique<DirNode>(std::string(parts[i]));
      // The plain pointer is taken before ownership moves into the parent's list.
      DirNode* raw = next.get();
      dir->ns.push_back(std::move(next));
      dir = raw;
      continue;
    }
    auto* sub = dynamic_cast<DirNode*>(found);
    // Either the final name is taken or a page stands where a folder is needed. A folder made by
    // this call is empty and cannot lead here, so nothing has been added yet.
    if (last || !sub) {
      engine::Log::Error("error");
      return;
    }
    dir = sub;
  }
}

// ---- console page

ConsoleWin::Info& ConsoleWin::Info::Fill(engine::DateTime t, engine::LogType ty, std::string_view c,
                                         std::string_view s) {
  time = t;
  type = ty;
  // Assigning into the existing strings lets a recycled record reuse their memory.
  condition.assign(c);
  stackTrace.assign(s);
  return *this;
}

ConsoleWin::ConsoleWin() {
  // The handler captures this, so it must be removed before the object goes; the destructor does
  // that with the stored id.
  logHandler_ = engine::Log::AddMainThreadHandler(
      [this](std::string_view message, std::string_view stack, engine::LogType type) {
        OnLogMessageReceived(message, stack, type);
      });
}

ConsoleWin::~ConsoleWin() { engine::Log::RemoveHandler(logHandler_); }

// Called with 1 when a record arrives and -1 when one is dropped; types without a counter are
// ignored.
void ConsoleWin::SetInfoInc(engine::LogType type, int32_t inc) {
  switch (type) {
    case engine::LogType::Error: mErrorQty += inc; break;
    case engine::LogType::Warning: mWarningQty += inc; break;
    case engine::LogType::Log: mLogQty += inc; break;
    default: break;
  }
}

void ConsoleWin::OnLogMessageReceived(std::string_view condition, std::string_view stackTrace,
                                      engine::LogType type) {
  // Must come before counting: the record stores the folded type, so its later removal lowers the
  // same counter that it raised.
  if (IsErrorKind(type)) type = engine::LogType::Error;
  SetInfoInc(type, 1);
  InfoPtr info;
  // Once the list is over its limit, the oldest record is taken out and refilled for the new entry
  // instead of allocating another.
  if (static_cast<int32_t>(mInfos.size()) > mMaxQty) {
    info = std::move(mInfos.front());
    mInfos.pop_front();
    // Without this the selection would follow the recycled object and jump to the newest entry.
    if (mSltInfo == info) mSltInfo = nullptr;
    // The record still has its old type here; after Fill the wrong counter would go down.
    SetInfoInc(info->type, -1);
  } else {
    info = std::make_shared<Info>();
  }
  info->Fill(LocalNow(), type, condition, stackTrace);
  mInfos.push_back(std::move(info));
}

bool ConsoleWin::Passes(const Info& info) const {
  switch (info.type) {
    case engine::LogType::Error: return mHasErrorInfo;
    case engine::LogType::Warning: return mHasWarningInfo;
    // Anything that is neither error nor warning goes by the log filter.
    default: return mHasLogInfo;
  }
}

std::string ConsoleWin::LabelOf(const Info& info, bool selected) {
  const char* rgba = "ffffffff";
  if (info.type == engine::LogType::Error) rgba = "ff0000ff";
  if (info.type == engine::LogType::Warning) rgba = "ffeb04ff";
  const std::string_view c(rgba);
  const engine::Value args[] = {engine::Value(c.substr(0, 2)), engine::Value(c.substr(2, 2)),
                                engine::Value(c.substr(4, 2)), engine::Value(c.substr(6, 2)),
                                engine::Value(FormatDateTime(info.time, "[HH:mm:ss.fff]")),
                                engine::Value(info.condition)};
  // The message goes in as an argument, not as part of the format, so braces in it are not taken
  // for placeholders. A warning starts with "<color=#ffeb04ff>" followed by the time in brackets.
  std::string label = FormatComposite("<color=#{0}{1}{2}{3}>{4} {5}</color>", args);
  // Added after the closing tag, so the stack trace keeps the label's normal colour.
  if (selected) label += "\n" + info.stackTrace;
  return label;
}

void ConsoleWin::Draw() {
  using engine::Gui;
  Gui::BeginHorizontal();
  if (Gui::Button("Clear")) {
    // List, selection and counters are reset together; a selection left behind would keep its
    // record alive.
    mInfos.clear();
    mSltInfo = nullptr;
    mLogQty = mWarningQty = mErrorQty = 0;
  }
  mIsLockConScroll = Gui::Toggle(mIsLockConScroll, "保持最新");
  mHasLogInfo = Gui::Toggle(mHasLogInfo, "Log " + std::to_string(mLogQty));
  mHasWarningInfo = Gui::Toggle(mHasWarningInfo, "Warning " + std::to_string(mWarningQty));
  mHasErrorInfo = Gui::Toggle(mHasErrorInfo, "Error " + std::to_string(mErrorQty));
  Gui::EndHorizontal();

  Gui::BeginVertical("box");
  // The largest float asks for the bottom whatever the content's height. It is set on every draw
  // while the lock is on, so scrolling by hand only holds with the lock off.
  if (mIsLockConScroll) mConScrollPosition.y = 3.4028235e38f;
  mConScrollPosition = Gui::BeginScrollView(mConScrollPosition);
  // Over a copy: anything logged while laying out (a font warning) lands in the
  // list itself.
  const std::vector<InfoPtr> shown(mInfos.begin(), mInfos.end());
  for (const InfoPtr& info : shown) {
    // Filters only hide: the records stay in the list and in the counters.
    if (!Passes(*info)) continue;
    const bool selected = info == mSltInfo;
    Gui::BeginHorizontal();
    // Works like a radio button, since pressing the selected row selects it again. The empty label
    // matters: the "row N" command finds records by counting unlabelled toggles, so another one on
    // this page would shift the numbers.
    if (Gui::Toggle(selected, "", 20) != selected) mSltInfo = info;
    // Compares afresh, so a row just pressed shows its stack trace in the same pass.
    Gui::Label(LabelOf(*info, info == mSltInfo));
    Gui::EndHorizontal();
  }
  Gui::EndScrollView();
  Gui::EndVertical();
}

// ---- resource page

void ResWin::Draw() {
  using engine::Gui;
  Gui::BeginHorizontal();
  if (Gui::Button("刷新")) {
    // A snapshot, replaced only by this button; loading or releasing assets does not change the
    // rows.
    assets = std::make_shared<std::vector<engine::Ref<Asset>>>(AssetManager::GetAvailableAssets());
  }
  if (Gui::Button("Release Asset")) AssetManager::ReleaseAsset(100);
  Gui::EndHorizontal();
  Gui::BeginVertical("box");
  mScrollPosition = Gui::BeginScrollView(mScrollPosition);
  if (assets) {
    for (size_t i = 0; i < assets->size(); ++i) {
      const engine::Ref<Asset>& a = (*assets)[i];
      Gui::BeginHorizontal();
      Gui::Label(std::to_string(i), 240);
      // An asset may have gone since the snapshot. Its row then stays with an empty name, and the
      // other rows keep their numbers.
      Gui::Label(a.Live() ? a->mName : std::string());
      Gui::EndHorizontal();
    }
  }
  Gui::EndScrollView();
  Gui::EndVertical();
}

// ---- component

void DebugCmp::Awake() {
  mDir = std::make_unique<DirNode>("调试器");
  // console() looks this page up by name, so the two texts must stay the same.
  mDir->AddFileNode("控制台", std::make_shared<ConsoleWin>());
  mDir->AddFileNode("资源", std::make_shared<ResWin>());
}

// Dropping the tree also drops its share in the pages. Once the last owner of the console page is
// gone, its log handler is removed.
void DebugCmp::OnDestroy() { mDir.reset(); }

ConsoleWin* DebugCmp::console() const {
  if (!mDir) return nullptr;
  // Searches only the top level, where Awake puts the page.
  for (const auto& child : mDir->ns) {
    auto* file = dynamic_cast<FileNode*>(child.get());
    if (file && file->nm == "控制台") return dynamic_cast<ConsoleWin*>(file->val.get());
  }
  return nullptr;
}

void DebugCmp::Update() {
  const int32_t w = engine::Screen::width(), h = engine::Screen::height();
  // Lays out only when the size changes, so mWinRect otherwise keeps what the last window call
  // returned. The initial 0 by 0 makes the first update lay out.
  if (w == mWidth && h == mHeight) return;
  mWidth = w;
  mHeight = h;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  switch (engine::Input::deviceOrientation()) {
    case engine::DeviceOrientation::PortraitUpsideDown:
      // Takes the upper half of the screen: at 1080 by 1920 the window is 1020 by 930 at 30,30,
      // ending at the middle.
      mWinRect = engine::Rect(OFFSET, OFFSET, fw - 2 * OFFSET, fh * 0.5f - OFFSET);
      break;
    case engine::DeviceOrientation::LandscapeLeft:
    case engine::DeviceOrientation::LandscapeRight:
      // Takes the left half: at 1920 by 1080 the window is 930 by 1020 at 30,30.
      mWinRect = engine::Rect(OFFSET, OFFSET, fw * 0.5f - OFFSET, fh - 2 * OFFSET);
      break;
    default: mWinRect = engine::Rect(OFFSET, OFFSET, fw - 2 * OFFSET, fh - 2 * OFFSET); break;
  }
}

void DebugCmp::OnDrawGui() {
  using engine::Gui;
  // Until Update has seen the current size, mWinRect belongs to the old one, so this pass draws
  // nothing.
  if (mWidth != engine::Screen::width() || mHeight != engine::Screen::height()) return;
  // Also taken when there is no tree, which is why the open button tests mDir as well.
  if (!mIsOpen || !mDir) {
    mIconRect = Gui::Window(
        0, mIconRect,
        [this](int32_t) {
          if (Gui::Button("打开", 100, 40) && mDir) mIsOpen = true;
        },
        "调试器");
    return;
  }
  mWinRect = Gui::Window(0, mWinRect, [this](int32_t) { DrawDir(*mDir); }, mDir->nm);
}

// Follows the chosen tab of each folder downwards, drawing one tab row per level, until it reaches
// a page.
void DebugCmp::DrawDir(DirNode& root) {
  using engine::Gui;
  DirNode* dn = &root;
  while (dn) {
    std::vector<std::string> labels;
    labels.reserve(dn->ns.size());
    for (const auto& child : dn->ns) labels.push_back(child->nm);
    Gui::BeginHorizontal();
    // The index is kept in the node, so each folder remembers its tab when another branch is
    // shown.
    dn->idx = Gui::Toolbar(dn->idx, labels, 30);
    // Only the top row gets the close button. The rest of this pass is still drawn; the closed
    // window appears from the next one.
    if (dn == &root && Gui::Button("✕", 30, 30)) mIsOpen = false;
    Gui::EndHorizontal();
    // An empty folder has no valid index, so the walk ends after its tab row.
    if (dn->idx < 0 || dn->idx >= static_cast<int32_t>(dn->ns.size())) return;
    Node* selected = dn->ns[static_cast<size_t>(dn->idx)].get();
    if (auto* dir = dynamic_cast<DirNode*>(selected)) {
      dn = dir;
      continue;
    }
    if (auto* file = dynamic_cast<FileNode*>(selected); file && file->val) file->val->Draw();
    return;
  }
}

}  // namespace orlith
