// 3D tree nodes: children, parent, pruning, sort key, sorting, flag words
// and the dump.
#include "core/geometry/tree_3d.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geometry_texts.h"
#include "core/model/data_buffer.h"
#include "core/model/tree_common.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Keeps the 3D tree consistent: each node owns a growing array of child pointers, and each child
// points back to its parent. Adding and inserting set both sides of that link. Child_Remove hands
// the child back to the caller and prunes nodes left empty, whereas Child_Delete destroys the
// child and leaves this node in place. Deleting a geometry through its parent also marks its mesh
// closed in the file it came from, so the next rebuild leaves it out. Sorting, dumping and
// destruction work down through the children, while pruning and Metrics_Transfo work up through
// the parents.
constexpr const char* kUnit = "class_3D";

bool Tracing() { return Flag_Trace > 6; }

const char* Name_Of(Vorlan* object) { return object != nullptr ? object->Name_Get() : "null"; }

// Grows `array` by one entry; false (reported) when memory runs out.
bool Grow(Vorlan_3D*** array, int count, const char* var) {
  // Only the block grows; the caller fills the new slot and raises the count. On failure the old
  // array stays valid and in use.
  void* grown = std::realloc(*array, sizeof(Vorlan_3D*) * std::size_t(count + 1));
  if (grown == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, kUnit, var, count + 1, 8);
    return false;
  }
  *array = static_cast<Vorlan_3D**>(grown);
  return true;
}

// Marks the first object of one file list whose mesh is `mesh` closed.
bool Close_In(std::int64_t count, Vorlan_3D_File* const* list, const Movie_Objs* mesh) {
  if (list == nullptr) return false;
  for (std::int64_t f = 0; f < count; ++f) {
    Vorlan_3D_File* file = list[f];
    if (file == nullptr || file->Meshes == nullptr || file->Object_State == nullptr) continue;
    for (int o = 0; o < file->Object_Nb; ++o) {
      // The mesh is recognised by its address, not by its contents, and the search stops at the
      // first match.
      if (file->Meshes[o] == mesh) {
        file->Object_State[o] |= FILE_3D_CLOSED;
        return true;
      }
    }
  }
  return false;
}

// A deleted geometry stays out of the next rebuild.
void Close_Geometry(Vorlan_3D* child) {
  // Only the child itself is looked at, not the nodes below it, and only while it still exists,
  // since its Mesh pointer is the search key.
  if (child == nullptr || child->Class_A_Get() != CLASS_3D_GEOM) return;
  const Movie_Objs* mesh = static_cast<Vorlan_3D_Geom*>(child)->Mesh;
  if (mesh == nullptr) return;
  const Database_3D_Store& store = Model_3D_Store();
  // The files read from disk are searched first, and the surfaces made from labels only when the
  // mesh was not found there.
  if (Close_In(store.file_nb, store.file_pt, mesh)) return;
  (void)Close_In(store.tag_nb, store.tag_pt, mesh);
}

}  // namespace

// A result of 0 makes the calling method give up with its own failure value before it touches the
// node's fields.
#define CHECK_3D(method) VORLAN_CHECK(this, Vorlan_Family::Object_3D, method)

Vorlan_3D::Vorlan_3D() {
  // The magic number is what CHECK_3D relies on, so it is set before anything else in the body.
  Class_Magic = MAGIC_3D;
  Model_Matrix.init();
  Second_Matrix.init();
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Vorlan_3D);
}

Vorlan_3D::~Vorlan_3D() {
  // A wrong magic number is passed to the check, but destruction goes on either way.
  if (Class_Magic != MAGIC_3D) CHECK_3D("Vorlan_3D::Destructor");
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Destroy_Vorlan_3D, Name_Get());
  // The children are deleted directly, without Close_Geometry, so tearing down a tree does not
  // mark their objects closed. NULL entries are harmless to delete.
  for (int i = 0; i < child_nb_; ++i) delete child_pt_[i];
  std::free(child_pt_);
  users_.Clear();
  std::free(sort_key_);
}

const char* Vorlan_3D::Icon_Name() { return "icon folder.tga"; }

int Vorlan_3D::Child_Add(Vorlan_3D* child) {
  if (CHECK_3D("Vorlan_3D::Child_Add") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Add_Child, Name_Get(), Name_Of(child));
  if (!Grow(&child_pt_, child_nb_, "m_child_pt")) return 0;
  child_pt_[child_nb_++] = child;
  // The child is not taken out of an earlier parent's array. Detach it first, or both parents
  // would own it and delete it.
  if (child != nullptr) child->parent_ = this;
  return 1;
}

int Vorlan_3D::Child_Insert(int index, Vorlan_3D* child) {
  if (CHECK_3D("Vorlan_3D::Child_Insert") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Insert_Child, Name_Get(), Name_Of(child));
  if (index < 0) index = 0;
  // An index equal to the count is allowed and appends.
  if (index > child_nb_) index = child_nb_;
  if (!Grow(&child_pt_, child_nb_, "this->m_child_pt")) return 0;
  // With four children and index 1, the three pointers from slot 1 on move up to slot 2, leaving
  // slot 1 free. The count is raised only afterwards, because the size of the move uses the old
  // one.
  std::memmove(child_pt_ + index + 1, child_pt_ + index, sizeof(Vorlan_3D*) * std::size_t(child_nb_ - index));
  child_pt_[index] = child;
  ++child_nb_;
  if (child != nullptr) child->parent_ = this;
  return 1;
}

// Closes the gap only: pos must be in 0..count-1, the child's parent pointer is not changed, and
// the block keeps its size even when the count reaches 0.
void Vorlan_3D::Remove_At(int pos) {
  std::memmove(child_pt_ + pos, child_pt_ + pos + 1, sizeof(Vorlan_3D*) * std::size_t(child_nb_ - pos - 1));
  --child_nb_;
}

Vorlan_3D* Vorlan_3D::Detach(int pos) {
  Vorlan_3D* child = child_pt_[pos];
  Remove_At(pos);
  // Clearing the link before the pruning below means a detached node no longer refers to a parent
  // that may be deleted.
  if (child != nullptr) child->parent_ = nullptr;
  if (child_nb_ == 0 && parent_ != nullptr) {
    // An emptied group goes too; the parent may prune itself in turn.
    parent_->Child_Remove(this);
    // For root > A > B > leaf, removing the leaf empties B, which asks A to remove it; that
    // empties A, which leaves the root and is deleted first, then B. The root has no parent, so it
    // stays. After this line only the local child may be used.
    delete this;
  }
  return child;
}

Vorlan_3D* Vorlan_3D::Child_Remove(int pos) {
  if (CHECK_3D("Vorlan_3D::Child_Remove") == 0) return nullptr;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Remove_Pos, Name_Get(), pos);
  // Detach does not test the position itself, so the range is checked here and nothing wraps,
  // unlike in Child_Get_Pt.
  if (pos < 0 || pos >= child_nb_) return nullptr;
  return Detach(pos);
}

Vorlan_3D* Vorlan_3D::Child_Remove(Vorlan_3D* child) {
  if (CHECK_3D("Vorlan_3D::Child_Remove") == 0) return nullptr;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Remove_Child, Name_Get(), Name_Of(child));
  const int pos = Child_Get_Id(child);
  return pos < 0 ? nullptr : Detach(pos);
}

int Vorlan_3D::Child_Delete(Vorlan_3D* child) {
  if (CHECK_3D("Vorlan_3D::Child_Delete") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Delete_Child, Name_Get(), Name_Of(child));
  const int pos = Child_Get_Id(child);
  if (pos < 0) return 1;
  // Does not go through Detach, so this node survives even when its last child goes, and the
  // caller may keep using it.
  Remove_At(pos);
  // Must run before the delete, because it reads the child's class and mesh.
  Close_Geometry(child);
  delete child;
  return 1;
}

int Vorlan_3D::Child_Delete() {
  if (CHECK_3D("Vorlan_3D::Child_Delete") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Child_Delete, Title_Get(), Name_Get());
  for (int i = 0; i < child_nb_; ++i) {
    Close_Geometry(child_pt_[i]);
    delete child_pt_[i];
  }
  std::free(child_pt_);
  // With the pointer NULL and the count 0, the node can take children again: the next realloc then
  // allocates a new block.
  child_pt_ = nullptr;
  child_nb_ = 0;
  return 1;
}

Vorlan_3D* Vorlan_3D::Child_Get_Pt(int index) const {
  if (child_nb_ <= 0) return nullptr;
  index %= child_nb_;
  // C++ keeps the sign of the dividend, so a negative remainder needs this shift. With four
  // children, 5 gives 1, -1 gives 3, and -6 gives -2 and then 2.
  if (index < 0) index += child_nb_;
  return child_pt_[index];
}

int Vorlan_3D::Child_Get_Id(const Vorlan_3D* child) const {
  for (int i = 0; i < child_nb_; ++i) {
    if (child_pt_[i] == child) return i;
  }
  return -1;
}

Vorlan_3D* Vorlan_3D::Parent_Get_Pt() {
  if (CHECK_3D("Vorlan_3D::Parent_Get_Pt") == 0) return nullptr;
  return parent_;
}

void Vorlan_3D::Parent_Set_Pt(Vorlan_3D* parent) {
  if (CHECK_3D("Vorlan_3D::Parent_Set_Pt") == 0) return;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Parent_Set_Pt_Parent, Name_Get(), Name_Of(parent));
  // Changes only this link; neither the old nor the new parent's child array is updated.
  parent_ = parent;
}

int Vorlan_3D::Sort_Set(const char* format, ...) {
  if (CHECK_3D("Vorlan_3D::Sort_Set") == 0) return 0;
  va_list args;
  va_start(args, format);
  // The address of the key is passed so that the helper can replace the string. The result is held
  // until va_end has run.
  const int done = Tree_Key_Set(&sort_key_, format, args);
  va_end(args);
  return done;
}

const char* Vorlan_3D::Sort_Get() {
  if (CHECK_3D("Vorlan_3D::Sort_Get") == 0) return nullptr;
  // A node without a key sorts by its name, so names and keys are compared with each other among
  // siblings.
  return sort_key_ != nullptr ? sort_key_ : Name_Get();
}

int Vorlan_3D::Compare(Vorlan_3D* other) {
  // A NULL other counts as smaller than this node.
  if (other == nullptr) return 1;
  return Tree_Key_Compare(Sort_Get(), other->Sort_Get());
}

int Vorlan_3D::Sort(std::uint8_t recurse) {
  if (CHECK_3D("Vorlan_3D::Sort") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Sort, Title_Get(), Name_Get());
  Tree_Exchange_Sort(child_pt_, child_nb_);
  if (recurse != 0) {
    for (int i = 0; i < child_nb_; ++i) {
      // Goes through the virtual Sort, so a derived class can order its own children differently.
      if (child_pt_[i] != nullptr) child_pt_[i]->Sort(recurse);
    }
  }
  return 1;
}

void Vorlan_3D::Stool_Line(int level, int depth) {
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  Error_Fct(hwnd, level, geometry_texts::Class_Name_Nb_child, indent, Title_Get(), Name_Get(), child_nb_);
}

void Vorlan_3D::Stool(int level, int depth, std::uint8_t recurse) {
  if (CHECK_3D("Vorlan_3D::Stool") == 0) return;
  Stool_Line(level, depth);
  if (recurse == 0) return;
  for (int i = 0; i < child_nb_; ++i) {
    if (child_pt_[i] != nullptr) child_pt_[i]->Stool(level, depth + 1, recurse);
  }
}

int Vorlan_3D::Update_A(std::uint64_t) {
  if (CHECK_3D("Vorlan_3D::Update_A") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Update_A, Title_Get(), Name_Get());
  return 1;
}

int Vorlan_3D::Update_B(std::uint64_t) {
  if (CHECK_3D("Vorlan_3D::Update_B") == 0) return 0;
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Update_B, Title_Get(), Name_Get());
  return 1;
}

Point_4D Vorlan_3D::Metrics_Transfo(char mode, Point_4D point) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Metrics_Transfo, Title_Get(), Name_Get());
  // Climbs until a node without a parent is reached. This version never alters the point, so a
  // change can come only from an ancestor that overrides the method.
  if (mode != 0 && parent_ != nullptr) point = parent_->Metrics_Transfo(mode, point);
  return point;
}

std::uint64_t Vorlan_3D::Flag_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) {
  return Flag_Words<Vorlan_3D>::Test(this, WORD_FLAG, mode, window, mask);
}

void Vorlan_3D::Flag_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) {
  // The three changing methods differ only in the operation word they pass; mode, window and mask
  // go through unaltered.
  Flag_Words<Vorlan_3D>::Change(this, WORD_FLAG, WORD_SET_ON, mode, window, mask);
}

void Vorlan_3D::Flag_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) {
  Flag_Words<Vorlan_3D>::Change(this, WORD_FLAG, WORD_SET_OFF, mode, window, mask);
}

void Vorlan_3D::Flag_Toggle(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask) {
  Flag_Words<Vorlan_3D>::Change(this, WORD_FLAG, WORD_TOGGLE, mode, window, mask);
}

Vorlan_3D_Root::Vorlan_3D_Root() {
  // Runs after the base constructor has set the node up, so only the class, the names and the
  // root's own two matrices remain to be filled in.
  Class_A = CLASS_3D_ROOT;
  Title_Set("%s", TITLE_ROOT);
  Name_Set("%s", NAME_3D_ROOT);
  Root_Matrix_A.init();
  Root_Matrix_B.init();
}
