// The pixel format of the program's windows: chosen once per run (or taken
// from $OPENGL_CONTEXT), described in the trace, checked against what the
// program needs, and checked again on every window it is used for.
#include <cstdio>
#include <cstdint>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/opengl_texts.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_window.h"
#include "plugin_api/names/system_gl_names.h"
#include "support/utilcore/messages.h"
#include "widgets/popup.h"

// Box() tests this pointer before each call, so a null here turns the boxes off and the format
// code carries on without them.
Ogl_Box_Fct Ogl_Message_Box = &PopUp_Message;

namespace {

constexpr const char* kCaption = "ERROR in pixel format";

// 0 until a format has passed every check of OpenGL_PixelFormat_RGB or come out of the fallback in
// Set_Format; once it is nonzero, later windows skip the selection.
int chosen = 0;
bool request_made = false;
// Kept between calls because the fallback in Set_Format chooses with the same request again,
// perhaps on a much later window.
Gl_Format_Request request;

int Box(const char* title, const char* text) {
  return Ogl_Message_Box != nullptr ? Ogl_Message_Box(title, kCaption, text, 0, 0) : -1;
}

// The request: RGBA with 24 colour and 8 alpha bits, depth of at least 24
// with 8 stencil bits (a 32-bit depth comes without stencil on Mesa),
// double-buffered unless $OPENGL_FLAG asks for a single buffer.
void Make_Request() {
  static Model_Variable flag(var_names::OPENGL_FLAG);
  const std::uint32_t* f = flag.As<std::uint32_t>();
  request = Gl_Format_Request{};
  // A missing variable counts as no flag set, which leaves the request double-buffered.
  request.double_buffer = (f != nullptr && (*f & OGL_FLAG_SINGLE_BUFFER)) ? 0 : 1;
  request.color_bits = 24;
  request.alpha_bits = 8;
  request.depth_bits = 24;
  request.stencil_bits = 8;
  request_made = true;
}

// Alpha is left out on purpose: 5+6+5 gives 16 and just meets the minimum, 5+5+5 gives 15 and is
// refused.
int Rgb_Bits(const Gl_Format_Info& f) { return f.red_bits + f.green_bits + f.blue_bits; }

// The arguments follow the conversions of each text in number and order, so a change to a text in
// opengl_texts has to be matched here.
void Trace_Format(const Gl_Format_Info& f, int count) {
  if (!Ogl_Trace_On()) return;
  Error_Fct(hwnd, Level_Trace, opengl_texts::Pixel_Format_Out_Of, f.number, count);
  Error_Fct(hwnd, Level_Trace, opengl_texts::Flags_OpenGL_Palette_Double_Buffer_Stereo, f.opengl ? 1 : 0, 0, 0,
            f.double_buffer ? 1 : 0, f.stereo ? 1 : 0);
  // The text has two %s of which one stays empty, so either RGBA or Index shows; the last 0 fills
  // the layer.
  Error_Fct(hwnd, Level_Trace, opengl_texts::Type_Layer, f.rgba ? "RGBA" : "", f.rgba ? "" : "Index", 0);
  Error_Fct(hwnd, Level_Trace, opengl_texts::Color_Bits_R_G_B_A, f.red_bits, f.green_bits,
            f.blue_bits, f.alpha_bits, f.color_bits);
  Error_Fct(hwnd, Level_Trace, opengl_texts::Shifts_R_G_B_A, f.red_shift, f.green_shift, f.blue_shift, f.alpha_shift);
  Error_Fct(hwnd, Level_Trace, opengl_texts::Others_Accum_Depth_Stencil_Overlay, f.accum_bits, f.depth_bits,
            f.stencil_bits, f.overlay);
  if (f.overlay != 0)
    Error_Fct(hwnd, Level_Trace, opengl_texts::Layer_Planes_Not_Offered);
  Error_Fct(hwnd, Level_Trace, "-----------------------------");
}

// Steps 11 and 12: use the number on the window, or fall back to the
// system's choice with the warnings that tell the user what to change.
int Set_Format(const Gl_Target& t, std::uint32_t* context_var) {
  // The variable goes before `chosen`. On the first window both hold the same number, as the
  // caller has just written them.
  const int number = context_var != nullptr ? static_cast<int>(*context_var) : chosen;
  // A 0 is not tried at all and leads straight to the fallback below.
  if (number != 0 && Gl_Format_Set(t, number)) return 1;
  char text[1024];
  std::snprintf(text, sizeof text,
                "The call to SetPixelFormat() failed!\n%s\nYou have to change the value of the line:\nOpenGL: context "
                "xxx\nin the configuration file. (set xxx to 0)\n",
                Gl_Error_Text());
  Box("ERROR!", text);
  Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Set_Pixel_Format, number);
  Error_Fct(hwnd, Level_Warning, opengl_texts::You_Have_To_Change_The_Value);
  Error_Fct(hwnd, Level_Warning, opengl_texts::OpenGL_Context_Xxx_Set_Xxx_To);
  Error_Fct(hwnd, Level_Warning, opengl_texts::In_The_Configuration_File);
  const int again = Gl_Format_Choose(t, request);
  if (again == 0) {
    Error_Fct(hwnd, Level_Warning, opengl_texts::Failed_In_ChoosePixelFormat);
    return 0;
  }
  // Both places take the new number before the second attempt, so they keep it even if that
  // attempt fails, and the next window starts from it.
  if (context_var != nullptr) *context_var = static_cast<std::uint32_t>(again);
  chosen = again;
  if (Gl_Format_Set(t, again)) return 1;
  Error_Fct(hwnd, Level_Warning, opengl_texts::Still_Failing);
  return 0;
}

}  // namespace

int Ogl_Chosen_Format() { return chosen; }

// The next window builds the request anew and runs the whole selection. The number stored in the
// context variable stays, so it then counts as the user's wish and is checked as such.
void Ogl_Chosen_Format_Forget() {
  chosen = 0;
  request_made = false;
}

// Returns 1 once a format is set on the window, 0 otherwise. The first window goes through
// listing, choice, user override, description and checks; a call that fails on the way leaves
// `chosen` at 0, so the next window starts the selection again.
int OpenGL_PixelFormat_RGB(Win_Handle window) {
  if (!request_made) Make_Request();
  if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::In_OpenGL_PixelFormat_RGB);
  static Model_Variable context_v(var_names::OPENGL_CONTEXT);
  static Model_Variable state_v(var_names::OPENGL_STATE);
  std::uint32_t* context_var = context_v.As<std::uint32_t>();
  std::uint32_t* state_var = state_v.As<std::uint32_t>();
  Gl_Target t;
  if (!Gl_Window_Target(window, &t)) {
    char text[512];
    std::snprintf(text, sizeof text, "DescribePixelFormat failed\n%s", Gl_Error_Text());
    Box("ERROR!", text);
    return 0;
  }
  if (chosen != 0) return Set_Format(t, context_var);

  // Called without a buffer just for the count, which proves that there are formats and appears in
  // the trace.
  const int count = Gl_Format_List(t, nullptr, 0);
  if (count <= 0) {
    Box("ERROR!", "DescribePixelFormat failed");
    return 0;
  }
  const int system_choice = Gl_Format_Choose(t, request);
  if (system_choice == 0) {
    char text[512];
    std::snprintf(text, sizeof text, "ChoosePixelFormat failed\n%s", Gl_Error_Text());
    Box("ERROR!", text);
    return 0;
  }
  // The system's choice stands unless the user's number passes the test below. A bad user number
  // raises a box, but does not end the call.
  int number = system_choice;
  const int user = context_var != nullptr ? static_cast<int>(*context_var) : 0;
  if (user != 0) {
    Gl_Format_Info u;
    if (!Gl_Format_Describe(t, user, &u)) {
      Box("ERROR!", "wglDescribeLayerPlane() failed");
    } else if (u.opengl && u.rgba && Rgb_Bits(u) >= 16 && u.stencil_bits >= 8) {
      if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::Using_Graphic_Context, user);
      number = user;
    } else {
      Box("WARNING!", "The graphic context specified in preferences is invalid!");
    }
  }
  Gl_Format_Info f;
  // Describes whichever number won; the system's choice has not been looked at before this point.
  if (!Gl_Format_Describe(t, number, &f)) {
    char text[512];
    std::snprintf(text, sizeof text, "DescribePixelFormat failed\n%s", Gl_Error_Text());
    Box("ERROR!", text);
    return 0;
  }
  Trace_Format(f, count);
  if (Rgb_Bits(f) < 16) {
    Box("ERROR!",
        "You need a minimum of 16 color bits!\nuse \"Start\\Settings\\Control Panel\\Display\\Settings\"\nto "
        "adjust the screen Color depth");
    return 0;
  }
  // Bits are only added here, none is cleared. With 8 stencil bits both stencil flags go in; with
  // 4 only the first would, and the check below then refuses the format.
  if (state_var != nullptr) {
    if (f.double_buffer) *state_var |= OGL_STATE_DOUBLE_BUFFER;
    if (f.stereo) *state_var |= OGL_STATE_STEREO;
    if (f.alpha_bits > 0) *state_var |= OGL_STATE_ALPHA;
    if (f.stencil_bits > 0) *state_var |= OGL_STATE_STENCIL;
    if (f.stencil_bits >= 8) *state_var |= OGL_STATE_STENCIL_8;
  }
  char missing[256] = "";
  int used = 0;
  // snprintf returns the length it wanted, not what fitted, so `used` stays inside the buffer
  // because the three lines come to 121 characters together. Longer texts need a larger buffer.
  auto add = [&](const char* line) {
    const int n = std::snprintf(missing + used, sizeof missing - used, "%s", line);
    if (n > 0) used += n;
  };
  if (!f.opengl) add("Graphic card must support OpenGL\n");
  if (!f.rgba) add("Graphic card must support RGB drawing\n");
  if (f.stencil_bits < 8) add("Graphic card must support at least 8 bits stencil\n");
  if (used > 0) {
    Box("ERROR!", missing);
    return 0;
  }
  // Both must be written before Set_Format, which reads its number from them and would take a 0 as
  // a reason for the fallback.
  chosen = number;
  if (context_var != nullptr) *context_var = static_cast<std::uint32_t>(number);
  return Set_Format(t, context_var);
}
