// Frame row caches (grey and label work rows, erase snapshot), the dirty
// regions, the frame's voxel access and its Update_A / Update_Child_A.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/shared_word.h"
#include "core/model/frame_cache.h"
#include "core/model/frame_grey_fill.h"
#include "core/model/model_stage.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/root_2d.h"
#include "plugin_api/names/unregistered_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Loads a frame's grey and label rows through its read slots, keeps them in user buffers and
// serves later voxel reads from them. While a Work pointer is NULL, reads climb to the parent;
// once it is set, they end at the cached rows. Label writes change the cached row and then go on
// to the parent, and Erase_Restore replays a snapshot through the same write slot. Update_A drops
// the cached pointers whose data changed, and the next Get loads them again. Region_Update limits
// how much of the labels is read anew.
constexpr std::uint64_t FLAG_TAG_EDITED = 0x80000;  // labels changed since the erase snapshot
Vorlan_Window* const kNoWindow = Window_Code(WINDOW_CODE_NONE);

Model_Variable tag_lock_variable(var_names::TAG_LOCK);
Model_Variable morpho_merge_variable(var_names::MORPHO_MERGE_NB);

bool Check(Vorlan_2D_Frame* frame, const char* method) {
  return VORLAN_CHECK_CLASS(frame, Vorlan_Family::Frame, CLASS_2D_FRAME, method) != 0;
}

// Moves x, y and z and leaves w alone, since w carries the time index. A NULL matrix leaves the
// point as it is.
void Apply(const Matrix_4x4* m, Vector_4* v) {
  if (m == nullptr) return;
  Point_4D p(SPACE_NONE, *v);
  p *= *m;
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
}

// x, y of a point as pixel indices; false outside the frame (or the int range).
bool Pixel_Of(const Vorlan_2D_Frame* f, const Vector_4* p, int* x, int* y) {
  // Casting truncates toward zero, so anything above -1 lands on pixel 0 or later: with Res_X 512,
  // -0.5 gives 0, 511.9 gives 511 and 512 is refused. The negated form also refuses NaN, before
  // the casts could become undefined.
  if (!(p->x > -1.0f && p->x < float(f->Res_X)) || !(p->y > -1.0f && p->y < float(f->Res_Y))) return false;
  *x = int(p->x);
  *y = int(p->y);
  return *x >= 0 && *y >= 0 && *x < f->Res_X && *y < f->Res_Y;
}

// The label lock table; its address is kept once found, and looked for
// again while no module has registered it.
const std::uint8_t* Tag_Lock_Table() { return tag_lock_variable.As<const std::uint8_t>(); }

// The node is cast without a check, so these hooks must be called with frames alone.
void Update_Region_Hook(Vorlan_2D* node, Region_2D* region) {
  static_cast<Vorlan_2D_Frame*>(node)->Region_Update_Set(region);
}
void Redraw_Region_Hook(Vorlan_2D* node, Region_2D* region) {
  static_cast<Vorlan_2D_Frame*>(node)->Region_Redraw_Set(region);
}

// Widens a dirty region by another, or to the whole frame when region is NULL, then clips it to
// the pixel range. With Res_X 512, a field of 10 to 20 joined with 15 to 600 becomes 10 to 511.
// The tag is set in the NULL case only. For a frame of zero size the bounds collapse to 0.
void Region_Grow(Vorlan_2D_Frame* f, Region_2D* field, const Region_2D* region) {
  const float last_x = float(f->Res_X) - 1.0f, last_y = float(f->Res_Y) - 1.0f;
  if (region == nullptr) {
    field->tag = SPACE_FRAME;
    field->x_min = std::min(last_x, 0.0f);
    field->x_max = std::max(last_x, 0.0f);
    field->y_min = std::min(last_y, 0.0f);
    field->y_max = std::max(last_y, 0.0f);
  } else {
    field->x_min = std::min(field->x_min, region->x_min);
    field->y_min = std::min(field->y_min, region->y_min);
    field->x_max = std::max(field->x_max, region->x_max);
    field->y_max = std::max(field->y_max, region->y_max);
  }
  for (float* bound : {&field->x_min, &field->x_max}) *bound = std::min(std::max(*bound, 0.0f), std::max(last_x, 0.0f));
  for (float* bound : {&field->y_min, &field->y_max}) *bound = std::min(std::max(*bound, 0.0f), std::max(last_y, 0.0f));
}

// Writes the reserved empty bounds and keeps the tag. Readers recognise an empty region by x_max
// being below x_min.
void Region_Empty(Region_2D* field) {
  field->x_min = field->y_min = REGION_EMPTY_MIN;
  field->x_max = field->y_max = REGION_EMPTY_MAX;
}

}  // namespace

// ---- shared cache helpers --------------------------------------------------

Vorlan_Buffer* Frame_Cache_Buffer(Vorlan_2D_Frame* frame, std::uint32_t id, std::uint16_t priority, const char* name,
                                  const char* source, bool* created) {
  // Finds the user buffer with this id or makes one. The priority and name apply to a new buffer
  // alone, and an existing one is returned whatever it holds, so callers still have to check or
  // create its matrix.
  if (created != nullptr) *created = false;
  Vorlan_Buffer* buffer = frame->User_Get(id);
  if (buffer != nullptr) return buffer;
  buffer = new (std::nothrow) Vorlan_Buffer(priority);
  if (buffer == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_New, __LINE__, source);
    return nullptr;
  }
  buffer->Name_Set("%s", name);
  // The new buffer belongs to this function until User_Set accepts it, hence the delete on
  // refusal. After that the frame keeps it, and callers must not delete it directly.
  if (frame->User_Set(id, buffer) == 0) {
    delete buffer;
    return nullptr;
  }
  if (created != nullptr) *created = true;
  return buffer;
}

void** Frame_Cache_Rows(Vorlan_2D_Frame* frame, Vorlan_Buffer* buffer, std::uint16_t element, bool* made) {
  if (made != nullptr) *made = false;
  // A locked buffer is refused even if its size fits, so a load cannot rewrite rows that someone
  // is holding.
  if ((buffer->Class_A_Get() & BUFFER_LOCKED) != 0) return nullptr;
  // A matrix of the right shape is reused with its contents and *made stays false; element is the
  // size of one pixel in bytes.
  if (buffer->Matrix_Get_X() == frame->Res_X && buffer->Matrix_Get_Y() == frame->Res_Y &&
      buffer->Matrix_Get_Dim() == element) {
    return buffer->Matrix_Get();
  }
  if (frame->Res_X == 0 || frame->Res_Y == 0) return nullptr;
  // Row pointers taken from the old matrix are invalid from here on.
  buffer->Matrix_Delete();
  void** rows = buffer->Matrix_New(frame->Res_X, frame->Res_Y, element);
  if (rows != nullptr && made != nullptr) *made = true;
  return rows;
}

// ---- slots -----------------------------------------------------------------

void Frame_Regions_Install() {
  Model_Frame_Regions hooks;
  hooks.update_set = Update_Region_Hook;
  hooks.redraw_set = Redraw_Region_Hook;
  Model_Frame_Regions_Set(hooks);
}

void Frame_Slots_Fill(Vorlan_2D_Frame* frame) {
  // The region hooks are shared by the whole model, so they are installed once, with the first
  // frame whose slots are filled; call_once also holds when frames are made on several threads.
  static std::once_flag installed;
  std::call_once(installed, Frame_Regions_Install);
  frame->GLI_Get_Fct = Class_Frame_GLI_Get;
  frame->TAG_Get_Fct = Class_Frame_TAG_Get;
  frame->TAG_Set_Fct = Class_Frame_TAG_Set;
  // Chain skips NULL entries. Slot 0 is then given the default builder, which runs last and can be
  // suppressed by the others.
  for (int i = 0; i < FRAME_DISPLAY_SLOTS; ++i) frame->Fct_Update_GLI_Disp[i] = frame->Fct_Update_TAG_Disp[i] = nullptr;
  frame->Fct_Update_GLI_Disp[0] = Class_Frame_Update_GLI_Disp;
  frame->Fct_Update_TAG_Disp[0] = Class_Frame_Update_TAG_Disp;
  frame->Fct_Pixel_Filtered = Class_Frame_Pixel_Filtered;
  frame->Fct_Gradient_Amp = Class_Frame_Gradient_Amp;
  frame->Fct_Gradient_Dir = Class_Frame_Gradient_Dir;
}

// ---- grey rows ---------------------------------------------------------------

// The row pointers are read once and changed as single atomic accesses: a
// volume build reads a frame's rows on its worker while the GUI thread
// loads or drops them as it draws.
float** Vorlan_2D_Frame::Work_GLI_Get() {
  float** const rows = Shared_Load(&Work_GLI);
  return rows != nullptr ? rows : Work_GLI_Load();
}

float** Vorlan_2D_Frame::Work_GLI_Load() {
  char name[64];
  std::snprintf(name, sizeof name, "Work GLI %08" PRIXPTR, reinterpret_cast<std::uintptr_t>(Image));
  // The name carries the address of the image record, which tells the grey buffers of different
  // records apart.
  Vorlan_Buffer* buffer = Frame_Cache_Buffer(this, USER_GLI_ROWS, 7, name, "class_2D_frame_work_gli", nullptr);
  if (buffer == nullptr) return nullptr;
  auto** rows = reinterpret_cast<float**>(Frame_Cache_Rows(this, buffer, 4, nullptr));
  if (rows == nullptr) return nullptr;
  Shared_Store(&Work_GLI, nullptr);  // reads below go through the parent chain
  buffer->Lock();
  // The plan is made anew for each load, so a read slot replaced since the last one is respected.
  Frame_Grey_Fill(this, Frame_Grey_Fill_Plan_Of(this), rows);
  buffer->Unlock();
  // Published after the last row is filled, so reads through the frame do not meet half-filled
  // rows.
  Shared_Store(&Work_GLI, rows);
  return rows;
}

// Clears the contents but keeps the buffer and the Work_GLI pointer, so reads go on being answered
// from the cleared rows.
void Vorlan_2D_Frame::Work_GLI_Clear() {
  if (Vorlan_Buffer* b = User_Get(USER_GLI_ROWS)) b->Matrix_Clear();
}
// Does nothing when no buffer exists. A buffer created between Lock and Unlock would get an
// unmatched Unlock, so load the rows before locking.
void Vorlan_2D_Frame::Work_GLI_Lock() {
  if (Vorlan_Buffer* b = User_Get(USER_GLI_ROWS)) b->Lock();
}
void Vorlan_2D_Frame::Work_GLI_Unlock() {
  if (Vorlan_Buffer* b = User_Get(USER_GLI_ROWS)) b->Unlock();
}

// ---- label rows ----------------------------------------------------------------

std::uint16_t** Vorlan_2D_Frame::Work_TAG_Get() {
  std::uint16_t** const rows = Shared_Load(&Work_TAG);
  return rows != nullptr ? rows : Work_TAG_Load();
}

std::uint16_t** Vorlan_2D_Frame::Work_TAG_Load() {
  // Unlike the grey load, this one also serves to refresh rows already present: they are reused
  // and just the update region is read again.
  std::uint16_t** rows = Shared_Load(&Work_TAG);
  if (rows == nullptr) {
    bool created = false;
    Vorlan_Buffer* buffer = Frame_Cache_Buffer(this, USER_TAG_ROWS, 7, "Work TAG", "class_2D_frame_work_tag", &created);
    if (buffer == nullptr) return nullptr;
    bool made = false;
    rows = reinterpret_cast<std::uint16_t**>(Frame_Cache_Rows(this, buffer, 2, &made));
    if (rows == nullptr) return nullptr;
    // New rows hold no labels yet, so the whole frame is marked dirty; otherwise a small region
    // left from before would fill just part of them.
    if (created || made) Region_Update_Set(nullptr);
  }
  // Remembered so that a refused guard can put the pointer back and leave the earlier rows in use.
  std::uint16_t** const previous = Shared_Load(&Work_TAG);
  Shared_Store(&Work_TAG, nullptr);  // reads below go through the parent chain
  Access_Guard guard("Vorlan_2D_Frame::Work_TAG_Load");
  if (!guard) {
    Shared_Store(&Work_TAG, previous);
    return nullptr;
  }
  int x0 = 0, y0 = 0, x1 = Res_X - 1, y1 = Res_Y - 1;
  // An empty region means the whole frame here, while Frame_Region_Bounds takes it as nothing to
  // do. The region is read under the guard and not cleared, since the display builder uses it too.
  if (!(Region_Update.x_max < Region_Update.x_min)) {
    x0 = std::max(0, int(Region_Update.x_min));
    y0 = std::max(0, int(Region_Update.y_min));
    x1 = std::min(int(Res_X) - 1, int(Region_Update.x_max));
    y1 = std::min(int(Res_Y) - 1, int(Region_Update.y_max));
  }
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      Vector_4 p{float(x), float(y), float(Pos_Z), float(Pos_T)};
      rows[y][x] = TAG_Get_Fct != nullptr ? TAG_Get_Fct(this, Image, &p) : 0;
    }
  }
  Shared_Store(&Work_TAG, rows);
  return rows;
}

void Vorlan_2D_Frame::Work_TAG_Clear() {
  if (Vorlan_Buffer* b = User_Get(USER_TAG_ROWS)) b->Matrix_Clear();
}
void Vorlan_2D_Frame::Work_TAG_Lock() {
  if (Vorlan_Buffer* b = User_Get(USER_TAG_ROWS)) b->Lock();
}
void Vorlan_2D_Frame::Work_TAG_Unlock() {
  if (Vorlan_Buffer* b = User_Get(USER_TAG_ROWS)) b->Unlock();
}

// ---- erase snapshot ----------------------------------------------------------------

std::uint8_t** Vorlan_2D_Frame::Erase_Get() { return Erase != nullptr ? Erase : Erase_Load(); }

// Takes a copy of the present labels for Erase_Restore to return to. The snapshot buffer is
// secured before the labels are loaded, and each call overwrites the earlier snapshot.
std::uint8_t** Vorlan_2D_Frame::Erase_Load() {
  Vorlan_Buffer* buffer = Frame_Cache_Buffer(this, USER_ERASE, 8, "Erase Buffer", "class_2D_frame_erase", nullptr);
  if (buffer == nullptr) return nullptr;
  auto** snapshot = reinterpret_cast<std::uint8_t**>(Frame_Cache_Rows(this, buffer, 1, nullptr));
  if (snapshot == nullptr) return nullptr;
  std::uint16_t** labels = Work_TAG_Get();
  if (labels == nullptr) return nullptr;
  Work_TAG_Lock();
  buffer->Lock();
  for (int y = 0; y < Res_Y; ++y) {
    for (int x = 0; x < Res_X; ++x) snapshot[y][x] = std::uint8_t(labels[y][x] & 0xFF);
  }
  buffer->Unlock();
  Work_TAG_Unlock();
  // Labels and snapshot agree at this point, so the edited flag no longer holds.
  Flag_Set_Off(FLAG_MODE_SELF, kNoWindow, FLAG_TAG_EDITED);
  Fct_Update(UPDATE_TAG_EDITED, nullptr, nullptr, nullptr);
  Erase = snapshot;
  return snapshot;
}

void Vorlan_2D_Frame::Erase_Lock() {
  if (Vorlan_Buffer* b = User_Get(USER_ERASE)) b->Lock();
}
void Vorlan_2D_Frame::Erase_Unlock() {
  if (Vorlan_Buffer* b = User_Get(USER_ERASE)) b->Unlock();
}

void Vorlan_2D_Frame::Erase_Restore() {
  // If there is no snapshot yet, Erase_Get takes one from the current labels, and the restore then
  // changes nothing.
  std::uint8_t** snapshot = Erase_Get();
  if (snapshot == nullptr) return;
  Erase_Lock();
  for (int y = 0; y < Res_Y; ++y) {
    for (int x = 0; x < Res_X; ++x) {
      // Built anew for each pixel, since the write may move the point through the frame's matrix.
      // Going through the slot also passes the label on to the parent, and with the default write,
      // locked labels are left as they are.
      Vector_4 p{float(x), float(y), float(Pos_Z), float(Pos_T)};
      if (TAG_Set_Fct != nullptr) (void)TAG_Set_Fct(this, Image, &p, snapshot[y][x]);
    }
  }
  Erase_Unlock();
  Flag_Set_Off(FLAG_MODE_SELF, kNoWindow, FLAG_TAG_EDITED);
  Fct_Update(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG, nullptr, this, nullptr);
  Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, this, nullptr);
}

// ---- regions -----------------------------------------------------------------------

void Vorlan_2D_Frame::Region_Redraw_Set(const Region_2D* region) { Region_Grow(this, &Region_Redraw, region); }
// Region_Grow does not shrink a region it is adding to, so dirty areas pile up until the matching
// Clear method empties them.
void Vorlan_2D_Frame::Region_Update_Set(const Region_2D* region) { Region_Grow(this, &Region_Update, region); }
void Vorlan_2D_Frame::Region_Redraw_Clear() { Region_Empty(&Region_Redraw); }
void Vorlan_2D_Frame::Region_Update_Clear() { Region_Empty(&Region_Update); }

// ---- voxel access ------------------------------------------------------------------

float Class_Frame_GLI_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point) {
  auto* f = static_cast<Vorlan_2D_Frame*>(node);
  if (!Check(f, "Class_Frame_GLI_Get") || point == nullptr) return GLI_MISSING;
  // With rows loaded, x and y alone decide the answer: the record and the point's z and t are
  // ignored. The pointer is read once, so a drop by another thread between test and use cannot
  // turn it into NULL.
  if (float** const rows = Shared_Load(&f->Work_GLI)) {
    int x = 0, y = 0;
    return Pixel_Of(f, point, &x, &y) ? rows[y][x] : GLI_MISSING;
  }
  return Class_Class_GLI_Get(node, record, point);
}

std::uint8_t Class_Frame_TAG_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point) {
  auto* f = static_cast<Vorlan_2D_Frame*>(node);
  if (!Check(f, "Class_Frame_TAG_Get") || point == nullptr) return 0;
  if (std::uint16_t** const rows = Shared_Load(&f->Work_TAG)) {
    int x = 0, y = 0;
    return Pixel_Of(f, point, &x, &y) ? std::uint8_t(rows[y][x] & 0xFF) : 0;
  }
  // Changes the caller's point in place, so a point must not be reused after a label read. The
  // cached path above leaves it untouched.
  Apply(f->Matrix_Pre_Get(), point);
  return Class_Class_TAG_Get(node, record, point);
}

int Class_Frame_TAG_Set(Vorlan_2D* node, Kest_Image* record, Vector_4* point, std::uint8_t label) {
  auto* f = static_cast<Vorlan_2D_Frame*>(node);
  if (!Check(f, "Class_Frame_TAG_Set") || point == nullptr) return 0;
  // Marked before the checks below, so a label counts as used even if this write is then refused.
  f->TAG_Used[label] = 1;
  std::uint16_t** rows = f->Work_TAG_Get();
  if (rows != nullptr) {
    int x = 0, y = 0;
    if (!Pixel_Of(f, point, &x, &y)) return 0;
    const std::uint8_t present = std::uint8_t(rows[y][x] & 0xFF);
    const std::uint8_t* locked = Tag_Lock_Table();
    // The lock works both ways: a locked label can be neither painted over nor painted. With label
    // 3 locked, writing 5 over 3 and writing 3 over 5 both answer 0.
    if (locked != nullptr && (locked[present] != 0 || locked[label] != 0)) return 0;
    // An unchanged pixel answers 0 and is not sent to the parent, so 1 can be read as a real
    // change by callers that count.
    if (present == label) return 0;
    rows[y][x] = label;
  }
  // Reached with the cached row already changed, or with no rows at all, in which case the lock
  // and bounds checks above were not made. The parent's answer becomes the result.
  Apply(f->Matrix_Pre_Get(), point);
  return Class_Class_TAG_Set(node, record, point, label);
}

// ---- updates -----------------------------------------------------------------------

int Vorlan_2D_Frame::Update_A(std::uint64_t mask) {
  Check(this, "Vorlan_2D_Frame::Update_A");
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_Frame_Update_A_Flag, Name_Get(),
                                 static_cast<unsigned long long>(mask));
  struct Bit {
    std::uint64_t bit;
    const char* name;
  };
  static constexpr Bit kBits[] = {{UPDATE_DATA_GLI, "UPDATE_DATA_GLI"},
                                  {UPDATE_DISPLAY_GLI, "UPDATE_DISPLAY_GLI"},
                                  {UPDATE_DATA_TAG, "UPDATE_DATA_TAG"},
                                  {UPDATE_DISPLAY_TAG, "UPDATE_DISPLAY_TAG"}};
  for (const Bit& b : kBits) {
    if ((mask & b.bit) == 0) continue;
    // The mask chooses which bits to look at; work is done just for those also set on this frame.
    const bool set = Update_A_Get_Bit(FLAG_MODE_SELF, kNoWindow, b.bit) != 0;
    if (Flag_Trace >= 7) {
      Error_Fct(hwnd, Level_Trace_6, model_texts::Vorlan_2D_Frame_Update_A_Flag_Bit, Name_Get(), b.name, set ? 1 : 0);
    }
    if (!set) continue;
    switch (b.bit) {
      case UPDATE_DATA_GLI: {
        // These buffers are derived from grey values, so they are deleted outright and computed
        // again on request.
        for (std::uint32_t id : {USER_HISTOGRAM, USER_GRADIENT_0, USER_GRADIENT_0 + 1, USER_GRADIENT_0 + 2}) {
          if (User_Get(id) != nullptr) User_Delete(id);
        }
        const auto* merge = morpho_merge_variable.As<const std::uint16_t>();
        const int n = merge != nullptr ? *merge : 0;
        if (n > 0) {
          // With a merge count of 3, buffers 14, 20, 21 and 22 go; with 0 or no registered
          // variable, none of them is touched.
          if (User_Get(14) != nullptr) User_Delete(14);
          for (int i = 0; i < n; ++i) {
            if (User_Get(std::uint32_t(20 + i)) != nullptr) User_Delete(std::uint32_t(20 + i));
          }
        }
        // Drops the pointer but keeps the buffer, so the next load refills the same memory when
        // the size still fits.
        Shared_Store(&Work_GLI, nullptr);
        break;
      }
      // The display block also stays in its user buffer. The builder finds it again and repaints
      // the update region instead of the whole image.
      case UPDATE_DISPLAY_GLI: Disp_GLI = nullptr; break;
      case UPDATE_DATA_TAG: Shared_Store(&Work_TAG, nullptr); break;
      default: Disp_TAG = nullptr; break;
    }
    Redraw_Set_On(FLAG_MODE_SELF, kNoWindow, DRAW_DB_OPENGL.Nth(1));
  }
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Vorlan_2D_Frame_Update_A, Name_Get());
  return 1;
}

void Vorlan_2D_Frame::Update_Child_A(std::uint64_t mask, void* window, void* record, Region_4D* region) {
  Check(this, "Vorlan_2D_Frame::Update_Child_A");
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_Frame_Update_Child_A_Flag, Name_Get(),
                                 static_cast<unsigned long long>(mask));
  // A NULL record addresses frames of all records; otherwise frames showing another image ignore
  // the call.
  if (record != nullptr && record != Image) return;
  if (region == nullptr) return;
  const auto outside = [](int v, float a, float b) {
    // The limits may come in either order and are inclusive after truncation: z limits of 10 and 4
    // accept slices 4 to 10.
    return v < int(std::min(a, b)) || v > int(std::max(a, b));
  };
  if (outside(Pos_Z, region->z_min, region->z_max) || outside(Pos_T, region->t_min, region->t_max)) return;
  Region_2D r(region->tag, region->x_min, region->y_min, region->x_max, region->y_max);
  // The region is marked before the labels are read, because Work_TAG_Load goes by Region_Update.
  // Load is used rather than Get, which would return existing rows without reading the changed
  // labels; the redraw request follows once the rows are current.
  Fct_Update(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG, window, this, &r);
  (void)Work_TAG_Load();
  Fct_Redraw(DRAW_DB_OPENGL.Nth(1), window, this, &r);
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Vorlan_2D_Frame_Update_Child_A, Name_Get());
}
