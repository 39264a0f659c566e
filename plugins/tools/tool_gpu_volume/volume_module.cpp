// The volume rendering tool ("Volume Rendering"): a panel in the tool window
// with a live ray-cast preview of the labelled GPU data as seen from the 3D
// window being drawn (draw bit 56), the choice between the surface and the
// volume picture, the volume picture's opacity ramp, one of six export
// sizes, and the export of the picture at that size as a TIFF, PNG, JPEG or
// GIF file. Mode, transparency and size last for the program's life and
// are kept in no script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/geometry/geom_3d.h"
#include "core/model/change_words.h"
#include "core/model/vorlan_base.h"
#include "core/services/file_dialogs.h"
#include "core/services/help_pages.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/draw_ray_cast.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_chooser_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_gpu_volume/export/export_frame.h"
#include "plugins/tools/tool_gpu_volume/export/picture_export.h"
#include "plugins/tools/tool_gpu_volume/volume_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/selects.h"
#include "widgets/valuators.h"

namespace {

// Renders a ray-cast picture into the panel's pixel buffer while a 3D window draws, and renders it
// afresh at an export size when a file is asked for. Panel events change the shared mode,
// transparency and size index, and Draw and Export read these back, so both pictures follow the
// same settings. A redraw request on bit 56 is what leads from a changed setting to Draw. Layout
// has to run before the preview can be filled, because it fetches the pixel buffer that Draw tests
// for null.
constexpr std::uint64_t Preview_Bit = 1ull << 56;
// A 1 followed by fourteen hex zeros is bit 56, the same bit as Preview_Bit. The two must stay
// equal, or Redraw would ask for a bit that Draw_Register does not claim.
constexpr Redraw_Word Redraw_Preview{0x100000000000000ull};
constexpr int Panel_Kind = 0x100;
constexpr std::uint32_t Title_Colour = 0xAA0078;
constexpr int Title_Shade = 120;
constexpr int Jpeg_Quality = 80;

// Module state.
std::uint8_t surface_mode = 0;  // 1 surface picture, 0 volume picture
// The lasting value behind the ramp: Mode_Look and Ctrl_Update copy it into the widget, and
// Take_Ramp copies it back. It reaches the renderer in volume mode only.
float transparency = 20.0f;
// Index into picture_export::Sizes, reduced modulo Size_Count where the table is read.
std::uint8_t size_index = 0;

// The panel's controls, placed by Layout. The pixels pointer is null until the first Layout and is
// fetched again by each later one.
struct Widgets {
  Buttons mode;
  Valuators ramp;
  Boxs frame;
  Boxs preview;
  Selects size;
  Buttons export_button;
  std::uint32_t* pixels = nullptr;  // the preview's, owned by the box
};
tool_frame::Panel P;
Widgets W;

// Get gives the address of the variable, not its value, so each use below tests that address for
// null before reading through it.
tool_frame::Bound<Vorlan_Window*> v_window_cur(var_names::WINDOW_CUR);
tool_frame::Bound<Vorlan_Window*> v_windows(var_names::WINDOW_PT);
tool_frame::Bound<float> v_gli_min(var_names::SELECT_GLI_MIN);
tool_frame::Bound<float> v_gli_max(var_names::SELECT_GLI_MAX);

bool Ready() { return P.window != nullptr; }
int Size(const char* name, int fallback) { return interface_metrics::Size(name, fallback); }

// Renders nothing itself: the picture is made in Draw, which is handed the window to render.
void Redraw() { (void)Fct_Redraw(Redraw_Preview, nullptr, nullptr, nullptr); }

// Shared by the preview and the export. The buffer must hold width times height 32-bit pixels, and
// a zero result means that no picture was made.
int Render(Vorlan_Window* window, int width, int height, std::uint32_t* out) {
  return surface_mode != 0 ? Cuda_Ray_Surface(window, width, height, out)
                           : Cuda_Ray_Volume(window, width, height, out, transparency);
}

// The valuator follows the mode: live in volume mode, cleared and greyed in
// surface mode, where it has no meaning.
void Mode_Look() {
  (void)W.mode.Set_Name("%s", surface_mode != 0 ? volume_texts::Surface : volume_texts::Volume);
  if (surface_mode != 0) {
    W.ramp.Flags |= Tools_Disabled;
  } else {
    // Clears the disabled bit alone and leaves the other flags of the ramp as they were.
    W.ramp.Flags &= ~std::uint32_t(Tools_Disabled);
  }
  W.ramp.Value = transparency;
}

// Stacks the controls downwards from the title, with y moving on by each control's height plus one
// space. It reads P.title and P.metrics, so the title must have been resized first. Each control
// gets its place, font and text before its Init.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const tool_frame::Row row = tool_frame::Inner_Row(P);
  const int s = m.space;
  const int button_big = Size(var_names::INTERFACE_BUTTON_DIM_BIG, m.button_big);
  const int button_sml = Size(var_names::INTERFACE_BUTTON_DIM_SML, m.button_sml);
  int y = P.title.Y + s;
  tool_frame::Place(W.export_button, row.x, y, row.w, button_big);
  tool_frame::Tool_Font(W.export_button, m);
  (void)W.export_button.Set_Name("%s", volume_texts::Export);
  W.export_button.Flags &= ~std::uint32_t(Tools_Disabled);
  W.export_button.Init(P.window);
  y += button_big + s;

  Selects& sel = W.size;
  // The items are made and named only when the count differs, so a later resize reuses the list as
  // it is.
  if (sel.Count != picture_export::Size_Count) {
    (void)sel.Grow(picture_export::Size_Count);
    for (int i = 0; i < sel.Count; ++i) (void)sel.Item[i]->Set_Name("%s", picture_export::Sizes[i].text);
  }
  tool_frame::Place(sel, row.x, y, row.w, m.list_sml);
  tool_frame::Tool_Font(sel, m);
  (void)sel.Set_Name("%s", volume_texts::Size_Caption);
  sel.Arrow_Size = short(Size(var_names::INTERFACE_LIST_DIM_ARROW, 0));
  // Puts the kept choice back into the list, so a resize does not change the selected size.
  sel.Current = short(size_index);
  sel.Init(P.window);
  y += m.list_sml + s;

  tool_frame::Place(W.frame, row.x, y, row.w, row.w);
  W.frame.Flags = 18;
  W.frame.Border = 2;
  W.frame.Init(P.window);
  // The preview sits inside the square frame's border: with a row 200 wide it starts 3 pixels in
  // and is 195 wide, which leaves 2 pixels at the right and bottom.
  tool_frame::Place(W.preview, row.x + 3, y + 3, row.w - 5, row.w - 5);
  W.preview.Flags = 66;
  // Fetched after Place has set the box's size, because Draw writes W by H pixels through this
  // pointer.
  W.pixels = tool_frame::Picture_Pixels(W.preview);
  W.preview.Init(P.window);
  y += row.w + s;

  // The mode button takes four small button heights and the ramp the rest: with a row of 200, a
  // button of 20 and a space of 4, the button is 80 wide and the ramp starts at 84 and is 116
  // wide.
  const int lead = 4 * button_sml;
  tool_frame::Place(W.mode, row.x, y, lead, button_sml);
  tool_frame::Tool_Font(W.mode, m);
  Mode_Look();
  W.mode.Init(P.window);
  tool_frame::Place(W.ramp, row.x + lead + s, y, row.w - lead - s, button_sml);
  tool_frame::Tool_Font(W.ramp, m, 1);
  (void)W.ramp.Set_Name("%s", volume_texts::Transparency);
  W.ramp.Range_Start = 1.0f;
  // Only raises the end of the range, so a wider one set by Ctrl_Update from the grey levels
  // survives a resize.
  if (W.ramp.Range_End < 1000.0f) W.ramp.Range_End = 1000.0f;
  W.ramp.Format = volume_texts::Value_Format;
  W.ramp.Init(P.window);
}

// The frame is drawn before the preview, which lies inside it and would otherwise be painted over.
void Draw_Panel() {
  if (!P.Visible()) return;
  P.title.Draw();
  W.mode.Draw();
  W.ramp.Draw();
  W.frame.Draw();
  W.preview.Draw();
  W.export_button.Draw();
  W.size.Draw();
}

// Expects the ramp's Value to be up to date already; the click and motion handlers read the widget
// into it first.
void Take_Ramp() {
  transparency = W.ramp.Value;
  Redraw();
}

// The path the user chose, with the chosen format's extension added when
// the name has none (a name with another extension keeps it).
std::string With_Extension(const char* chosen, const picture_export::Format_Entry& format) {
  std::string path = chosen;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "run.1/cell" has its dot at 3 and its slash
  // at 5, so the extension is added, while "cell.png" is kept as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += format.extension;
  return path;
}

// Builds the file dialog's filter as pairs of zero-terminated name and pattern, closed by one more
// zero. The zeros are appended as single characters, since appending them as C strings would add
// nothing.
std::string Filter() {
  std::string filter;
  for (const picture_export::Format_Entry& f : picture_export::Formats) {
    filter += f.name;
    filter += '\0';
    filter += f.pattern;
    filter += '\0';
  }
  filter += '\0';
  return filter;
}

// Asks for a file, renders at the chosen size and saves. The export button stays pressed meanwhile
// and is released on every path, including a cancelled dialog.
void Export() {
  W.export_button.Value = 1;
  W.export_button.Adjust();
  Vorlan_3D_Geom** geom = cuda_vars::geom.Get();
  const char* name = geom != nullptr && *geom != nullptr ? (*geom)->Name_Get() : "";
  char chosen[FILE_NAME_ROOM] = {};
  const std::string filter = Filter();
  const int index = Fct_Save_FileName(volume_texts::Save_Title, filter.c_str(), name, volume_texts::Default_Extension,
                                      chosen, 0);
  // A positive index names the chosen format; with any other result nothing is rendered or
  // written.
  if (index > 0) {
    const picture_export::Format_Entry& format = picture_export::Entry(index);
    const std::string path = With_Extension(chosen, format);
    const picture_export::Size_Entry& size = picture_export::Sizes[size_index % picture_export::Size_Count];
    // Both factors are widened before multiplying, so the product is not formed in int. Each pixel
    // takes 4 bytes.
    const std::size_t n = std::size_t(size.width) * std::size_t(size.height);
    auto* image = static_cast<std::uint32_t*>(std::malloc(n * 4));
    Vorlan_Window** windows = v_windows.Get();
    Vorlan_Window* first = windows != nullptr ? windows[0] : nullptr;
    std::string error;
    // The chain runs in the order allocate, render, save, and stops at the first failure, so each
    // attempt ends in exactly one message.
    if (image == nullptr) {
      Error_Fct(hwnd, Level_Error, volume_texts::Memory_Malloc, __LINE__, volume_texts::Source, "image",
                size.width * size.height, 4);
    } else if (Render(first, size.width, size.height, image) == 0) {
      Error_Fct(hwnd, Level_Warning, volume_texts::Nothing_Rendered);
    } else if (!picture_export::Save(path, format.format, image, size.width, size.height, Jpeg_Quality, &error)) {
      Error_Fct(hwnd, Level_Error, volume_texts::Save_Failed, path.c_str(), error.c_str());
    } else {
      Error_Fct(hwnd, Level_Report, volume_texts::Saved, path.c_str(), size.width, size.height);
    }
    // Reached from every branch above; free accepts the null left by a failed malloc.
    std::free(image);
  }
  W.export_button.Value = 0;
  W.export_button.Adjust();
}

int Ctrl_Update(std::uint64_t flags) {
  // Both bits of 0x102 must be set: a word with only one of them is ignored, as is any word while
  // the panel is closed.
  if (P.open == 0 || (flags & 0x102) != 0x102) return 1;
  float range = 0.0f;
  if (float* lo = v_gli_min.Get(); lo != nullptr)
    if (float* hi = v_gli_max.Get(); hi != nullptr) range = 4.0f * (*hi - *lo);
  // The range is four times the grey-level span but at least 1000: levels from 0 to 500 give 2000,
  // and levels from 0 to 100 give 400, which becomes 1000. It is set before the window test, so a
  // panel without a window keeps it for its first layout.
  W.ramp.Range_End = range > 1000.0f ? range : 1000.0f;
  if (!Ready()) return 1;
  W.ramp.Value = transparency;
  W.ramp.Init(P.window);
  Draw_Panel();
  tool_frame::Show_Drawn(P);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(volume_texts)
VORLAN_MODULE_SORT_ENTRY(volume_texts)

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  // The tool width counts towards the height because the preview is a square as wide as its row.
  // The mask keeps the result within 16 bits.
  return (2 * m.space + Size(var_names::INTERFACE_TOOL_WIDTH, 0) + m.title_big +
          Size(var_names::INTERFACE_BUTTON_DIM_BIG, m.button_big) +
          Size(var_names::INTERFACE_BUTTON_DIM_SML, m.button_sml) + m.list_sml + 3) &
         0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, volume_texts::Title, Title_Colour, Title_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, volume_texts::Title, Title_Colour, Title_Shade)) return 0;
  // Runs only after the title has accepted the new size, since every position is derived from the
  // title's rectangle.
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  Draw_Panel();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  Vorlan_Window** current = v_window_cur.Get();
  // Holds the current window's module value, or 1 when there is no window or that value is 0,
  // because 0 means closed to Ctrl_Update and Draw. It must be set before the Ctrl_Update call
  // below, which would otherwise return at once.
  P.open = current != nullptr && *current != nullptr ? int((*current)->Module_Get()) : 1;
  if (P.open == 0) P.open = 1;
  Error_Fct(hwnd, Level_Trace, volume_texts::Trace_Open);
  (void)Ctrl_Update((UPDATE_SELECTION | UPDATE_2D).bits);
  Redraw();
  return 1;
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if ((flags & Mouse_Flag_Down) == 0 || !Ready()) return 1;
  if (W.mode.Select(flags) != 0) {
    surface_mode = surface_mode != 0 ? 0 : 1;
    // The label and the disabled flag must be set before the two Init calls, which prepare the
    // widgets for drawing.
    Mode_Look();
    W.ramp.Init(P.window);
    W.mode.Init(P.window);
    if (P.Visible()) {
      W.ramp.Draw();
      W.mode.Draw();
    }
    Redraw();
  }
  if (W.ramp.Select(flags) != 0) {
    W.ramp.Value = W.ramp.Read();
    W.ramp.Adjust();
    Take_Ramp();
    return 1;
  }
  if (W.size.Select(flags) != 0) {
    const int i = W.size.Read();
    // A negative index means no entry; storing it in the 8-bit size_index would turn -1 into 255.
    if (i >= 0) {
      size_index = std::uint8_t(i);
      W.size.Adjust();
      Redraw();
    }
  }
  // Only tests for a hit, as Export sets the pressed look itself. A click that changed the mode or
  // the size also comes through here, and gives 0 unless the button is hit too.
  if (W.export_button.Select(Mouse_Hit_Test) == 0) return 0;
  Vorlan_3D_Geom** geom = cuda_vars::geom.Get();
  // Without a geometry the click is taken but no dialog opens.
  if (geom != nullptr && *geom != nullptr) Export();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  // Marks the mouse as inside, which Ctrl_Leave needs before it clears the highlights.
  P.inside = 1;
  if (!Ready()) return 0;
  const int event = tool_frame::Motion_Event(flags);
  (void)W.mode.Select(event);
  (void)W.export_button.Select(event);
  (void)W.size.Select(event);
  // Select stands first so that the ramp receives every motion event, while only a drag changes
  // the transparency.
  if (W.ramp.Select(event) != 0 && event == Mouse_Drag) {
    W.ramp.Value = W.ramp.Read();
    Take_Ramp();
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 0;
  // The wheel changes the size only over the size list; anywhere else in the panel it moves the
  // ramp.
  if (W.size.Select(Mouse_Hit_Test) != 0) {
    const int i = W.size.Scroll(-clicks);
    if (i >= 0) size_index = std::uint8_t(i);
    return 1;
  }
  // Transparency plays no part in the surface picture, so the wheel is left unhandled in that
  // mode.
  if (surface_mode != 0) return 0;
  (void)W.ramp.Scroll(-clicks);
  Take_Ramp();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int, int, int) { return 0; }

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!P.Visible() || P.inside == 0) return 1;
  // Cleared so that the deselection runs once for each visit of the mouse.
  P.inside = 0;
  W.mode.Deselect();
  W.ramp.Deselect();
  W.size.Deselect();
  W.export_button.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the mouse is over neither control, and the topic is then requested without an
  // anchor.
  const char* anchor = nullptr;
  if (Ready()) {
    if (W.size.Select(Mouse_Hit_Test) != 0)
      anchor = volume_texts::Anchor_Size;
    else if (W.export_button.Select(Mouse_Hit_Test) != 0)
      anchor = volume_texts::Anchor_Export;
  }
  (void)Fct_Help(volume_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, int, int, int) {
  Error_Fct(hwnd, Level_Trace, volume_texts::Trace_Help);
  return 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Preview_Bit; }

// [gui thread, a 3D window's draw pass] The preview of that window.
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* window, int) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  Vorlan_2D** group = cuda_vars::group.Get();
  // These tests come before the ray cast, so a closed panel, missing data or a missing buffer
  // costs no rendering.
  if (P.open == 0 || group == nullptr || *group == nullptr || !Ready() || W.pixels == nullptr) return 1;
  const int a = W.preview.W, b = W.preview.H;
  // No picture keeps the last one.
  if (Render(window, a, b, W.pixels) != 0) {
    // The export frame is painted into the preview's pixels after rendering, to show the shape of
    // the chosen size. Export renders into its own buffer, so the frame never gets into the file.
    const picture_export::Size_Entry& size = picture_export::Sizes[size_index % picture_export::Size_Count];
    picture_export::Draw_Frame(W.pixels, a, b, picture_export::Export_Frame(a, b, size.width, size.height));
  }
  // Done even while the panel is hidden; only the drawing depends on visibility.
  W.preview.Init(P.window);
  if (P.Visible()) {
    W.preview.Draw();
    tool_frame::Show_Drawn(P);
  }
  return 1;
}
