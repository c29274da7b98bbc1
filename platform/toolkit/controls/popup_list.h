// platform/toolkit/controls/popup_list.h
#pragma once
// PopupList: a drop-down of text items with one current selection (`value`).
// OnClick (from the event camera) opens the drop-down, a second click closes it.
// The open drop-down is a child object "Drop-down List" with one label per item
// (in `trueTypeFont`, `fontSize`), each with a box collider and a PopupListItem
// that selects it when clicked. A press anywhere else (the global press) closes it.
//
// `current` is the list whose drop-down is open, and the list whose change
// notification runs; `isOpen` tells whether a drop-down is open. Selecting a new
// value runs `onChange`, then `onSelectionChange` with the value; a throw from
// either is logged per call and the rest still run. `itemData` holds one value per
// item for the caller (same index). Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/value.h"
#include "platform/toolkit/controls/event_list.h"

namespace toolkit {

class PopupList : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(PopupList, engine::ScriptBehaviour)

 public:
  PopupList() = default;

  static PopupList* current;
  static bool isOpen;

  std::vector<std::string> items;
  std::vector<engine::Value> itemData;
  EventList onChange;
  engine::Event<const std::string&> onSelectionChange;

  engine::Ref<engine::Font> trueTypeFont;
  int32_t fontSize = 16;
  engine::Color textColor = engine::Color::white;
  // Extra pixels between item rows.
  float padding = 4;

  const std::string& value() const { return value_; }
  // Selects with notification.
  void set_value(std::string v) { Set(std::move(v), true); }
  // Selects; notifies only when the value changed and `notify` is set.
  void Set(std::string v, bool notify);
  // The selected item's index in `items`, -1 when it is not there.
  int32_t selectedIndex() const;
  // itemData of the selected item; none when absent.
  engine::Value data() const;

  void AddItem(std::string text);
  void AddItem(std::string text, engine::Value data);
  void Clear();

  // Opens the drop-down (nothing without items); closes another open one first.
  void Show();
  void Close();
  bool isDropDownOpen() const { return dropDown_.Live(); }
  engine::GameObject* dropDown() const { return dropDown_.Get(); }

  // Messages of the event camera.
  void OnClick();
  // Picks items[index] (ignored outside the list) and closes the drop-down.
  void Select(int32_t index);

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void CloseDropDown(bool hide);

  std::string value_;
  engine::Ref<engine::GameObject> dropDown_;
  int pressListener_ = 0;
};

// On each item of an open drop-down: forwards its click to the list.
class PopupListItem : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(PopupListItem, engine::ScriptBehaviour)

 public:
  PopupListItem() = default;
  engine::Ref<PopupList> list;
  int32_t index = -1;
  void OnClick();
};

}  // namespace toolkit
