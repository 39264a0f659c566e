// The "Transform:" command and the tool's lines in the state script: the
// interaction style, and the view state (matrix, centre, scale, field of
// view, camera) of the windows a window template names. Every value is
// checked before any window changes, so a refused line leaves every view as
// it was.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_xform3d/xform_state.h"
#include "plugins/tools/tool_xform3d/xform_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace xform;
using module_words::Sub_Is;

// Size of the array in Script_Parse and the limit given to the template match.
constexpr int Window_Max = 100;
// Pi / 180: the script gives degrees and the matrix calls take radians, so 90 becomes about
// 1.5708.
constexpr float Degree = 0.017453292f;

// A whole argument read as a finite number; otherwise the argument is
// reported by its index (the window template is 0).
bool Number(char** args, int i, float* out) {
  const char* text = args[i];
  char* end = nullptr;
  errno = 0;
  const double v = text != nullptr ? std::strtod(text, &end) : 0.0;
  // "12abc" stops short of the end, an empty text reads nothing, and "nan", "inf" and an
  // overflowing 1e999 are not finite. All are refused.
  if (text == nullptr || end == text || *end != '\0' || !std::isfinite(v) || errno == ERANGE) {
    Script_Arg_Error(i, xform_texts::Not_A_Number, text != nullptr ? text : "");
    return false;
  }
  *out = float(v);
  return true;
}

// Stops at the first bad argument, so one line gives one report. The output may then be partly
// filled, and the caller must drop it.
bool Numbers(char** args, int first, int count, float* out) {
  for (int i = 0; i < count; ++i)
    if (!Number(args, first + i, &out[i])) return false;
  return true;
}

// The turns of a named view, by the first two letters of the name; false
// for a name that is none.
bool View_Turns(const char* name, Matrix_4x4* m) {
  const double pi = M_PI;
  auto is = [&](const char* a, const char* b = nullptr, const char* c = nullptr) {
    return Sub_Is(name, a, 2) || (b != nullptr && Sub_Is(name, b, 2)) || (c != nullptr && Sub_Is(name, c, 2));
  };
  // Starts from a fresh matrix, so a named view does not depend on how the window was turned
  // before. It is reset even when the name turns out to be unknown.
  m->init();
  if (is("ap", "fr", "co")) {
    (void)m->rot_x(-pi / 2, COMBINE_POST);
  } else if (is("pa", "ba")) {
    (void)m->rot_x(-pi / 2, COMBINE_POST);
    (void)m->rot_y(pi, COMBINE_POST);
  } else if (is("up", "to", "he")) {
    (void)m->rot_z(pi, COMBINE_POST);
  } else if (is("do", "bo", "fe")) {
    (void)m->rot_x(pi, COMBINE_POST);
  } else if (is("le")) {
    (void)m->rot_x(-pi / 2, COMBINE_POST);
    (void)m->rot_y(-pi / 2, COMBINE_POST);
  } else if (is("ri", "sa")) {
    (void)m->rot_x(-pi / 2, COMBINE_POST);
    (void)m->rot_y(pi / 2, COMBINE_POST);
  } else {
    return false;
  }
  return true;
}

// Counts from 1, as the window numbers in Script_Save do; 0 means the window is not in the list.
int Window_Number(const Vorlan_Window* w) {
  const int count = Window_List_Count();
  for (int i = 0; i < count; ++i)
    if (Window_List_Get(i) == w) return i + 1;
  return 0;
}

// Reports the matrix row by row and changes nothing.
void Stool(const Vorlan_Window* w) {
  Error_Fct(hwnd, Level_Report, xform_texts::Stool_Window, Window_Number(w));
  for (int r = 0; r < 4; ++r) {
    const double* row = w->View_Rotation[r];
    Error_Fct(hwnd, Level_Report, xform_texts::Stool_Row, row[0], row[1], row[2], row[3]);
  }
}

int Mode(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(xform_texts::Usage_Mode, nb_arg, 2)) return 1;
  // The position in this list is the stored style: off is 0, tra 1, cla 2 and pat 3. A word that
  // matches none leaves the style as it was.
  const char* const names[] = {"off", "tra", "cla", "pat"};
  for (std::uint16_t s = 0; s < 4; ++s)
    if (Sub_Is(args[1], names[s], 3)) Interface() = s;
  return 1;
}

enum class Sub { Camera, Center, Fov, Matrix, Pivot, Restore, Rot, Scale, Trans, View, Stool, None };

// One row ties a word to its case, its usage text and its argument counts. Script_Parse checks the
// counts before Read_Values indexes the arguments, so the minimum must cover every argument read
// there.
struct Sub_Row {
  const char* word;
  Sub sub;
  const char* usage;
  int min, max;  // argument counts, the template and the word included
};
// The counts include two leading arguments: matrix has 18 for its 16 elements, pivot 6 for an
// angle and an axis of three.
constexpr Sub_Row Subs[] = {
    {"camera", Sub::Camera, xform_texts::Usage_Camera, 5, 5},
    {"center", Sub::Center, xform_texts::Usage_Center, 5, 5},
    {"FOV", Sub::Fov, xform_texts::Usage_Fov, 3, 3},
    {"matrix", Sub::Matrix, xform_texts::Usage_Matrix, 18, 18},
    {"pivot", Sub::Pivot, xform_texts::Usage_Pivot, 6, 6},
    {"restore", Sub::Restore, xform_texts::Usage_Restore, 2, 2},
    {"rot", Sub::Rot, xform_texts::Usage_Rot, 5, 5},
    {"scale", Sub::Scale, xform_texts::Usage_Scale, 3, 5},
    {"trans", Sub::Trans, xform_texts::Usage_Trans, 5, 5},
    {"view", Sub::View, xform_texts::Usage_View, 3, 3},
    {"stool", Sub::Stool, xform_texts::Usage_Stool, 2, 2},
};

// The values of one sub-command, read and checked before any window changes.
struct Values {
  // Sixteen is the largest need, that of the matrix; the other words use the first one to four.
  // The turn below is filled only for a named view.
  float v[16] = {};
  Matrix_4x4 turn;
};

// Reads and checks the values; -1 after a report.
int Read_Values(Sub sub, char** args, Values* out) {
  float* v = out->v;
  switch (sub) {
    case Sub::Camera:
      if (!Numbers(args, 2, 3, v)) return -1;
      // Apply normalises this vector, and a zero vector has no direction.
      if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) {
        Script_Arg_Error(2, "%s", xform_texts::Camera_Zero);
        return -1;
      }
      return 1;
    case Sub::Center:
    case Sub::Rot:
    case Sub::Trans: return Numbers(args, 2, 3, v) ? 1 : -1;
    case Sub::Pivot: return Numbers(args, 2, 4, v) ? 1 : -1;
    case Sub::Matrix: return Numbers(args, 2, 16, v) ? 1 : -1;
    case Sub::Fov:
      if (!Number(args, 2, v)) return -1;
      // Zero is allowed: the camera tool switches to a parallel projection at 0.01 or below. The
      // upper limit stays short of 180, where a perspective has no finite width.
      if (v[0] < 0.0f || v[0] > 179.0f) {
        Script_Arg_Error(2, "%s", xform_texts::Fov_Range);
        return -1;
      }
      return 1;
    case Sub::Scale:
      if (!Number(args, 2, v)) return -1;
      // The camera tool derives its near and far planes from this extent, and at zero both would
      // fall on the same place.
      if (!(v[0] > 0.0f)) {
        Script_Arg_Error(2, "%s", xform_texts::Scale_Range);
        return -1;
      }
      return 1;
    case Sub::View:
      // The name is resolved once here; Apply then only copies the finished matrix into each
      // window.
      if (!View_Turns(args[2], &out->turn)) {
        Script_Arg_Error(2, xform_texts::View_Unknown, args[2]);
        return -1;
      }
      return 1;
    // Restore and stool take no values, so there is nothing to check.
    default: return 1;
  }
}

void Apply(Sub sub, const Values& values, Vorlan_Window* w) {
  const float* v = values.v;
  // A reference, so the cases below change the window's own matrix in place.
  Matrix_4x4& m = w->View_Rotation;
  switch (sub) {
    case Sub::Camera: {
      Vector_4 eye(v[0], v[1], v[2], 0.0f);
      w->Eye = eye.normalise();
      // The up direction is reset with every new eye position, so the result does not depend on
      // earlier camera commands.
      w->Up = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
      Redraw_3D(w);
      return;
    }
    case Sub::Center:
      w->View_Centre.x = v[0];
      w->View_Centre.y = v[1];
      w->View_Centre.z = v[2];
      break;
    case Sub::Fov:
      w->FOV = v[0];
      Redraw_3D(w);
      return;
    case Sub::Matrix:
      // Row by row: the seventh value (i = 6) goes to m[1][2]. Script_Save passes the elements out
      // in the same order.
      for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
      break;
    // The first value is the angle, the next three are the axis.
    case Sub::Pivot: (void)m.pivot(v[0] * Degree, Vector_4(v[1], v[2], v[3], 0.0f), COMBINE_POST); break;
    case Sub::Restore:
      // Only the matrix is reset here; field of view, extent and camera keep their values.
      m.init();
      (void)Fct_Cuda_Dispatch(CUDA_UPDATE_CENTER);
      break;
    case Sub::Rot:
      (void)m.rot_x(v[0] * Degree, COMBINE_POST);
      (void)m.rot_y(v[1] * Degree, COMBINE_POST);
      (void)m.rot_z(v[2] * Degree, COMBINE_POST);
      break;
    case Sub::Scale: w->View_Extent = v[0]; break;
    case Sub::Trans: (void)m.translate(v[0], v[1], v[2], COMBINE_POST); break;
    case Sub::View:
      (void)Fct_Cuda_Dispatch(CUDA_UPDATE_CENTER);
      // Replaces the whole matrix, including a translation put there by earlier commands.
      m = values.turn;
      break;
    case Sub::Stool: Stool(w); return;
    default: return;
  }
  // Reached by the cases that end in break. Camera and field of view have already asked for their
  // own redraw, and stool changed nothing.
  View_Changed(w);
}

// A matrix element that differs from the identity: on the diagonal only a
// size above 1 counts, so the half turn of a new window reads as unchanged.
bool Differs(const Matrix_4x4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // A half turn about an axis leaves -1 on the diagonal, which has size 1 and passes as
      // unchanged. A quarter turn is caught by the elements of size 1 off the diagonal.
      const double a = std::fabs(m[r][c]);
      if (r == c ? a - 1.0 > 0.001 : a > 0.001) return true;
    }
  return false;
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return xform_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, xform_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(xform_texts::Help);
    return 0;
  }
  // Tested before the rest because this form has no window template: its first argument is the
  // word itself, whereas the others have the word second.
  if (Sub_Is(args[0], "mod", 3)) return Mode(nb_arg, args);
  if (nb_arg < 2) return 0;
  const Sub_Row* row = nullptr;
  // The words all differ within their first three letters, so the order of the table does not
  // matter.
  for (const Sub_Row& r : Subs)
    if (Sub_Is(args[1], r.word, 3)) row = &r;
  if (row == nullptr) return 0;
  if (!tool_frame::Count_In(row->usage, nb_arg, row->min, row->max)) return 1;
  Values values;
  const int read = Read_Values(row->sub, args, &values);
  // Passes the -1 of a refused value on before a single window is looked up.
  if (read <= 0) return read;
  Vorlan_Window* windows[Window_Max] = {};
  const int count = Fct_Match_Template_Window(args[0], Window_Max, windows);
  // Bounded by the array as well as by the count. A template that matches no window changes
  // nothing, and the line still counts as done.
  for (int i = 0; i < count && i < Window_Max; ++i)
    if (windows[i] != nullptr) Apply(row->sub, values, windows[i]);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const int count = Window_List_Count();
  bool any = false;
  // One changed window is enough; the lines below are then written for every window, the unchanged
  // ones too.
  for (int i = 0; i < count && !any; ++i)
    if (const Vorlan_Window* w = Window_List_Get(i)) any = Differs(w->View_Rotation);
  if (!any) return -1;
  // Without a file the call only answers whether there is something to save.
  if (file == nullptr) return 1;
  std::fputs(xform_texts::Save_Head, file);
  std::fputs(xform_texts::Save_Syntax, file);
  for (int i = 0; i < count; ++i) {
    const Vorlan_Window* w = Window_List_Get(i);
    // A gap in the list is skipped but keeps its number, so the windows after it are still written
    // under their own position.
    if (w == nullptr) continue;
    const Matrix_4x4& m = w->View_Rotation;
    std::fprintf(file, xform_texts::Save_Line, i + 1, m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2],
                 m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
  }
  std::fputs("\n", file);
  return 1;
}
