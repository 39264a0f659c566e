// Tab strips: a row of tab items, the selected one in front and the others
// stepped back behind it.
#include <GL/glew.h>

#include <cstdlib>
#include <new>

#include "support/utilcore/memory_error.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_texts.h"
#include "widgets/tools.h"

using namespace vr_common;

namespace {

// Keeps a NULL-terminated array of tab items that the strip owns, and passes each call on to them.
// Grow sets how many there are, and Init must follow it, because Init places the items and copies
// their number into Count. Select and Deselect change only the items' Hover, which Read turns into
// an index; Value, the selected tab, is left for the caller to set, and Draw or Adjust then shows
// it.
constexpr char Strip_Name[] = "Tabs";

}  // namespace

VR_Tabs::~VR_Tabs() {
  // The items are the strip's: Grow made them and nobody else holds them.
  for (int i = 0; Items != nullptr && Items[i] != nullptr; ++i) delete Items[i];
  std::free(Items);
  Items = nullptr;
}

int VR_Tabs::Entries() const {
  int n = 0;
  while (Items != nullptr && Items[n] != nullptr) ++n;
  return n;
}

int VR_Tabs::Grow(int count, int style) {
  if (count < 0) return 0;
  const int n = Entries();
  if (count == n) return 1;
  // Going from 5 items to 3 deletes items 3 and 4. Their slots become NULL so that the array is
  // still terminated if realloc fails and the clean-up below walks it.
  for (int i = count; i < n; ++i) {
    delete Items[i];
    Items[i] = nullptr;
  }
  const std::size_t bytes = (static_cast<std::size_t>(count) + 1) * sizeof(VR_TabItems*);
  auto* grown = static_cast<VR_TabItems**>(std::realloc(Items, bytes));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("this->Item", count + 1, sizeof(VR_TabItems*));
    // The strip is left without items, and without the ones it had.
    for (int i = 0; Items != nullptr && Items[i] != nullptr; ++i) delete Items[i];
    std::free(Items);
    Items = nullptr;
    return 0;
  }
  Items = grown;
  // The first new item overwrites the old terminator. If an allocation fails, the NULL it stores
  // becomes the new one.
  for (int i = n; i < count; ++i) {
    Items[i] = new (std::nothrow) VR_TabItems();
    if (Items[i] == nullptr) {
      MEMORY_ERROR_NEW();
      return 0;  // the array ends at the item that could not be made
    }
    Items[i]->Style = style;
  }
  Items[count] = nullptr;
  return 1;
}

void VR_Tabs::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Tabs)) return;
  Shown_Value = Value;
  Defaults(*this);
  Count = static_cast<std::int16_t>(Entries());
  for (int i = 0; i < Count; ++i) {
    VR_TabItems& item = *Items[i];
    const vr_geometry::Slot slot = vr_geometry::Tab_Slot(X, W, H, Count, i);
    // Bits are only added: one cleared on the strip later stays set in its items.
    item.Style |= Style;
    item.Value = i == Value ? 1 : 0;
    item.X = static_cast<std::int16_t>(slot.x);
    item.Y = Y;
    item.W = static_cast<std::int16_t>(slot.w);
    item.H = H;
    item.Bevel = Bevel;
    item.Font_Face = Font_Face;
    item.Font_Weight = Font_Weight;
    item.Font_Style = Font_Style;
    item.Font_Size = Font_Size;
    // An item with a colour of its own keeps it; packed 0, which is also black, counts as none.
    if (item.Color.get() == 0) item.Color = Color;
    item.Init(Window);
  }
}

void VR_Tabs::Flag_Items() {
  const int n = Entries();
  for (int i = 0; i < n; ++i) Items[i]->Value = 0;
  // Count dates from the last Init and n is current, so both are checked: after shrinking from 5
  // items to 3, a Value of 4 passes the first and fails the second.
  if (Value >= 0 && Value < Count && Value < n) Items[Value]->Value = 1;
}

void VR_Tabs::Draw_Items() {
  const int n = Entries();
  const int selected = (Value >= 0 && Value < Count && Value < n) ? Value : -1;
  if (selected >= 0) Items[selected]->Draw();
  glPushMatrix();
  for (int i = 0; i < n; ++i) {
    if (i == selected) continue;
    // The steps add up: with four items and item 1 selected, items 0, 2 and 3 lie one, two and
    // three BORDERs back.
    glTranslatef(0.0f, 0.0f, -static_cast<float>(BORDER));
    Items[i]->Draw();
  }
  glPopMatrix();
}

void VR_Tabs::Draw() {
  Usage(*this, "VR_Tabs::Draw", Strip_Name);
  if (W <= 0 || H <= 0) return;
  Shown_Value = Value;
  if ((Style & TOOL_HIDDEN) != 0) return;
  Flag_Items();
  Draw_Items();
}

void VR_Tabs::Adjust() {
  if (W <= 0 || H <= 0 || Value == Shown_Value || (Style & TOOL_INERT) != 0) return;
  Flag_Items();
  // A hidden strip also takes note of the change, so it is not drawn for it later.
  Shown_Value = Value;
  if ((Style & TOOL_HIDDEN) == 0) Draw_Items();
}

int VR_Tabs::Select(int event, float u, float v) {
  Usage(*this, "VR_Tabs::Select", Strip_Name);
  if (W <= 0 || H <= 0 || (Style & TOOL_INERT) != 0) return 0;
  const int n = Entries();
  if (!vr_geometry::Hit(*this, u, v)) {
    for (int i = 0; i < n; ++i) Items[i]->Deselect();
    return 0;
  }
  int any = 0;
  // No early exit: the item the pointer has just left must also be asked, or it would keep its
  // hover.
  for (int i = 0; i < n; ++i)
    if (Items[i]->Select(event & 0xF, u, v) == 1) any = 1;
  return any;
}

void VR_Tabs::Deselect() {
  const int n = Entries();
  for (int i = 0; i < n; ++i) Items[i]->Deselect();
}

int VR_Tabs::Read() {
  Usage(*this, "VR_Tabs::Read", Strip_Name);
  if (W <= 0 || H <= 0 || (Style & TOOL_INERT) != 0 || Items == nullptr) return -1;
  int found = -1;
  const int n = Entries();
  for (int i = 0; i < n; ++i)
    if (Items[i]->Hover != 0) found = i;
  return found;
}
