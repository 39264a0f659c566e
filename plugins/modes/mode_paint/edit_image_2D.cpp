#include "plugins/modes/mode_paint/edit_image_2D.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/host_edit_upload.h"
#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugins/modes/common/mode_frames.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace sculpt {

namespace {

constexpr Dispatch_Word Upload_Labels = CUDA_UPDATE_REGION | CUDA_UPDATE_REDRAW | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Upload_Grey =
    CUDA_UPDATE_REGION | CUDA_UPDATE_REDRAW | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;

// The source a memory report of the uploads names.
constexpr char Source[] = "edit_image_2D";

std::uint8_t stroke_2d = 0;
// A disc of the stroke under way wrote a value other than the one there: the
// stroke is work to save once its upload reached the device.
bool stroke_changed = false;

template <typename T>
T Value(cuda_vars::Var<T>& v, T fallback) {
  const T* p = v.Get();
  return p != nullptr ? Shared_Load(p) : fallback;
}

// The brush mode; only the GUI thread writes `$CUDA_EDIT_MODE`'s low byte.
std::uint16_t Brush() { return std::uint16_t(Value(cuda_vars::edit_mode, std::uint16_t{0}) & 0xFF); }

Vorlan_2D* Group() {
  Vorlan_2D* const* g = cuda_vars::group.Get();
  return g != nullptr ? Shared_Acquire(g) : nullptr;
}

// The data of user buffer `id` of `node` when it holds at least `bytes`.
void* Buffer(Vorlan_2D* node, std::uint32_t id, std::size_t bytes) {
  if (node == nullptr) return nullptr;
  Vorlan_Buffer* b = node->User_Get(id);
  if (b == nullptr || b->Data_Get() == nullptr || b->Size_Get() < bytes) return nullptr;
  return b->Data_Get();
}

// `changed`: the stroke wrote a new value somewhere (else nothing is marked unsaved).
int Label_Upload(bool changed) {
  if (Cuda_Host_Labels_Upload(changed, Source) == 0) return 0;
  Workers().Pending_Add(Upload_Labels);
  // The slice frames of the other directions cross the stroke too.
  Workers().Request(Req_Labels | Req_Stroke_End);
  return 1;
}

int Grey_Upload(bool changed) {
  if (Cuda_Host_Grey_Upload(changed, Source) == 0) return 0;
  Workers().Pending_Add(Upload_Grey);
  // The refresh's threshold changes the labels in the stroke's box.
  Workers().Request(Req_Grey | Req_Stroke_End);
  return 1;
}

}  // namespace

void Disc_2D(bool apply, Vorlan_2D_Frame* frame, int x, int y) {
  const auto* res = static_cast<const std::uint16_t*>(Buffer(Group(), USER_CUDA_CAR_RES, 6));
  if (frame == nullptr || res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return;
  const float r = Value<float>(cuda_vars::edit_radius, 1.0f);
  if (!(r > 0.0f)) return;
  // The square on the frame, then the brush box in the volume.
  if (float(x) + r < 0.0f || float(y) + r < 0.0f || float(x) - r > float(frame->Res_X) ||
      float(y) - r > float(frame->Res_Y))
    return;
  const int ri = int(r);
  int lo[3], hi[3];
  mode_frame::Frame_To_Volume(frame, x - ri, y - ri, lo);
  mode_frame::Frame_To_Volume(frame, x + ri, y + ri, hi);
  for (int a = 0; a < 3; ++a) {
    if (lo[a] > hi[a]) std::swap(lo[a], hi[a]);
    lo[a] = lo[a] < 0 ? 0 : lo[a];
    hi[a] = hi[a] > res[a] - 1 ? res[a] - 1 : hi[a];
    if (lo[a] > hi[a]) return;
  }
  const std::uint16_t brush = Brush();
  const float step = 10.0f * Value<float>(cuda_vars::edit_pressure, 1.0f);
  const float grey_min = Value<float>(cuda_vars::wrk_min, 0.0f);
  const float grey_max = Value<float>(cuda_vars::wrk_max, 4095.0f);
  stroke_2d = 1;
  const int span = int(std::ceil(r));
  for (int fy = y - span; fy <= y + span; ++fy)
    for (int fx = x - span; fx <= x + span; ++fx) {
      const float dx = float(fx - x), dy = float(fy - y);
      if (!(dx * dx + dy * dy < r * r)) continue;
      Vector_4 p(float(fx), float(fy), float(frame->Pos_Z), float(frame->Pos_T));
      if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) {
        if (frame->TAG_Get_Fct == nullptr || frame->TAG_Set_Fct == nullptr) return;
        const std::uint8_t t = frame->TAG_Get_Fct(frame, frame->Image, &p);
        std::uint8_t n = t;
        if (brush == EDIT_MODE_REMOVE) n = apply ? std::uint8_t((t & 0xFB) | 0x10) : std::uint8_t(t & 0xEF);
        if (brush == EDIT_MODE_FILL) n = apply ? std::uint8_t((t & 0xEF) | 0x04) : std::uint8_t(t & 0xFB);
        if (frame->TAG_Set_Fct(frame, frame->Image, &p, n) != 0 && n != t) stroke_changed = true;
      } else if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) {
        if (frame->GLI_Get_Fct == nullptr || frame->GLI_Set_Fct == nullptr) return;
        const float was = frame->GLI_Get_Fct(frame, frame->Image, &p);
        float g;
        if (!apply) {
          g = frame->GLI_Get_Fct(frame, nullptr, &p);  // the grey level as loaded
        } else {
          g = was + (brush == EDIT_MODE_GREY_UP ? step : -step);
          // The data's own range, as in 3D: CT values below 0 or above 4095 survive a stroke.
          if (g < grey_min) g = grey_min;
          if (g > grey_max) g = grey_max;
        }
        // A NaN on either side counts as a change, as the undo record takes it.
        if (frame->GLI_Set_Fct(frame, frame->Image, &p, g) != 0 && !(g == was)) stroke_changed = true;
      }
    }
  const Region_3D box(SPACE_PATIENT, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  {
    Access_Cuda_Hold gpu_hold("Edit_Image_2D");  // the edit worker adds to the same region
    if (Region_3D* refresh = cuda_vars::refresh_car.Get()) refresh->Add(box);
  }
  Region_2D square(SPACE_FRAME, float(x) - r, float(y) - r, float(x) + r, float(y) + r);
  const bool labels = brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL;
  (void)Fct_Update(labels ? UPDATE_FRAME_TAGS : UPDATE_FRAME_GREY, nullptr, frame, &square);
  (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, frame, &square);
}

int Brush_2D(Vorlan_Window* window, int flags, int x, int y) {
  if (flags == 0) return Release_2D();
  Vorlan_2D_Frame* frame = mode_frame::Gpu_Frame_Under_Mouse(window);
  if (frame == nullptr) return 0;
  // The host copies the stroke writes are made when first asked for: here,
  // if still due (nothing is done when they are current).
  (void)Cuda_Car_2_Loc(0);
  const std::uint16_t brush = Brush();
  if (Undo_Test() != 0) {
    if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) (void)Undo_Pixel_Start_TAG();
    if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) (void)Undo_Pixel_Start_GLI();
  }
  const Point_2D plane = window->Wnd_2_Inf(Point_2D(SPACE_WINDOW, float(std::int16_t(x)), float(std::int16_t(y))));
  const Point_2D at = frame->Inf_2_Frm(window, plane);
  const int buttons = flags & 0xF0;
  if (buttons != 0x10 && buttons != 0x40) return 1;
  Disc_2D(buttons == 0x10, frame, int(at.x), int(at.y));
  return 1;
}

int Release_2D() {
  if (stroke_2d == 0) return 1;
  stroke_2d = 0;
  const bool changed = std::exchange(stroke_changed, false);
  const std::uint16_t brush = Brush();
  char size[32];
  if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) {
    (void)Label_Upload(changed);
    if (Undo_Test() == 0) return 0;
    Undo_Pixel_TAG* record = Undo_Pixel_Stop_TAG();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_TAG_Size(record), size);
    if (Undo_Save_Command(0, record, brush == EDIT_MODE_REMOVE ? "Edit 2D Delete: \x01(%s)" : "Edit 2D Fill: \x01(%s)",
                          size) == 0) {
      std::free(record);
      return 0;
    }
    return 1;
  }
  if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) {
    (void)Grey_Upload(changed);
    if (Undo_Test() == 0) return 0;
    Undo_Pixel_GLI* record = Undo_Pixel_Stop_GLI();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_GLI_Size(record), size);
    if (Undo_Save_Command(1, record,
                          brush == EDIT_MODE_GREY_DOWN ? "Edit 2D Grey -: \x01(%s)" : "Edit 2D Grey +: \x01(%s)",
                          size) == 0) {
      std::free(record);
      return 0;
    }
    return 1;
  }
  return 0;
}

}  // namespace sculpt
