// The "GLI path selection" dialog: layout, painting, mouse and keys, and
// the checks of the target folder.
#include "plugins/system/system_store/gli_dialog.h"

#include <cstdio>

#include "core/model/model_ui.h"
#include "core/services/file_dialogs.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugins/common/interface_metrics.h"
#include "plugins/system/system_store/store_texts.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "widgets/icons.h"
#include "widgets/keys.h"
#include "widgets/modal_dialog.h"

namespace gli_dialog {
namespace {

// 1920 × 2360 dialog units of the stock font's base units.
constexpr int Width = 480;
constexpr int Height = 295;
constexpr int Icon_Size = 16;

using interface_metrics::Metrics;

// Widget geometry is stored as short. A negative size, possible when the window is too small for
// the metrics, becomes 0.
void Place(Tools& w, int x, int y, int width, int height) {
  w.X = static_cast<short>(x);
  w.Y = static_cast<short>(y);
  w.W = static_cast<short>(width > 0 ? width : 0);
  w.H = static_cast<short>(height > 0 ? height : 0);
}

// Only pointers into face and weight are stored, so both strings must outlive the widget and stay
// unmodified.
void Font(Tools& w, const std::string& face, const std::string& weight, int size) {
  w.Font_Name = face.c_str();
  w.Font_Weight = weight.c_str();
  w.Font_Size = static_cast<short>(size);
}

// "/data" becomes "/data/" and "/data/" stays as it is. Empty stays empty, so it never turns into
// the root folder and Take_Typed can refuse it.
std::string With_Slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The metrics are kept for as long as the widgets point at their texts.
Metrics& Kept_Metrics() {
  static Metrics m;
  return m;
}

// Stacks the widgets from the bottom edge upwards: buttons, path box, options, title. Each
// position is computed from the widget placed before it, so the order of the blocks matters.
void Layout(Dialog& d, int w, int h) {
  Metrics& m = Kept_Metrics();
  // Refreshed before any Font call, because assigning the metrics can move the texts that widgets
  // point at.
  m = interface_metrics::Read();
  const int s = m.space, b = m.button_big, t = m.title_sml;

  Place(d.background, 0, 0, w - 1, h - 1);
  d.background.Border = 1;
  d.background.Flags = Tools_Flat | Tools_Disabled;
  d.background.Init(d.window);

  // Two equal buttons with three gaps: for w = 480 and s = 6 each is 231 wide, the second starts
  // at 243 and ends at 474, leaving 6 at the right.
  const int half = (w - 3 * s) / 2;
  Buttons* buttons[2] = {&d.save, &d.cancel};
  const char* names[2] = {store_texts::Gli_Save, store_texts::Gli_Cancel};
  for (int i = 0; i < 2; ++i) {
    Buttons& button = *buttons[i];
    Place(button, s + i * (half + s), s, half, b);
    button.Name = names[i];
    button.Border = static_cast<short>(m.border);
    Font(button, m.tool_font, m.tool_weight, m.tool_scale);
    button.Init(d.window);
  }

  Place(d.path_box, s, 2 * s + b, w - 2 * s, t + b + 2 * s);
  d.path_box.Name = store_texts::Gli_Path_Box;
  d.path_box.Border = static_cast<short>(m.border);
  d.path_box.Flags = Tools_Disabled | Tools_Text_Left;
  Font(d.path_box, m.tool_font, m.tool_weight, m.tool_scale);
  d.path_box.Init(d.window);

  // The field gives up room for the folder button and its gaps. With a box 468 wide, s = 6 and b =
  // 24, it spans 12 to 438 and the button 444 to 468, 6 short of the box's right edge at 474.
  Place(d.path, 2 * s, d.path_box.Y + s, d.path_box.W - 3 * s - b, b);
  d.path.Flags = Texts_Single_Line;
  Font(d.path, m.tool_font, m.tool_weight, m.tool_scale);
  d.path.Init(d.window);
  (void)d.path.Read("%s", d.target.c_str());

  Place(d.folder, d.path.X + d.path.W + s, d.path.Y, b, b);
  d.folder.Border = static_cast<short>(m.border);
  d.folder.Flags = Tools_Raised;
  d.folder.Init(d.window);

  Place(d.options, s, d.path_box.Y + d.path_box.H + s, w - 2 * s, t + 2 * m.button_sml + 2 * s);
  d.options.Name = store_texts::Gli_Options;
  d.options.List = store_texts::Gli_Option_Items;
  d.options.Flags = CheckLists_Radio | CheckLists_One_Column;
  d.options.Row_H = static_cast<short>(-m.button_sml);
  d.options.Value = d.option;
  Font(d.options, m.tool_font, m.tool_weight, m.tool_scale);
  d.options.Init(d.window);

  const int title_y = d.options.Y + d.options.H + s;
  // The title takes whatever height is left above the options; Place turns a negative remainder
  // into 0.
  Place(d.title, s, title_y, w - 2 * s, h - 1 - s - title_y);
  // Points into the dialog's own string, so heading must be set before the window is created and
  // not changed afterwards.
  d.title.Name = d.heading.c_str();
  d.title.Flags = Tools_Flat | Tools_Disabled | Tools_No_Frame | Tools_Text_VCenter | Tools_Text_Left;
  Font(d.title, m.title_font, m.title_weight, m.title_scale);
  d.title.Init(d.window);
}

// The picture is drawn over the folder box, so it has to follow d.folder.Draw(). It is centred: a
// 24 wide button puts the 16 wide icon 4 in from its left edge.
void Draw_Folder_Picture(Dialog& d) {
  Z_Bracket bracket(d.window);
  if (!bracket.ok()) return;
  Icon_Draw_Image(&d.folder, static_cast<short>(d.folder.X + (d.folder.W - Icon_Size) / 2),
                  static_cast<short>(d.folder.Y + (d.folder.H - Icon_Size) / 2), store_texts::Gli_Title,
                  store_texts::Gli_Folder_Icon);
}

// Back to front: the background goes first, and the path box before the field and folder button
// that lie inside it.
void Paint(Dialog& d) {
  Win_Begin_Paint(d.window);
  d.background.Draw();
  d.title.Draw();
  d.options.Draw();
  d.path_box.Draw();
  d.path.Draw();
  d.folder.Draw();
  Draw_Folder_Picture(d);
  d.save.Draw();
  d.cancel.Draw();
  Win_End_Paint(d.window);
}

// The field shows the target again, open for typing.
void Show_Target(Dialog& d) {
  (void)d.path.Read("%s", d.target.c_str());
  d.path.Draw();
}

// A folder typed into the field: taken when it exists or, asked, could be
// created. False (the target as it was) otherwise.
bool Take_Typed(Dialog& d, const std::string& typed) {
  const std::string folder = With_Slash(typed);
  if (folder.empty()) return false;
  if (Is_Dir(folder.c_str())) {
    d.target = folder;
    return true;
  }
  char text[1024];
  // A very long folder name is cut to fit the question, but the folder checked and created is the
  // full one.
  std::snprintf(text, sizeof text, store_texts::Gli_Query_Text, folder.c_str());
  // Only answer 1 goes on to create the folder; every other answer keeps the old target.
  if (Model_Ask(store_texts::Gli_Query_Title, store_texts::Gli_Query_Caption, text, store_texts::Gli_No_Yes) != 1)
    return false;
  if (Create_Dir(folder.c_str()) == 1) {
    d.target = folder;
    return true;
  }
  std::snprintf(text, sizeof text, store_texts::Gli_Create_Text, folder.c_str());
  (void)Model_Ask(store_texts::Gli_Create_Title, store_texts::Gli_Create_Caption, text, store_texts::Gli_Ok);
  return false;
}

// The folder button: the picked folder becomes the target when it exists.
void Pick_Folder(Dialog& d) {
  char picked[FILE_NAME_ROOM] = {};
  if (Fct_Open_DirName(store_texts::Gli_Pick_Title, picked) == 1) {
    if (Is_Dir(picked)) {
      d.target = With_Slash(picked);
    } else {
      Error_Fct(hwnd, Level_Error, store_texts::Gli_No_Folder, picked);
    }
  }
  // Runs after a cancelled or failed pick too, so text typed but not yet taken is replaced by the
  // current target.
  Show_Target(d);
}

// The first result wins. After Save, the Cancel sent by WM_DESTROY changes nothing.
void End(Dialog& d, int result) {
  if (d.done) return;
  d.result = result;
  d.done = true;
}

void Save(Dialog& d) {
  // The line as typed, whether or not Enter took it.
  if (Take_Typed(d, d.path.Input_Line)) {
    End(d, Result_Save);
  } else {
    Show_Target(d);
  }
}

int Button_Bits(Win_WParam wparam) {
  int bits = 0;
  if ((wparam & MK_LBUTTON) != 0) bits |= Mouse_Left;
  if ((wparam & MK_RBUTTON) != 0) bits |= Mouse_Right;
  return bits;
}

// The press goes to the first widget that accepts it, and the path field gets it only when no
// other did. Buttons merely go down here; Release carries out their action.
void Press(Dialog& d, int event) {
  for (Buttons* b : {&d.save, &d.cancel}) {
    if (b->Select(event)) {
      d.pressed = b;
      b->Value = 1;
      b->Adjust();
      return;
    }
  }
  if (d.folder.Select(event)) {
    d.pressed = &d.folder;
  } else if (d.options.Select(event)) {
    const std::int64_t value = d.options.Read();
    // Any other reading leaves the previous choice in place, so option stays 0 or 1.
    if (value == 0 || value == 1) {
      d.option = static_cast<std::uint8_t>(value);
      d.options.Value = d.option;
      d.options.Adjust();
    }
  } else {
    (void)d.path.Select(event, 0, 0);
  }
}

// A button acts when the press that went down on it is released on it.
void Release(Dialog& d) {
  Tools* pressed = d.pressed;
  // Cleared before any action runs, so no way out of this function leaves a stale button for the
  // next release.
  d.pressed = nullptr;
  if (pressed == &d.folder) {
    if (d.folder.Select(Mouse_Hit_Test)) Pick_Folder(d);
    return;
  }
  for (Buttons* b : {&d.save, &d.cancel}) {
    if (pressed != b) continue;
    // The button comes up even when the mouse was released elsewhere; the hit test below then
    // decides whether it acts.
    b->Value = 0;
    b->Adjust();
    if (!b->Select(Mouse_Hit_Test)) return;
    if (b == &d.save) {
      Save(d);
    } else {
      End(d, Result_Cancel);
    }
  }
}

void Key(Dialog& d, Key_Code key) {
  if (key == 0) return;
  d.path.Input(key);
  // Update gives a line only when the entry is finished; until then the field is just redrawn with
  // the new key.
  if (const char* line = d.path.Update()) {
    const std::string typed = line;  // the widget's text changes with the next key
    (void)Take_Typed(d, typed);
    Show_Target(d);
  } else {
    d.path.Draw();
  }
}

// Select is given no mouse position, so the mouse messages store it here before they call Press,
// Release or Select.
void Store_Cursor(Dialog& d, Win_LParam lparam) {
  Z_Bracket bracket(d.window);
  if (bracket.ok()) Z_Cursor_Set(Win_Get_X(lparam), Win_Get_Y(lparam));
}

Win_Result Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (message == WM_CREATE) {
    int w = 0, h = 0;
    // Binds the Dialog to the window, which lets later messages find it through
    // Modal_Dialog_State. Messages arriving before that, or after the unbind in WM_DESTROY, go to
    // the default procedure.
    auto* d = static_cast<Dialog*>(Modal_Dialog_Bind(window, lparam, &w, &h));
    d->window = window;
    Layout(*d, w, h);
    return 0;
  }
  auto* d = static_cast<Dialog*>(Modal_Dialog_State(window));
  if (d == nullptr) return Win_Default_Proc(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      Paint(*d);
      return 0;
    case WM_CLOSE:
      End(*d, Result_Cancel);
      return 0;
    case WM_LBUTTONDOWN:
      Store_Cursor(*d, lparam);
      // The left bit is added whatever wparam says, since the message itself means that button
      // went down.
      Press(*d, Mouse_Press | Button_Bits(wparam) | Mouse_Left);
      return 0;
    case WM_LBUTTONUP:
      Store_Cursor(*d, lparam);
      Release(*d);
      return 0;
    case WM_MOUSEMOVE: {
      Store_Cursor(*d, lparam);
      int event = Button_Bits(wparam);
      // With no button held the event stays 0, a plain move; otherwise it counts as a drag. Unlike
      // a press, it is passed to every active widget.
      if (event != 0) event |= Mouse_Drag;
      d->save.Select(event);
      d->cancel.Select(event);
      d->folder.Select(event);
      d->options.Select(event);
      (void)d->path.Select(event, 0, 0);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
      Key(*d, Parse_Keyboard(window, message, wparam, lparam));
      return 0;
    case WM_DESTROY:
      Modal_Dialog_Unbind(window);
      // Ends the modal loop when the window is destroyed without Save or Cancel. The Dialog is
      // still alive here, as it belongs to Write_Dialog_GLI_Path.
      End(*d, Result_Cancel);
      return 0;
    default:
      return Win_Default_Proc(window, message, wparam, lparam);
  }
}

}  // namespace

int Write_Dialog_GLI_Path(int count, std::uint8_t* option, std::string* target) {
  if (option == nullptr || target == nullptr || Win_Backend_Name()[0] == '\0' || Win_Is_Gui_Thread() != 1) return 0;
  Dialog d;
  d.count = count;
  // An option above 1 starts as 0, so one of the two radio items is always selected.
  d.option = *option <= 1 ? *option : 0;
  d.target = With_Slash(*target);
  char heading[96];
  std::snprintf(heading, sizeof heading, store_texts::Gli_Caption, count);
  d.heading = heading;
  Modal_Dialog_Setup setup;
  setup.class_name = Class_Name;
  setup.proc = Proc;
  setup.title = store_texts::Gli_Title;
  setup.client_w = Width;
  setup.client_h = Height;
  // The run lasts until End sets done, with d on this stack frame for the whole time.
  if (!Modal_Dialog_Run(setup, &d, [&d] { return d.done; })) return Result_None;
  // The caller's values are written only on Save; Cancel or closing leaves both untouched.
  if (d.result == Result_Save) {
    *option = d.option;
    *target = d.target;
  }
  return d.result;
}

}  // namespace gli_dialog
