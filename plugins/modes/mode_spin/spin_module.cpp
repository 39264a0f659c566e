// The rotate mode ("Rotate"): three angle valuators and quarter-turn buttons
// choose a turn of the GPU volume, previewed through the float matrices the
// pipeline reads, and "Apply transformation" resamples the volume through
// it (gpu/dispatch/edit_rotate.h). $ROTATE_MAT_CUMUL, the product of the turns
// applied so far, is what the state script keeps: it grows only by a turn
// the resampling really made, or by the "Rotate: matrix" line. In the 3D
// windows a mouse drag turns the pending turn too, and a translucent box
// shows the volume's mid-planes (spin_view.h).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "gpu/dispatch/edit_rotate.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_rotate_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_spin/spin_texts.h"
#include "plugins/modes/mode_spin/spin_view.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "widgets/popup.h"

namespace {

// Keeps one pending turn in three forms: the angles in radians, mat_matrix, and drag, which is the
// same turn seen from the first image window. Panel handlers change the angles and call
// Ctrl_Update with Own and Angles; a mouse drag changes drag and calls it with Own and Dragged.
// Ctrl_Update then derives the other forms, refills the float pair and asks for a redraw. Apply
// runs the resampling, folds the turn into mat_cumul on success and starts again from zero. Init
// must allocate the float pair before it can be filled, and Ctrl_Create must make the widgets
// before Ctrl_Resize lays them out.
constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
// Request bits for Ctrl_Update. They count only together with Own, because a word without it
// returns before they are tested.
constexpr std::uint64_t Dragged = 0x80, Angles = 0x40, Rebuild = 0x20;
constexpr Redraw_Word Draw_Bit = DRAW_3D_EVERY_PASS;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;
constexpr Dispatch_Word Rebuild_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_DB | CUDA_UPDATE_COLOR | CUDA_UPDATE_CENTER | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
constexpr float Quarter = 1.5707964f, Half = 3.1415927f, Full = 6.2831855f;
constexpr float To_Degrees = 57.295776f, To_Radians = 0.017453292f;

struct Widgets {
  Buttons apply;
  Valuators angle[3];  // x, y, z (shown from the top as z, y, x)
  Buttons quarter[3];
  Buttons reset;
};

std::uint32_t open_state = 0;
tool_frame::Panel P;
// Made by the first Ctrl_Create and kept until Exit, so handlers that can run earlier test Ready
// first.
std::unique_ptr<Widgets> W;

// Radians, in the order x, y, z; the valuators show the same values in degrees.
float angle[3] = {0.0f, 0.0f, 0.0f};
// Sixteen floats each, owned here: allocated in Init, freed in Exit and null outside that span.
float* flt_matrix = nullptr;
float* flt_invert = nullptr;
Matrix_4x4 mat_matrix;
// Apply, Script_Parse and Script_Save hold cumul_mutex while they touch this matrix, so that a
// save cannot catch it half written.
Matrix_4x4 mat_cumul;
Matrix_4x4 drag;
// The state script is written from the autosave thread too.
std::mutex cumul_mutex;

constexpr Var_Type Float_Array = Var_Type(Var_Array | Var_Float);
// The first two entries hold the address of the pointer, not of the floats, so the table can be
// built before Init allocates them.
const module_words::Var_Entry kVars[] = {
    {var_names::ROTATE_FLT_MATRIX, &flt_matrix, Float_Array, 1},
    {var_names::ROTATE_FLT_INVERT, &flt_invert, Float_Array, 1},
    {var_names::ROTATE_MAT_MATRIX, &mat_matrix, Var_Pointer, 1},
    {var_names::ROTATE_MAT_CUMUL, &mat_cumul, Var_Pointer, 1},
};
// Must equal the number of rows in kVars, since it is passed beside the table as its length.
constexpr int kVar_Nb = 4;
char* Var_Names[kVar_Nb];


bool Ready() { return W != nullptr && P.window != nullptr; }
bool Visible() { return open_state != 0 && Ready() && P.Visible(); }

void Redraw_3D() { (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr); }

// Combines x, then y, then z. Angles_From takes a matrix apart on the assumption of this order and
// Apply accumulates in it, so the three must change together.
Matrix_4x4 Turn_Of(const float a[3]) {
  Matrix_4x4 m;
  (void)m.rot_x(a[0], COMBINE_POST);
  (void)m.rot_y(a[1], COMBINE_POST);
  (void)m.rot_z(a[2], COMBINE_POST);
  return m;
}

// The float pair follows the angles.
void Float_Pair() {
  if (flt_matrix == nullptr || flt_invert == nullptr) return;
  // Built from the angles and not from mat_matrix, so the preview matches what the valuators show,
  // also after a drag.
  const Matrix_4x4 m = Turn_Of(angle);
  (void)m.to_float(flt_matrix);
  (void)(!m).to_float(flt_invert);
}

// Undoes Turn_Of by reading the angles back from single elements. The y angle comes from an
// arcsine and so lies within -90 to 90 degrees: a y of 120 degrees set on the panel can come back
// from a drag as a different triple for the same turn.
void Angles_From(const Matrix_4x4& m) {
  // Rounding can push the element slightly past 1, where asin would give NaN, hence the clamp. An
  // element of -0.5 gives asin(0.5), about 0.5236 radians or 30 degrees.
  angle[1] = float(std::asin(std::fmax(-1.0, std::fmin(1.0, -m[0][2]))));
  if (std::cos(angle[1]) != 0.0f) {
    angle[0] = float(std::atan2(m[1][2], m[2][2]));
    angle[2] = float(std::atan2(m[0][1], m[0][0]));
  } else {
    angle[0] = float(std::atan2(m[1][0], m[1][1]));
    angle[2] = 0.0f;
  }
}

// Copies the angles to the valuators even while the panel is hidden, so they are right when it is
// shown again; only the drawing depends on visibility.
void Show_Angles() {
  if (!Ready()) return;
  for (int a = 0; a < 3; ++a) {
    W->angle[a].Value = angle[a] * To_Degrees;
    W->angle[a].Init(nullptr);
    if (Visible()) W->angle[a].Draw();
  }
}

// The view turn of the first image window, in which the drag is expressed.
Matrix_4x4 View_Of_First() {
  // Without a record for the first window a default matrix is used, the same starting value
  // Turn_Of builds on.
  const Window_Record* first = Window_Record_Of(Window_List_Get(0));
  return first != nullptr ? first->View_Rotation : Matrix_4x4();
}

// Callers use it in pairs, 1 before the work and 0 after it, so the button stays lit while the
// work runs.
void Press(Buttons& b, int light) {
  b.Light = light;
  b.Adjust();
}

// Brings the forms of the pending turn into step and passes on changes of the data. The result is
// 0 only when there is no image window; a closed or hidden panel returns 1 with nothing done, so
// callers cannot take 1 as proof that the turn was updated.
int Ctrl_Update(std::uint64_t word) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, spin_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (Window_List_Get(0) == nullptr) return 0;
  if (open_state == 0 || !P.Visible()) return 1;
  // The group is rebuilt before the dispatch, so that the stages run on the new selection.
  if ((word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
  }
  if ((word & Own) == 0) return 1;
  const Matrix_4x4 view = View_Of_First();
  if ((word & Dragged) != 0) {
    // The drag is expressed in the view, so it is wrapped in the view turn and its inverse. The
    // Angles branch below applies the opposite wrapping, which lets a later drag go on from angles
    // set on the panel.
    mat_matrix = (view * drag) * !view;
    Angles_From(mat_matrix);
    Show_Angles();
    Float_Pair();
    Redraw_3D();
  }
  if ((word & Angles) != 0) {
    mat_matrix = Turn_Of(angle);
    drag = (!view * mat_matrix) * view;
    Float_Pair();
    Redraw_3D();
  }
  // Comes after the Angles step so that, when Apply sends both bits, the stages run with the
  // zeroed float pair and not with the turn just applied.
  if ((word & Rebuild) != 0) (void)Fct_Cuda_Dispatch(Rebuild_Code);
  if (Visible()) mode_frame::Show_Drawn(P);
  return 1;
}

// Clears the angles and their display only. The caller must follow with Ctrl_Update or Float_Pair,
// or the matrices keep the old turn.
void Zero_Angles() {
  for (float& a : angle) a = 0.0f;
  Show_Angles();
}

// The turn is recorded only when the volume was really turned: a refused
// resampling leaves the saved state as true as the volume.
void Apply() {
  Press(W->apply, 1);
  Vorlan_2D** group = cuda_vars::group.Get();
  if (group != nullptr && *group != nullptr) {
    Float_Pair();
    if (Rotate_Cuda_Compute() == 1) {
      {
        // The lock covers just the three products and is released before the volume calls below,
        // so a save on the other thread does not wait for them. The products run in the order of
        // Turn_Of, which appends this turn to those applied before.
        std::lock_guard<std::mutex> lock(cumul_mutex);
        (void)mat_cumul.rot_x(angle[0], COMBINE_POST);
        (void)mat_cumul.rot_y(angle[1], COMBINE_POST);
        (void)mat_cumul.rot_z(angle[2], COMBINE_POST);
      }
      Cuda_Wrk_Reset(nullptr);
      (void)Cuda_Car_2_Loc(0);
      (void)Undo_Reset();
    }
  }
  // Runs after a refused resampling too, which drops the pending turn. After a successful one it
  // is essential: the volume already holds the turn, and the preview would add it a second time.
  Zero_Angles();
  (void)Ctrl_Update(Own | Angles | Rebuild);
  Press(W->apply, 0);
}

void Quarter_Turn(int a) {
  Press(W->quarter[a], 1);
  angle[a] += Quarter;
  // Keeps the angle within the valuator's range. Repeated presses from 0 give 90, 180, then 270
  // wrapped to -90, then 0; exactly 180 is not wrapped because the test is strict.
  if (angle[a] > Half) angle[a] -= Full;
  W->angle[a].Value = angle[a] * To_Degrees;
  W->angle[a].Init(nullptr);
  if (Visible()) W->angle[a].Draw();
  (void)Ctrl_Update(Own | Angles);
  Press(W->quarter[a], 0);
}

// Expects the valuator's Value to be up to date already: the click and motion handlers store
// Read() there first, and the scroll handler its truncated value.
void Take_Valuator(int a) {
  angle[a] = W->angle[a].Value * To_Radians;
  (void)Ctrl_Update(Own | Angles);
}

}  // namespace

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

VORLAN_MODULE_TEXT_ENTRIES(spin_texts)
VORLAN_MODULE_SORT_ENTRY(spin_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return spin_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", spin_texts::Trace_Init);
  // The null tests let a repeated Init keep its arrays. If the second allocation fails, the first
  // array stays for a later Init or for Exit to free.
  if (flt_matrix == nullptr) flt_matrix = new (std::nothrow) float[16];
  if (flt_matrix == nullptr) {
    Error_Fct(hwnd, Level_Error, spin_texts::Memory_New, 101, spin_texts::Source);
    return 0;
  }
  if (flt_invert == nullptr) flt_invert = new (std::nothrow) float[16];
  if (flt_invert == nullptr) {
    Error_Fct(hwnd, Level_Error, spin_texts::Memory_New, 103, spin_texts::Source);
    return 0;
  }
  // new leaves the floats uninitialised, so they are filled here before Init reports success.
  Float_Pair();
  (void)Rotate_Message_Set(PopUp_Message);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", spin_texts::Trace_Exit);
  (void)Rotate_Message_Set(nullptr);
  spin_view::End_Drag();
  W.reset();
  delete[] flt_matrix;
  delete[] flt_invert;
  // Null pointers make a late Float_Pair return at once and let a later Init allocate again.
  flt_matrix = flt_invert = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  // Sums the title, the apply button, three valuator rows and the small button row that
  // Ctrl_Resize stacks; a row added there needs its term here.
  return 2 * m.border + 3 * (m.val_mid + m.space) + m.title_big + m.button_big + m.button_sml + 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  if (W == nullptr) {
    W.reset(new (std::nothrow) Widgets);
    if (W == nullptr) {
      Error_Fct(hwnd, Level_Error, spin_texts::Memory_New, __LINE__, spin_texts::Source);
      return 0;
    }
  }
  mode_frame::Title(P, window, width, height, spin_texts::Title);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr || !P.Resize_Title(window, width, height, spin_texts::Title, mode_frame::Title_Colour, 0)) return 0;
  const tool_frame::Metrics& m = P.metrics;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  int y = P.title.Y + m.space;
  mode_frame::Light_Button(P, W->apply, row, y, m.button_big, spin_texts::Apply);
  y += m.button_big + m.space;
  // Runs downwards so that z stands at the top, while index a still means the same axis in angle,
  // W->angle and the captions.
  for (int a = 2; a >= 0; --a) {
    mode_frame::Valuator(P, W->angle[a], row, y, m.val_mid, spin_texts::Axis[a], -180.0f, 180.0f, 1.0f, "%.0f");
    // The angles are the lasting state, so the value is written again after each layout.
    W->angle[a].Value = angle[a] * To_Degrees;
    W->angle[a].Init(nullptr);
    y += m.val_mid + m.border;
  }
  // Four buttons share the row with three one-pixel gaps, and the last takes the remainder. For a
  // width of 202, part is 49: the quarter buttons start at 0, 50 and 100, and reset starts at 150
  // with a width of 52.
  const int part = (row.w - 3) / 4;
  for (int a = 0; a < 3; ++a)
    mode_frame::Light_Button(P, W->quarter[a], mode_frame::Row{row.x + a * (part + 1), part}, y, m.button_sml,
                             spin_texts::Quarter[a]);
  mode_frame::Light_Button(P, W->reset, mode_frame::Row{row.x + 3 * (part + 1), row.w - 3 * (part + 1)}, y,
                           m.button_sml, spin_texts::Reset);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Visible()) return 1;
  P.title.Draw();
  W->apply.Draw();
  for (Valuators& v : W->angle) v.Draw();
  for (Buttons& b : W->quarter) b.Draw();
  W->reset.Draw();
  return 1;
}

// Only Apply ends the search and returns 1; the other widgets do their work and fall through to
// the final 0.
VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (Window_List_Get(0) == nullptr || flags == 0 || !Ready()) return 0;
  if (W->apply.Select(flags)) {
    Apply();
    return 1;
  }
  for (int a = 0; a < 3; ++a)
    if (W->quarter[a].Select(flags)) Quarter_Turn(a);
  if (W->reset.Select(flags)) {
    Press(W->reset, 1);
    Zero_Angles();
    (void)Ctrl_Update(Own | Angles);
    Press(W->reset, 0);
  }
  for (int a = 0; a < 3; ++a) {
    if (W->angle[a].Select(flags)) {
      W->angle[a].Value = W->angle[a].Read();
      W->angle[a].Draw();
      Take_Valuator(a);
    }
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  // Arms Ctrl_Leave, which does nothing unless the mouse has moved over the panel since the last
  // leave.
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->apply.Select(event);
  for (Buttons& b : W->quarter) (void)b.Select(event);
  (void)W->reset.Select(event);
  // Select stands first in the test so that the valuators receive plain movement as well; the
  // value is read only during a drag.
  for (int a = 0; a < 3; ++a)
    if (W->angle[a].Select(event) && event == Mouse_Drag) {
      W->angle[a].Value = W->angle[a].Read();
      Take_Valuator(a);
    }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 0;
  for (int a = 0; a < 3; ++a) {
    if (!W->angle[a].Select(Mouse_Hit_Test)) continue;
    (void)W->angle[a].Scroll(-clicks);
    // A mouse drag can leave a fraction of a degree, so scrolling returns to whole degrees,
    // towards zero: 12.6 becomes 12 and -12.6 becomes -12.
    W->angle[a].Value = std::trunc(W->angle[a].Value);
    W->angle[a].Init(nullptr);
    if (Visible()) W->angle[a].Draw();
    Take_Valuator(a);
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, spin_texts::Trace_Key, key);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help(spin_texts::Help_Topic, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->apply.Deselect();
  for (Valuators& v : W->angle) v.Deselect();
  for (Buttons& b : W->quarter) b.Deselect();
  W->reset.Deselect();
  mode_frame::Show_Drawn(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  open_state = 1;
  P.open = 1;
  Error_Fct(hwnd, Level_Report, "%s", spin_texts::Enter);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Window_Code(WINDOW_CODE_NONE), nullptr, nullptr);
  Redraw_3D();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  // Cleared first, so Zero_Angles below resets the valuators without drawing them.
  open_state = 0;
  P.open = 0;
  spin_view::End_Drag();
  Zero_Angles();
  // Called directly because Ctrl_Update returns early once the mode is closed, and the pipeline
  // would keep the abandoned turn.
  Float_Pair();
  return 1;
}

// Nothing is freed here; the widgets live on until Exit, and Ctrl_Create reuses them.
VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() { return 1; }
VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return int(open_state); }

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  P.Show();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  P.Hide();
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return 0x500; }
VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Draw_Bit; }

// [gui thread, the window's context current]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, spin_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  if (open_state == 0 || (bit & Draw_Bit) == 0) return 1;
  (void)spin_view::Draw_Box(w);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle, Vorlan_Window* w, int flags, int x, int y) {
  if (open_state == 0) return 0;
  return spin_view::Click(w, flags, x, y) != spin_view::Taken::No ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window* w, int flags, int x, int y) {
  if (open_state == 0) return 0;
  // Motion receives drag to update it. Only the Dragged result triggers a recalculation, yet any
  // movement the view takes is reported as handled with 1.
  const spin_view::Taken taken = spin_view::Motion(w, flags, x, y, drag);
  if (taken == spin_view::Taken::Dragged) (void)Ctrl_Update(Own | Dragged);
  return taken != spin_view::Taken::No ? 1 : 0;
}
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, spin_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(spin_texts::Help_Lines);
    return 0;
  }
  if (!module_words::Sub_Is(args[0], "mat", 3)) return 0;
  // Seventeen arguments are the sub-command word and the sixteen matrix elements.
  if (Script_Arg_Check(spin_texts::Usage, nb_arg, 17) == 0) return 0;
  std::lock_guard<std::mutex> lock(cumul_mutex);
  // Fills row by row: i = 6 puts args[7] into row 1, column 2. The matrix is replaced, not
  // multiplied, and the volume is not resampled; atof turns text that is no number into 0.
  for (int i = 0; i < 16; ++i) mat_cumul[i / 4][i % 4] = std::atof(args[1 + i]);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(std::FILE* file) {
  std::lock_guard<std::mutex> lock(cumul_mutex);
  // A cumulative matrix still at its default means there is nothing to save and gives -1. This is
  // tested before the null file, so a call without a file answers whether a save is needed.
  if (mat_cumul == Matrix_4x4()) return -1;
  if (file == nullptr) return 1;
  double v[16];
  // The same row order as in Script_Parse, so a saved line restores the matrix it came from.
  for (int i = 0; i < 16; ++i) v[i] = mat_cumul[i / 4][i % 4];
  std::fputs(spin_texts::Save_Head, file);
  std::fprintf(file, spin_texts::Save_Line, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
               v[12], v[13], v[14], v[15]);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, "Mode Cuda Rotate: Variable_Get(%s)", name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, nullptr);
}
