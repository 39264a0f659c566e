/*
 * Paints a frame's filtered pixels, gradient or label buffers into its display blocks in place of
 * the normal picture. Change_Callback puts a view into one slot of every 2D frame, or clears that
 * slot; the Class_Frame_Debug functions are the views stored there. Each calls Grey_View or
 * Label_View, which obtains the display block if the frame has none and converts the whole frame
 * or its pending region. Grey values pass through Grey_Color and a colour map, while labels are
 * wrapped into the label tables. Colour settings are shared model variables read on each call.
 */
#include "plugins/tools/tool_diag/logic/diag_views.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_cache.h"
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_lut_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugins/tools/tool_diag/diag_texts.h"
#include "support/utilcore/messages.h"

namespace diag {
namespace {

// A variable may not be registered, in which case As gives null; the views test the result or fall
// back to a default.
Model_Variable map_pt(var_names::COLORMAP_GLI_PT);
Model_Variable map_cur(var_names::COLORMAP_GLI_CUR);
Model_Variable map_nb(var_names::COLORMAP_GLI_NB);
Model_Variable map_size(var_names::COLORMAP_GLI_SIZE);
Model_Variable map_fill(var_names::COLORMAP_GLI_FILL);
Model_Variable val_min(var_names::COLOR_VAL_MIN);
Model_Variable val_max(var_names::COLOR_VAL_MAX);
Model_Variable opengl_flag(var_names::OPENGL_FLAG);
Model_Variable tag_max(var_names::TAG_MAX, Model_Variable::Read_Only{});
Model_Variable tag_red(var_names::TAG_RED);
Model_Variable tag_grn(var_names::TAG_GRN);
Model_Variable tag_blu(var_names::TAG_BLU);
Model_Variable tag_alpha(var_names::TAG_ALPHA);

// Degrees to radians, pi / 180.
constexpr double Radians = 0.017453292;
constexpr std::uint8_t Mask_Missing = 255, Mask_Failed = 254;

// The elements of a table variable (the owner hands out the address of its
// array pointer); NULL while not registered or not allocated.
template <typename T>
T* Table(Model_Variable& variable) {
  // The array pointer is fetched on each call, so a table its owner has reallocated is picked up
  // by the next conversion.
  T* const* slot = variable.As<T* const>();
  return slot != nullptr ? *slot : nullptr;
}

bool Frame_Ok(Vorlan_2D_Frame* frame, const char* who) {
  return frame != nullptr && VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, who) != 0;
}

// The region to convert: the whole frame for a new display block, else the
// frame's pending update region.
Region_2D Region_Of(Vorlan_2D_Frame* frame, bool fresh, const Region_2D& pending) {
  // A new block has no earlier picture in it, so converting only the pending region would leave
  // the rest unset.
  if (!fresh) return pending;
  Region_2D whole;
  // Both corners are inclusive, hence the -1: a frame 512 wide runs from 0 to 511.
  whole.Set(SPACE_FRAME, 0, 0, int(frame->Res_X) - 1, int(frame->Res_Y) - 1);
  return whole;
}

// What a grey view reads from a pixel's row word.
enum class Source { Filter, Amplitude, X, Y, Z };

// A gradient word holds the amplitude in its upper 16 bits, theta in bits 7 to 15 and phi in bits
// 0 to 6. Theta 0 to 511 spans -180 to 180 degrees and phi 0 to 127 spans 0 to 180. With the lower
// half zero, phi is 0 and the direction is x = 0, y = 0, z = 1.
double Value(Source s, std::uint32_t word) {
  if (s == Source::Filter) return double(word & 0xFFFF);
  if (s == Source::Amplitude) return double(word >> 16);
  const double theta = (double((word >> 7) & 0x1FF) * 360.0 / 511.0 - 180.0) * Radians;
  const double phi = double(word & 0x7F) * 180.0 / 127.0 * Radians;
  if (s == Source::X) return std::cos(theta) * std::sin(phi);
  if (s == Source::Y) return std::sin(theta) * std::sin(phi);
  return std::cos(phi);
}

// Runs the frame's own per-pixel accessor over the whole frame, which makes
// its filter or gradient rows.
void Make_Rows(Vorlan_2D_Frame* frame, Source s) {
  // The frame's own accessor wins over the class default. The direction views use the amplitude
  // accessor too, since amplitude and direction share one gradient word.
  Frame_Pixel_Fct fct = s == Source::Filter
                            ? (frame->Fct_Pixel_Filtered != nullptr ? frame->Fct_Pixel_Filtered
                                                                    : Class_Frame_Pixel_Filtered)
                            : (frame->Fct_Gradient_Amp != nullptr ? frame->Fct_Gradient_Amp : Class_Frame_Gradient_Amp);
  for (int y = 0; y < frame->Res_Y; ++y)
    for (int x = 0; x < frame->Res_X; ++x) {
      Vector_4 p(float(x), float(y), 0.0f, 0.0f);
      (void)fct(frame, &p, frame->Image);
    }
}

// Returns 0 when rows, display block, mask or colour map are missing, and 2 once it gets through,
// even if no region had to be converted.
int Grey_View(Vorlan_2D_Frame* frame, Source s, const char* who) {
  if (!Frame_Ok(frame, who)) return 0;
  Make_Rows(frame, s);
  const bool filter = s == Source::Filter;
  // Can be tested only after Make_Rows, which is what brings the rows into being.
  if (filter ? frame->Pixel_Filtered == nullptr : frame->Pixel_Gradient == nullptr) return 0;
  bool fresh = false;
  if (frame->Disp_GLI == nullptr) {
    // Four bytes a pixel: a 512 by 512 frame asks for 1048576 bytes. The fresh flag later decides
    // whether the whole frame is converted.
    void* data = Frame_Display_Block(frame, USER_GLI_DISPLAY, "Disp GLI", std::uint32_t(frame->Res_X) * frame->Res_Y * 4u,
                               &fresh);
    if (data == nullptr) return 0;
    frame->Disp_GLI = static_cast<std::uint32_t*>(data);
  }
  std::uint8_t** mask = frame->Pixel_Mask;
  std::uint32_t** table = Table<std::uint32_t*>(map_pt);
  const auto* size = map_size.As<const std::uint16_t>();
  const auto* fill = map_fill.As<const std::uint32_t>();
  const auto* cur = map_cur.As<const std::uint16_t>();
  const auto* nb = map_nb.As<const std::uint16_t>();
  // Without a current-map variable the first map is used.
  const unsigned index = cur != nullptr ? *cur : 0u;
  // A size of 0 must be refused here, because Grey_Color uses size - 1 as its last index.
  if (mask == nullptr || table == nullptr || size == nullptr || *size == 0 || fill == nullptr ||
      (nb != nullptr && index >= *nb) || table[index] == nullptr)
    return 0;
  const std::uint32_t* map = table[index];

  auto word = [&](int x, int y) -> std::uint32_t {
    return filter ? std::uint32_t(frame->Pixel_Filtered[y][x]) : frame->Pixel_Gradient[y][x];
  };
  // The direction views show unit vector components, so their range is known in advance.
  double lo = -1.0, hi = 1.0;
  if (filter) {
    const float* a = val_min.As<float>();
    const float* b = val_max.As<float>();
    // The filter view follows the current colour window. If neither limit is registered both are
    // 0, which Grey_Color treats as an empty range.
    lo = a != nullptr ? *a : 0.0, hi = b != nullptr ? *b : 0.0;
  } else if (s == Source::Amplitude) {
    // The limits start reversed so that the first counted pixel replaces both. The scan covers the
    // whole frame even if a smaller region is painted, so the scale does not depend on the region.
    lo = 10000000.0, hi = -10000000.0;
    for (int y = 0; y < frame->Res_Y; ++y)
      for (int x = 0; x < frame->Res_X; ++x) {
        const std::uint32_t w = word(x, y);
        // Words with the top bit set are left out, so that they do not stretch the range.
        if ((w & 0x80000000u) != 0) continue;
        lo = std::min(lo, Value(s, w)), hi = std::max(hi, Value(s, w));
      }
    Error_Fct(hwnd, Level_Trace, diag_texts::Trace_Amplitude, lo, hi);
  }
  int x0, y0, x1, y1;
  if (Frame_Region_Bounds(frame, Region_Of(frame, fresh, frame->Region_Update), &x0, &y0, &x1, &y1)) {
    for (int y = y0; y <= y1; ++y) {
      std::uint32_t* out = frame->Disp_GLI + std::size_t(y) * frame->Res_X;
      // Bounds are inclusive. The row start was widened to size_t before multiplying, so large
      // frames do not overflow an int.
      for (int x = x0; x <= x1; ++x) out[x] = Grey_Color(mask[y][x], Value(s, word(x, y)), lo, hi, map, *size, *fill);
    }
  }
  return 2;
}

// The label view over the label matrix of user buffer `id` (element size
// `bytes`), named `name` in its report.
int Label_View(Vorlan_2D_Frame* frame, std::uint32_t id, int bytes, const char* name, const char* who) {
  if (!Frame_Ok(frame, who)) return 0;
  Vorlan_Buffer* source = frame->User_Get(id);
  if (source == nullptr) {
    Error_Fct(hwnd, Level_Report, diag_texts::Report_No_Buffer, name, frame->Name_Get());
    return 0;
  }
  void** rows = source->Matrix_Get();
  // The label matrix may be larger than the frame but not smaller, as it is indexed with frame
  // coordinates.
  if (rows == nullptr || source->Matrix_Get_X() < frame->Res_X || source->Matrix_Get_Y() < frame->Res_Y) return 0;
  // Clean-up leaves a locked buffer alone while it is read.
  source->Lock();
  Region_2D pending;
  {
    // The guard covers just the copy of the pending region, so the long pixel loop does not hold
    // the critical region.
    Access_Guard guard(diag_texts::Morpho);
    if (!guard) {
      // The buffer is already locked here, so every exit from this point on has to unlock it.
      source->Unlock();
      return 0;
    }
    pending = frame->Region_Update;
  }
  const auto* flag = opengl_flag.As<const std::uint32_t>();
  // Bit 0 of the flag chooses the block's format: one label index a pixel, or four colour bytes.
  const bool one_byte = flag != nullptr && (*flag & 1u) != 0;
  bool fresh = false;
  if (frame->Disp_TAG == nullptr) {
    const std::uint32_t size = std::uint32_t(frame->Res_X) * frame->Res_Y * (one_byte ? 1u : 4u);
    void* data = Frame_Display_Block(frame, USER_TAG_DISPLAY, "Disp TAG", size, &fresh);
    if (data == nullptr) {
      source->Unlock();
      return 0;
    }
    // Kept in the frame, so later calls skip the allocation and convert just the pending region.
    frame->Disp_TAG = static_cast<std::uint8_t*>(data);
  }
  // Labels wrap into the colour tables; a table count of 0 (or none) reads
  // as the 256 entries the tables hold, so the modulo never divides by 0.
  const auto* max = tag_max.As<const std::uint16_t>();
  const unsigned count = max != nullptr && *max != 0 ? *max : 256u;
  const auto* red = Table<const std::uint16_t>(tag_red);
  const auto* grn = Table<const std::uint16_t>(tag_grn);
  const auto* blu = Table<const std::uint16_t>(tag_blu);
  const auto* alpha = Table<const float>(tag_alpha);
  int x0, y0, x1, y1;
  if (Frame_Region_Bounds(frame, Region_Of(frame, fresh, pending), &x0, &y0, &x1, &y1)) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // Watershed labels have four bytes and merge labels two, so the element size passed in
        // must match the buffer.
        const std::uint32_t label = bytes == 4 ? static_cast<const std::uint32_t*>(rows[y])[x]
                                               : static_cast<const std::uint16_t*>(rows[y])[x];
        // With a count of 256, label 300 takes entry 44, so distant labels can share a colour.
        const unsigned l = label % count;
        const std::size_t i = std::size_t(y) * frame->Res_X + x;
        if (one_byte) {
          frame->Disp_TAG[i] = std::uint8_t(l);
          continue;
        }
        // Four bytes a pixel, so pixel i starts at byte 4 * i.
        Frame_Label_Rgba(frame->Disp_TAG + 4 * i, l, red, grn, blu, alpha);
      }
  }
  source->Unlock();
  return 2;
}

}  // namespace

// The mask decides first, and the value matters only for pixels that pass it. The map must hold
// size entries, with size at least 1.
std::uint32_t Grey_Color(std::uint8_t mask, double v, double lo, double hi, const std::uint32_t* map, int size,
                         std::uint32_t fill) {
  // These two codes need their own tests: their low four bits are set, so the test for an empty
  // low half would let them through to the colour map.
  if (mask == Mask_Missing) return fill;
  if (mask == Mask_Failed) return 0x00FF0000u;
  if ((mask & 0x0F) == 0) return 0x0FFF8080u;
  double at;
  // An empty or non-finite range cannot be divided by; values above lo then take the last colour
  // and the others the first.
  if (hi == lo || !std::isfinite(hi - lo))
    at = v > lo ? double(size - 1) : 0.0;
  else
    at = std::trunc(double(size) / (hi - lo) * (v - lo));
  // Written as a negation so that NaN also takes the first entry; NaN would pass a plain test for
  // at <= 0.
  if (!(at > 0.0)) return map[0];
  // Compared as a double before the cast, because converting a double too large for int is
  // undefined.
  return map[at > double(size - 1) ? size - 1 : int(at)];
}

// Returns the number of frames whose slot changed. It only swaps callbacks; the caller has to ask
// for the update and redraw.
int Change_Callback(Kind kind, Action action, std::uint16_t slot, Frame_Display_Fct view, const char* name) {
  const char* walk_name = kind == Kind::GLI ? diag_texts::Walk_GLI : diag_texts::Walk_TAG;
  const char* what = kind == Kind::GLI ? "GLI" : "TAG";
  // Each frame has a fixed number of slots, so a larger index would write past its callback array.
  if (slot >= FRAME_DISPLAY_SLOTS) {
    Error_Fct(hwnd, Level_Warning, diag_texts::Slot_Beyond, walk_name, int(slot), FRAME_DISPLAY_SLOTS);
    return 0;
  }
  const std::uint16_t walk = Iterator_Init(walk_name, nullptr);
  // Without a walk there is nothing to end, so this exit skips Iterator_End.
  if (walk == 0) return 0;
  int changed = 0;
  while (Vorlan_2D* node = Iterator_Class_2D(walk, CLASS_2D_FRAME, nullptr, 0)) {
    auto* frame = static_cast<Vorlan_2D_Frame*>(node);
    // A reference, so the assignment below changes the frame itself.
    Frame_Display_Fct& entry = (kind == Kind::GLI ? frame->Fct_Update_GLI_Disp : frame->Fct_Update_TAG_Disp)[slot];
    Frame_Display_Fct next = view;
    // Toggle is decided frame by frame: a frame showing this view loses it, and one showing
    // another view or none gets it. Reset clears the slot whichever view is in it.
    if (action == Action::Reset || (action == Action::Toggle && entry == view)) next = nullptr;
    if (entry == next) continue;
    entry = next;
    // The report is written for the first changed frame only, so a command over many frames gives
    // one line.
    if (changed++ == 0) {
      if (next != nullptr)
        Error_Fct(hwnd, Level_Report, diag_texts::Report_Set, what, name);
      else
        Error_Fct(hwnd, Level_Report, diag_texts::Report_Reset, what);
    }
  }
  // Reached on every path after a successful Iterator_Init, which keeps the walk from staying
  // open.
  Iterator_End(walk);
  return changed;
}

// These wrappers fix the source and name, giving each view the one-argument form that a callback
// slot can hold.
int Class_Frame_Debug_Filter(Vorlan_2D_Frame* f) { return Grey_View(f, Source::Filter, "Class_Frame_Debug_Filter"); }
int Class_Frame_Debug_Gradient_Amp(Vorlan_2D_Frame* f) {
  return Grey_View(f, Source::Amplitude, "Class_Frame_Debug_Gradient_Amp");
}
int Class_Frame_Debug_Gradient_Dir_X(Vorlan_2D_Frame* f) {
  return Grey_View(f, Source::X, "Class_Frame_Debug_Gradient_Dir_X");
}
int Class_Frame_Debug_Gradient_Dir_Y(Vorlan_2D_Frame* f) {
  return Grey_View(f, Source::Y, "Class_Frame_Debug_Gradient_Dir_Y");
}
int Class_Frame_Debug_Gradient_Dir_Z(Vorlan_2D_Frame* f) {
  return Grey_View(f, Source::Z, "Class_Frame_Debug_Gradient_Dir_Z");
}
// The watershed matrix has 32-bit labels, hence the 4; the merge views below pass 2.
int Class_Frame_Debug_WS(Vorlan_2D_Frame* f) {
  return Label_View(f, WS_Buffer, 4, diag_texts::View_WS, "Class_Frame_Debug_WS");
}
// The four merge steps use consecutive buffer ids from Merge_Buffer, so step n reads id
// Merge_Buffer + n - 1.
int Class_Frame_Debug_Merge_1(Vorlan_2D_Frame* f) {
  return Label_View(f, Merge_Buffer, 2, diag_texts::View_Merge[0], "Class_Frame_Debug_Merge_1");
}
int Class_Frame_Debug_Merge_2(Vorlan_2D_Frame* f) {
  return Label_View(f, Merge_Buffer + 1, 2, diag_texts::View_Merge[1], "Class_Frame_Debug_Merge_2");
}
int Class_Frame_Debug_Merge_3(Vorlan_2D_Frame* f) {
  return Label_View(f, Merge_Buffer + 2, 2, diag_texts::View_Merge[2], "Class_Frame_Debug_Merge_3");
}
int Class_Frame_Debug_Merge_4(Vorlan_2D_Frame* f) {
  return Label_View(f, Merge_Buffer + 3, 2, diag_texts::View_Merge[3], "Class_Frame_Debug_Merge_4");
}

}  // namespace diag
