// The 2D tree object: construction, children and pruning, sort keys,
// window rectangles, visibility and the per-window words.
#include "core/model/tree_2d.h"

#include <malloc.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>

#include "core/model/data_buffer.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/frame_2d.h"
#include "core/model/model_attach.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_sort.h"
#include "core/model/tree_common.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {


constexpr int kTraceIn = 17;
constexpr int kTraceWords = 19;

bool Check(const Vorlan_2D* node, const char* method) {
  return VORLAN_CHECK(node, Vorlan_Family::Object_2D, method) != 0;
}

void Trace_In(const Vorlan_2D* node, const char* method) {
  if (Flag_Trace > 6 && node != nullptr) {
    Error_Fct(hwnd, kTraceIn, model_texts::In, method, node->Title_Get(), node->Name_Get());
  }
}

void Trace_Words(const Vorlan_2D* node, const char* method, std::uint64_t mask) {
  if (Flag_Trace >= 9 && node != nullptr) {
    Error_Fct(hwnd, kTraceWords, model_texts::In_Mask, method, node->Title_Get(), node->Name_Get(),
              static_cast<unsigned long long>(mask));
  }
}

}  // namespace

Vorlan_2D::Vorlan_2D() {
  Class_Magic = MAGIC_2D;
  index_ = ++Model_2D_Store().index;
  for (int i = 0; i < WINDOW_SLOTS; ++i) {
    flag_[i] = FLAG_EXPAND_ALL;
    loop_speed_[i] = LOOP_SPEED_DEFAULT;
    inside_[i] = Region_2D(SPACE_PLANE);
    inside_[i].x_min = inside_[i].y_min = inside_[i].x_max = inside_[i].y_max = 0.0f;
  }
  Draw_Base[0] = Highlight_Fct = Model_View().node_draw;
}

Vorlan_2D::~Vorlan_2D() {
  Check(this, "Vorlan_2D::Destructor");
  // A running cine loop must not tick on a node that is gone.
  for (std::uint64_t timer : loop_timer_) {
    if (timer != 0) {
      if (Model_View().loop_forget != nullptr) Model_View().loop_forget(this);
      break;
    }
  }
  // Nor may a window show it or the pointer rest on it: a closed file's
  // frames go before the tree is built again (a rebuild the user may
  // refuse), and the GPU volume's slice frames are made again in place.
  Database_2D_Node_Freed(this);
  Child_Delete();
  Lock_Forget();
  users_.Clear();
  std::free(sort_key_);
  delete matrix_frm_;
  delete matrix_org_;
  delete matrix_pre_;
}

// ---- children -------------------------------------------------------------

int Vorlan_2D::Grow_Children(int wanted, const char* var) {
  // A node gains its children one at a time (every slice of a series adds a
  // frame): the array grows by half again when it must grow, and room left
  // from then serves the next children without the allocator.
  const std::size_t need = sizeof(Vorlan_2D*) * std::size_t(wanted);
  if (child_pt_ != nullptr && malloc_usable_size(child_pt_) >= need) return 1;
  void* grown = child_pt_ != nullptr ? std::realloc(child_pt_, need + need / 2) : nullptr;
  if (grown == nullptr) grown = std::realloc(child_pt_, need);
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC(var, wanted, 1);
    return 0;
  }
  child_pt_ = static_cast<Vorlan_2D**>(grown);
  return 1;
}

int Vorlan_2D::Child_Add(Vorlan_2D* child) {
  Check(this, "Vorlan_2D::Child_Add");
  Trace_In(this, "Vorlan_2D::Child_Add");
  if (child == nullptr) return 0;
  if (Grow_Children(child_nb_ + 1, "m_child_pt") == 0) return 0;
  child_pt_[child_nb_++] = child;
  child->parent_ = this;
  child->in_sorted_run_ = false;
  if (child->Sort_Pending()) below_pending_ = true;
  if (!Plain_Kind(child)) ++special_nb_;
  Sort_Needed();
  return 1;
}

int Vorlan_2D::Child_Insert(int pos, Vorlan_2D* child) {
  Check(this, "Vorlan_2D::Child_Insert");
  Trace_In(this, "Vorlan_2D::Child_Insert");
  if (child == nullptr) return 0;
  if (pos < 0) pos = 0;
  if (pos > child_nb_) pos = child_nb_;
  if (Grow_Children(child_nb_ + 1, "this->m_child_pt") == 0) return 0;
  std::memmove(child_pt_ + pos + 1, child_pt_ + pos, sizeof(Vorlan_2D*) * std::size_t(child_nb_ - pos));
  child_pt_[pos] = child;
  ++child_nb_;
  child->parent_ = this;
  child->in_sorted_run_ = false;
  if (sorted_nb_ > pos) sorted_nb_ = pos;
  if (child->Sort_Pending()) below_pending_ = true;
  if (!Plain_Kind(child)) ++special_nb_;
  Sort_Needed();
  return 1;
}

void Vorlan_2D::Remove_At(int pos) {
  child_pt_[pos]->in_sorted_run_ = false;
  if (sorted_nb_ > pos) sorted_nb_ = pos;
  if (special_nb_ > 0 && !Plain_Kind(child_pt_[pos])) --special_nb_;
  Sort_Needed();
  std::memmove(child_pt_ + pos, child_pt_ + pos + 1, sizeof(Vorlan_2D*) * std::size_t(child_nb_ - pos - 1));
  --child_nb_;
  if (child_nb_ == 0) {
    std::free(child_pt_);
    child_pt_ = nullptr;
    return;
  }
  // Shrinking cannot fail in a way that matters: the old block stays valid.
  void* shrunk = std::realloc(child_pt_, sizeof(Vorlan_2D*) * std::size_t(child_nb_));
  if (shrunk != nullptr) child_pt_ = static_cast<Vorlan_2D**>(shrunk);
}

int Vorlan_2D::Child_Delete(Vorlan_2D* child) {
  Check(this, "Vorlan_2D::Child_Delete");
  const int pos = Child_Get_Id(child);
  if (pos < 0) return 1;
  Remove_At(pos);
  delete child;
  return 1;
}

int Vorlan_2D::Child_Delete() {
  Check(this, "Vorlan_2D::Child_Delete");
  Vorlan_2D** children = child_pt_;
  const int count = child_nb_;
  child_pt_ = nullptr;
  child_nb_ = 0;
  sorted_nb_ = 0;
  below_pending_ = false;
  special_nb_ = 0;
  Sort_Needed();
  for (int i = 0; i < count; ++i) delete children[i];
  std::free(children);
  return 1;
}

Vorlan_2D* Vorlan_2D::Prune_After_Remove(Vorlan_2D* child) {
  // A branch never stays childless below the root: the emptied node leaves
  // its parent (which may empty it in turn) and goes. Nothing of `this` is
  // touched after the delete.
  if (child_nb_ == 0 && parent_ != nullptr) {
    parent_->Child_Remove(this);
    delete this;
  }
  return child;
}

Vorlan_2D* Vorlan_2D::Child_Remove(int pos) {
  Check(this, "Vorlan_2D::Child_Remove");
  if (pos < 0 || pos >= child_nb_) return nullptr;
  Vorlan_2D* child = child_pt_[pos];
  Remove_At(pos);
  child->parent_ = nullptr;
  return Prune_After_Remove(child);
}

Vorlan_2D* Vorlan_2D::Child_Remove(Vorlan_2D* child) {
  Check(this, "Vorlan_2D::Child_Remove");
  const int pos = Child_Get_Id(child);
  if (pos < 0) return nullptr;
  return Child_Remove(pos);
}

Vorlan_2D* Vorlan_2D::Child_Get_Pt(int i) const {
  if (child_nb_ <= 0) return nullptr;
  i %= child_nb_;
  if (i < 0) i += child_nb_;
  return child_pt_[i];
}

int Vorlan_2D::Child_Get_Id(const Vorlan_2D* child) const {
  if (child == nullptr) return -1;
  for (int i = 0; i < child_nb_; ++i) {
    if (child_pt_[i] == child) return i;
  }
  return -1;
}

int Vorlan_2D::Child_Get_Cur(const Vorlan_Window* window) const {
  const int slot = Window_Slot(window);
  for (int i = 0; i < child_nb_; ++i) {
    if ((Shared_Load(&child_pt_[i]->flag_[slot]) & FLAG_CURRENT) != 0) return i;
  }
  return 0;
}

// ---- sorting ----------------------------------------------------------------

int Vorlan_2D::Sort_Set(const char* format, ...) {
  Check(this, "Vorlan_2D::Sort_Set");
  va_list args;
  va_start(args, format);
  const int done = Tree_Key_Set(&sort_key_, format, args);
  va_end(args);
  Place_Changed();
  return done;
}

int Vorlan_2D::Name_Set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int done = Name_Set_List(format, args);
  va_end(args);
  Place_Changed();
  return done;
}

void Vorlan_2D::Place_Changed() {
  if (in_sorted_run_ && parent_ != nullptr) {
    parent_->sorted_nb_ = 0;
    parent_->Sort_Needed();
  }
}

void Vorlan_2D::Sort_Needed() {
  sort_pending_ = true;
  for (Vorlan_2D* up = parent_; up != nullptr && !up->below_pending_; up = up->parent_) up->below_pending_ = true;
}

const char* Vorlan_2D::Sort_Get() const { return sort_key_ != nullptr ? sort_key_ : Name_Get(); }

int Vorlan_2D::Compare(Vorlan_2D* other) {
  Check(this, "Vorlan_2D::Compare");
  if (!Check(other, "Vorlan_2D::Compare")) return 0;
  return Tree_Key_Compare(Sort_Get(), other->Sort_Get());
}

int Vorlan_2D::Sort(std::uint8_t recurse) {
  Check(this, "Vorlan_2D::Sort");
  Trace_In(this, "Vorlan_2D::Sort");
  // Sorted after every file added: the run found in order last time is
  // taken as it is and only the children added since are placed, by binary
  // search where the keys allow.
  for (int i = sorted_nb_; i < child_nb_; ++i) child_pt_[i]->in_sorted_run_ = true;
  sorted_nb_ = Tree_Sort(child_pt_, child_nb_, sorted_nb_, Tree_2D_Sorts_Before);
  sort_pending_ = sorted_nb_ < child_nb_;
  if (recurse != 0) {
    // After every file the whole tree is sorted again, and most of it are
    // frames without children, whose own Sort (the one here) would only
    // check the magic and trace: untraced, such a frame is passed by, and
    // the children of a node are not looked at at all when none of them
    // changed since the last sort and all are of the plain kinds (a series
    // of 2,000 frames would otherwise cost a look at every frame for every
    // file). Traced, every node is visited so that each traces as before.
    const bool traced = Flag_Trace > 6;
    if (traced || below_pending_ || special_nb_ > 0) {
      bool pending = false;
      for (int i = 0; i < child_nb_; ++i) {
        Vorlan_2D* child = child_pt_[i];
        if (!traced && !child->Sort_Pending() && Sort_Is_Empty(child)) continue;
        child->Sort(recurse);
        pending = pending || child->Sort_Pending();
      }
      below_pending_ = pending;
    }
  }
  return 1;
}

bool Vorlan_2D::Plain_Kind(const Vorlan_2D* node) {
  const std::type_info& type = typeid(*node);
  return type == typeid(Vorlan_2D_Frame) || type == typeid(Vorlan_2D);
}

bool Vorlan_2D::Sort_Is_Empty(const Vorlan_2D* node) {
  return node != nullptr && node->child_nb_ == 0 && node->sorted_nb_ == 0 && node->Class_Magic_Get() == MAGIC_2D &&
         Plain_Kind(node);
}

// ---- simple virtual operations -------------------------------------------

int Vorlan_2D::Update_A(std::uint64_t) { return 1; }
int Vorlan_2D::Update_B(std::uint64_t) { return 1; }

void Vorlan_2D::Update_Child_A(std::uint64_t mask, void* a, void* b, Region_4D* region) {
  Check(this, "Vorlan_2D::Update_Child_A");
  for (int i = 0; i < child_nb_; ++i) child_pt_[i]->Update_Child_A(mask, a, b, region);
}

const char* Vorlan_2D::Icon_Name() { return "icon folder.tga"; }

// ---- rectangles and visibility --------------------------------------------

Region_2D Vorlan_2D::Inside_Get(const Vorlan_Window* window) const { return inside_[Window_Slot(window)]; }

void Vorlan_2D::Inside_Set(const Vorlan_Window* window, int x1, int y1, int x2, int y2) {
  inside_[Window_Slot(window)] = Region_2D(SPACE_PLANE, x1, y1, x2, y2);
}

void Vorlan_2D::Inside_Set(const Vorlan_Window* window, const Region_2D& region) {
  inside_[Window_Slot(window)] = region;
}

void Vorlan_2D::Inside_Clear(const Vorlan_Window* window) { inside_[Window_Slot(window)].Clear(); }

void Vorlan_2D::Inside_Add(const Vorlan_Window* window, const Region_2D& region) {
  inside_[Window_Slot(window)].Add(region);
}

int Vorlan_2D::Inside_Pt(const Vorlan_Window* window, const Point_2D& point) const {
  return inside_[Window_Slot(window)].Inside(point);
}

int Vorlan_2D::Inside_Range(const Vorlan_Window* window, const Region_2D& region) const {
  return inside_[Window_Slot(window)].Inside(region);
}

void Vorlan_2D::Visibility_Set(Vorlan_Window* window, std::uint8_t recurse) {
  Check(this, "Vorlan_2D::Visibility_Set");
  const Window_Record* record = Window_Record_Of(window);
  if (record == nullptr) return;
  const Region_2D pixels(SPACE_WINDOW, 0, 0, int(record->Image_W) - 1, int(record->Image_H) - 1);
  const Region_2D area = record->Wnd_2_Inf(pixels);
  bool hidden = Inside_Range(window, area) == 0;
  if (!hidden && parent_ != nullptr) {
    const std::uint64_t state = Shared_Load(&parent_->flag_[Window_Slot(window)]) & FLAG_EXPAND_MASK;
    const bool current = parent_->Child_At(parent_->Child_Get_Cur(window)) == this;
    hidden = state == 0 || ((state & (FLAG_EXPAND_LOOP | FLAG_EXPAND_ONE)) != 0 && !current) ||
             (record->Class_A_Get() == WINDOW_MODE_ONE && !current);
  }
  if (hidden) {
    Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_VISIBLE);
    return;
  }
  // One atomic change: a mode's worker sets other bits of this word (the
  // volume build marks the nodes it makes) while the GUI thread lays out.
  (void)Shared_Set_Bits(&flag_[Window_Slot(window)], FLAG_VISIBLE);
  if (recurse != 0) {
    for (int i = 0; i < child_nb_; ++i) child_pt_[i]->Visibility_Set(window, recurse);
  }
}

// ---- per-window words -------------------------------------------------------

std::uint64_t* Vorlan_2D::Words(int kind) {
  switch (kind) {
    case WORD_REDRAW:
      return redraw_;
    case WORD_UPDATE_A:
      return update_a_;
    case WORD_UPDATE_B:
      return update_b_;
    case WORD_FLAG:
      return flag_;
    default:
      return nullptr;
  }
}

#define VORLAN_2D_WORD_TEST(NAME, KIND)                                                               \
  std::uint64_t Vorlan_2D::NAME(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) { \
    Trace_Words(this, "Vorlan_2D::" #NAME, mask);                                                     \
    if (!Check(this, "Vorlan_2D::" #NAME)) return 0;                                                  \
    return Flag_Words<Vorlan_2D>::Test(this, KIND, mode, window, mask);                               \
  }
#define VORLAN_2D_WORD_CHANGE(NAME, KIND, OP)                                                \
  void Vorlan_2D::NAME(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) { \
    Trace_Words(this, "Vorlan_2D::" #NAME, mask);                                            \
    if (!Check(this, "Vorlan_2D::" #NAME)) return;                                           \
    Flag_Words<Vorlan_2D>::Change(this, KIND, OP, mode, window, mask);                       \
  }

VORLAN_2D_WORD_TEST(Flag_Get_Bit, WORD_FLAG)
VORLAN_2D_WORD_CHANGE(Flag_Set_On, WORD_FLAG, WORD_SET_ON)
VORLAN_2D_WORD_CHANGE(Flag_Set_Off, WORD_FLAG, WORD_SET_OFF)
VORLAN_2D_WORD_CHANGE(Flag_Toggle, WORD_FLAG, WORD_TOGGLE)
VORLAN_2D_WORD_TEST(Redraw_Get_Bit, WORD_REDRAW)
VORLAN_2D_WORD_CHANGE(Redraw_Set_On, WORD_REDRAW, WORD_SET_ON)
VORLAN_2D_WORD_CHANGE(Redraw_Set_Off, WORD_REDRAW, WORD_SET_OFF)
VORLAN_2D_WORD_TEST(Update_A_Get_Bit, WORD_UPDATE_A)
VORLAN_2D_WORD_CHANGE(Update_A_Set_On, WORD_UPDATE_A, WORD_SET_ON)
VORLAN_2D_WORD_CHANGE(Update_A_Set_Off, WORD_UPDATE_A, WORD_SET_OFF)
VORLAN_2D_WORD_TEST(Update_B_Get_Bit, WORD_UPDATE_B)
VORLAN_2D_WORD_CHANGE(Update_B_Set_On, WORD_UPDATE_B, WORD_SET_ON)
VORLAN_2D_WORD_CHANGE(Update_B_Set_Off, WORD_UPDATE_B, WORD_SET_OFF)

#undef VORLAN_2D_WORD_TEST
#undef VORLAN_2D_WORD_CHANGE

// ---- cine loop and matrices ------------------------------------------------

std::uint16_t Vorlan_2D::Loop_Speed_Get(const Vorlan_Window* window) const {
  return loop_speed_[Window_Slot(window)];
}

void Vorlan_2D::Loop_Speed_Set(const Vorlan_Window* window, std::uint16_t fps) {
  loop_speed_[Window_Slot(window)] = fps < 1 ? 1 : (fps > 30 ? 30 : fps);
}

std::uint64_t Vorlan_2D::Loop_Timer_Get(const Vorlan_Window* window) const {
  return loop_timer_[Window_Slot(window)];
}

void Vorlan_2D::Loop_Timer_Set(const Vorlan_Window* window, std::uint64_t timer) {
  loop_timer_[Window_Slot(window)] = timer;
}

namespace {

int Replace_Matrix(Matrix_4x4*& field, const Matrix_4x4* matrix) {
  if (matrix == nullptr) {
    delete field;
    field = nullptr;
    return 1;
  }
  if (field == nullptr) {
    field = new (std::nothrow) Matrix_4x4(*matrix);
    if (field == nullptr) {
      MEMORY_ERROR_NEW();
      return 0;
    }
    return 1;
  }
  *field = *matrix;
  return 1;
}

}  // namespace

// A node's matrices move the frames below it (and the node itself when it
// is a frame): every sorted run from here down is checked again.
void Vorlan_2D::Matrices_Changed() {
  Place_Changed();
  Forget_Sorted_Runs();
}

void Vorlan_2D::Forget_Sorted_Runs() {
  sorted_nb_ = 0;
  Sort_Needed();
  for (int i = 0; i < child_nb_; ++i) child_pt_[i]->Forget_Sorted_Runs();
}

int Vorlan_2D::Matrix_Frm_Set(const Matrix_4x4* matrix) {
  Matrices_Changed();
  return Replace_Matrix(matrix_frm_, matrix);
}
int Vorlan_2D::Matrix_Org_Set(const Matrix_4x4* matrix) {
  Matrices_Changed();
  return Replace_Matrix(matrix_org_, matrix);
}
int Vorlan_2D::Matrix_Pre_Set(const Matrix_4x4* matrix) {
  Matrices_Changed();
  return Replace_Matrix(matrix_pre_, matrix);
}

// ---- the database view's part ----------------------------------------------

int Vorlan_2D::Resize(Vorlan_Window* window, Region_2D* area) {
  return Through_View(this, Model_View().node.resize, window, area);
}
int Vorlan_2D::Interface_Click(Vorlan_Window* window, int button, Point_2D* point) {
  return Through_View(this, Model_View().node.click, window, button, point);
}
int Vorlan_2D::Interface_Motion(Vorlan_Window* window, int button, Point_2D* point) {
  return Through_View(this, Model_View().node.motion, window, button, point);
}
int Vorlan_2D::Interface_Scroll(Vorlan_Window* window, int count, Point_2D* point) {
  return Through_View(this, Model_View().node.scroll, window, count, point);
}
int Vorlan_2D::Interface_Key(Vorlan_Window* window, int key, Point_2D* point) {
  return Through_View(this, Model_View().node.key, window, key, point);
}
int Vorlan_2D::Interface_Select(Vorlan_Window* window, Region_2D* region) {
  return Through_View(this, Model_View().node.select, window, region);
}
