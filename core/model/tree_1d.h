// The 1D tree: curves (spectra) kept the way the 2D tree keeps images. A
// root (`Vorlan_1D_Root`, in $DB_1D_ROOT_PT), grouping nodes added by the 1D
// class plug-ins, and one data object (`Vorlan_1D_Data`) per curve of an open
// 1D file (`Vorlan_1D_File`, listed in $DB_1D_FILE_PT).
//
// A node owns its children and its sort key; it never owns its parent. The
// tree is changed on the GUI thread (or inside "Critical_Region"); nothing
// here takes a lock.
#pragma once

#include <cstdint>

#include "core/model/flag_words.h"
#include "core/model/geometry_types.h"
#include "core/model/vorlan_base.h"

struct Kest_Image;
class Vorlan_1D_File;

// Bit of a 1D file's or curve's state byte: closed, skipped by the database.
inline constexpr std::uint8_t FILE_1D_CLOSED = 0x40;

class Vorlan_1D : public Vorlan {
 public:
  // [gui thread] Magic 0xAFBF, no parent, no children, Flag words 0.
  Vorlan_1D();
  // [gui thread] Deletes the children and the sort key; files are not
  // closed (only the Child_Delete operations close them). Virtual, so that
  // deleting a data object through a node pointer runs its own destructor.
  virtual ~Vorlan_1D();
  Vorlan_1D(const Vorlan_1D&) = delete;
  Vorlan_1D& operator=(const Vorlan_1D&) = delete;

  // Virtual operations.
  // [gui thread] Dump through Error_Fct at `level`: the node's line, then
  // every child at depth + 1 when `recurse` is not 0.
  virtual void Stool(int level, int depth, std::uint8_t recurse);
  // [gui thread] Exchange sort of the children by Compare (not stable), then
  // every child's Sort when `recurse` is not 0. 1.
  virtual int Sort(std::uint8_t recurse);
  // [any thread] Sort keys compared as unsigned bytes: -1, 0 or 1.
  virtual int Compare(Vorlan_1D* other);
  // [any thread] "icon folder.tga".
  virtual const char* Icon_Name();

  // Children and parent. [gui thread]
  // Appends; 1, or 0 (reported) when the array cannot grow.
  int Child_Add(Vorlan_1D* child);
  // Puts the child at `pos` (clamped to 0..count); 1 or 0 as Child_Add.
  int Child_Insert(int pos, Vorlan_1D* child);
  // Deletes that child (a data object first closes its file); an unknown
  // child changes nothing. 1.
  int Child_Delete(Vorlan_1D* child);
  // Deletes every child. 1.
  int Child_Delete();
  // Detaches and returns the child (parent NULL). A node left without
  // children removes and deletes itself from its parent, up the tree.
  // NULL when `pos` is outside or the child is not one of ours.
  Vorlan_1D* Child_Remove(int pos);
  Vorlan_1D* Child_Remove(Vorlan_1D* child);
  int Child_Get_Nb() const { return child_nb_; }
  // [any thread] Index taken modulo the count (-1 the last); NULL without children.
  Vorlan_1D* Child_Get_Pt(int i) const;
  // [any thread] Index of the child, -1 when absent.
  int Child_Get_Id(const Vorlan_1D* child) const;
  Vorlan_1D* Parent_Get_Pt() const { return parent_; }
  void Parent_Set_Pt(Vorlan_1D* parent) { parent_ = parent; }

  // Sort key. [gui thread] Formats into 1,024 bytes; 1, or 0 (no key) when
  // formatting fails.
  int Sort_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The key, or the name when there is none.
  const char* Sort_Get() const;

  // Per-window Flag words (mode, window and mask as for the 2D tree).
  // [gui thread, or inside "Critical_Region"]
  std::uint64_t Flag_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Toggle(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  // The word of window slot 0..9 (no checks of the filters): for tests and
  // the list panels.
  std::uint64_t Flag_Word(int slot) const { return (slot >= 0 && slot < WINDOW_SLOTS) ? flag_[slot] : 0; }

  // What the shared flag-word worker asks of a node: the ten Flag words
  // (kind WORD_FLAG; other kinds NULL) and child i (0 <= i < count).
  std::uint64_t* Words(int kind) { return kind == WORD_FLAG ? flag_ : nullptr; }
  Vorlan_1D* Child_At(int i) const { return m_child_pt[i]; }

 protected:
  // Detaches child `pos` without deleting it, and closes the gap.
  Vorlan_1D* Take_Child(int pos);
  // Marks the data object's file closed when it is still listed.
  static void Close_File_Of(Vorlan_1D* child);

 private:
  char* sort_key_ = nullptr;
  Vorlan_1D* parent_ = nullptr;
  int child_nb_ = 0;
  Vorlan_1D** m_child_pt = nullptr;
  std::uint64_t flag_[WINDOW_SLOTS] = {};
};

class Vorlan_1D_Root : public Vorlan_1D {
 public:
  // [gui thread] Class_A 0x1001, title "Root", name "Root 1D".
  Vorlan_1D_Root();
};

class Vorlan_1D_Data : public Vorlan_1D {
 public:
  // [gui thread] The data object of curve `curve` of `file`; the parent is
  // set but the parent's child list is the caller's (Class_1D_Data_Insert).
  Vorlan_1D_Data(Vorlan_1D* parent, Vorlan_1D_File* file, int curve);

  // [any thread] "icon spectro.tga" for spectroscopy files, else "icon folder.tga".
  const char* Icon_Name() override;

  std::uint16_t Type = 0;          // the file's type (1 spectroscopy)
  std::uint16_t Curve = 0;         // index of the curve in the file
  void* Entry = nullptr;           // the file's entry of that curve (a Curve_1D), NULL when out of range
  Vorlan_1D_File* File = nullptr;  // not owned
  std::uint64_t User[4] = {};
};

// One curve of a 1D file.
struct Curve_1D {
  std::uint32_t nb_points = 0;
  float* points = nullptr;       // x, y, z per point (owned)
  char* texts[6] = {};           // the source curve's texts 4 to 9 (owned)
  float bounds[6] = {};          // minimum x, y, z, then maximum x, y, z
};

class Vorlan_1D_File : public Vorlan {
 public:
  // [gui thread] Copies the path and, when `source` carries spectroscopy
  // data, its curves; the source is kept, not owned.
  Vorlan_1D_File(const char* path, Kest_Image* source);
  // [gui thread] Frees the curves, the path and the text; not the source.
  ~Vorlan_1D_File();
  Vorlan_1D_File(const Vorlan_1D_File&) = delete;
  Vorlan_1D_File& operator=(const Vorlan_1D_File&) = delete;

  // [any thread] The stored path against `path`: 0 equal, -1 / 1 (bytes unsigned).
  int Match(const char* path) const;

  char* Path = nullptr;
  std::int64_t Time = 0;          // seconds since 1970 at creation
  std::uint16_t Type = 0;         // 1 with spectroscopy data
  char* Text = nullptr;
  std::uint8_t State = 0;         // FILE_1D_CLOSED
  Kest_Image* Source = nullptr;
  Region_4D Bounds{SPACE_PATIENT};
  int Curve_Nb = 0;
  std::uint8_t* Curve_State = nullptr;  // FILE_1D_CLOSED per curve
  Curve_1D* Curves = nullptr;
};

// [gui thread] Tree builder of the data level: appends a Vorlan_1D_Data of
// curve `curve` of `file` to `parent`. 1; 0 when an argument is missing or
// the child array cannot grow. `id` is not used.
int Class_1D_Data_Insert(Vorlan_1D* parent, Vorlan_1D_File* file, std::uint16_t id, int curve);

// [test support] Next Class_B of a 1D file, back to 0.
void Vorlan_1D_File_Counter_Reset();

