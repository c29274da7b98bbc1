#include "platform/toolkit/controls/popup_list.h"

#include <exception>

#include "platform/engine/collider.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(PopupList, "Toolkit.PopupList", "Toolkit")
ENGINE_DEFINE_TYPE(PopupListItem, "Toolkit.PopupListItem", "Toolkit")

ENGINE_REFLECT(PopupList) {
  r.Field("items", &PopupList::items);
  r.Field("trueTypeFont", &PopupList::trueTypeFont);
  r.Field("fontSize", &PopupList::fontSize);
  r.Field("textColor", &PopupList::textColor);
  r.Field("padding", &PopupList::padding);
  r.Property("value", &PopupList::value, &PopupList::set_value);
  r.Method("Show", &PopupList::Show);
  r.Method("Close", &PopupList::Close);
  r.Method("OnClick", &PopupList::OnClick);
}

ENGINE_REFLECT(PopupListItem) {
  r.Field("index", &PopupListItem::index);
  r.Method("OnClick", &PopupListItem::OnClick);
}

PopupList* PopupList::current = nullptr;
bool PopupList::isOpen = false;

namespace {
bool IsUnder(const engine::GameObject* go, const engine::GameObject* root) {
  if (!go || !root) return false;
  for (const engine::Transform* t = go->transform(); t; t = t->parent()) {
    if (t->gameObject() == root) return true;
  }
  return false;
}
}  // namespace

void PopupList::Set(std::string v, bool notify) {
  if (v == value_) return;
  value_ = std::move(v);
  if (!notify) return;
  PopupList* previous = current;
  current = this;
  onChange.Execute();
  const std::string shown = value_;  // a listener may change the value
  onSelectionChange.RaiseEach([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      engine::Log::Exception(ex);
    } catch (...) {
      engine::Log::Exception("unknown exception in a selection listener");
    }
  }, shown);
  current = previous;
}

int32_t PopupList::selectedIndex() const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == value_) return static_cast<int32_t>(i);
  }
  return -1;
}

engine::Value PopupList::data() const {
  const int32_t i = selectedIndex();
  return i >= 0 && static_cast<size_t>(i) < itemData.size() ? itemData[static_cast<size_t>(i)] : engine::Value();
}

void PopupList::AddItem(std::string text) {
  engine::Value data(text);
  AddItem(std::move(text), std::move(data));
}

void PopupList::AddItem(std::string text, engine::Value data) {
  // Keep data at the same index as its text, whatever was stored before.
  if (itemData.size() < items.size()) itemData.resize(items.size());
  items.push_back(std::move(text));
  itemData.insert(itemData.begin() + static_cast<std::ptrdiff_t>(items.size() - 1), std::move(data));
}

void PopupList::Clear() {
  items.clear();
  itemData.clear();
}

void PopupList::Show() {
  if (!isActiveAndEnabled() || items.empty() || isDropDownOpen()) return;
  if (current && current != this && current->isDropDownOpen()) current->Close();

  engine::Ref<engine::GameObject> list = engine::GameObject::Create("Drop-down List");
  list->transform()->SetParent(transform(), false);
  list->set_layer(gameObject()->layer());
  dropDown_ = list;
  const int32_t depth = Widget::GetNextDepth(gameObject());
  const float row = static_cast<float>(fontSize) + padding;
  for (size_t i = 0; i < items.size(); ++i) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(items[i]);
    go->transform()->SetParent(list->transform(), false);
    go->set_layer(list->layer());
    float w = 0, h = row;
    if (trueTypeFont.Live()) {
      Label* label = go->AddComponent<Label>().Get();
      label->set_pivot(Pivot::Left);
      label->set_trueTypeFont(trueTypeFont);
      label->set_fontSize(fontSize);
      label->set_overflowMethod(Label::Overflow::ResizeFreely);
      label->set_color(textColor);
      label->set_depth(depth);
      label->set_text(items[i]);
      w = static_cast<float>(label->width());
      h = static_cast<float>(label->height());
    }
    // Placed last: a pivot change moves the transform to keep the corners.
    go->transform()->set_localPosition({0, -row * static_cast<float>(i + 1), 0});
    auto* box = go->AddComponent<engine::BoxCollider>().Get();
    box->set_center({w * 0.5f, 0, 0});
    box->set_size({w, h, 1});
    auto* item = go->AddComponent<PopupListItem>().Get();
    item->list = engine::Ref<PopupList>(this);
    item->index = static_cast<int32_t>(i);
  }
  current = this;
  isOpen = true;
  engine::Ref<PopupList> self(this);
  pressListener_ = OnGlobalPress().Add([self](engine::GameObject* pressed, bool down) {
    if (!down || !self.Live()) return;
    PopupList* me = self.Get();
    if (IsUnder(pressed, me->dropDown()) || pressed == me->gameObject()) return;
    me->Close();
  });
}

void PopupList::Close() { CloseDropDown(true); }

void PopupList::CloseDropDown(bool hide) {
  if (pressListener_) {
    OnGlobalPress().Remove(pressListener_);
    pressListener_ = 0;
  }
  if (dropDown_.Live()) {
    // Not while our own object is being switched off: the drop-down is under it
    // and goes dark with it.
    if (hide) dropDown_->SetActive(false);
    engine::Destroy(dropDown_.Get());
  }
  dropDown_ = {};
  if (current == this) isOpen = false;
}

void PopupList::OnClick() {
  if (!enabled()) return;
  if (isDropDownOpen()) {
    Close();
  } else {
    Show();
  }
}

void PopupList::Select(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  Set(items[static_cast<size_t>(index)], true);
  Close();
}

void PopupList::OnDisable() {
  // Hidden at once only when the component alone goes off.
  if (!destroying()) CloseDropDown(gameObject()->activeInHierarchy());
}

void PopupList::OnDestroy() {
  CloseDropDown(false);
  if (current == this) {
    current = nullptr;
    isOpen = false;
  }
}

void PopupListItem::OnClick() {
  if (list.Live()) list->Select(index);
}

}  // namespace toolkit
