// Frames: construction from an image record or from the GPU volume, the
// tree-builder entry, ordering and icons.
#include "core/model/frame_2d.h"
#include "core/model/shared_word.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/file_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_attach.h"
#include "core/model/model_texts.h"
#include "core/model/model_ui.h"
#include "core/model/root_2d.h"
#include "core/model/tree_sort.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/bounded_text.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

bool Curved(const Kest_Image* record) { return (Record_Geometry_Kind(record) & GEOMETRY_CURVED) != 0; }

Kest_Image* Record_At(Vorlan_2D_File* file, int index) {
  if (file == nullptr || file->Records == nullptr || index < 0 || index >= file->Record_Nb) return nullptr;
  return file->Records[index];
}

// The z and t numbers a record gives its frames (negative: none).
int Record_Z_Number(const Kest_Image* r) { return r->g1.image_num; }
int Record_T_Number(const Kest_Image* r) { return r->g1.temporal_pos; }

// Drops the frame's view of a user buffer its owner deleted.
void Forget_Cache(Vorlan_2D* node, std::uint32_t id) {
  auto* frame = static_cast<Vorlan_2D_Frame*>(node);
  switch (id) {
    case USER_ERASE: frame->Erase = nullptr; break;
    case USER_TAG_DISPLAY: frame->Disp_TAG = nullptr; break;
    case USER_GLI_DISPLAY: frame->Disp_GLI = nullptr; break;
    case USER_TAG_ROWS: Shared_Store(&frame->Work_TAG, nullptr); break;
    case USER_GLI_ROWS: Shared_Store(&frame->Work_GLI, nullptr); break;
    case USER_GRADIENT_0: frame->Pixel_Mask = nullptr; break;
    case USER_GRADIENT_0 + 1: frame->Pixel_Filtered = nullptr; break;
    case USER_GRADIENT_0 + 2: frame->Pixel_Gradient = nullptr; break;
    default: break;
  }
}

// The iterators' filter 0x08 asks this of a frame.
bool Frame_Is_Colour(const Vorlan_2D* node) {
  return node->Class_A_Get() == CLASS_2D_FRAME && (static_cast<const Vorlan_2D_Frame*>(node)->Data_Type & 0x80) != 0;
}

void Check_Frame(Vorlan_2D_Frame* frame, const char* method) {
  VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, method);
}

}  // namespace

// Runs first in both constructors: Values_From and Spacing_From read File, and the class tests
// that guard casts to a frame rely on Class_A.
void Vorlan_2D_Frame::Init_Common(Vorlan_2D* parent, Vorlan_2D_File* file, const char* title) {
  if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(1.0f);
  // In place before the first frame exists, so the walks can tell colour frames.
  Iterator_Colour_Test_Set(Frame_Is_Colour);
  for (auto& block : Zoom) block[0] = block[1] = block[2] = 1.0f;
  std::uint64_t* flags = Words(WORD_FLAG);
  for (int w = 0; w < WINDOW_SLOTS; ++w) flags[w] = 0;
  Class_A = CLASS_2D_FRAME;
  Title_Set("%s", title);
  Parent_Set_Pt(parent);
  User_Forget_Fct = Forget_Cache;
  // The view installs its drawing of frames as each one registers here.
  Draw_Base[0] = Model_View().frame_draw;
  // Copied at construction: a later change in Model_View() does not by itself reach frames already
  // built.
  Highlight_Fct = Model_View().frame_highlight;
  Frame_Slots_Fill(this);
  std::memset(TAG_Used, 1, sizeof TAG_Used);
  // The marks go into slot 0 alone, the slot Flag_Slots_Resolve gives to calls that name no
  // window.
  Words(WORD_FLAG)[0] |= FLAG_FRAME_NEW_A | FLAG_FRAME_NEW_B;
  if (file != nullptr && (file->Class_A_Get() & FILE_2D_MULTI_SLICE) != 0) {
    Words(WORD_FLAG)[0] |= FLAG_FRAME_MULTI_SLICE;
  }
  File = file;
}

// Grey range from the record (steps: float range, else integer range; the
// display range from the window; a pixel scan when nothing is known).
void Record_Stated_Ranges(const Kest_Image* r, float* grey_min, float* grey_max, float* disp_min, float* disp_max) {
  *grey_min = r->g2.float_min;
  *grey_max = r->g2.float_max;
  // The float range counts as missing only when both ends are 0, so 0 to 5 is kept. If the integer
  // range is 0 to 0 too, Ranges_From takes the range as unknown.
  if (*grey_min == 0.0f && *grey_max == 0.0f) {
    *grey_min = float(r->g2.pix_min);
    *grey_max = float(r->g2.pix_max);
  }
  *disp_min = *grey_min;
  *disp_max = *grey_max;
  // A window needs both a centre and a width other than 0. Centre 40 with width 400 gives -360 to
  // 440.
  if (r->g2.window_center != 0 && r->g2.window_width != 0) {
    // The full width on each side of the centre, as the display expects.
    *disp_min = float(double(r->g2.window_center) - double(r->g2.window_width));
    *disp_max = float(double(r->g2.window_center) + double(r->g2.window_width));
  }
}

// Tries the stated range first, then a fixed 0 to 256 for colour, and scans the pixels of this one
// z and t only as the last and costliest resort.
void Vorlan_2D_Frame::Ranges_From(const Kest_Image* r, int z, int t) {
  Record_Stated_Ranges(r, &GLI_Min, &GLI_Max, &Disp_Min, &Disp_Max);
  if (GLI_Min != 0.0f || GLI_Max != 0.0f) return;
  if ((Data_Type & 0x80) != 0) {
    GLI_Max = 256.0f;
    return;
  }
  // Without these tests the scan could ask for a plane the record does not have; a GPU frame
  // passes its slice as z, and nothing before this compares it with res_z.
  if (r->data == nullptr || r->res_x == 0 || z < 0 || t < 0 || z >= r->res_z || t >= r->res_t) return;
  std::vector<std::int32_t> row(r->res_x);
  // Both limits start at 0, so the range found always includes 0: pixels from 100 to 900 give 0 to
  // 900, and pixels from -50 to -10 give -50 to 0.
  std::int32_t lo = 0, hi = 0;
  for (int y = 0; y < r->res_y; ++y) {
    if (Kest_Image_Pixel_Get_Row_Int(r, std::int16_t(y), std::int16_t(z), std::int16_t(t), row.data()) == 0) break;
    for (std::int32_t v : row) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  GLI_Min = float(lo);
  GLI_Max = float(hi);
}

void Vorlan_2D_Frame::Spacing_From(const Kest_Image* r, int index) {
  Size = r->g1.thick;
  Inc = r->g1.dim;
  // Record_Pixel is NULL when the file's arrays could not be allocated, and its entries start at
  // 0, which means no override. A value of 0.5 replaces x and y of Size and Inc and leaves their
  // other components to the record.
  const float pixel = (File != nullptr && File->Record_Pixel != nullptr && index >= 0 && index < File->Record_Nb)
                          ? File->Record_Pixel[index]
                          : 0.0f;
  if (pixel != 0.0f) {
    Size.x = Size.y = pixel;
    Inc.x = Inc.y = pixel;
  }
  Orient_H = r->g1.orient_h;
  Orient_V = r->g1.orient_v;
  Orient_D = r->g1.normal;
}

// File must not be NULL here. Both constructors call this only after Record_At found a record,
// which it cannot do without a file.
void Vorlan_2D_Frame::Values_From(const Kest_Image* r, int z, int t, int index) {
  const float h = Record_Spacing_H(r);
  // Curved records and a horizontal spacing of 0 get 1, the latter to avoid a division by 0; a
  // vertical spacing of 2 over a horizontal one of 1 gives 2.
  Aspect = (Curved(r) || h == 0.0f) ? 1.0f : Record_Spacing_V(r) / h;
  Image_Flag = std::int32_t(r->flags & 0x30000000u) | (File->Class_A_Get() & 0xF);
  if (r->g2.pix_units != nullptr && (Pix_Units = strdup(r->g2.pix_units)) == nullptr) {
    MEMORY_ERROR_STRDUP("Pix_Units");
  }
  Rescale_Intercept = r->g2.rescale_intercept;
  Rescale_Slope = r->g2.rescale_slope;
  Pix_Fill = std::uint32_t(r->g2.pix_fill);
  // Has to precede Ranges_From, which tests its colour bit 0x80.
  Data_Type = r->g2.pix_type;
  Ranges_From(r, z, t);
  if (Flag_Trace >= 3) {
    Error_Fct(hwnd, Level_Trace_2, model_texts::Vorlan_2D_Frame_Vorlan_2D_Frame_Min_Max, GLI_Min,
              GLI_Max, Disp_Min, Disp_Max);
  }
  Spacing_From(r, index);
  // The name is put together first and set once: each set formats, cleans
  // and copies the whole text again, for every frame of a read.
  char base[Generic_Name_Max];
  Get_Generic_Name(File->Path, nullptr, base, nullptr);
  // Written piece by piece, cut where a print of the pieces would cut it.
  char name[Generic_Name_Max + 48];
  Bounded_Text text(name, sizeof name);
  text.Text(base);
  // The slice number appears only when the record holds several images, and z and t only when
  // above 0: base "a", slice 4, z 12 and no t give "a #4 z=12".
  if (int(r->res_z) * int(r->res_t) > 1) text.Text(" #").Number(Slice, 0);
  if (Record_Z_Number(r) > 0) text.Text(" z=").Number(Record_Z_Number(r), 0);
  if (Record_T_Number(r) > 0) text.Text(" t=").Number(Record_T_Number(r), 0);
  Name_Set("%s", name);
}

Vorlan_2D_Frame::Vorlan_2D_Frame(Vorlan_2D* parent, Vorlan_2D_File* file, int index, int slice) {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_Frame_Vorlan_2D_Frame);
  Init_Common(parent, file, TITLE_FRAME);
  Image_Index = index;
  Slice = slice;
  Image = Record_At(file, index);
  Kest_Image* r = Image;
  // A frame without a record still becomes an object with a name, but returns before anything
  // reads the record; Class_Frame_Insert tests for this beforehand and builds none.
  if (r == nullptr) {
    if (file != nullptr) Error_Fct(hwnd, Level_Warning, model_texts::Vorlan_2D_Frame_No_Record_In, index, file->Name_Get());
    Name_Set("%s", "no record");
    return;
  }
  const Point_2D res = Metrics_Get_Res(1, this, &Image, Point_2D(SPACE_FRAME, 0, 0));
  Res_X = std::uint16_t(res.x);
  Res_Y = std::uint16_t(res.y);
  const int slices = std::max<int>(1, r->res_z);
  // Slices run through z first and then t: with res_z 20, slice 45 is z 5 and t 2. Taking at least
  // 1 as the divisor avoids a division by 0.
  Pos_Z = std::uint16_t(slice % slices);
  Pos_T = std::uint16_t(slice / slices);
  // A negative record number means none and falls back to the position, while 0 is kept. Compare
  // and Tree_2D_Sorts_Before order frames by these numbers before they look at positions.
  Num_Z = std::uint16_t(Record_Z_Number(r) < 0 ? Pos_Z : Record_Z_Number(r));
  Num_T = std::uint16_t(Record_T_Number(r) < 0 ? Pos_T : Record_T_Number(r));
  Region_Redraw.Set(SPACE_FRAME, 0, 0, int(res.x) - 1, int(res.y) - 1);
  Values_From(r, Pos_Z, Pos_T, index);

  if (Curved(r) && (Record_Geometry_Kind(r) & GEOMETRY_REVERSED) == 0) {
    const Point_4D centre(SPACE_FRAME, float(Res_X / 2), float(Res_Y / 2), 0.0f, 0.0f);
    // The mark is on the shared record: later frames of it skip the test.
    if (Metrics_Check(&centre) == 0) Record_Geometry_Kind_Mark(r, GEOMETRY_REVERSED);
  }
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Vorlan_2D_Frame_Vorlan_2D_Frame);
}

Vorlan_2D_Frame::Vorlan_2D_Frame(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint8_t orientation, int slice,
                                 std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_Frame_Vorlan_2D_Frame_CUDA);
  Init_Common(parent, file, TITLE_FRAME_CUDA);
  Cuda_Frame = 1;
  Cuda_Orient = orientation;
  // The setup runs before Image, Slice and the resolution are assigned, so it cannot rely on them,
  // and whatever it wrote there is overwritten. Without it the frame is still built, after a
  // warning.
  if (Model_Gpu().frame_setup != nullptr) {
    Model_Gpu().frame_setup(this);
  } else {
    Error_Fct(hwnd, Level_Warning, model_texts::A_Frame_Of_The_GPU_Volume);
  }
  Image_Index = 0;
  Slice = slice;
  Image = Record_At(file, 0);
  // The orientation picks two of the three extents: with 512, 256 and 100 for a, b and c,
  // orientation 1 gives 512 x 100, 2 gives 100 x 256 and the others 512 x 256.
  switch (orientation) {
    case 1: Res_X = a; Res_Y = c; break;
    case 2: Res_X = c; Res_Y = b; break;
    default: Res_X = a; Res_Y = b; break;
  }
  Pos_Z = std::uint16_t(slice);
  Pos_T = 0;
  Kest_Image* r = Image;
  if (r == nullptr) {
    Name_Set("%s", "no record");
    return;
  }
  Region_Redraw.Set(SPACE_FRAME, 0, 0, int(r->res_x) - 1, int(r->res_y) - 1);
  Values_From(r, slice, 0, 0);
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Vorlan_2D_Frame_Vorlan_2D_Frame);
}

Vorlan_2D_Frame::~Vorlan_2D_Frame() {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_Frame_Destroy_Vorlan_2D_Frame);
  if (Class_Magic != MAGIC_2D || Class_A != CLASS_2D_FRAME) Check_Frame(this, "Vorlan_2D_Frame::~Vorlan_2D_Frame");
  // The units text is the frame's own copy. The record is not freed here because it belongs to the
  // file, and the cached buffers have owners that clear them through Forget_Cache.
  std::free(Pix_Units);
  Pix_Units = nullptr;
  Model_Progress_Inc(1);
}

void Vorlan_2D_Frame::Stool(int level, int depth, std::uint8_t recurse) {
  Check_Frame(this, "Vorlan_2D_Frame::Stool");
  Vorlan_2D::Stool(level, depth, recurse);
}

const char* Vorlan_2D_Frame::Icon_Name() {
  // Without an image the type is 0, which ends at the page icon. The bits are tested in order, so
  // 0x11 shows the scout icon although the axial bit is set too.
  const std::uint16_t type = Image != nullptr ? Image->image_type : 0;
  if ((type & 0x10) != 0) return "icon scout.tga";
  if ((type & 0x1) != 0) return "icon axial.tga";
  if ((type & 0x2) != 0) return "icon sagittal.tga";
  if ((type & 0x4) != 0) return "icon coronal.tga";
  if ((type & 0x8) != 0) return "icon oblique.tga";
  return "icon page.tga";
}

// The sign gives the order and the size names the key that decided: 6 having an image, 4 Num_T, 3
// Num_Z, 2 position, 1 the time coordinate; the image time comparison returns its own value.
int Vorlan_2D_Frame::Compare(Vorlan_2D* other_node) {
  auto* other = static_cast<Vorlan_2D_Frame*>(other_node);
  if (other == nullptr || other->Class_A_Get() != CLASS_2D_FRAME) return Vorlan_2D::Compare(other_node);
  const bool mine = Image != nullptr, theirs = other->Image != nullptr;
  if (mine != theirs) return mine ? 6 : -6;
  if (mine) {
    if (Num_T != other->Num_T) return Num_T > other->Num_T ? 4 : -4;
    if (Num_Z != other->Num_Z) return Num_Z > other->Num_Z ? 3 : -3;
  }
  // Each frame converts its own pixel (0, 0). Distances within 0.01 count as equal and leave the
  // decision to later keys. That does not chain: of positions 0, 0.008 and 0.016 the neighbours
  // tie, yet the last follows the first.
  const Point_4D p = Frm_2_Org(Point_4D(SPACE_FRAME, 0.0f, 0.0f, float(Pos_Z), float(Pos_T)));
  const Point_4D q = other->Frm_2_Org(Point_4D(SPACE_FRAME, 0.0f, 0.0f, float(other->Pos_Z), float(other->Pos_T)));
  const float d = Get_Pos_D(&p) - other->Get_Pos_D(&q);
  if (d > 0.01f) return 2;
  if (d < -0.01f) return -2;
  if (mine) {
    const int c = Kest_Time_Cmp(&Image->g1.image_time, &other->Image->g1.image_time);
    if (c != 0) return c;
  }
  const float dt = p.t - q.t;
  if (dt > 0.01f) return 1;
  if (dt < -0.01f) return -1;
  return 0;
}

// Answers true only when a clearly comes first; false both ways means the pair has no order here.
// NULL, a failed check and a frame paired with a non-frame all answer false.
bool Tree_2D_Sorts_Before(Vorlan_2D* a, Vorlan_2D* b) {
  if (a == nullptr || b == nullptr) return false;
  if (!VORLAN_CHECK(a, Vorlan_Family::Object_2D, "Vorlan_2D::Compare") ||
      !VORLAN_CHECK(b, Vorlan_Family::Object_2D, "Vorlan_2D::Compare"))
    return false;
  // Compare is the frame's only for frame objects, and compares by keys
  // unless both say they are frames: pairs that mix the two ways say nothing.
  auto* x = dynamic_cast<Vorlan_2D_Frame*>(a);
  auto* y = dynamic_cast<Vorlan_2D_Frame*>(b);
  if (x == nullptr && y == nullptr) return Tree_Key_Compare(a->Sort_Get(), b->Sort_Get()) < 0;
  if (x == nullptr || y == nullptr || a->Class_A_Get() != CLASS_2D_FRAME || b->Class_A_Get() != CLASS_2D_FRAME)
    return false;
  const bool mine = x->Image != nullptr, theirs = y->Image != nullptr;
  if (mine != theirs) return theirs;
  if (mine) {
    if (x->Num_T != y->Num_T) return x->Num_T < y->Num_T;
    if (x->Num_Z != y->Num_Z) return x->Num_Z < y->Num_Z;
  }
  // Positions clearly further apart than Compare's tolerance of 0.01
  // (twice it, so that rounding in either computation cannot matter):
  // such steps add up, so a run of them orders its ends the same way.
  // Anything nearer goes on to the image time, which does not chain.
  const Point_4D p = x->Frm_2_Org(Point_4D(SPACE_FRAME, 0.0f, 0.0f, float(x->Pos_Z), float(x->Pos_T)));
  const Point_4D q = y->Frm_2_Org(Point_4D(SPACE_FRAME, 0.0f, 0.0f, float(y->Pos_Z), float(y->Pos_T)));
  const float d = x->Get_Pos_D(&p) - y->Get_Pos_D(&q);
  // Positions 10.00 and 10.03 are ordered, while 10.000 and 10.015 answer false both ways although
  // Compare returns -2 for them.
  return d < -0.02f;
}

int Class_Frame_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t, int index, int slice) {
  if (Flag_Trace >= 7) {
    Error_Fct(hwnd, Level_Trace_6, model_texts::In_Class_Frame_Insert_Parent_File_Slice,
              parent != nullptr ? parent->Title_Get() : "", parent != nullptr ? parent->Name_Get() : "",
              file != nullptr ? file->Name_Get() : "", slice);
  }
  if (parent == nullptr || Record_At(file, index) == nullptr) return 0;
  auto* frame = new (std::nothrow) Vorlan_2D_Frame(parent, file, index, slice);
  if (frame == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  if (parent->Child_Add(frame) == 0) {
    delete frame;
    return 0;
  }
  // Announced only once the frame is in the tree; a refused one is deleted above without any
  // update.
  Fct_Update(UPDATE_DATA_GLI | UPDATE_DATA_TAG | UPDATE_DISPLAY_GLI | UPDATE_DISPLAY_TAG, nullptr, frame, nullptr);
  return 1;
}

// ---- the database view's part ----------------------------------------------

int Vorlan_2D_Frame::Resize(Vorlan_Window* window, Region_2D* area) {
  // This and the five handlers below look up the view's function at the time of the call, so a
  // view set after the frame was built still receives them.
  return Through_View(this, Model_View().frame.resize, window, area);
}
int Vorlan_2D_Frame::Interface_Click(Vorlan_Window* window, int button, Point_2D* point) {
  return Through_View(this, Model_View().frame.click, window, button, point);
}
int Vorlan_2D_Frame::Interface_Motion(Vorlan_Window* window, int button, Point_2D* point) {
  return Through_View(this, Model_View().frame.motion, window, button, point);
}
int Vorlan_2D_Frame::Interface_Scroll(Vorlan_Window* window, int count, Point_2D* point) {
  return Through_View(this, Model_View().frame.scroll, window, count, point);
}
int Vorlan_2D_Frame::Interface_Key(Vorlan_Window* window, int key, Point_2D* point) {
  return Through_View(this, Model_View().frame.key, window, key, point);
}
int Vorlan_2D_Frame::Interface_Select(Vorlan_Window* window, Region_2D* region) {
  return Through_View(this, Model_View().frame.select, window, region);
}
