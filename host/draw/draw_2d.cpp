/*
 * Runs the redraw pass over the 2D windows and readies their GL contexts. Main_2D_Draw_Image takes
 * the critical region, runs the windowless modules once, then hands the windows it does not skip
 * to Draw_Window, which mixes database and module phases in a fixed order. A database phase that
 * answers 0 ends the pass for the later windows too. Open_Context clears and loads the label and
 * gamma maps, both for the pass and for callers of Main_2D_Draw_OpenGL_Init. The window's Redraw
 * word ties these together: it says whether to clear, and the requests drawn are taken off it.
 */
#include "host/draw/draw_2d.h"

#include <GL/glew.h>

#include "core/model/critical_region.h"
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"
#include "core/model/frame_2d.h"
#include "core/opengl/ogl_context.h"
#include "core/services/read_clock.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "host/draw/draw_texts.h"
#include "host/plugins/plugin_host.h"
#include "host/draw/splash.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/tool_tone2d_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

// An empty slot in this table counts as an answer of 0 and ends the pass, so a replacement has to
// fill each phase that its flags ask for.
Host_Draw_2D_Phases Main_Draw_2D_Phases = {Database_2D_Draw_BackGrnd, Database_2D_Draw_OpenGL,
                                           Database_2D_Draw_Stencil, Database_2D_Draw_Highlight};

namespace {

constexpr std::uint64_t Bit(int k) { return 1ull << k; }
// Phases that draw into a window's GL context.
constexpr Redraw_Word Draw_Any_GL = DRAW_DB_OPENGL | DRAW_DLL_OPENGL | DRAW_DB_STENCIL | DRAW_DLL_STENCIL | DRAW_HIGHLIGHT |
                                    DRAW_XOR_CLEAR | DRAW_XOR_DRAW | DRAW_FINAL | DRAW_BACK_COLOR | DRAW_BACK_STENCIL;
// Phases after which the pointer overlays are drawn again.
constexpr Redraw_Word Draw_Overlays = DRAW_DB_OPENGL | DRAW_OVERLAY;
// Phases that leave the frames' redraw regions drawn.
constexpr Redraw_Word Draw_Regions = DRAW_DB_OPENGL | DRAW_DB_STENCIL;
// Phases that show the splash while the 2D tree is empty.
constexpr Redraw_Word Draw_Splash_Bits = DRAW_GENERAL.Nth(2) | DRAW_WINDOW;

Model_Variable opengl_state_var(var_names::OPENGL_STATE);
Model_Variable opengl_flag_var(var_names::OPENGL_FLAG);
Model_Variable tag_nb_var(var_names::TAG_NB);
Model_Variable tag_red_var(var_names::TAG_RED);
Model_Variable tag_grn_var(var_names::TAG_GRN);
Model_Variable tag_blu_var(var_names::TAG_BLU);
Model_Variable tag_alpha_var(var_names::TAG_ALPHA);
Model_Variable gamma_nb_var(var_names::GAMMA_NB, Model_Variable::Read_Only{});
Model_Variable gamma_pt_var(var_names::GAMMA_PT);
Model_Variable gamma_alpha_var(var_names::GAMMA_ALPHA);
Model_Variable gamma_cur_var(var_names::GAMMA_CUR);

// One value for all windows. As it starts at 1.0, a current gamma of exactly 1.0 loads no maps
// until another value has been loaded.
float gamma_loaded = 1.0f;

std::uint8_t Open_Context(std::uint64_t flags, Vorlan_Window* window, std::uint64_t own);

// Quarter 0 is the lowest 16 bits: of 0x0001000200030004, k = 0 gives 4 and k = 3 gives 1.
unsigned Quarter(std::uint64_t word, int k) { return static_cast<unsigned>((word >> (16 * k)) & 0xFFFFu); }

void Phase_Trace(const char* name) {
  if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace_2, draw_texts::Main_2D_Draw_Image, name);
}

// Modules on each set bit of [first, last], one trace line per bit.
void Module_Phase(std::uint64_t flags, int first, int last, Vorlan_Window* window, const char* name) {
  // Both ends are included: flags 0x28 with the range 3 to 5 calls the modules of bit 3, then
  // those of bit 5.
  for (int k = first; k <= last; ++k) {
    if (!(flags & Bit(k))) continue;
    Phase_Trace(name);
    Main_Draw_Modules(k, window, 0);
  }
}

// A database phase: 0 ends the pass; else its bits are cleared on the tree.
bool Db_Phase(int (*phase)(std::uint64_t, Vorlan_Window*, Vorlan_2D*), std::uint64_t bits, Vorlan_Window* window,
              Vorlan_2D* root, const char* name) {
  Phase_Trace(name);
  if (phase == nullptr || !phase(bits, window, root)) return false;
  // Reached only when the phase succeeded; after a failure the request stays on the tree.
  if (root) root->Redraw_Set_Off(0x30, window, bits);
  return true;
}

// The window's part of the pass; false when a database phase ended it.
// `number` is the window's (1 for the first), for the read clock.
bool Draw_Window(std::uint64_t flags, Vorlan_Window* window, Vorlan_2D* root, int number) {
  // The window's word as its draw starts: the clear is decided from it, and
  // only these bits are taken off afterwards. A request made while the window
  // draws (one of its modules asking again) stays for the next pass; zeroing
  // the word after drawing lost it. The modules still see the word as it is.
  const std::uint64_t seen = Shared_Load(&window->Redraw);
  // The overlays come off before anything changes the pixels under them, because a second XOR
  // restores only what the first was drawn over.
  Main_Cursor_Erase(window);
  Main_Drag_Erase(window);
  Module_Phase(flags, 3, 5, window, "DRAW_WINDOW");
  // With no images the splash replaces all the later phases. The answer is true, so the loop goes
  // on to the next window.
  if ((flags & Draw_Splash_Bits) && (root == nullptr || root->Child_Get_Nb() == 0)) {
    const std::uint8_t mode = Open_Context(flags, window, seen);
    (void)Main_Add_Splash(window);
    if (mode) (void)OpenGL_Context_Off(window->Draw_Handle, mode);
    return true;
  }
  std::uint8_t mode = 0;
  // A mode of 0 means that no context was opened here or that opening failed, and the close below
  // is then skipped.
  if (flags & Draw_Any_GL) mode = Open_Context(flags, window, seen);
  const Host_Draw_2D_Phases& p = Main_Draw_2D_Phases;
  bool go = true;
  if (flags & DRAW_BACK_COLOR) go = Db_Phase(p.back, flags & DRAW_BACK_COLOR, window, root, "DRAW_BACK_COLOR");
  if (go && (flags & DRAW_BACK_STENCIL))
    go = Db_Phase(p.back, flags & DRAW_BACK_STENCIL, window, root, "DRAW_BACK_STENCIL");
  if (go) Module_Phase(flags, 24, 24, window, "DRAW_XOR_CLEAR");
  if (go && (flags & DRAW_DB_OPENGL)) go = Db_Phase(p.opengl, flags & DRAW_DB_OPENGL, window, root, "DRAW_DB_OPENGL");
  if (go) Module_Phase(flags, 12, 14, window, "DRAW_DLL_OPENGL");
  if (go && (flags & DRAW_DB_STENCIL))
    go = Db_Phase(p.stencil, flags & DRAW_DB_STENCIL, window, root, "DRAW_DB_STENCIL");
  if (go) Module_Phase(flags, 18, 20, window, "DRAW_DLL_STENCIL");
  if (go && (flags & DRAW_HIGHLIGHT))
    go = Db_Phase(p.highlight, flags & DRAW_HIGHLIGHT, window, root, "DRAW_HIGHLIGHT");
  // Leaving here skips the clearing of `seen`, so the window's own requests stay for a later pass.
  if (!go) return false;
  Module_Phase(flags, 25, 25, window, "DRAW_XOR_DRAW");
  Module_Phase(flags, 26, 26, window, "DRAW_FINAL");
  if (mode) (void)OpenGL_Context_Off(window->Draw_Handle, mode);
  // Put back last, since the images drawn above would cover them.
  if (flags & Draw_Overlays) {
    Main_Cursor_Overlay(window);
    Main_Draw_Drag(window);
  }
  (void)Shared_Clear_Bits(&window->Redraw, seen);
  // A pass that drew the frames is a frame of the series on the screen.
  if (flags & DRAW_DB_OPENGL) Read_Clock_Frame(number, true, false);
  return true;
}

void Clear_Regions() {
  // Slot 0 means that no iterator was given, so there is nothing to walk or to end.
  const std::uint16_t slot = Iterator_Init("Main: Main_2D_Draw_Image", nullptr);
  if (slot == 0) return;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, 0x2FFF, nullptr, 0))
    if (Vorlan_2D_Frame* frame = view::As_Frame(node)) frame->Region_Redraw_Clear();
  Iterator_End(slot);
}

}  // namespace

void Main_Draw_Modules(int bit, Vorlan_Window* window, int arg) {
  // The bit indexes the module tables directly, so one out of range must stop here.
  if (bit < 0 || bit >= Redraw_Bit_Nb) return;
  Module_Functions** list = Module_Draw_Pt[bit];
  for (unsigned i = 0; list && i < Module_Draw_Nb[bit]; ++i)
    if (list[i] && list[i]->Draw) (void)list[i]->Draw(Bit(bit), window, arg);
}

std::uint64_t Main_2D_Draw_Image(std::uint64_t flags) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_1, draw_texts::In_Main_2D_Draw_Image_Flag, Quarter(flags, 3),
              Quarter(flags, 2), Quarter(flags, 1), Quarter(flags, 0));
  {
    // The inner block releases the region before the closing trace line.
    Access_Guard lock("Main_2D_Draw_Image");
    Module_Phase(flags, 0, 2, nullptr, "DRAW_GENERAL");
    Vorlan_2D* root = view::Root();
    const int count = Window_List_Count();
    for (int i = 0; i < count; ++i) {
      Vorlan_Window* window = Window_List_Get(i);
      // Skipped windows still count in the number passed on: if the second of three is skipped,
      // the others are 1 and 3.
      if (window == nullptr || window->State == 0 || window->Class_A_Get() == 4) continue;
      if (!Draw_Window(flags, window, root, i + 1)) break;
    }
    // Done once after the loop, so that the later windows still find the regions that the earlier
    // ones drew.
    if (flags & Draw_Regions) Clear_Regions();
  }
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_1, draw_texts::Out_Main_2D_Draw_Image);
  return flags & REDRAW_2D_HALF;
}

// Reads the word as it is now, while Draw_Window passes the copy it took before its modules ran.
std::uint8_t Main_2D_Draw_OpenGL_Init(std::uint64_t flags, Vorlan_Window* window) {
  return Open_Context(flags, window, Shared_Load(&window->Redraw));
}

namespace {

// The context of Main_2D_Draw_OpenGL_Init, the clear asked for by `own` (the
// window's word as the caller read it).
std::uint8_t Open_Context(std::uint64_t flags, Vorlan_Window* window, std::uint64_t own) {
  // Both the pass and the window must ask; a window that did not keeps its picture.
  const bool clear = (flags & DRAW_CLEAR) && (own & DRAW_CLEAR);
  const std::uint8_t mode = clear ? (OGL_PASS_BACK_BUFFER | OGL_PASS_STENCIL_MASK) : (1 | OGL_PASS_STENCIL_MASK);
  if (!OpenGL_Context_On(window->Draw_Handle, mode)) return 0;
  if (!Database_2D_Viewport(window, nullptr)) return 0;
  if (clear) {
    const std::uint32_t c = window->Image_Box.Color.get();
    // Red sits in the lowest byte: 0x00804020 gives red 32/255, green 64/255 and blue 128/255.
    glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto* state = opengl_state_var.As<std::uint32_t>();
    if (state && (*state & OGL_STATE_STENCIL)) {
      // glClear obeys the stencil write mask, so the mask is opened first; bits masked off would
      // keep their old values.
      glStencilMask(0xFF);
      glClearStencil(0);
      glClear(GL_STENCIL_BUFFER_BIT);
    }
    // Taken off at once, not with the rest at the end: a module that calls
    // Main_2D_Draw_OpenGL_Init later in the pass reads the live word and would otherwise wipe what
    // is already drawn.
    Shared_Clear_Bits(&window->Redraw, DRAW_CLEAR);
    if (flags & DRAW_HIGHLIGHT) {
      const std::uint16_t slot = Iterator_Init("Main: Main_2D_Draw_OpenGL_Init", nullptr);
      if (slot != 0) {
        while (Vorlan_2D* frame = Iterator_Class_2D(slot, 0x2FFF, nullptr, 0))
          if (frame->Flag_Get_Bit(0, window, 0x7000) == 0) frame->Redraw_Set_Off(0x10, window, DRAW_HIGHLIGHT.Nth(1));
        Iterator_End(slot);
      }
    }
  }
  auto* gl_flag = opengl_flag_var.As<std::uint32_t>();
  auto* tag_nb = tag_nb_var.As<std::uint16_t>();  // low half of a wider word too
  // OpenGL takes index-to-colour maps only in power-of-two sizes, so the tag count has to be one.
  // Each of the four maps is optional by itself.
  if (gl_flag && (*gl_flag & 1) && tag_nb && *tag_nb > 0) {
    auto** red = tag_red_var.As<std::uint16_t*>();
    auto** grn = tag_grn_var.As<std::uint16_t*>();
    auto** blu = tag_blu_var.As<std::uint16_t*>();
    auto** alpha = tag_alpha_var.As<float*>();
    if (red && *red) glPixelMapusv(GL_PIXEL_MAP_I_TO_R, *tag_nb, *red);
    if (grn && *grn) glPixelMapusv(GL_PIXEL_MAP_I_TO_G, *tag_nb, *grn);
    if (blu && *blu) glPixelMapusv(GL_PIXEL_MAP_I_TO_B, *tag_nb, *blu);
    if (alpha && *alpha) glPixelMapfv(GL_PIXEL_MAP_I_TO_A, *tag_nb, *alpha);
  }
  auto* gamma_nb = gamma_nb_var.As<std::uint16_t>();
  if (gamma_nb == nullptr) {
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    return mode;
  }
  auto** gamma_pt = gamma_pt_var.As<float*>();
  auto** gamma_alpha = gamma_alpha_var.As<float*>();
  auto* gamma_cur = gamma_cur_var.As<float>();
  // An unchanged, zero or incomplete gamma leaves both the maps and the map-colour switch as they
  // were.
  if (gamma_cur == nullptr || *gamma_cur == 0.0f || gamma_pt == nullptr || *gamma_pt == nullptr ||
      *gamma_cur == gamma_loaded || *gamma_nb == 0)
    return mode;
  gamma_loaded = *gamma_cur;
  glPixelMapfv(GL_PIXEL_MAP_R_TO_R, *gamma_nb, *gamma_pt);
  glPixelMapfv(GL_PIXEL_MAP_G_TO_G, *gamma_nb, *gamma_pt);
  glPixelMapfv(GL_PIXEL_MAP_B_TO_B, *gamma_nb, *gamma_pt);
  if (gamma_alpha && *gamma_alpha) glPixelMapfv(GL_PIXEL_MAP_A_TO_A, *gamma_nb, *gamma_alpha);
  // Near 1 the mapping is switched off although the maps are loaded: 1.02 counts as neutral, 1.2
  // does not.
  const bool neutral = gamma_loaded > 0.95f && gamma_loaded < 1.05f;
  glPixelTransferi(GL_MAP_COLOR, neutral ? GL_FALSE : GL_TRUE);
  return mode;
}

}  // namespace

// Keeps the last loaded value when the gamma variable turns 0 or goes away, as Open_Context then
// returns before changing it.
float Main_Gamma_Loaded() { return gamma_loaded; }
