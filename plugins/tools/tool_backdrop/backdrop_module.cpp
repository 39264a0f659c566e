// The 3D background tool ("3D Background"): the background of every 3D
// window is a colour gradient between four corner colours, drawn at bit 44,
// which the host runs only in the pass that starts a redraw, after the clear
// and before any geometry. "Background:" lines set a corner, the state script
// keeps changed corners, and `$BACKGROUND_CORNER` lends the four colours to
// the ray-cast preview so its misses show the same gradient.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/model/broadcast.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "core/view/view_common.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/tool_backdrop_names.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_backdrop/backdrop_logic.h"
#include "plugins/tools/tool_backdrop/backdrop_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Background_Bit = 1ull << 44;
constexpr std::uint64_t Listens = 1ull << 60;
constexpr Redraw_Word Redraw_All{0x33FFFFFF00000000ull};

std::uint32_t* corners = nullptr;  // made by Init, freed by Exit

const module_words::Var_Entry kVars[] = {
    {var_names::BACKGROUND_CORNER, &corners, Var_Type(0x4800), backdrop_logic::Corner_Nb},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

void Vertex(std::uint32_t colour, float x, float y, float z) {
  const GLubyte c[3] = {GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF)};
  glColor3ubv(c);
  glVertex3f(x, y, z);
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return backdrop_texts::Name; }
VORLAN_PLUGIN_ENTRY const char* Version() { return backdrop_texts::Version; }
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return backdrop_texts::Word; }
VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Background_Bit; }
VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t) { return 1; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, backdrop_texts::Trace_Init);
  corners = new (std::nothrow) std::uint32_t[backdrop_logic::Corner_Nb];
  if (corners == nullptr) {
    Error_Fct(hwnd, Level_Error, backdrop_texts::Memory_New, 85, backdrop_texts::Source);
    return 0;
  }
  backdrop_logic::Defaults(corners);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, backdrop_texts::Trace_Exit);
  delete[] corners;
  corners = nullptr;
  return 1;
}

// [gui thread, the window's context current, first pass of a redraw]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int) {
  Error_Fct(hwnd, Level_Trace_3, backdrop_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  if (corners == nullptr || w == nullptr || Window_Is_Code(w)) return 1;
  const backdrop_logic::Quad q = backdrop_logic::Quad_Of(w->View_Extent, w->FOV, w->Image_W, w->Image_H);
  float m[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(w->Projection.to_float(m));
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLE_STRIP);
  Vertex(corners[0], -q.half_w, q.half_h, q.z);
  Vertex(corners[1], q.half_w, q.half_h, q.z);
  Vertex(corners[2], -q.half_w, -q.half_h, q.z);
  Vertex(corners[3], q.half_w, -q.half_h, q.z);
  glEnd();
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, backdrop_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(backdrop_texts::Help_Lines);
    return 0;
  }
  if (!tool_frame::Count_Is(backdrop_texts::Usage, nb_arg, 5)) return 0;
  if (corners == nullptr) return 0;
  const int corner = backdrop_logic::Corner_Of(args[0], args[1]);
  if (corner < 0) {
    Script_Error(backdrop_texts::Usage, nb_arg, args);
    return 0;
  }
  corners[corner] = backdrop_logic::Colour_Of(args[2], args[3], args[4]);
  (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (corners == nullptr || backdrop_logic::Are_Defaults(corners)) return -1;
  if (file == nullptr) return 1;
  std::fputs(backdrop_texts::Save_Head, file);
  for (int i = 0; i < backdrop_logic::Corner_Nb; ++i)
    std::fprintf(file, backdrop_texts::Save_Lines[i], int(corners[i] & 0xFF), int((corners[i] >> 8) & 0xFF),
                 int((corners[i] >> 16) & 0xFF));
  std::fputs("\n", file);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
