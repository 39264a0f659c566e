// The 2D text overlay tool: header data of the image written over every 2D
// frame in four groups (file, name, patient, technical) switched by the bits
// of $OVERLAY_2D, one button of the panel and one key each. The text is a
// Draw_Stencil callback kept in every frame; the lines themselves come from
// text/overlay_text.h.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/frame_2d.h"
#include "core/opengl/ogl_text.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/view/view_common.h"
#include "core/view/vorlan_window.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/frame_stencil.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_annot2d/overlay_texts.h"
#include "plugins/tools/tool_annot2d/text/overlay_text.h"
#include "plugins/tools/tool_annot2d/tool_annot2d_names.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"

namespace {

using module_words::Sub_Is;

constexpr std::uint64_t Listens =
    (UPDATE_SELECTION | UPDATE_TREE | UPDATE_OVERLAY_STATE | UPDATE_PANELS).bits;  // new frames, regenerated tree, panel state
constexpr Redraw_Word Redraw_Overlays{0x0FFFFE80ull};  // phases 7 and 9-27: what lies over the frames
constexpr int Font_Nb = 8;
constexpr short Font_Points[Font_Nb] = {6, 8, 10, 12, 14, 16, 18, 20};

// The group switches: bit 1 is file, 2 name, 4 patient and 8 technical. Panel clicks, script lines
// and users of the registered variable change this one word, and every draw of a frame's text
// reads it, so a change shows at the next redraw.
std::uint32_t Overlay_2D = 0;
// Filled by Callback_Get_ID. Overlay_Callback_Register passes it for both the reset and the
// registration, so it must be set before the first update that registers.
std::uint16_t Slot = 0;

// Declared ahead because the callback table below needs its address, while its body needs
// Ctrl_Update.
int Variable_Update_Overlay();

const module_words::Var_Entry kVars[] = {{var_names::OVERLAY_2D, &Overlay_2D, 0x8040, 1}};
const Var_Callback kCallbacks[] = {Variable_Update_Overlay};
constexpr int kVar_Nb = 1;
char* Var_Names[kVar_Nb];

// The script line writes through this binding and falls back to Overlay_2D while the name is not
// registered.
tool_frame::Bound<std::uint32_t> overlay_var(var_names::OVERLAY_2D);
tool_frame::Bound<std::uint8_t> anonymous_var(var_names::INTERFACE_ANONYMOUS);

// The overlay fonts, made at the first draw and kept for the program's life.
struct Fonts {
  bool made = false;
  Canvas_Font* font[Font_Nb] = {};
  // Filled in the order of Font_Points, one entry per size even when the font could not be made,
  // so an index here also fits Font_Points and a lower index means a smaller size.
  std::vector<overlay::Font> measures;
};
Fonts Own_Fonts;

void Make_Fonts(Win_Handle window) {
  // Set before the loop, so a font that fails is not tried again at each draw.
  Own_Fonts.made = true;
  for (int i = 0; i < Font_Nb; ++i) {
    Canvas_Font* f =
        Z_Create_Font(window, overlay_texts::Font_Face, overlay_texts::Font_Weight, nullptr, Font_Points[i]);
    Own_Fonts.font[i] = f;
    overlay::Font m;
    m.points = Font_Points[i];
    Canvas_Font_Metrics metrics;
    if (f != nullptr && Canvas_Font_Get_Metrics(f, &metrics)) {
      m.height = metrics.height;
      m.descent = metrics.descent;
      m.average = metrics.average_width;
    }
    // The font pointer is captured by value because f ends with the loop pass. Without a font, or
    // when measuring fails, the width is 0.
    m.extent = [f](const std::string& text) {
      int w = 0, h = 0;
      if (f == nullptr || !Canvas_Text_Extent(f, text.c_str(), int(text.size()), &w, &h)) return 0;
      return w;
    };
    Own_Fonts.measures.push_back(std::move(m));
  }
}

int Overlay_Draw_Text(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window);

// The reset comes before the window check: with no current window the slot is reset, nothing is
// registered and the answer is 0.
int Overlay_Callback_Register() {
  (void)tool_frame::Stencil_All(overlay_texts::Reset_Routine, Slot, nullptr);
  Vorlan_Window** current = view::Window_Cur();
  if (current == nullptr || *current == nullptr) return 0;
  return tool_frame::Stencil_All(overlay_texts::Register_Routine, Slot, Overlay_Draw_Text);
}

constexpr int Panel_Kind = 0x550;

// The panel: one button per group, lit while its bit is set.
tool_frame::Panel P;
tool_frame::Bit_Buttons Groups;
bool Created = false;

// Asks only for a window, unlike Panel::Visible, so the lights follow the word even while the
// panel is hidden.
bool Ready() { return P.window != nullptr; }

int Ctrl_Update(std::uint64_t word) {
  if ((word & 0x100) && (word & 0x2)) (void)Overlay_Callback_Register();
  if ((word & 0x400) && (word & 0x2)) (void)Overlay_Callback_Register();
  // Placed after the registration on purpose: frames need their text callback whether or not the
  // panel is open. Only the lights and the panel's repaint depend on it.
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, overlay_texts::Trace_Update, static_cast<unsigned long long>(word));
  if ((word & UPDATE_OVERLAY_STATE) && (word & UPDATE_2D) && Ready()) Groups.Lights(P, Overlay_2D);
  tool_frame::Show_Drawn(P);
  return 1;
}

void Layout() { Groups.Layout(P, overlay_texts::Group_Captions); }

// Runs when the word was changed from outside the panel. Ctrl_Update sees to the lights only, so
// the frames need the separate redraw request.
int Variable_Update_Overlay() {
  Error_Fct(hwnd, Level_Trace_7, "%s", overlay_texts::Trace_Variable);
  (void)Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_2D).bits);
  (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr);
  return 1;
}

// The line drawn nine times: eight black copies without styling around it,
// then the line in its colour with its styling.
void Outlined(const overlay::Line& line, short points) {
  const std::string plain = overlay::Plain(line.text);
  // The centre is skipped here and drawn last, so the coloured line lies over its black edge. Its
  // colour is split from 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (dx != 0 || dy != 0)
        (void)OpenGL_Text_DrawRasterFont(plain.c_str(), points, 0, 0, 0, float(line.x + dx), float(line.y + dy), 0.0f);
  (void)OpenGL_Text_DrawRasterFont(line.text.c_str(), points, std::uint8_t(line.rgb >> 16),
                                   std::uint8_t(line.rgb >> 8), std::uint8_t(line.rgb), float(line.x),
                                   float(line.y), 0.0f);
}

overlay::Frame_Facts Facts(Vorlan_2D_Frame* frame) {
  overlay::Frame_Facts f;
  f.record = frame->Image;
  f.name = frame->Name_Get() != nullptr ? frame->Name_Get() : "";
  // Counted from 1 for a stack, with 0 for a single image: Pos_Z 0 of 40 gives 1, Pos_Z 0 of 1
  // gives 0.
  f.z = frame->Num_Z > 1 ? frame->Pos_Z + 1 : 0;
  f.slice = frame->Slice;
  f.flags = std::uint32_t(frame->Image_Flag);
  f.h = frame->Orient_H;
  f.v = frame->Orient_V;
  f.spacing_row = frame->Inc.x;
  f.spacing_col = frame->Inc.y;
  f.columns = frame->Res_X;
  f.rows = frame->Res_Y;
  f.voxel = frame->Size;
  f.origin = frame->Frm_2_Org(0.0f, 0.0f, 0.0f, 0.0f);
  return f;
}

// Called for each frame through the registered slot. A node that is no frame, a missing window or
// a code window answers 1, since having nothing to draw is no failure.
int Overlay_Draw_Text(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window) {
  Error_Fct(hwnd, Level_Trace_3, overlay_texts::Trace_Draw, static_cast<unsigned long long>(word));
  auto* frame = view::As_Frame(node);
  if (frame == nullptr || window == nullptr || Window_Is_Code(window)) return 1;
  // Waits for the first draw because making fonts takes a window's drawing handle; later windows
  // use the same set.
  if (!Own_Fonts.made) Make_Fonts(window->Draw_Handle);
  const Region_2D r = window->Inf_2_Wnd(
      frame->Frm_2_Inf(window, Region_2D(SPACE_FRAME, 0, 0, int(frame->Res_X), int(frame->Res_Y))));
  overlay::Box box{int(r.x_min), int(r.y_min), int(r.x_max), int(r.y_max)};
  glEnable(GL_SCISSOR_TEST);
  // Clips the text to the frame's rectangle. With x from 100 to 611 the width is int(512) - 1 =
  // 511.
  glScissor(box.x0, box.y0, int(r.x_max - r.x_min + 1.0f) - 1, int(r.y_max - r.y_min + 1.0f) - 1);
  view::Gl_Errors(overlay_texts::Gl_Source, __LINE__, overlay_texts::Gl_Scissor);
  const int n = overlay::Choose_Font(Own_Fonts.measures, box);
  int result = 1;
  // A negative index means no font was chosen: no text is drawn and the result stays 1.
  if (n >= 0) {
    const overlay::Font& big = Own_Fonts.measures[n];
    // One size below the large font, or the same one at index 0: n = 3 pairs 12 with 10 points.
    const overlay::Font& small = Own_Fonts.measures[n > 0 ? n - 1 : 0];
    overlay::Cursor at;
    at.line_y = box.y1 - big.height;
    at.line_x = SPACE + box.x0;
    const std::uint8_t* anonymous = anonymous_var.Get();
    // A variable nobody registered counts as off.
    const bool anon = anonymous != nullptr && *anonymous != 0;
    const overlay::Frame_Facts facts = Facts(frame);
    std::vector<overlay::Line> big_lines, small_lines;
    overlay::Group large{big, box, at, anon, big_lines}, little{small, box, at, anon, small_lines};
    // The groups only collect lines here; drawing follows below, one list per font size. A word of
    // 5 gives file in the large font and patient in the small one. A single 0 from a group makes
    // the whole result 0.
    if (Overlay_2D & 1) result &= overlay::Text_File(facts, large);
    if (Overlay_2D & 2) result &= overlay::Text_Name(facts, large);
    if (Overlay_2D & 4) result &= overlay::Text_Patient(facts, little);
    if (Overlay_2D & 8) result &= overlay::Text_Technical(facts, little);
    for (const overlay::Line& line : big_lines) Outlined(line, big.points);
    for (const overlay::Line& line : small_lines) Outlined(line, small.points);
  }
  // Reached with or without a font, as the scissor test would otherwise go on clipping whatever is
  // drawn next.
  glDisable(GL_SCISSOR_TEST);
  return result;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(overlay_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, overlay_texts::Trace_Init);
  for (const char* line : overlay_texts::Key_Lines) (void)Script_Read_Text(line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Callback_Get_ID(std::uint16_t* counters) {
  Slot = counters[3];
  return 8;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  // The sum of a small button, a space, the big title and 2, cut to 16 bits: 20, 4 and 18 give 44.
  return (m.button_sml + m.space + m.title_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  // Later calls answer 1 and leave the panel as it is. Only the title is built here; the buttons
  // get their places in Ctrl_Resize.
  if (Created) return 1;
  Created = true;
  P.Title(window, width, height, overlay_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, overlay_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade))
    return 0;
  // Must follow Resize_Title, because the button row is placed from the title box and the metrics
  // renewed there.
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Set before the update, which returns early while open is 0 and would leave the lights stale.
  P.open = 1;
  return Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_SELECTION | UPDATE_2D).bits);
}

// Closing only clears the open state: Ctrl_Update stops refreshing the lights, while the text
// stays in the frames.
VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready() || (flags & Mouse_Flag_Down) == 0) return 1;
  // Shown pressed while the group switches.
  Groups.Press(flags, [](std::uint32_t bit) {
    // Flips one group: 5 with bit 4 becomes 1. Writing the word directly runs no change callback,
    // so the update and the redraw are requested here.
    Overlay_2D ^= bit;
    (void)Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_2D).bits);
    (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr);
  });
  return 1;
}

VORLAN_BIT_BUTTONS_PANEL_ENTRIES(P, Groups, overlay_texts::Help_Topic, overlay_texts::Anchors)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  (void)Ctrl_Update(word);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return overlay_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, overlay_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(overlay_texts::Help);
    return 0;
  }
  // The position gives the bit, so the order must match the tests in Overlay_Draw_Text: "patient"
  // is at index 2, bit 4, and "patient on" turns 1 into 5.
  static const char* const groups[4] = {"file", "name", "patient", "technical"};
  return tool_frame::Bit_Word_Line(nb_arg, args, "2D", overlay_texts::Usage_2D, groups, overlay_texts::Usage_Group,
                                   overlay_var, Overlay_2D);
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  // With all groups off no line is written and the answer is -1. A null file with some group on
  // still answers 1, without writing.
  if (Overlay_2D == 0) return -1;
  if (file != nullptr) std::fprintf(file, overlay_texts::Save, Overlay_2D);
  return 1;
}
