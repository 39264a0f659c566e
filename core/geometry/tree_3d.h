// The 3D side of the data model: a tree of Vorlan_3D nodes under one
// Vorlan_3D_Root (the 3D store's root, handed out as $DB_3D_ROOT_PT) whose
// leaves are the geometries (Vorlan_3D_Geom, geom_3d.h), and the geometry
// files (Vorlan_3D_File) they are made from, listed in the 3D store
// (Database_3D_Store, database_3d.h): the files read from disk (handed out as
// $DB_3D_FILE_PT, NULL entries skipped) and the surfaces made from labels
// (handed out as $DB_3D_TAG_PT).
//
// Ownership: a node owns its children (deleted through the virtual
// destructor, so a geometry's own destruction runs), its user buffers and its
// sort key; never its parent. A file owns its meshes, its path and its object
// states. Nodes and files are not copyable.
//
// Threads: children, flag words and matrices take no lock: the 3D database
// rebuilds the tree inside "Critical_Region" and other changes come from the
// GUI thread. The object mutex guards the user-buffer table and the drawing
// of a geometry; it is taken after "Critical_Region", and update bits are
// raised after it is released.
#pragma once

#include <cstdint>

#include "core/model/flag_words.h"
#include "core/model/geometry_types.h"
#include "core/model/window_record.h"
#include "core/model/user_buffers.h"
#include "core/model/vorlan_base.h"
#include "platform/os/os_sync.h"
#include "support/utilcore/matrix4x4.h"

struct Movie_Objs;
class Vorlan_2D;
class Vorlan_Buffer;
class Vorlan_3D_File;

// Bit of a 3D file's state byte and of each object's state byte: closed
// (left out of the tree).
inline constexpr std::uint8_t FILE_3D_CLOSED = 0x40;

class Vorlan_3D : public Vorlan {
 public:
  std::uint32_t Word = 0;    // not read by the core
  Matrix_4x4 Model_Matrix;   // placement, multiplied onto the model-view matrix when drawn
  Matrix_4x4 Second_Matrix;  // kept, not read by the core

  // [gui thread] Magic 0xAEBD, ten zero flag words, no parent, children,
  // user buffers or key; identity matrices.
  Vorlan_3D();
  // [gui thread] Deletes the children (each through its own class) and the
  // user buffers and frees what the node owns. The parent's child array is
  // not touched: detach first.
  virtual ~Vorlan_3D();
  Vorlan_3D(const Vorlan_3D&) = delete;
  Vorlan_3D& operator=(const Vorlan_3D&) = delete;

  // ---- virtual operations, in slot order --------------------------------
  // [gui thread] The node's dump line at `level`, then with `recurse` every
  // child at depth + 1.
  virtual void Stool(int level, int depth, std::uint8_t recurse);
  // [gui thread] Exchange sort of the children by Compare; with `recurse`
  // every child's Sort afterwards. 1.
  virtual int Sort(std::uint8_t recurse);
  // [any thread] -1, 0 or 1: the sort keys compared as unsigned bytes.
  virtual int Compare(Vorlan_3D* other);
  // [any thread] "icon folder.tga".
  virtual const char* Icon_Name();
  // [gui thread] 1, nothing done (geometries override Update_A).
  virtual int Update_A(std::uint64_t mask);
  virtual int Update_B(std::uint64_t mask);
  // [any thread] With mode != 0, the parent's answer; else the point.
  virtual Point_4D Metrics_Transfo(char mode, Point_4D point);

  // ---- children and parent [gui thread or inside "Critical_Region"] -----
  // 1; 0 (reported) when the array cannot grow.
  int Child_Add(Vorlan_3D* child);
  // Before position `index` (clamped into 0..count). 1 or 0 as Child_Add.
  int Child_Insert(int index, Vorlan_3D* child);
  // Detaches and returns the child (parent NULL); NULL when out of range or
  // not a child. A node left without children removes itself from its
  // parent and is deleted, up the tree (never the root): after a removal
  // that emptied this node, neither it nor its emptied ancestors may be used.
  Vorlan_3D* Child_Remove(int pos);
  Vorlan_3D* Child_Remove(Vorlan_3D* child);
  // Deletes the child (a geometry's object is first marked closed in its
  // file); an unknown child changes nothing. 1.
  int Child_Delete(Vorlan_3D* child);
  // Deletes every child. 1.
  int Child_Delete();
  int Child_Get_Nb() const { return child_nb_; }
  // NULL without children; the index wrapped into 0..count-1 (-1 the last).
  Vorlan_3D* Child_Get_Pt(int index) const;
  // -1 when absent.
  int Child_Get_Id(const Vorlan_3D* child) const;
  // Child i without wrapping (0 <= i < count), NULL otherwise.
  Vorlan_3D* Child_At(int i) const { return i >= 0 && i < child_nb_ ? child_pt_[i] : nullptr; }
  Vorlan_3D* Parent_Get_Pt();
  void Parent_Set_Pt(Vorlan_3D* parent);

  // ---- sort key -----------------------------------------------------------
  // [gui thread] At most 1,023 characters; 1, or 0 and no key.
  int Sort_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [any thread] The key, or the name. Never NULL.
  const char* Sort_Get();

  // ---- per-window flag words (flag_words.h) -------------------------------
  std::uint64_t Flag_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Toggle(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  std::uint64_t* Words(int kind) { return kind == WORD_FLAG ? flag_ : nullptr; }

  // ---- object mutex ---------------------------------------------------------
  // [any thread] Waits at most $COMPUTER_TIMEOUT × 1,000 ms (30 s when the
  // variable is missing). The owner may take it again. 1 when held; 0 on
  // time-out, reported ("Class 3D Mutex Deadlock (%s, class:%s)"), and the
  // caller must not touch what the mutex guards.
  [[nodiscard]] int Mutex_Open(const char* operation);
  // [any thread] Gives one hold back; 0 (traced) when the caller holds none.
  int Mutex_Close(const char* operation);

  // ---- user buffers [any thread; each holds the object mutex] ------------
  // Replaces the buffer of an id already present (the old one returns to
  // the caller's care) or appends; then Fct_Update(UPDATE_MEMORY). 1; 0 when
  // the arrays cannot grow or the mutex timed out.
  int User_Set(std::uint32_t id, Vorlan_Buffer* buffer);
  Vorlan_Buffer* User_Get(std::uint32_t id);
  // Deletes the buffer, closes the gap (the arrays keep their size), then
  // Fct_Update(UPDATE_MEMORY). 1; 0 when the id is absent.
  int User_Delete(std::uint32_t id);
  // Deletes the unlocked buffers of priority `level`, shrinking the arrays;
  // answers the bytes freed. No update bit.
  std::uint64_t User_Cleanup(std::uint16_t level);
  std::uint64_t User_Memory();
  void User_Stool(int level, int depth, std::uint32_t id);
  int User_Get_Nb() const { return users_.Count(); }

 protected:
  // The dump line of the node itself (without children).
  void Stool_Line(int level, int depth);

 private:
  void Remove_At(int pos);
  Vorlan_3D* Detach(int pos);

  char* sort_key_ = nullptr;
  Vorlan_3D* parent_ = nullptr;
  int child_nb_ = 0;
  Vorlan_3D** child_pt_ = nullptr;
  std::uint64_t flag_[WINDOW_SLOTS] = {};
  User_Buffer_Table users_;
  Os_Mutex mutex_;
};

class Vorlan_3D_Root : public Vorlan_3D {
 public:
  Matrix_4x4 Root_Matrix_A;  // kept, not read by the core
  Matrix_4x4 Root_Matrix_B;
  // [gui thread] Class_A 0x3001, title "Root", name "Root 3D".
  Vorlan_3D_Root();
};

// Holds a 3D node's object mutex for a scope when it could be taken in time.
class Mutex_3D_Guard {
 public:
  Mutex_3D_Guard(Vorlan_3D* node, const char* operation) : node_(node), operation_(operation) {
    held_ = node_ != nullptr && node_->Mutex_Open(operation_) == 1;
  }
  ~Mutex_3D_Guard() {
    if (held_) node_->Mutex_Close(operation_);
  }
  Mutex_3D_Guard(const Mutex_3D_Guard&) = delete;
  Mutex_3D_Guard& operator=(const Mutex_3D_Guard&) = delete;
  explicit operator bool() const { return held_; }

 private:
  Vorlan_3D* node_;
  const char* operation_;
  bool held_ = false;
};

class Vorlan_3D_File : public Vorlan {
 public:
  char* Path = nullptr;            // owned copy
  std::int64_t Time = 0;           // seconds since 1970
  std::uint8_t State = 0;          // FILE_3D_CLOSED
  std::uint32_t Source_Value = 0;  // copied into every geometry of the file
  int Object_Nb = 0;
  std::uint8_t* Object_State = nullptr;  // FILE_3D_CLOSED per object (owned)
  Movie_Objs** Meshes = nullptr;         // one per object, owned with the meshes; NULL: surfaces on the GPU
  std::uint8_t TAG = 0;                  // label of every geometry of the file (0 none)
  Vorlan_2D* Link_2D = nullptr;          // the 2D object the surfaces come from
  void* Source_Record = nullptr;         // the image record behind a GPU surface file

  // [gui thread] Magic 0xABBC, Class_B the next creation number, the path
  // copied, Name its base name, load time now. With `meshes` the array
  // (C heap, `count` entries) becomes the file's and each mesh gets its
  // bounds and normals; `count` zeroed object states.
  Vorlan_3D_File(const char* path, int count, void** meshes);
  // [gui thread] Frees every mesh, the array, the path and the states.
  ~Vorlan_3D_File();
  Vorlan_3D_File(const Vorlan_3D_File&) = delete;
  Vorlan_3D_File& operator=(const Vorlan_3D_File&) = delete;

  // [gui thread] Frees the current meshes and takes the given array (the one
  // held before becomes the caller's); load time now; bounds and normals of
  // each new mesh. The object states keep their size: a count above the
  // count the file was made with is refused (warning, 0, nothing changed).
  int assign(int count, void** meshes);
  // [any thread] 0 when the stored path equals `path`, else -1 / 1 (bytes
  // compared as unsigned).
  int Match(const char* path) const;
  // [any thread] Mesh `index`, NULL when out of range or there are none.
  Movie_Objs* Mesh_Get(int index) const;

 private:
  int capacity_ = 0;  // object states allocated
};

// [gui thread] The 3D store's usual tree builder: appends the geometry of
// object `index` of `file` to `parent`. 1; 0 when an argument is missing or
// the child array cannot grow. `value` is not used.
int Class_3D_Geom_Insert(Vorlan_3D* parent, Vorlan_3D_File* file, std::uint16_t value, int index);

// [test support] Next Class_B of a 3D file, back to 0.
void Vorlan_3D_File_Counter_Reset();
