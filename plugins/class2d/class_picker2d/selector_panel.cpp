// The panel's widgets, layout and input. The panel edits one choice (the
// instance number of the level the Modes menu opened it for); a pair typed
// into its field is taken only when the dictionary knows it, and the tree is
// rebuilt only when the user presses "Update DB".
#include "plugins/class2d/class_picker2d/selector_panel.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/model/database.h"
#include "core/view/vorlan_window.h"
#include "core/services/help_pages.h"
#include "core/services/script_vars.h"
#include "plugin_api/plugin_contract.h"
#include "platform/os/os_export.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugins/class2d/class_picker2d/selector_choices.h"
#include "plugins/class2d/class_picker2d/selector_texts.h"
#include "plugins/common/interface_metrics.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"

namespace {

// Panel kind written by Ctrl_Register.
constexpr int Panel_Kind = 16;
// Trace level of the panel entry points.
constexpr int Trace_Panel = 14;

using interface_metrics::Metrics;

struct Panel {
  Win_Handle window = nullptr;
  int width = 0;
  int height = 0;
  Metrics metrics;  // owns the font texts the widgets point at
  Boxs frame;
  Buttons update;
  Boxs inner;
  Texts field;
  Labels label;
};

std::unique_ptr<Panel> The_Panel;
int Open_Value = 0;
bool Shown = false;
bool Over = false;
int Edited = 0;

void Font(Tools& w, const std::string& face, const std::string& weight, int size) {
  w.Font_Name = face.c_str();
  w.Font_Weight = weight.c_str();
  w.Font_Size = static_cast<short>(size);
}

void Set_Rect(Tools& w, int x, int y, int width, int height) {
  w.X = static_cast<short>(x);
  w.Y = static_cast<short>(y);
  w.W = static_cast<short>(width > 0 ? width : 0);
  w.H = static_cast<short>(height > 0 ? height : 0);
}

void Layout_Frame(Panel& p) {
  const Metrics& m = p.metrics;
  Set_Rect(p.frame, 1, 1, p.width - 2, p.height - 2);
  (void)p.frame.Set_Name("%s", selector::Panel_Title);
  Font(p.frame, m.title_font, m.title_weight, m.title_scale);
  p.frame.Border = static_cast<short>(m.border);
  p.frame.Init(p.window);
}

void Layout_Inside(Panel& p) {
  const Metrics& m = p.metrics;
  const int s = m.space;
  const int b = m.button_big;
  const int inner_w = p.width - 2 - 2 * s;

  Set_Rect(p.update, 1 + s, 1 + s, inner_w, b);
  (void)p.update.Set_Name("%s", selector::Panel_Button);
  Font(p.update, m.tool_font, m.tool_weight, m.tool_scale);
  p.update.Init(p.window);

  const int inner_y = p.update.Y + b + s;
  Set_Rect(p.inner, 1 + s, inner_y, inner_w, b + s + m.title_sml);
  (void)p.inner.Set_Name("%s", selector::Panel_Box);
  Font(p.inner, m.tool_font, m.tool_weight, m.tool_scale);
  p.inner.Init(p.window);

  const int field_w = (p.width - 4 * s) / 3;
  Set_Rect(p.field, 2 * s, inner_y + s, field_w, b);
  p.field.Flags = Texts_Single_Line;
  Font(p.field, m.tool_font, m.tool_weight, m.tool_scale);
  p.field.Init(p.window);

  Set_Rect(p.label, 2 * s + field_w + s, inner_y + s, 2 * field_w, b);
  p.label.Flags = Tools_Text_Left | Tools_Text_VCenter;
  Font(p.label, m.tool_font, m.tool_weight, m.tool_scale);
  p.label.Init(p.window);
}

// The field always holds the edited choice, open for typing; the label
// shows the choice's dictionary name.
void Refresh_Texts(Panel& p) {
  const selector::Choice c = selector::Choice_Get(Edited);
  const char* name = selector::Choice_Dictionary_Name(c);
  (void)p.label.Set_Name(selector::Panel_Label, name != nullptr ? name : "");
  (void)p.field.Read(selector::Pair_Text, c.group, c.element);
}

// The field has the keyboard while its line is open and the pointer is on it.
bool Field_Focus(const Panel& p) { return (p.field.Input_State & 1) != 0 && p.field.Input_Hover == 1; }

void Draw_All(Panel& p) {
  p.frame.Draw();
  p.update.Draw();
  p.inner.Draw();
  Refresh_Texts(p);
  p.label.Draw();
}

bool Live() { return The_Panel != nullptr && The_Panel->window != nullptr; }

// The widget kit's event word for the host's mouse flags.
int Event_Of(int flags) { return (flags & Mouse_Flag_Moving) != 0 ? Mouse_Drag : Mouse_Move; }

}  // namespace

namespace selector {

void Panel_Free() {
  The_Panel.reset();
  Open_Value = 0;
  Shown = false;
  Over = false;
}

}  // namespace selector

// [gui thread] The panel's height; its kind goes to *kind.
VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const Metrics m = interface_metrics::Read();
  return m.title_sml + m.title_big + 2 * m.button_big + 3 * m.space + 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Create(%dx%d)", width, height);
  if (window == nullptr) return 0;
  auto* p = new (std::nothrow) Panel;
  if (p == nullptr) {
    Error_Fct(hwnd, Level_Error, selector::Msg_Memory_New, __LINE__, selector::Source_Name);
    return 0;
  }
  The_Panel.reset(p);
  p->window = window;
  p->width = width;
  p->height = height;
  p->metrics = interface_metrics::Read();
  Layout_Frame(*p);
  return 1;
}

// The window goes with the host's panel: the widgets that draw into it go too.
VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Destroy()");
  selector::Panel_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Resize(%dx%d)", width, height);
  if (!Live()) return 0;
  Panel& p = *The_Panel;
  p.metrics = interface_metrics::Read();
  if (window != nullptr) {
    p.window = window;
    p.width = width;
    p.height = height;
    Layout_Frame(p);
  } else {
    // The font texts were replaced with the metrics: the box points at the new ones.
    Font(p.frame, p.metrics.title_font, p.metrics.title_weight, p.metrics.title_scale);
  }
  Layout_Inside(p);
  Refresh_Texts(p);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int id) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Open(%08x)", unsigned(id));
  if (id < 0 || id >= selector::Choice_Nb) {
    Error_Fct(hwnd, Level_Warning, selector::Msg_Bad_Panel_Id, id + 1);
    return 0;
  }
  Vorlan_Window* current = Window_List_Current();
  Open_Value = current != nullptr ? int(current->Module_Get()) : 1;
  if (Open_Value == 0) Open_Value = 1;
  Edited = id;
  Error_Fct(hwnd, Level_Report, selector::Panel_Entering, id + 1);
  if (Live()) {
    Panel& p = *The_Panel;
    p.inner.Draw();
    Refresh_Texts(p);
    p.label.Draw();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Close()");
  Open_Value = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return Open_Value; }

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Show()");
  Shown = true;
  if (Live()) {
    Win_Handle w = The_Panel->window;
    (void)Win_Enable_Window(w, 1);
    (void)Win_Show_Window(w, SW_SHOW);
    (void)Win_Raise_Window(w);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Hide()");
  Shown = false;
  if (Live()) (void)Win_Enable_Window(The_Panel->window, 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle window) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Draw(%p)", static_cast<void*>(window));
  if (Open_Value == 0 || !Shown || !Live()) return 1;
  Draw_All(*The_Panel);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Leave()");
  if (Open_Value != 0 && Shown && Over && Live()) {
    Panel& p = *The_Panel;
    p.update.Deselect();
    p.field.Deselect();
    p.field.Input_Hover = 2;
  }
  Over = false;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle /*window*/, int flags, int x, int y) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Motion(flags:%04X pos:%dx%d)", unsigned(flags), x, y);
  Over = true;
  if (Open_Value == 0 || !Live()) return 1;
  Panel& p = *The_Panel;
  const int event = Event_Of(flags);
  (void)p.update.Select(event);
  (void)p.field.Select(event, 0, 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle /*window*/, int flags, int x, int y) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Click(flags:%04X pos:%dx%d)", unsigned(flags), x, y);
  if (flags == 0 || Open_Value == 0 || !Live()) return 1;
  Panel& p = *The_Panel;
  if (p.update.Select(Mouse_Hit_Test) == 0) return 1;
  p.update.Value = 1;
  p.update.Adjust();
  (void)Database_2D_Tree_Generate();
  p.update.Value = 0;
  p.update.Adjust();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle /*window*/, int key, int x, int y) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Key(key:%04X pos:%dx%d)", unsigned(key), x, y);
  if (!Live() || Open_Value == 0 || !Field_Focus(*The_Panel)) return 0;
  Panel& p = *The_Panel;
  p.field.Input(key);
  const char* entered = p.field.Update();
  if (entered == nullptr) {
    // Escape closes the line; the field is open for typing again at once.
    if ((p.field.Input_State & 1) == 0) Refresh_Texts(p);
    return 1;
  }
  selector::Choice typed;
  if (selector::Parse_Pair(entered, &typed) && selector::Choice_In_Dictionary(typed)) {
    selector::Choice_Set(Edited, typed);
    p.inner.Draw();
  }
  // The field shows what the choice holds now, accepted or not.
  Refresh_Texts(p);
  p.label.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle /*window*/, int key, int x, int y) {
  Error_Fct(hwnd, Trace_Panel, "Class Selector 2D: Ctrl_Help(key:%04X pos:%dx%d)", unsigned(key), x, y);
  const char* item = nullptr;
  if (Live()) {
    Panel& p = *The_Panel;
    if (p.update.Select(Mouse_Hit_Test) != 0) {
      item = "update";
    } else if (p.field.Select(Mouse_Hit_Test, 0, 0) != 0) {
      item = "tag";
    }
  }
  (void)Fct_Help(selector::Help_Topic, item);
  return 1;
}
