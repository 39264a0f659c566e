// The frame's two display images (grey colours and labels), rebuilt over the
// frame's update region, and the chains of display builders.
#include <algorithm>

#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/frame_cache.h"
#include "core/model/grey_mapping.h"
#include "core/model/model_texts.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_label_names.h"
#include "support/utilcore/messages.h"

namespace {

// Turns a frame's cached grey and label rows into the pixel arrays that get drawn, repainting just
// the part inside the update region. The two callbacks run the chain of builders held in the
// frame's slots; the default builders defined here are meant for slot 0. A default builder copies
// the region, asks for the work rows (loading them when absent), finds its display block and
// paints while the work rows are locked. A NULL Disp_GLI or Disp_TAG makes it look the block up
// again, and a fresh block is painted whole.
Model_Variable opengl_flag(var_names::OPENGL_FLAG);
Model_Variable tag_max(var_names::TAG_MAX, Model_Variable::Read_Only{});
Model_Variable tag_red(var_names::TAG_RED);
Model_Variable tag_grn(var_names::TAG_GRN);
Model_Variable tag_blu(var_names::TAG_BLU);
Model_Variable tag_alpha(var_names::TAG_ALPHA);

// The elements of a label table: the module hands out the address of its
// array pointer. NULL while not registered or not allocated.
template <typename T>
T* Table(Model_Variable& variable) {
  // The variable leads to a pointer which in turn leads to the array. Either may be NULL, and both
  // cases come back as NULL, so callers need a single test.
  T* const* slot = variable.As<T* const>();
  return slot != nullptr ? *slot : nullptr;
}

bool Check(Vorlan_2D_Frame* frame, const char* method) {
  return VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, method) != 0;
}

// The frame's update region, copied inside "Critical_Region".
bool Region_Copy(Vorlan_2D_Frame* frame, const char* who, Region_2D* out) {
  // The guard ends with this function, so the painting that follows works on a steady copy outside
  // the critical section. When the guard is refused, *out is left untouched.
  Access_Guard guard(who);
  if (!guard) return false;
  *out = frame->Region_Update;
  return true;
}

// Bounds are inclusive: a 512 by 256 frame gives 0, 0, 511, 255.
void Whole(const Vorlan_2D_Frame* f, Region_2D* r) {
  r->Set(SPACE_FRAME, 0, 0, int(f->Res_X) - 1, int(f->Res_Y) - 1);
}

// Runs the slots from the highest down to 1, then slot 0. An answer of 2 means the default builder
// is to be skipped; an answer of 0 makes the chain answer 0 but does not stop the builders after
// it. If one slot answers 0 and another 2, the result is 0 and slot 0 does not run.
int Chain(Vorlan_2D_Frame* frame, Frame_Display_Fct* slots) {
  int result = 1;
  bool skip_default = false;
  for (int i = FRAME_DISPLAY_SLOTS - 1; i >= 1; --i) {
    if (slots[i] == nullptr) continue;
    const int r = slots[i](frame);
    if (r == 0) result = 0;
    if (r == 2) skip_default = true;
  }
  if (!skip_default && slots[0] != nullptr && slots[0](frame) == 0) result = 0;
  return result;
}

}  // namespace

// Finds or creates the display memory of a frame. *fresh tells the caller that the contents are
// not an earlier image, because the buffer is new or was resized, so painting the update region
// alone would leave the rest undefined.
void* Frame_Display_Block(Vorlan_2D_Frame* frame, std::uint32_t id, const char* name, std::uint32_t bytes,
                          bool* fresh) {
  *fresh = false;
  bool created = false;
  Vorlan_Buffer* buffer = Frame_Cache_Buffer(frame, id, 2, name, "class_2D_frame_fct", &created);
  if (buffer == nullptr) return nullptr;
  void* data = buffer->Data_Get();
  if (data == nullptr || buffer->Size_Get() != bytes) {
    // A locked buffer of the wrong size cannot be replaced under its user, so the caller gets NULL
    // and gives up this update.
    if ((buffer->Class_A_Get() & BUFFER_LOCKED) != 0) return nullptr;
    buffer->Data_Delete();
    data = buffer->Data_New(bytes);
    created = true;
  }
  *fresh = created;
  return data;
}

// Turns a float region into inclusive pixel bounds clipped to the frame. With Res_X 512, a region
// from 500 to 600 gives 500 to 511. An empty region, or one wholly outside, answers false and the
// bounds must not be used.
bool Frame_Region_Bounds(const Vorlan_2D_Frame* f, const Region_2D& r, int* x0, int* y0, int* x1, int* y1) {
  if (r.x_max < r.x_min || r.y_max < r.y_min) return false;
  *x0 = std::max(0, int(r.x_min));
  *y0 = std::max(0, int(r.y_min));
  *x1 = std::min(int(f->Res_X) - 1, int(r.x_max));
  *y1 = std::min(int(f->Res_Y) - 1, int(r.y_max));
  return *x0 <= *x1 && *y0 <= *y1;
}

// Table colours have 16 bits and the display takes their high byte, so 0x8000 becomes 128. Alpha
// is a fraction: 0.5 gives 127.5, stored as 127. It is clamped before the cast because converting
// an out-of-range float to a byte is undefined. The caller keeps l inside the tables.
void Frame_Label_Rgba(std::uint8_t* px, unsigned l, const std::uint16_t* red, const std::uint16_t* green,
                      const std::uint16_t* blue, const float* alpha) {
  px[0] = red != nullptr ? std::uint8_t(red[l] >> 8) : 0;
  px[1] = green != nullptr ? std::uint8_t(green[l] >> 8) : 0;
  px[2] = blue != nullptr ? std::uint8_t(blue[l] >> 8) : 0;
  px[3] = std::uint8_t(std::clamp(alpha != nullptr ? alpha[l] * 255.0f : 0.0f, 0.0f, 255.0f));
}

int Class_Frame_Update_GLI_Disp(Vorlan_2D_Frame* frame) {
  if (!Check(frame, "Class_Frame_Update_GLI_Disp")) return 0;
  if (Flag_Trace >= 4) Error_Fct(hwnd, Level_Trace_3, model_texts::In_Class_Frame_Update_GLI_Disp, frame->Name_Get());
  Region_2D region;
  if (!Region_Copy(frame, "Class_Frame_Update_GLI_Disp", &region)) return 0;
  float** rows = frame->Work_GLI_Get();
  if (rows == nullptr) return 0;
  if (frame->Disp_GLI == nullptr) {
    bool fresh = false;
    void* data = Frame_Display_Block(frame, USER_GLI_DISPLAY, "Disp GLI",
                               std::uint32_t(frame->Res_X) * frame->Res_Y * 4u, &fresh);
    if (data == nullptr) return 0;
    // A block that was merely found again still shows the earlier image, so the copied region is
    // enough for it.
    if (fresh) Whole(frame, &region);
    frame->Disp_GLI = static_cast<std::uint32_t*>(data);
  }
  Grey_Mapping mapping;
  // Held until painting ends, so the early return below has to unlock too.
  frame->Work_GLI_Lock();
  if (mapping.Prepare(frame->Data_Type, frame->Rescale_Slope, frame->Rescale_Intercept, frame->Disp_Min,
                      frame->Disp_Max) == 0) {
    frame->Work_GLI_Unlock();
    return 0;
  }
  int x0, y0, x1, y1;
  if (Frame_Region_Bounds(frame, region, &x0, &y0, &x1, &y1)) {
    for (int y = y0; y <= y1; ++y) {
      // The row offset is worked out in size_t so that it cannot overflow an int on large frames.
      std::uint32_t* out = frame->Disp_GLI + std::size_t(y) * frame->Res_X;
      for (int x = x0; x <= x1; ++x) out[x] = mapping.Color(GLI_To_Int(rows[y][x]));
    }
  }
  frame->Work_GLI_Unlock();
  Model_Progress_Inc(1);
  return 1;
}

int Class_Frame_Update_TAG_Disp(Vorlan_2D_Frame* frame) {
  if (!Check(frame, "Class_Frame_Update_TAG_Disp")) return 0;
  if (Flag_Trace >= 4) Error_Fct(hwnd, Level_Trace_3, model_texts::In_Class_Frame_Update_TAG_Disp, frame->Name_Get());
  const auto* flag = opengl_flag.As<const std::uint32_t>();
  const auto* max = tag_max.As<const std::uint16_t>();
  const auto* red_table = Table<const std::uint16_t>(tag_red);
  const auto* grn_table = Table<const std::uint16_t>(tag_grn);
  const auto* blu_table = Table<const std::uint16_t>(tag_blu);
  const auto* alpha_table = Table<const float>(tag_alpha);
  // Chooses the pixel format: one byte holding the label itself, or four bytes of colour and
  // alpha.
  const bool one_byte = flag != nullptr && (*flag & 1u) != 0;
  Region_2D region;
  if (!Region_Copy(frame, "Class_Frame_Update_TAG_Disp", &region)) return 0;
  std::uint16_t** rows = frame->Work_TAG_Get();
  if (rows == nullptr) return 0;
  if (frame->Disp_TAG == nullptr) {
    bool fresh = false;
    // The two formats differ in size: 262144 or 1048576 bytes for 512 by 512. After a change of
    // format, Frame_Display_Block therefore sees a size mismatch and allocates anew, once Disp_TAG
    // is NULL.
    const std::uint32_t bytes = std::uint32_t(frame->Res_X) * frame->Res_Y * (one_byte ? 1u : 4u);
    void* data = Frame_Display_Block(frame, USER_TAG_DISPLAY, "Disp TAG", bytes, &fresh);
    if (data == nullptr) return 0;
    if (fresh) Whole(frame, &region);
    frame->Disp_TAG = static_cast<std::uint8_t*>(data);
  }
  // The tables hold $TAG_MAX entries; without them every label is black and clear.
  const int cap = std::min(max != nullptr ? int(*max) : 256, 256) - 1;
  frame->Work_TAG_Lock();
  int x0, y0, x1, y1;
  if (Frame_Region_Bounds(frame, region, &x0, &y0, &x1, &y1)) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Labels past the last table entry use that entry: with a maximum of 64, cap is 63 and
        // label 200 is shown as 63. A maximum of 0 gives cap -1, which the inner max turns into
        // label 0.
        const int v = std::min(int(rows[y][x] & 0xFF), std::max(cap, 0));
        const std::size_t i = std::size_t(y) * frame->Res_X + x;
        if (one_byte) {
          frame->Disp_TAG[i] = std::uint8_t(v);
          continue;
        }
        std::uint8_t* px = frame->Disp_TAG + 4 * i;
        Frame_Label_Rgba(px, unsigned(v), red_table, grn_table, blu_table, alpha_table);
        // Done after the table lookup, since it overrides the alpha from the table. It tests the
        // clamped label, so a small table can hide the bit.
        if (frame->Cuda_Frame == 1 && (v & 0x40) != 0) px[3] = 255;
      }
    }
  }
  frame->Work_TAG_Unlock();
  Model_Progress_Inc(1);
  return 1;
}

int Fct_Callback_Update_GLI_Disp(Vorlan_2D_Frame* frame) {
  if (!Check(frame, "Fct_Callback_Update_GLI_Disp")) return 0;
  return Chain(frame, frame->Fct_Update_GLI_Disp);
}

int Fct_Callback_Update_TAG_Disp(Vorlan_2D_Frame* frame) {
  if (!Check(frame, "Fct_Callback_Update_TAG_Disp")) return 0;
  return Chain(frame, frame->Fct_Update_TAG_Disp);
}
