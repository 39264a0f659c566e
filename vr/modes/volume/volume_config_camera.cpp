// The "Camera" tab of the volume mode's desktop configuration window: the
// headset Camera page's controls over the same settings, with the camera
// folder typed or picked. A typed folder that does not exist is made only
// when the user says so.
//
// Threads: the GUI thread (the window's procedure).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/services/file_dialogs.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/interface_metrics.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_camera_texts.h"
#include "vr/modes/volume/volume_config_camera.h"
#include "vr/modes/volume/volume_state.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"
#include "widgets/valuators.h"

namespace {

namespace texts = volume_camera_texts;
// Edits the camera settings in volume_vr::Set through buttons, a zoom slider and a folder line,
// with no copy of the settings in the tab. The layout makes the widgets and must come before
// drawing or input, which return 0 without it. Clicks, drags and scrolling write the settings at
// once, and each draw shows them again, so changes made elsewhere appear. The folder goes another
// way: typed or picked text is checked, handed to volume_camera, and the line then shows whichever
// folder is in force.
constexpr std::uint32_t Cfg_Box = 0x2112, Cfg_Button = 0x1100, Cfg_Slider = 0x1100;
// The null ends the list. "Yes" has index 1, the answer Cfg_Typed compares with.
const char* const Cfg_No_Yes[] = {"No", "Yes", nullptr};
const char* const Cfg_Ok[] = {"OK", nullptr};

struct Cfg_Tab {
  // Cfg_Place hands the widgets font names taken from these strings, so the metrics live in the
  // tab beside the widgets.
  interface_metrics::Metrics m;
  Boxs path_box, format_box, size_box, display_box, camera_box;
  Texts folder_line;
  Buttons folder_button;
  Buttons format[3], size[4], show[2], camera[2];  // show: room, tools; camera: off, on
  Valuators zoom;
  Colors colour;
};
// Made at the layout, dropped when the window goes.
Cfg_Tab* C = nullptr;

int Cfg_Caption_Width() {
  const auto* size = static_cast<const std::uint8_t*>(Model_Variable_Address(var_names::INTERFACE_SIZE, true));
  // A missing variable counts as size 0 and gives 90. Size 2 and anything above 3 fall to 150.
  switch (size != nullptr ? *size : 0) {
    case 0: return 90;
    case 1: return 110;
    case 3: return 220;
    default: return 150;
  }
}

// Needs the tab and its metrics, so Cfg_Layout reads the metrics before the first call.
void Cfg_Place(Tools& w, int x, int y, int width, int height, std::uint32_t flags) {
  w.X = short(x);
  w.Y = short(y);
  w.W = short(width);
  w.H = short(height);
  w.Flags = flags;
  w.Font_Name = C->m.tool_font.c_str();
  w.Font_Weight = C->m.tool_weight.c_str();
  w.Font_Size = short(C->m.tool_scale);
  w.Border = short(C->m.border);
}

void Cfg_Set(Buttons& b, bool on) {
  const short v = on ? 1 : 0;
  // Adjust runs only on a real change, which keeps the refresh at every draw cheap.
  if (b.Value == v) return;
  b.Value = v;
  b.Adjust();
}

void Cfg_Show_Settings() {
  const volume_vr::Settings& set = volume_vr::Set;
  for (int i = 0; i < 3; ++i) Cfg_Set(C->format[i], volume_camera::Format_Index() == i);
  // The width alone decides which size is lit; a width found in none of the sizes lights no
  // button.
  for (int i = 0; i < 4; ++i) Cfg_Set(C->size[i], set.camera_width == volume_camera::Sizes[i].width);
  Cfg_Set(C->show[0], (set.camera_flags & volume_vr::Camera_Room) != 0);
  Cfg_Set(C->show[1], (set.camera_flags & volume_vr::Camera_Tools) != 0);
  // Both buttons read the same bit, so exactly one of the pair is lit.
  Cfg_Set(C->camera[1], (set.camera_flags & volume_vr::Camera_On) != 0);
  Cfg_Set(C->camera[0], (set.camera_flags & volume_vr::Camera_On) == 0);
  if (C->zoom.Value != set.camera_fov) {
    C->zoom.Value = set.camera_fov;
    C->zoom.Adjust();
  }
}

void Cfg_Show_Folder() {
  // Entering the tab or a call to Typed can come before the first layout, hence the test for the
  // tab and for the line's window.
  if (C != nullptr && C->folder_line.Window != nullptr) (void)C->folder_line.Read("%s", volume_camera::Folder().c_str());
}

void Cfg_Folder_Pictures() {
  Buttons& b = C->folder_button;
  // The layout can run again on the same tab, so the old pictures are given back before new ones
  // are loaded.
  b.Graph_Normal = static_cast<std::uint32_t*>(b.Free(b.Graph_Normal));
  b.Graph_Select = static_cast<std::uint32_t*>(b.Free(b.Graph_Select));
  char* const* icons = static_cast<char* const*>(Model_Variable_Address(var_names::DEFAULT_ICON_PATH, true));
  if (icons == nullptr || *icons == nullptr || (*icons)[0] == '\0') return;
  b.Graph_Normal = b.Icon(*icons, texts::Folder_Icon, C->colour, 0);
  b.Graph_Select = b.Icon(*icons, texts::Folder_Icon, Colors(38, 100, 100), 0);
}

// A folder the user typed: made when missing and the user agrees; the
// setting keeps the old folder otherwise.
void Cfg_Typed(const char* line) {
  std::string folder = line;
  // The folder always ends in '/': "shots" becomes "shots/", and an empty line becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (Is_Dir(folder.c_str()) != 1) {
    // Room for the whole format plus the folder; snprintf gets the same size and cannot write past
    // it.
    std::string text(sizeof texts::Query_Text + folder.size(), '\0');
    std::snprintf(text.data(), text.size(), texts::Query_Text, folder.c_str());
    // Any answer but "Yes" drops the typed text and puts the current folder back in the line.
    if (Model_Ask(texts::Query_Title, texts::Query_Caption, text.c_str(), Cfg_No_Yes) != 1) {
      Cfg_Show_Folder();
      return;
    }
    if (Create_Dir(folder.c_str()) != 1) {
      std::string error(sizeof texts::Create_Text + folder.size(), '\0');
      std::snprintf(error.data(), error.size(), texts::Create_Text, folder.c_str());
      (void)Model_Ask(texts::Create_Title, texts::Create_Caption, error.c_str(), Cfg_Ok);
      Cfg_Show_Folder();
      return;
    }
  }
  if (!volume_camera::Folder_Set(folder.c_str()))
    Error_Fct(hwnd, Level_Warning, texts::Folder_Too_Long, folder.c_str(), volume_vr::Camera_Dir_Size - 2);
  // Shows the folder in force, whether the new one was taken or refused as too long.
  Cfg_Show_Folder();
}

void Cfg_Pick() {
  char picked[FILE_NAME_ROOM] = {};
  // Any result but 1 leaves the setting alone. Unlike a typed folder, a picked one that is missing
  // gives an error and no offer to make it.
  if (Fct_Open_DirName(texts::Folder_Title, picked) == 1) {
    if (Is_Dir(picked) != 1)
      Error_Fct(hwnd, Level_Error, texts::Folder_Missing, picked);
    else if (!volume_camera::Folder_Set(picked))
      Error_Fct(hwnd, Level_Warning, texts::Folder_Too_Long, picked, volume_vr::Camera_Dir_Size - 2);
  }
  Cfg_Show_Folder();
}

int Cfg_Enter() {
  Cfg_Show_Folder();
  return 1;
}

// Works from the top edge y + h downwards, since y grows upwards here. A second call reuses the
// tab and sets up every widget again.
int Cfg_Layout(Win_Handle window, int x, int y, int w, int h, const Colors& colour) {
  if (C == nullptr) {
    C = new (std::nothrow) Cfg_Tab;
    if (C == nullptr) return 0;
  }
  C->m = interface_metrics::Read();
  C->colour = colour;
  const int S = C->m.space, Bd = C->m.border, Bs = C->m.button_sml, Vm = C->m.val_mid;
  const int L = Cfg_Caption_Width();
  // U is the height of a box and F the step to the next. With S 4, Bd 2 and Bs 20, U is 32 and F
  // is 36: from a top of 400 the first box sits at 364, its buttons at 370, and the second box at
  // 328.
  const int U = 2 * (S + Bd) + Bs, F = U + S;
  int top = y + h;
  auto row = [&](Boxs& box, const char* caption) {
    top -= F;
    Cfg_Place(box, x, top, w, U, Cfg_Box);
    (void)box.Set_Name("%s", caption);
    box.Init(window);
    return top + S + Bd;
  };
  auto buttons = [&](Buttons* b, int n, const char* const* names, int at) {
    // Each button brings one gap, so the last ends one gap short of the right edge. With w 600, L
    // 150, S 4 and three buttons, each is (450 - 12) / 3 = 146 wide and the last ends at 596.
    const int wn = (w - L - n * S) / n;
    for (int i = 0; i < n; ++i) {
      Cfg_Place(b[i], x + L + i * (wn + S), at, wn, Bs, Cfg_Button);
      (void)b[i].Set_Name("%s", names[i]);
      b[i].Init(window);
    }
  };
  int at = row(C->path_box, texts::File_Path);
  // The width leaves one gap before the folder button and one after it.
  Cfg_Place(C->folder_line, x + L, at, w - L - 2 * Bs - 2 * S, Bs, Texts_Single_Line);
  C->folder_line.Init(window);
  Cfg_Place(C->folder_button, x + w - 2 * Bs - S, at, 2 * Bs, Bs, 0);
  // Loaded before the name is chosen: the button gets "..." only when there is no picture.
  Cfg_Folder_Pictures();
  C->folder_button.Name = C->folder_button.Graph_Normal == nullptr ? "..." : nullptr;
  C->folder_button.Init(window);
  at = row(C->format_box, texts::File_Format_Box);
  const char* formats[3] = {volume_camera::Formats[0].label, volume_camera::Formats[1].label,
                            volume_camera::Formats[2].label};
  buttons(C->format, 3, formats, at);
  at = row(C->size_box, texts::File_Resolution);
  const char* sizes[4] = {volume_camera::Sizes[0].label, volume_camera::Sizes[1].label, volume_camera::Sizes[2].label,
                          volume_camera::Sizes[3].label};
  buttons(C->size, 4, sizes, at);
  at = row(C->display_box, texts::Display_Options);
  const char* shows[2] = {texts::Show_Room, texts::Show_Tools};
  buttons(C->show, 2, shows, at);
  at = row(C->camera_box, texts::Camera_Box);
  const char* switches[2] = {texts::Disable, texts::Enable};
  buttons(C->camera, 2, switches, at);
  top -= S + Vm;
  Cfg_Place(C->zoom, x, top, w, Vm, Cfg_Slider);
  (void)C->zoom.Set_Name("%s", texts::Zoom);
  C->zoom.Format = texts::Zoom_Format;
  C->zoom.Number_W = short(C->m.num_big);
  C->zoom.Range_Start = volume_camera::Fov_Min;
  C->zoom.Range_End = volume_camera::Fov_Max;
  C->zoom.Value = volume_vr::Set.camera_fov;
  C->zoom.Init(window);
  Cfg_Show_Settings();
  Cfg_Show_Folder();
  return 1;
}

int Cfg_Draw(Win_Handle) {
  if (C == nullptr) return 0;
  // The settings are read again at each draw, but the folder line is not, so a half-typed folder
  // is not overwritten.
  Cfg_Show_Settings();
  for (Boxs* b : {&C->path_box, &C->format_box, &C->size_box, &C->display_box, &C->camera_box}) b->Draw();
  C->folder_line.Draw();
  C->folder_button.Draw();
  for (Buttons& b : C->format) b.Draw();
  for (Buttons& b : C->size) b.Draw();
  for (Buttons& b : C->show) b.Draw();
  for (Buttons& b : C->camera) b.Draw();
  C->zoom.Draw();
  return 1;
}

void Cfg_Fov(float value) {
  C->zoom.Value = value;
  C->zoom.Adjust();
  // Takes the value the slider holds after Adjust, not the argument.
  volume_vr::Set.camera_fov = C->zoom.Value;
}

// The folder button and line end the handling when hit; the other widgets are all offered the
// event. Select runs on any event, while the buttons change settings only on a press.
int Cfg_Click(Win_Handle, int event, int, int) {
  if (C == nullptr) return 0;
  const bool press = (event & Mouse_Press) != 0;
  volume_vr::Settings& set = volume_vr::Set;
  if (C->folder_button.Select(event) != 0) {
    if (press) {
      // The button stays lit while the folder dialog is open.
      C->folder_button.Value = 1;
      C->folder_button.Adjust();
      Cfg_Pick();
      C->folder_button.Value = 0;
      C->folder_button.Adjust();
    }
    return 1;
  }
  if (C->folder_line.Select(event, 0, 0) != 0) {
    // Choosing the line loads the current folder into it, so typing starts from that.
    Cfg_Show_Folder();
    return 1;
  }
  for (int i = 0; i < 3; ++i)
    if (C->format[i].Select(event) != 0 && press) set.camera_format = std::uint8_t(i);
  for (int i = 0; i < 4; ++i)
    if (C->size[i].Select(event) != 0 && press) {
      // Width and height are set together, as Cfg_Show_Settings goes by the width alone.
      set.camera_width = volume_camera::Sizes[i].width;
      set.camera_height = volume_camera::Sizes[i].height;
    }
  // Room and tools are switches, each press flipping its own bit. The camera pair below sets or
  // clears its bit, so a repeated press changes nothing.
  if (C->show[0].Select(event) != 0 && press)
    set.camera_flags = std::uint16_t(set.camera_flags ^ volume_vr::Camera_Room);
  if (C->show[1].Select(event) != 0 && press)
    set.camera_flags = std::uint16_t(set.camera_flags ^ volume_vr::Camera_Tools);
  if (C->camera[1].Select(event) != 0 && press)
    set.camera_flags = std::uint16_t(set.camera_flags | volume_vr::Camera_On);
  if (C->camera[0].Select(event) != 0 && press) {
    set.camera_flags = std::uint16_t(set.camera_flags & ~volume_vr::Camera_On);
    volume_camera::Put_Down();
  }
  if (C->zoom.Select(event) != 0) Cfg_Fov(C->zoom.Read());
  Cfg_Show_Settings();
  return 1;
}

int Cfg_Key(Win_Handle, int key, int, int) {
  // Keys count only while the folder line answers as selected.
  if (C == nullptr || C->folder_line.Select(Mouse_Drag, 0, 0) == 0) return 0;
  C->folder_line.Input(key);
  const char* line = C->folder_line.Update();
  // No finished line yet: the key went into the text, but 0 is returned.
  if (line == nullptr) return 0;
  // Copied out of the widget, because Cfg_Typed writes to that same line again before it ends.
  char typed[Texts_Input_Chars + 1];
  std::snprintf(typed, sizeof typed, "%s", line);
  Cfg_Typed(typed);
  return 1;
}

int Cfg_Scroll(Win_Handle, int steps, int, int) {
  // The wheel acts only with the pointer over the zoom slider, and its steps are turned round.
  if (C == nullptr || C->zoom.Select(Mouse_Hit_Test) == 0) return 0;
  Cfg_Fov(C->zoom.Scroll(-steps));
  return 1;
}

int Cfg_Motion(Win_Handle, int event, int, int) {
  if (C == nullptr) return 0;
  (void)C->folder_button.Select(event);
  (void)C->folder_line.Select(event, 0, 0);
  for (Buttons& b : C->format) (void)b.Select(event);
  for (Buttons& b : C->size) (void)b.Select(event);
  for (Buttons& b : C->show) (void)b.Select(event);
  for (Buttons& b : C->camera) (void)b.Select(event);
  // Other widgets only get their highlight here; the zoom follows the pointer while a drag is on.
  if (C->zoom.Select(event) != 0 && (event & Mouse_Drag) != 0) Cfg_Fov(C->zoom.Read());
  return 1;
}

void Cfg_Release() {
  delete C;
  // Null again, so later events return 0 until a new layout.
  C = nullptr;
}

}  // namespace

const Edit_Config_Page& Edit_Config_Camera() {
  // Filled by position: draw stands before layout in this table.
  static const Edit_Config_Page page{Cfg_Enter, Cfg_Draw,   Cfg_Layout, Cfg_Click,
                                     Cfg_Key,   Cfg_Scroll, Cfg_Motion, Cfg_Release};
  return page;
}

namespace volume_config_camera {
// Takes the same path as Enter in the folder line, and works without a layout because showing the
// folder checks for the tab.
void Typed(const char* line) { Cfg_Typed(line); }
// The pointers lead into the tab and die with Cfg_Release, so ask again after a new layout.
View Now() {
  View v;
  if (C == nullptr) return v;
  v.folder_line = &C->folder_line;
  v.folder_button = &C->folder_button;
  v.format = C->format;
  v.size = C->size;
  v.show = C->show;
  v.camera = C->camera;
  v.zoom = &C->zoom;
  return v;
}
}  // namespace volume_config_camera
