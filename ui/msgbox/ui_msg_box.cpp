/*
 * Builds, lays out and animates the message box from canvas components. Each kind of component has
 * a slot vector and a count: slots below the count belong to the message on display, those above
 * it are spares parked under an inactive pool object. The base calls OnClear to park everything,
 * then the builders once per item, then OnShow, which sets the text, lays out and starts an
 * animator or tween. Clicks travel from UIMsgButton to OnClick, which turns the button into its
 * slot index for HandleClick. OnExit starts the hide animation and returns how long the base
 * should wait.
 */
#include "ui/msgbox/ui_msg_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ui_extend.h"
#include "core/ui_math.h"
#include "host/localization.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/toggle_group.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIMsgButton, "Orlith.UIMsgButton", "Orlith.UI")
ENGINE_REFLECT(UIMsgButton) {
  r.Field("mText", &UIMsgButton::mText, engine::Visibility::Protected);
  r.Method("Click", &UIMsgButton::Click);
}

ENGINE_DEFINE_TYPE(UIMsgBox, "Orlith.UIMsgBox", "Orlith.UI")
ENGINE_REFLECT(UIMsgBox) {
  r.Field("mRoot", &UIMsgBox::mRoot, engine::Visibility::Protected);
  r.Field("mMsg", &UIMsgBox::mMsg, engine::Visibility::Protected);
  r.Field("mButtons", &UIMsgBox::mButtons, engine::Visibility::Protected);
  r.Field("mToggles", &UIMsgBox::mToggles, engine::Visibility::Protected);
  r.Field("mInputs", &UIMsgBox::mInputs, engine::Visibility::Protected);
  r.Field("cmpSpace", &UIMsgBox::cmpSpace, engine::Visibility::Protected);
  r.Field("buttonSpace", &UIMsgBox::buttonSpace, engine::Visibility::Protected);
  r.Field("toggleSpace", &UIMsgBox::toggleSpace, engine::Visibility::Protected);
  r.Field("inputSpace", &UIMsgBox::inputSpace, engine::Visibility::Protected);
  r.Field("border", &UIMsgBox::border, engine::Visibility::Protected);
}

// ---- button

void UIMsgButton::Click() {
  // The check sits here because pointer, submit and reflected calls all come through Click.
  if (!IsActive() || !IsInteractable()) return;
  mOnClick.Raise(this);
}

void UIMsgButton::OnPointerClick(canvas::PointerEventData& e) {
  if (e.button != canvas::InputButton::Left) return;
  Click();
}

void UIMsgButton::OnSubmit(canvas::BaseEventData&) {
  Click();
  FlashSubmitted();
}

void UIMsgButton::ReleaseHeld() {
  mOnClick.Clear();
  mText = nullptr;
  canvas::Selectable::ReleaseHeld();
}

// ---- building

namespace {

// Hiding runs the scale from 1 to 0.6 at 2 per second and the alpha from 1 to 0 at 5 per second,
// 0.2 s each, so this leaves about 0.1 s for uneven frames.
constexpr float kTweenTime = 0.3f;
constexpr size_t kMaxSlots = 64;

template <class T>
std::string TypeName() {
  return std::string(T::StaticType().Name());
}

// A slot can still hold a component whose object is gone, so both are tested before a name or
// transform is read.
bool Live(const engine::Component* c) { return c && c->gameObject(); }

// Room for slot `at` in a pool that grows to 4 slots, then doubles up to 64; false,
// logged, past the last one.
template <class T>
bool MakeRoom(std::vector<engine::Ref<T>>& slots, size_t at, const std::string& what) {
  if (at < slots.size()) return true;
  if (at >= kMaxSlots) {
    engine::Log::Error("UIMsgBox OverflowException : " + what);
    return false;
  }
  // Sizes go 4, 8, 16, 32, 64: at = 4 gives 8 and at = 32 gives 64. New slots are null, and
  // references into the vector do not survive the call.
  slots.resize(at < 4 ? 4 : at < 32 ? 2 * at : kMaxSlots);
  return true;
}

// The slot at index after the search: a live component named cname found at or
// above index is swapped down to it; else the first free slot is. Null when the
// slot holds none (also past 64 slots, logged).
template <class T>
T* FindCmp(std::vector<engine::Ref<T>>& cmps, size_t index, std::string_view cname) {
  size_t a = index;
  while (a < cmps.size() && Live(cmps[a].Get()) && cmps[a]->gameObject()->name() != cname) ++a;
  if (!MakeRoom(cmps, a, TypeName<T>())) return nullptr;
  // Keeps used slots contiguous and in item order. With one slot in use in [btn_0, btn_0, btn_1],
  // a search for btn_1 stops at 2 and swaps it to 1, giving [btn_0, btn_1, btn_0]. If the search
  // stopped at a free slot instead, the swap moves a spare of another style out of the way.
  if (a != index) std::swap(cmps[a], cmps[index]);
  return Live(cmps[index].Get()) ? cmps[index].Get() : nullptr;
}

template <class T>
T* CreateCmp(const std::vector<engine::Ref<T>>& templates, int32_t style, const std::string& name) {
  if (templates.empty()) {
    engine::Log::Error("UIMsgBox prefab empty : " + TypeName<T>());
    return nullptr;
  }
  if (style < 0 || static_cast<size_t>(style) >= templates.size()) {
    engine::Log::Warning("UIMsgBox prefab style out of range : " + TypeName<T>() + "[" + std::to_string(style) + "]");
    // Template 0 stands in, but the component keeps the name of the requested style: with two
    // templates, style 9 yields a copy of the first named btn_9, which later requests for style 9
    // find again.
    style = 0;
  }
  const T* prefab = templates[static_cast<size_t>(style)].Get();
  if (!Live(prefab)) {
    engine::Log::Error("UIMsgBox prefab missing : " + TypeName<T>() + "[" + std::to_string(style) + "]");
    return nullptr;
  }
  T* made = engine::RefCast<T>(engine::Instantiate(prefab)).Get();
  if (!made) return nullptr;
  // FindCmp matches spares by this name, so it must encode the style.
  made->gameObject()->set_name(name);
  made->gameObject()->SetActive(true);
  return made;
}

// The component of this kind at the count in use, found in the pool by name or
// made from its template; the count grows when there is one.
template <class T>
T* NextCmp(std::vector<engine::Ref<T>>& cmps, int32_t& count, const std::vector<engine::Ref<T>>& templates,
           int32_t style, const std::string& name, bool& created) {
  created = false;
  const size_t index = static_cast<size_t>(count);
  T* cmp = FindCmp(cmps, index, name);
  if (!cmp) {
    // FindCmp returns null for a free slot and for a full pool alike. In a full pool the index is
    // past the end or its slot holds a live spare of another style, which must not be overwritten.
    if (index >= cmps.size() || Live(cmps[index].Get())) return nullptr;
    cmp = CreateCmp(templates, style, name);
    if (!cmp) return nullptr;
    cmps[index] = engine::Ref<T>(cmp);
    created = true;
  }
  // Counted only on success, so an item that could not be made takes no index and the following
  // ones move down by one.
  ++count;
  return cmp;
}

}  // namespace

UIMsgBox::UIMsgBox() = default;

engine::Transform* UIMsgBox::Pool() {
  if (!mPool) {
    engine::GameObject* pool = engine::GameObject::Create("_POOL_").Get();
    pool->transform()->SetParent(transform(), false);
    // Components parked under an inactive parent are neither drawn nor clickable, without changing
    // their own active flag.
    pool->SetActive(false);
    mPool = engine::Ref<engine::Transform>(pool->transform());
  }
  return mPool.Get();
}

void UIMsgBox::BuildButton(std::string_view txt, const MsgStyle* style) {
  const int32_t s = style ? style->Value(KEY_STYLE) : 0;
  bool created = false;
  UIMsgButton* btn = NextCmp(mBtns, mBtnSize, mButtons, s, "btn_" + std::to_string(s), created);
  if (!btn) return;
  // A reused button still has its listener; adding one at each build would report a single click
  // several times.
  if (created) btn->OnClick().Add([self = engine::Ref<UIMsgBox>(this)](UIMsgButton* b) {
    if (UIMsgBox* box = self.Get()) box->OnClick(b);
  });
  btn->transform()->SetParent(mRoot.Get(), false);
  btn->set_interactable(true);
  if (canvas::Text* label = btn->Text()) label->set_text(std::string(txt));
}

void UIMsgBox::BuildToggle(std::string_view txt, const MsgStyle* style) {
  const int32_t s = style ? style->Value(KEY_STYLE) : 0;
  bool created = false;
  canvas::Toggle* tgl = NextCmp(mTgls, mTglSize, mToggles, s, "tgl_" + std::to_string(s), created);
  if (!tgl) return;
  const bool grouped = style && style->Has(KEY_GROUP);
  engine::Transform* parent = grouped ? BuildToggleGroup(style->Value(KEY_GROUP)) : nullptr;
  // Group 0 and a failed group both end up directly under the root; the toggle then joins the
  // root's own ToggleGroup, if it has one.
  if (!Live(parent)) parent = mRoot.Get();
  tgl->transform()->SetParent(parent, false);
  engine::Ref<canvas::ToggleGroup> group;
  if (grouped && Live(parent)) group = parent->gameObject()->GetComponent<canvas::ToggleGroup>();
  // Set even when empty, or a reused toggle would stay in the group of an earlier message.
  tgl->set_group(group);
  // Presence of the key decides, not its number: "{t g2}" stores t as 0 and still starts the
  // toggle on.
  tgl->SetIsOnWithoutNotify(style && style->Has(KEY_TOGGLE));
  if (auto label = tgl->gameObject()->GetComponentInChildren<canvas::Text>(true)) label->set_text(std::string(txt));
}

void UIMsgBox::BuildInput(std::string_view txt, const MsgStyle* style) {
  const int32_t s = style ? style->Value(KEY_STYLE) : 0;
  bool created = false;
  canvas::InputField* ipt = NextCmp(mIpts, mIptSize, mInputs, s, "ipt_" + std::to_string(s), created);
  if (!ipt) return;
  ipt->transform()->SetParent(mRoot.Get(), false);
  const bool pwd = style && style->Has(KEY_PWD);
  // Both cases are written because a reused field may have held a password last time; the limit
  // below is rewritten for the same reason, with -1 for a missing or zero number.
  ipt->set_contentType(pwd ? canvas::InputField::ContentType::Password : canvas::InputField::ContentType::Standard);
  const int32_t limit = style ? style->Value(KEY_COUNT) : 0;
  ipt->set_characterLimit(limit > 0 ? limit : -1);
  if (auto* placeholder = engine::Cast<canvas::Text>(ipt->placeholder().Get())) {
    placeholder->set_text(txt.empty() ? std::string() : L::Format("请输入{0}", engine::Value(txt)));
  }
  for (engine::Transform* child : ipt->transform()->children()) {
    // Only direct children are searched, and the first one with this name ends the search.
    if (child->gameObject()->name() != "ttl") continue;
    if (auto title = child->gameObject()->GetComponent<canvas::Text>()) title->set_text(std::string(txt));
    break;
  }
}

// Returns the parent for toggles of one group number. For "{g1}A|{g1}B|{g2}C", A creates
// tgl_grp_1, B finds it and C creates tgl_grp_2. Only groups in use are matched by name; a spare
// is simply renamed, as groups have no styles.
engine::Transform* UIMsgBox::BuildToggleGroup(int32_t group) {
  engine::Transform* root = mRoot.Get();
  if (group == 0) return root;
  const std::string name = "tgl_grp_" + std::to_string(group);
  for (int32_t i = mTglGrpSize - 1; i >= 0; --i) {
    engine::Transform* t = mTglGroups[static_cast<size_t>(i)].Get();
    if (Live(t) && t->gameObject()->name() == name) return t;
  }
  const size_t count = static_cast<size_t>(mTglGrpSize);
  if (!MakeRoom(mTglGroups, count, "ToggleGroup")) return root;
  engine::Transform* t = mTglGroups[count].Get();
  if (Live(t)) {
    t->gameObject()->set_name(name);
  } else {
    engine::GameObject* go = engine::GameObject::Create(name).Get();
    go->AddComponent<canvas::RectTransform>();
    go->AddComponent<canvas::ToggleGroup>();
    t = go->transform();
    mTglGroups[count] = engine::Ref<engine::Transform>(t);
  }
  ++mTglGrpSize;
  t->SetParent(root, false);
  return t;
}

// Empties the used range from the top down. Components from index MAX_CACHE upwards are destroyed
// and their slots nulled; the rest move to the pool but keep their slots, where FindCmp can find
// them. The count ends at 0.
template <class T>
void UIMsgBox::ClearCmp(engine::Transform* pool, std::vector<engine::Ref<T>>& cmps, int32_t& count) {
  count = std::min(count, static_cast<int32_t>(cmps.size()));
  while (count > MAX_CACHE) {
    engine::Ref<T>& slot = cmps[static_cast<size_t>(--count)];
    if (Live(slot.Get())) engine::Destroy(slot->gameObject());
    slot = nullptr;
  }
  while (count > 0) {
    T* c = cmps[static_cast<size_t>(--count)].Get();
    if (Live(c)) c->transform()->SetParent(pool, false);
  }
}

void UIMsgBox::OnClear() {
  if (canvas::Text* msg = mMsg.Get()) msg->set_text("");
  engine::Transform* pool = Pool();
  ClearCmp(pool, mBtns, mBtnSize);
  ClearCmp(pool, mTgls, mTglSize);
  ClearCmp(pool, mIpts, mIptSize);
  // Groups go last: destroying a group object takes its children with it, so the toggles must have
  // moved to the pool first.
  ClearCmp(pool, mTglGroups, mTglGrpSize);
}

void UIMsgBox::OnClick(UIMsgButton* button) {
  // The index is looked up at click time, not stored in the listener, because a button can land in
  // another slot for each message. A parked button is not found and only logs.
  for (int32_t i = 0; i < mBtnSize; ++i) {
    if (mBtns[static_cast<size_t>(i)].Get() == button) {
      HandleClick(i);
      return;
    }
  }
  engine::Log::Warning("UIMsgBox Click UIButton invalid");
}

// ---- access

engine::Component* UIMsgBox::ButtonAt(int32_t index) const {
  // Bounded by the count rather than the vector size, so spares are not handed out.
  return index >= 0 && index < mBtnSize ? mBtns[static_cast<size_t>(index)].Get() : nullptr;
}
engine::Component* UIMsgBox::ToggleAt(int32_t index) const {
  return index >= 0 && index < mTglSize ? mTgls[static_cast<size_t>(index)].Get() : nullptr;
}
engine::Component* UIMsgBox::InputAt(int32_t index) const {
  return index >= 0 && index < mIptSize ? mIpts[static_cast<size_t>(index)].Get() : nullptr;
}

bool UIMsgBox::CheckToggle(int32_t index) const {
  const auto* t = static_cast<const canvas::Toggle*>(ToggleAt(index));
  return t && t->isOn();
}

std::optional<std::string> UIMsgBox::CheckInput(int32_t index) const {
  const auto* ipt = static_cast<const canvas::InputField*>(InputAt(index));
  // No such input gives nullopt, which callers can tell from an input left empty.
  if (!ipt) return std::nullopt;
  return ipt->text();
}

// ---- animation

engine::Animator* UIMsgBox::UsableAnimator() const {
  engine::Animator* anim = gameObject()->GetComponent<engine::Animator>().Get();
  return anim && anim->isActiveAndEnabled() && anim->isBound() ? anim : nullptr;
}

void UIMsgBox::StopTween() {
  // Two tweens running together would both write scale and alpha each frame.
  if (mTween) StopCoroutine(mTween);
  mTween = {};
}

void UIMsgBox::ApplyTween(float scale, float alpha) {
  if (canvas::RectTransform* root = mRoot.Get()) root->set_localScale({scale, scale, scale});
  if (auto fader = gameObject()->GetComponent<canvas::CanvasGroup>()) fader->set_alpha(alpha);
}

void UIMsgBox::StartTween(bool isShow) {
  // A box under an inactive parent runs no routine: show or hide it at once
  // rather than leave it half faded.
  if (!gameObject()->activeInHierarchy()) {
    ApplyTween(isShow ? 1.0f : 0.6f, isShow ? 1.0f : 0.0f);
    return;
  }
  mTween = StartCoroutine(OnTween(isShow));
}

engine::Routine UIMsgBox::OnTween(bool isShow) {
  engine::Ref<canvas::CanvasGroup> fader = gameObject()->GetComponent<canvas::CanvasGroup>();
  float scale = 0.6f, alpha = 0;
  if (!isShow) {
    // Hiding starts from the present values, so closing a box that is still fading in does not
    // make it jump; showing starts from 0.6 and 0.
    scale = mRoot ? mRoot->localScale().x : 1.0f;
    alpha = fader ? fader->alpha() : 0.0f;
  }
  const float scaleEnd = isShow ? 1.0f : 0.6f, alphaEnd = isShow ? 1.0f : 0.0f;
  for (;;) {
    // Unscaled time keeps the box moving while the game's time scale is 0.
    const float dt = engine::Time::unscaledDeltaTime();
    if (isShow) {
      scale = std::min(scale + 2 * dt, scaleEnd);
      alpha = std::min(alpha + 5 * dt, alphaEnd);
    } else {
      scale = std::max(scale - 2 * dt, scaleEnd);
      alpha = std::max(alpha - 5 * dt, alphaEnd);
    }
    ApplyTween(scale, alpha);
    // The min and max above return the end value itself once it is reached, so comparing floats
    // for equality works here. Without a canvas group only the scale decides.
    if (scale == scaleEnd && (!fader || alpha == alphaEnd)) co_return;
    co_await engine::NextFrame{};
  }
}

void UIMsgBox::OnShow(const std::string& msg) {
  StopTween();
  engine::Animator* anim = UsableAnimator();
  if (anim) {
    // A trigger stays set until a transition consumes it, so one left from an interrupted show or
    // hide could fire later.
    anim->ResetTrigger("Show");
    anim->ResetTrigger("Hide");
  }
  if (canvas::Text* text = mMsg.Get()) text->set_text(msg);
  // Must follow set_text, since the layout measures the text the component holds.
  OnLayout();
  if (anim) {
    anim->SetTrigger("Show");
  } else {
    StartTween(true);
  }
}

float UIMsgBox::OnExit() {
  StopTween();
  engine::Animator* anim = UsableAnimator();
  if (!anim) {
    StartTween(false);
    return kTweenTime;
  }
  anim->ResetTrigger("Show");
  anim->ResetTrigger("Hide");
  anim->SetTrigger("Hide");
  float longest = 0;
  for (int32_t layer = 0; layer < anim->layerCount(); ++layer) {
    // Takes the longest non-looping state over all layers, counting the next state as well as the
    // current one. A state of 0.5 s at speed 2 counts as 0.25 s; a negative speed gives a negative
    // time, which never exceeds the initial 0.
    for (const engine::AnimatorStateInfo& info :
         {anim->GetCurrentAnimatorStateInfo(layer), anim->GetNextAnimatorStateInfo(layer)}) {
      if (info.loop) continue;
      const float t = info.length / info.speed;
      // A state at speed 0 never ends: it cannot hold the queue for good.
      if (std::isfinite(t)) longest = std::max(longest, t);
    }
  }
  return longest;
}

// ---- layout

template <class T>
std::vector<engine::Transform*> UIMsgBox::Transforms(const std::vector<engine::Ref<T>>& cmps, int32_t count) const {
  std::vector<engine::Transform*> out;
  for (int32_t i = 0; i < count; ++i) {
    // Dead components are left out, so the layout closes up instead of leaving a gap.
    if (T* c = cmps[static_cast<size_t>(i)].Get(); Live(c)) out.push_back(c->transform());
  }
  return out;
}

void UIMsgBox::OnLayout() {
  canvas::RectTransform* root = mRoot.Get();
  canvas::Text* text = mMsg.Get();
  if (!root || !text) return;
  engine::Vector2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  if (canvas::Canvas* canvas = canvas::Canvas::Of(transform())) {
    const engine::Rect px = canvas->rootCanvas()->pixelRect();
    screen = {px.width, px.height};
  }
  const float w = screen.x, h = screen.y;
  // Portrait screens allow 80% of the width, landscape ones 60%: 1080 x 1920 gives 864 and 1920 x
  // 1080 gives 1152.
  const float maxWidth = std::ceil(w <= h ? w * 0.8f : w * 0.6f);

  text->set_horizontalOverflow(canvas::HorizontalWrapMode::Wrap);
  text->set_verticalOverflow(canvas::VerticalWrapMode::Overflow);
  const engine::Vector2 textSize = UIExtend::GetTextSize(*text, text->text(), maxWidth);
  auto* textRect = engine::Cast<canvas::RectTransform>(text->transform());
  if (textRect) textRect->set_sizeDelta(textSize);
  engine::Vector2 content = textSize;
  mTRects.clear();

  if (mBtnSize > 0) {
    // Text counts for at most 70% of the screen height in the box size: at h = 1000, a text 900
    // high adds 700. The text's own rect keeps its full size.
    content.y = std::min(content.y, 0.7f * h);
    // The call order is the stacking order from top to bottom, as each call starts at content.y
    // and increases it. The pivot aligns a component in its cell: 1 right, 0 left, 0.5 centred.
    if (mIptSize > 0) LayoutCmp(Transforms(mIpts, mIptSize), maxWidth, 1.0f, inputSpace, content);
    if (mTglSize > 0) LayoutCmp(Transforms(mTgls, mTglSize), maxWidth, 0.0f, toggleSpace, content);
    LayoutCmp(Transforms(mBtns, mBtnSize), maxWidth, 0.5f, buttonSpace, content);
  }

  const engine::Vector2 pivot = root->pivot();
  // The border holds left, bottom, right and top in x, y, z and w.
  const float bw = content.x + border.x + border.z, bh = content.y + border.y + border.w;
  root->set_sizeDelta({bw, bh});
  // Keeps the box centred on its parent's origin whatever its pivot: with pivot.y = 0 and a height
  // of 240, y is -120.
  root->set_localPosition({(pivot.x - 0.5f) * bw, (pivot.y - 0.5f) * bh, 0});
  if (textRect) {
    const engine::Rect r = textRect->rect();
    textRect->set_localPosition(
        {border.x - r.xMin() - pivot.x * bw, (1 - pivot.y) * bh - border.w - r.yMax(), 0});
  }
  // b is the horizontal middle of the content area and t its top edge, both relative to the root's
  // pivot. Borders of 30 left and 10 right move the middle 10 to the right.
  const float b = (0.5f - pivot.x) * bw + (border.x - border.z) * 0.5f;
  const float t = (1 - pivot.y) * bh - border.w;
  // Positions are applied only now because b and t depend on the final box size, known once all
  // rows are laid out.
  for (auto it = mTRects.rbegin(); it != mTRects.rend(); ++it) {
    if (Live(it->transform)) it->transform->set_localPosition({b + it->x, t + it->y, 0});
  }
  mTRects.clear();
}

void UIMsgBox::LayoutCmp(const std::vector<engine::Transform*>& cmps, float maxWidth, float pivot,
                         engine::Vector2 space, engine::Vector2& size) {
  const int32_t count = static_cast<int32_t>(cmps.size());
  if (count < 1) return;
  const size_t first = mTRects.size();
  float cw = 0, ch = 0;
  for (engine::Transform* c : cmps) {
    const engine::Rect r = UIMath::CalculateUIRect(mRoot.Get(), c, false, true);
    // x and y hold the measured corner at first; the last loop replaces them with the local
    // position to apply, still lacking b and t.
    mTRects.push_back({c, r.x, r.y, r.width, r.height});
    cw = std::max(cw, r.width);
    ch = std::max(ch, r.height);
  }
  int32_t columns = count;
  if (count * cw + (count - 1) * space.x > maxWidth) {
    // With maxWidth 864, three cells of 300 and a space of 20 need 940, so floor(884 / 320) = 2
    // columns, 2 rows and a block width of 620. The clamp keeps one column when a single cell is
    // wider than maxWidth.
    columns = std::clamp(static_cast<int32_t>(std::floor((maxWidth + space.x) / (cw + space.x))), 1, count);
  }
  const int32_t rows = (count + columns - 1) / columns;
  const float blockWidth = columns * cw + (columns - 1) * space.x;
  size.x = std::max(size.x, blockWidth);
  const float top = size.y;
  size.y += cmpSpace + rows * ch + (rows - 1) * space.y;
  for (int32_t i = 0; i < count; ++i) {
    TRect& rec = mTRects[first + static_cast<size_t>(i)];
    const int32_t col = i % columns, row = i / columns;
    // Targets for the lower left corner, from the middle and top of the content. For that 620
    // block the columns start at -310 and 10; a component 200 wide with pivot 0.5 moves 50 further
    // right. A short last row still starts at the first column.
    const float x = -blockWidth / 2 + col * (cw + space.x) + (cw - rec.w) * pivot;
    const float y = -(top + cmpSpace + ch) - row * (ch + space.y) + (ch - rec.h) * 0.5f;
    const engine::Vector3 lp = rec.transform->localPosition();
    const float cornerX = rec.x, cornerY = rec.y;
    // Shifts the local position by the distance from the measured corner to its target, so the
    // component's own pivot and parent need no separate handling.
    rec.x = lp.x + x - cornerX;
    rec.y = lp.y + y - cornerY;
  }
}

void UIMsgBox::ReleaseHeld() {
  mRoot = nullptr;
  mMsg = nullptr;
  mButtons.clear();
  mToggles.clear();
  mInputs.clear();
  mPool = nullptr;
  mBtns.clear();
  mTgls.clear();
  mIpts.clear();
  mTglGroups.clear();
  // The counts must drop with the vectors, because the accessors and OnClick index by count alone.
  mBtnSize = mTglSize = mIptSize = mTglGrpSize = 0;
  mTRects.clear();
  MsgBox::ReleaseHeld();
}

}  // namespace orlith
