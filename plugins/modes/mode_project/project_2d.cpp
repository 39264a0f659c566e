// The projection mode in 2D windows (the disc of the brush painted into the
// frame's labels) and its brush drawn in 3D windows.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/view/view_common.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_paintbrush_names.h"
#include "plugins/modes/common/brush_draw.h"
#include "plugins/modes/common/mode_frames.h"
#include "plugins/modes/common/view_angles.h"
#include "plugins/modes/mode_project/project_mode.h"
#include "plugins/modes/mode_project/project_texts.h"
#include "plugins/modes/mode_project/project_thread.h"

namespace project {

namespace {

constexpr Redraw_Word Draw_Bit = DRAW_3D_LAST_PASS;
constexpr std::uint8_t Mark = 0x08;

Model_Variable v_brush_cur(var_names::BRUSH_CUR);
Model_Variable v_brush_size(var_names::BRUSH_SIZE);

// A 2D stroke painted a disc since its press. [gui thread]
bool stroke_painted = false;

// The GPU volume's size from the group's host copy record; false without one.
bool Volume_Size(int* res) {
  Vorlan_2D* const* slot = cuda_vars::group.Get();
  Vorlan_2D* group = slot != nullptr ? Shared_Acquire(slot) : nullptr;
  if (group == nullptr) return false;
  Vorlan_Buffer* b = group->User_Get(USER_CUDA_CAR_RES);
  if (b == nullptr || b->Data_Get() == nullptr || b->Size_Get() < 6) return false;
  const auto* r = static_cast<const std::uint16_t*>(b->Data_Get());
  for (int a = 0; a < 3; ++a) res[a] = r[a];
  return res[0] > 0 && res[1] > 0 && res[2] > 0;
}

}  // namespace

void Cursor_Size_Follow() {
  const auto* cur = v_brush_cur.As<std::uint16_t>();
  std::uint16_t* const* sizes = v_brush_size.As<std::uint16_t*>();
  if (cur != nullptr && sizes != nullptr && *sizes != nullptr) (*sizes)[*cur] = std::uint16_t(Size());
}

int Paint_2D(Vorlan_Window* window, int flags, int x, int y) {
  if (flags == 0) {
    // The release (or the first move without a button after it): the
    // stroke's discs are done.
    Stroke_End_2D();
    return 0;
  }
  Vorlan_2D_Frame* frame = mode_frame::Gpu_Frame_Under_Mouse(window);
  if (frame == nullptr) return 0;
  const Point_2D plane = window->Wnd_2_Inf(Point_2D(SPACE_WINDOW, float(std::int16_t(x)), float(std::int16_t(y))));
  const Point_2D at = frame->Inf_2_Frm(window, plane);
  const int buttons = flags & 0xF0;
  if (buttons != 0x10 && buttons != 0x40) return 1;
  (void)Disc_2D(frame, int(at.x), int(at.y), buttons == 0x10);
  return 1;
}

int Disc_2D(Vorlan_2D_Frame* frame, int cx, int cy, bool set) {
  // The host copies are made when first asked for: here, if still due.
  (void)Cuda_Car_2_Loc(0);
  int res[3];
  if (!Volume_Size(res) || frame->TAG_Get_Fct == nullptr || frame->TAG_Set_Fct == nullptr) return 0;
  const float size = Size();
  const int r = int(size);
  int painted = 0;
  for (int v = cy - r; v <= cy + r; ++v)
    for (int u = cx - r; u <= cx + r; ++u) {
      const float du = float(u - cx), dv = float(v - cy);
      if (!(du * du + dv * dv < size * size) || u < 0 || v < 0 || u >= frame->Res_X || v >= frame->Res_Y) continue;
      int voxel[3];
      mode_frame::Frame_To_Volume(frame, u, v, voxel);
      if (voxel[0] < 0 || voxel[1] < 0 || voxel[2] < 0 || voxel[0] >= res[0] || voxel[1] >= res[1] ||
          voxel[2] >= res[2])
        continue;
      Vector_4 p(float(u), float(v), float(frame->Pos_Z), float(frame->Pos_T));
      const std::uint8_t t = frame->TAG_Get_Fct(frame, frame->Image, &p);
      const std::uint8_t n = set ? std::uint8_t(t | Mark) : std::uint8_t(t & ~Mark);
      if (n != t) painted += frame->TAG_Set_Fct(frame, frame->Image, &p, n);
    }
  if (painted == 0) return 0;
  // The host copy's marks go to the GPU volume (the paint merge takes bits
  // 2 to 4 from the host), then the surfaces are rebuilt. No undo record;
  // the marks are saved with the labels, as the 3D projection's are.
  if ((Cuda_Loc_2_Car(CUDA_FLAG_PAINT) & CUDA_FLAG_PAINT) != 0) Cuda_Unsaved_Raise(CUDA_FLAG_UNSAVED_TAG);
  // The frame painted follows each disc; the others (the windows of the
  // other two directions) at the stroke's end.
  stroke_painted = true;
  Region_2D square(SPACE_FRAME, float(cx - r), float(cy - r), float(cx + r), float(cy + r));
  (void)Fct_Update(UPDATE_FRAME_TAGS, nullptr, frame, &square);
  (void)Ctrl_Update(Own | Own_Rebuild);
  (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, frame, &square);
  return painted;
}

void Stroke_End_2D() {
  if (!stroke_painted) return;
  stroke_painted = false;
  // Once a stroke, as the brushes do: every slice frame reads its labels
  // again from the host copy the discs wrote, which is current.
  Cuda_Update_DB_Labels();
}

void Draw_Disc(std::uint64_t bit, Vorlan_Window* window, bool open) {
  if (!Workers().Countdown_Use()) return;
  if (!open || (bit & Draw_Bit) == 0) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  Point_3D c;
  if (Cursor(&c)) {
    const Window_Record* record = Window_Record_Of(window != nullptr ? window : Window_List_Get(0));
    const Matrix_4x4 view = record != nullptr ? record->Model_View : Matrix_4x4();
    const Matrix_4x4 facing = mode_frame::Facing_Viewer(mode_frame::View_Angles_Of(view));
    const float* const* inc = cuda_vars::car_inc.Get();
    const float k = Size() * (inc != nullptr && *inc != nullptr ? (*inc)[0] : 1.0f);
    float turn[16];
    glTranslatef(c.x, c.y, c.z);
    glScalef(k, k, k);
    glMultMatrixf(facing.to_float(turn));
    glColor3ub(255, 100, 255);
    // Concentric rings, more for a larger disc.
    const int n = int(k) / 5 + 2;
    float radius = 0.0f;
    for (int i = 0; i < n; ++i) {
      radius += 1.0f / float(n);
      glPushMatrix();
      glScalef(radius, radius, 1.0f);
      mode_frame::Circle_Strip();
      glPopMatrix();
    }
  }
  view::Gl_Errors(texts::Draw_Unit, __LINE__, texts::Draw_Step);
  glPopMatrix();
}

}  // namespace project
