/*
 * Steps the current window through the frames that share a parent and, on a one-frame step, runs
 * the owner's action from the frame left to the frame reached. Update reads the window and its
 * frame from the model variables and fills the count, the two frame pointers and the selector's
 * list; the mouse, wheel and key handlers work on that state. A choice on the selector only shows
 * a frame, while the two buttons go through Propagate, which also runs the action. The action has
 * to be set before Update, which empties the list while there is none.
 */
#include "panels/toolbox/tool_propagate.h"

#include <algorithm>

#include "core/model/change_words.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/view/vorlan_window.h"
#include "core/view/window_changes.h"
#include "panels/toolbox/toolbox_texts.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/messages.h"
#include "widgets/cursors.h"
#include "widgets/keys.h"

namespace {

constexpr std::uint32_t Style_Frame = Tools_Disabled | Tools_Flat;            // 0x42
// Contains Tools_Disabled, the bit Click tests to pass over a hidden button.
constexpr std::uint32_t Style_Hidden = Tools_No_Frame | Tools_Disabled | Tools_Outline;  // 0x23
constexpr std::uint32_t Style_Selector = 0x2100;
constexpr std::uint32_t Style_Selector_Grey = Style_Selector | Style_Hidden;  // 0x2123

Vorlan_Window* Current_Window() {
  auto* const* w = static_cast<Vorlan_Window* const*>(Model_Variable_Address(var_names::WINDOW_CUR, true));
  return w != nullptr ? *w : nullptr;
}

// The current frame of `window` ($FRAME_CUR, indexed by the window's slot).
Vorlan_2D* Current_Frame(const Vorlan_Window* window) {
  // Three levels: the variable's address, the table it holds, and the window's entry. The first
  // two are checked before the index is used; the entry itself may be null, which Update tests.
  auto* const* held = static_cast<Vorlan_2D** const*>(Model_Variable_Address(var_names::FRAME_CUR, true));
  if (window == nullptr || held == nullptr || *held == nullptr) return nullptr;
  return (*held)[window->Class_B_Get()];
}

void Lock_Focus(std::uint8_t on) {
  if (auto* lock = static_cast<std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_LOCK_FOCUS))) *lock = on;
}

// Negative sizes become 0, while positions are kept. With an area 10 wide and a space of 5, Resize
// computes a = (10 - 20) / 4 = -2, and the widgets get no width instead of a negative one.
void Place(Tools& t, int x, int y, int w, int h) {
  t.X = short(x);
  t.Y = short(y);
  t.W = short(std::max(w, 0));
  t.H = short(std::max(h, 0));
}

bool Scroll_Key(int key) {
  switch (key) {
    case 0x821: case 0x824: case 0x827: case 0x82D:
    case 0x822: case 0x823: case 0x825: case 0x82E:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Tool_Propagate::Set(Propagate_Action fn) {
  action = fn;
  return 1;
}

int Tool_Propagate::Resize(const Boxs& area, const Propagate_Metrics& m) {
  const int s = m.space, l = m.list_small;
  // Four spaces and four units of a fill the width, the selector taking two units. With W = 420
  // and s = 5, a is 100: Down starts at 5, the selector at 110, Up at 315, and 5 remain on the
  // right.
  const int a = (area.W - 4 * s) / 4;
  frame.Flags = Style_Frame;
  Place(frame, area.X, area.Y, area.W, area.H);
  frame.Border = area.Border;
  frame.Color = area.Color;
  frame.Font_Name = area.Font_Name;
  frame.Font_Weight = area.Font_Weight;
  frame.Font_Size = area.Font_Size;
  (void)frame.Set_Name("%s", TOOLBOX_TEXT_PROPAGATE);
  const int value = selector.Current;
  Place(down, area.X + s, area.Y + s, a, l);
  Place(selector, down.X + a + s, area.Y + s, 2 * a, l);
  Place(up, selector.X + 2 * a + s, area.Y + s, a, l);
  // The same rule as in Buttons_Follow, so its style comparison finds no change right after a
  // layout. With three frames, value 0 leaves only Up, value 1 both, value 2 only Down.
  down.Flags = count < 2 || value <= 0 ? Style_Hidden : 0;
  up.Flags = count > 1 && value < count - 1 ? 0 : Style_Hidden;
  selector.Flags = count > 0 ? Style_Selector : Style_Selector_Grey;
  selector.Arrow_Size = short(m.arrow);
  (void)selector.Set_Name("%s", TOOLBOX_TEXT_FRAME);
  (void)down.Set_Name("%s", TOOLBOX_TEXT_DOWN);
  (void)up.Set_Name("%s", TOOLBOX_TEXT_UP);
  for (Tools* t : {static_cast<Tools*>(&selector), static_cast<Tools*>(&down), static_cast<Tools*>(&up)}) {
    t->Border = area.Border;
    t->Font_Name = area.Font_Name;
    t->Font_Weight = area.Font_Weight;
    t->Font_Size = area.Font_Size;
  }
  selector.Color = area.Color;
  if (area.Window != nullptr) {
    frame.Init(area.Window);
    selector.Init(area.Window);
    down.Init(area.Window);
    up.Init(area.Window);
  }
  return 1;
}

int Tool_Propagate::Height(int title_small, int space, int list_small) const {
  return title_small + space + list_small;
}

void Tool_Propagate::Draw() {
  if (frame.Window == nullptr) return;
  frame.Draw();
  selector.Draw();
  up.Draw();
  down.Draw();
}

// Leaves `current` untouched: the frame the next action starts from moves in Update or after an
// action in Propagate, not by showing another frame.
void Tool_Propagate::Show_Value() {
  Vorlan_Window* window = Current_Window();
  if (window == nullptr || parent == nullptr) return;
  Vorlan_2D* child = parent->Child_Get_Pt(selector.Current);
  if (child != nullptr) Fct_Change_Child(window, child, current);
}

void Tool_Propagate::Buttons_Follow() {
  const int value = selector.Current;
  auto follow = [&](Buttons& b, bool shown) {
    const std::uint32_t style = shown ? 0 : Style_Hidden;
    // The whole style word is compared, so a button whose state stays the same is not painted
    // again.
    if (b.Flags == style) return;
    b.Flags = style;
    if (b.Window == nullptr) return;
    b.Init(nullptr);
    // The button's old picture is painted over in the panel's colour before the hidden style is
    // drawn.
    if (!shown) {
      Z_Bracket bracket(b.Window);
      if (bracket.ok()) (void)Z_Fill_Color(b.X, b.Y, b.X + b.W, b.Y + b.H, frame.Color.get());
    }
    b.Draw();
  };
  follow(up, count > 1 && value < count - 1);
  follow(down, count > 1 && value > 0);
}

int Tool_Propagate::Click(int event) {
  if (event == 0) return 0;
  if (selector.Window != nullptr && selector.Select(event) != 0) {
    const int v = selector.Read();
    // A negative reading keeps the value and the frame shown, yet the event still counts as taken.
    if (v >= 0) {
      selector.Current = short(v);
      selector.Adjust();
      Show_Value();
    }
    Buttons_Follow();
    return 1;
  }
  if (up.Window != nullptr && (up.Flags & Tools_Disabled) == 0 && up.Select(Mouse_Hit_Test) != 0) {
    (void)Propagate(+1);
    return 1;
  }
  if (down.Window != nullptr && (down.Flags & Tools_Disabled) == 0 && down.Select(Mouse_Hit_Test) != 0) {
    (void)Propagate(-1);
    return 1;
  }
  return 0;
}

int Tool_Propagate::Motion(int event) {
  if (frame.Window == nullptr) return 0;
  (void)selector.Select(event & Mouse_Event_Mask);
  (void)up.Select(event & Mouse_Event_Mask);
  (void)down.Select(event & Mouse_Event_Mask);
  return 0;
}

int Tool_Propagate::Scroll(int steps) {
  if (selector.Window == nullptr || selector.Select(Mouse_Hit_Test) == 0) return 1;
  (void)selector.Scroll(-steps);
  Buttons_Follow();
  Show_Value();
  return 1;
}

int Tool_Propagate::Keyboard(int key) {
  if (!Scroll_Key(key) || selector.Window == nullptr || selector.Select(Mouse_Hit_Test) == 0) return 0;
  (void)selector.Scroll(0);
  Show_Value();
  return 1;
}

void Tool_Propagate::Leave() {
  if (frame.Window == nullptr) return;
  selector.Deselect();
  up.Deselect();
  down.Deselect();
}

int Tool_Propagate::Propagate(int direction) {
  const int value = selector.Current;
  // Stops at both ends before anything changes: with count 4, value 3 and +1 give 4 >= 4, and
  // value 0 refuses -1.
  if ((direction > 0 && value + 1 >= count) || (direction < 0 && value <= 0)) return 0;
  selector.Current = short(value + direction);
  if (selector.Window != nullptr) selector.Adjust();
  Buttons_Follow();
  Vorlan_Window* window = Current_Window();
  if (window == nullptr || parent == nullptr) return 0;
  Vorlan_2D* reached = parent->Child_Get_Pt(selector.Current);
  if (reached == nullptr) return 0;
  Fct_Change_Child(window, reached, current);
  // By now the window already shows the frame reached, so without an action the step on screen
  // stands and only the warning follows.
  if (action == nullptr) {
    Error_Fct(nullptr, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK "%s",
              TOOLBOX_TEXT_NO_PROPAGATE);
    return 0;
  }
  // The lock and the wait cursor enclose the call; a return added between here and the reset would
  // leave the focus locked.
  Lock_Focus(1);
  Set_Curs_Wait(frame.Window);
  const int result = action(current, reached);
  Lock_Focus(0);
  Reset_Curs_Wait(frame.Window);
  current = reached;
  // The action may have changed the child the window shows, so the selector takes the index read
  // back, provided it lies in the list.
  const int shown = parent->Child_Get_Cur(window);
  if (shown >= 0 && shown < count) selector.Current = short(shown);
  if (selector.Window != nullptr) selector.Adjust();
  Buttons_Follow();
  return result;
}

int Tool_Propagate::Update(std::uint64_t bits) {
  // The tree bit counts only together with the 2D bit; either of the other two is enough alone.
  if ((bits & (UPDATE_CHILD_CUR | UPDATE_PANELS)) == 0 && !((bits & UPDATE_TREE) != 0 && (bits & UPDATE_2D) != 0)) return 1;
  Vorlan_Window* window = Current_Window();
  Vorlan_2D* frame_now = Current_Frame(window);
  if (action != nullptr && frame_now != nullptr && frame_now->Parent_Get_Pt() != nullptr) {
    current = frame_now;
    parent = frame_now->Parent_Get_Pt();
    // The options are plain numbers, 1 for child 0, so another parent with the same number of
    // children can reuse the list.
    if (parent->Child_Get_Nb() != count) {
      count = parent->Child_Get_Nb();
      if (selector.Grow(count) != 0) {
        for (int i = 0; i < count; ++i) (void)selector.Item[i]->Set_Name("%d", i + 1);
      } else {
        // A count of 0 greys the selector below and differs from the real number, so the next
        // update tries to grow the list again.
        count = 0;
      }
      selector.Flags = Style_Selector;
      if (selector.Window != nullptr) {
        selector.Init(nullptr);
        selector.Draw();
      }
    }
    const int shown = parent->Child_Get_Cur(window);
    selector.Current = short(shown >= 0 && shown < count ? shown : 0);
    if (selector.Window != nullptr) selector.Adjust();
  } else {
    count = 0;
    current = parent = nullptr;
  }
  // Runs after both branches, so an emptied list, a failed growth and a refilled list all get
  // their style here.
  const std::uint32_t style = count > 0 ? Style_Selector : Style_Selector_Grey;
  if (selector.Flags != style) {
    selector.Flags = style;
    if (selector.Window != nullptr) {
      selector.Init(nullptr);
      if (count == 0) {
        Z_Bracket bracket(selector.Window);
        if (bracket.ok())
          (void)Z_Fill_Color(selector.X, selector.Y, selector.X + selector.W, selector.Y + selector.H,
                             frame.Color.get());
      }
      selector.Draw();
    }
  }
  Buttons_Follow();
  return 1;
}
