// Vorlan_2D: the base class of every node of the 2D tree (the root, the
// study/series/acquisition/selector levels of the class plug-ins, the GPU
// volume object and the frames). It carries what every level shares: the
// per-window words, the node's rectangle in each window's database view, the
// cine-loop speed and timer per window, children and parent, a sort key, a
// lock with its object mutex, three optional conversion matrices, the voxel
// access and class draw functions, the object callback tables and the user
// buffers kept under numeric ids.
//
// Ownership: a node owns its children (deleted through the virtual
// destructor), its user buffers, its sort key and its matrices; never its
// parent. Nodes are not copyable.
//
// Threads: the object mutex guards the lock and the user buffers (worker
// threads meet the GUI thread there). Children, rectangles and words take no
// lock: code that changes the tree while others may read it holds
// "Critical_Region". The mutex is taken after "Critical_Region", never
// before it; update bits are raised after the mutex is released.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/model/flag_words.h"
#include "core/model/geometry_types.h"
#include "core/model/window_record.h"
#include "core/model/tree_common.h"
#include "core/model/user_buffers.h"
#include "core/model/vorlan_base.h"
#include "platform/os/os_sync.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

struct Kest_Image;
class Vorlan_2D;
class Vorlan_Buffer;

// Voxel access along the tree: the point is in the pixel coordinates of the
// node that receives the call; the record is the frame's image record.
using Class_2D_GLI_Get_Fct = float (*)(Vorlan_2D* node, Kest_Image* record, Vector_4* point);
using Class_2D_TAG_Get_Fct = std::uint8_t (*)(Vorlan_2D* node, Kest_Image* record, Vector_4* point);
using Class_2D_TAG_Set_Fct = int (*)(Vorlan_2D* node, Kest_Image* record, Vector_4* point, std::uint8_t label);
using Class_2D_GLI_Set_Fct = int (*)(Vorlan_2D* node, Kest_Image* record, Vector_4* point, float value);
// Draw hooks and the highlight function: (object, redraw bit, window).
using Class_2D_Draw_Fct = int (*)(Vorlan_2D* node, std::uint64_t mask, Vorlan_Window* window);

inline constexpr int CALLBACK_SLOTS = 32;         // Draw_Base, Draw_OpenGL, Draw_3D, Draw_XOR
inline constexpr int CALLBACK_STENCIL_SLOTS = 8;  // Draw_Stencil
inline constexpr int SORT_KEY_MAX = TREE_KEY_MAX;  // characters kept of a sort key
inline constexpr std::uint16_t LOOP_SPEED_DEFAULT = 15;

// User-buffer ids in use across the system.
inline constexpr std::uint32_t USER_ERASE = 1;
inline constexpr std::uint32_t USER_TAG_DISPLAY = 2;
inline constexpr std::uint32_t USER_GLI_DISPLAY = 3;
inline constexpr std::uint32_t USER_TAG_ROWS = 5;
inline constexpr std::uint32_t USER_GLI_ROWS = 6;
inline constexpr std::uint32_t USER_HISTOGRAM = 8;
inline constexpr std::uint32_t USER_GRADIENT_0 = 10;  // 10 to 12
inline constexpr std::uint32_t USER_CONTOURS = 50;
// Update bit raised when a user buffer is set or deleted.

// [any thread] The default voxel access of a node: apply the origin matrix
// (when set) to the point in place, then ask the parent with the same kind;
// 0 (2147483648.0 for grey) when there is no parent.
float Class_Class_GLI_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point);
std::uint8_t Class_Class_TAG_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point);
int Class_Class_TAG_Set(Vorlan_2D* node, Kest_Image* record, Vector_4* point, std::uint8_t label);

class Vorlan_2D : public Vorlan {
 public:
  // Voxel access and drawing functions (see the types above). GLI_Set_Fct is
  // empty except on frames of the GPU volume.
  Class_2D_GLI_Get_Fct GLI_Get_Fct = Class_Class_GLI_Get;
  Class_2D_TAG_Get_Fct TAG_Get_Fct = Class_Class_TAG_Get;
  Class_2D_TAG_Set_Fct TAG_Set_Fct = Class_Class_TAG_Set;
  Class_2D_GLI_Set_Fct GLI_Set_Fct = nullptr;
  Class_2D_Draw_Fct Highlight_Fct = nullptr;
  // Object callback tables; entry 0 of Draw_Base is the class draw function.
  Class_2D_Draw_Fct Draw_Base[CALLBACK_SLOTS] = {};
  Class_2D_Draw_Fct Draw_OpenGL[CALLBACK_SLOTS] = {};
  Class_2D_Draw_Fct Draw_3D[CALLBACK_SLOTS] = {};
  Class_2D_Draw_Fct Draw_XOR[CALLBACK_SLOTS] = {};
  Class_2D_Draw_Fct Draw_Stencil[CALLBACK_STENCIL_SLOTS] = {};

  // [gui thread] Magic 0xAABA, index from $DB_2D_INDEX (incremented),
  // FLAG_EXPAND_ALL in every window, loop speed 15, the default functions;
  // no parent, children, key, matrix or user buffer; lock open.
  Vorlan_2D();
  // [gui thread] Deletes the children and user buffers and frees everything
  // owned. The parent's child array is not touched: detach first.
  virtual ~Vorlan_2D();
  Vorlan_2D(const Vorlan_2D&) = delete;
  Vorlan_2D& operator=(const Vorlan_2D&) = delete;

  // ---- virtual operations, in slot order --------------------------------
  // [gui thread] 1, nothing done (frames rebuild their caches here).
  virtual int Update_A(std::uint64_t mask);
  virtual int Update_B(std::uint64_t mask);
  // [gui thread] Passes the call on to every child in order.
  virtual void Update_Child_A(std::uint64_t mask, void* a, void* b, Region_4D* region);
  // [any thread] Trace dump through Error_Fct at `level`.
  virtual void Stool(int level, int depth, std::uint8_t recurse);
  // [gui thread] Layout in a window's database view.
  virtual int Resize(Vorlan_Window* window, Region_2D* area);
  // [gui thread] Exchange sort of the children by Compare (not stable);
  // with recurse, every child's Sort afterwards. 1.
  virtual int Sort(std::uint8_t recurse);
  // [any thread] −1, 0 or 1: the sort keys compared byte by byte (unsigned).
  virtual int Compare(Vorlan_2D* other);
  // [any thread] "icon folder.tga".
  virtual const char* Icon_Name();
  // [gui thread] Database-view input.
  virtual int Interface_Click(Vorlan_Window* window, int button, Point_2D* point);
  virtual int Interface_Motion(Vorlan_Window* window, int button, Point_2D* point);
  virtual int Interface_Scroll(Vorlan_Window* window, int count, Point_2D* point);
  virtual int Interface_Key(Vorlan_Window* window, int key, Point_2D* point);
  virtual int Interface_Select(Vorlan_Window* window, Region_2D* region);
  // [gui thread] The database view's layout and input of a plain node
  // (core/view/node_view.cpp); the functions above reach them through the
  // hooks the view installs (model_attach.h), and answer 0 without a view.
  int View_Resize(Vorlan_Window* window, Region_2D* area);
  int View_Click(Vorlan_Window* window, int button, Point_2D* point);
  int View_Motion(Vorlan_Window* window, int button, Point_2D* point);
  int View_Scroll(Vorlan_Window* window, int count, Point_2D* point);
  int View_Key(Vorlan_Window* window, int key, Point_2D* point);
  int View_Select(Vorlan_Window* window, Region_2D* region);
  // [any thread] Coordinate conversions up the tree: with ask_parent the
  // parent's answer; the root answers from the record.
  virtual Point_2D Metrics_Get_Res(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_2D point);
  // Origin matrix applied first, then the parent's answer.
  virtual Point_4D Metrics_Get_Org(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point);
  // The parent's answer first, then the frame matrix.
  virtual Point_4D Metrics_Get_Frm(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point);

  // ---- children and parent [gui thread or inside "Critical_Region"] -----
  // 1; 0 (reported) when the array cannot grow.
  int Child_Add(Vorlan_2D* child);
  // pos is clamped into 0..count. 1; 0 when the array cannot grow.
  int Child_Insert(int pos, Vorlan_2D* child);
  // Deletes that child when it is one; always 1.
  int Child_Delete(Vorlan_2D* child);
  // Deletes every child; 1.
  int Child_Delete();
  // Detaches and returns the child (parent NULL); NULL when pos is out of
  // range or `child` is not a child. When the last child goes, a node with
  // a parent removes itself from it and deletes itself, and so on up the
  // tree (never the root): after a removal that emptied this node, neither
  // it nor its emptied ancestors may be used any more.
  Vorlan_2D* Child_Remove(int pos);
  Vorlan_2D* Child_Remove(Vorlan_2D* child);
  int Child_Get_Nb() const { return child_nb_; }
  // NULL without children; i is wrapped into 0..count−1 (−1 the last).
  Vorlan_2D* Child_Get_Pt(int i) const;
  // −1 when absent.
  int Child_Get_Id(const Vorlan_2D* child) const;
  // Index of the first child with FLAG_CURRENT in the window; 0 when none.
  int Child_Get_Cur(const Vorlan_Window* window) const;
  // Child i without wrapping (0 <= i < count), NULL otherwise.
  Vorlan_2D* Child_At(int i) const { return i >= 0 && i < child_nb_ ? child_pt_[i] : nullptr; }
  Vorlan_2D* Parent_Get_Pt() const { return parent_; }
  void Parent_Set_Pt(Vorlan_2D* parent) { parent_ = parent; }
  std::uint32_t Class_AB_Get() const { return (std::uint32_t(Class_A) << 16) | Class_B; }
  std::uint32_t Index_Get() const { return index_; }

  // ---- sort key -----------------------------------------------------------
  // [gui thread] Formats the key (at most 1,023 characters); 1, or 0 and no
  // key when formatting fails.
  int Sort_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // [any thread] The key, or the name when no key is set. Never NULL.
  const char* Sort_Get() const;
  // [gui thread] Vorlan::Name_Set; the name is the key of a node without one.
  int Name_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // ---- rectangles in the windows (window plane, tag 7) ------------------
  Region_2D Inside_Get(const Vorlan_Window* window) const;
  void Inside_Set(const Vorlan_Window* window, int x1, int y1, int x2, int y2);
  void Inside_Set(const Vorlan_Window* window, const Region_2D& region);
  void Inside_Clear(const Vorlan_Window* window);
  void Inside_Add(const Vorlan_Window* window, const Region_2D& region);
  int Inside_Pt(const Vorlan_Window* window, const Point_2D& point) const;
  int Inside_Range(const Vorlan_Window* window, const Region_2D& region) const;
  // [gui thread] Decides FLAG_VISIBLE in the window (hidden: the whole
  // subtree too); with recurse, the children of a shown node as well.
  void Visibility_Set(Vorlan_Window* window, std::uint8_t recurse);

  // ---- per-window words -------------------------------------------------
  std::uint64_t Flag_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Flag_Toggle(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  std::uint64_t Redraw_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Redraw_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Redraw_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  std::uint64_t Update_A_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Update_A_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Update_A_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  std::uint64_t Update_B_Get_Bit(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Update_B_Set_On(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  void Update_B_Set_Off(std::uint8_t mode, const Vorlan_Window* window, std::uint64_t mask);
  // The ten words of a kind (WORD_*), for the shared worker.
  std::uint64_t* Words(int kind);

  // ---- cine loop per window ---------------------------------------------
  std::uint16_t Loop_Speed_Get(const Vorlan_Window* window) const;
  // Clamped into 1..30.
  void Loop_Speed_Set(const Vorlan_Window* window, std::uint16_t fps);
  std::uint64_t Loop_Timer_Get(const Vorlan_Window* window) const;
  void Loop_Timer_Set(const Vorlan_Window* window, std::uint64_t timer);

  // ---- matrices (owned copies; NULL clears) -------------------------------
  // Frame matrix: the parent's pixel coordinates into this object's.
  const Matrix_4x4* Matrix_Frm_Get() const { return matrix_frm_; }
  int Matrix_Frm_Set(const Matrix_4x4* matrix);
  // Origin matrix: this object's pixel coordinates into the parent's.
  const Matrix_4x4* Matrix_Org_Get() const { return matrix_org_; }
  int Matrix_Org_Set(const Matrix_4x4* matrix);
  // Third matrix: applied by frames ahead of the origin matrix.
  const Matrix_4x4* Matrix_Pre_Get() const { return matrix_pre_; }
  int Matrix_Pre_Set(const Matrix_4x4* matrix);

  // ---- lock and object mutex ----------------------------------------------
  // [any thread] Waits at most $COMPUTER_TIMEOUT × 1,000 ms. 1 when held;
  // 0 on time-out, reported ("Class 2D Mutex Deadlock (%s, class:%s)"), and
  // the caller must not touch what the mutex guards.
  [[nodiscard]] int Mutex_Open(const char* who);
  // [any thread] Releases one hold; 0 (reported) when the caller holds none.
  int Mutex_Close(const char* who);
  // [any thread] 0 open, 1 locked.
  int Lock_Get() const { return int(lock_.load(std::memory_order_acquire)); }
  // [any thread] 1 when the lock was open and is now set, else 0.
  int Lock_Lock(const char* who);
  // [any thread] 1 when the lock was set and is now open, else 0.
  int Lock_Open(const char* who);
  // [any thread] Nodes locked now, over the whole tree: a walk that must
  // reach what locked nodes hide (a closing file's frames) looks only then.
  static int Locked_Nb();

  // ---- user buffers [any thread; each holds the object mutex] ------------
  // Replaces the buffer of an id already present (the old one is not freed)
  // or appends; then Fct_Update(UPDATE_MEMORY). 1; 0 when the arrays cannot
  // grow or the mutex timed out.
  int User_Set(std::uint32_t id, Vorlan_Buffer* buffer);
  // The buffer, or NULL. It stays valid until deleted by its owner.
  Vorlan_Buffer* User_Get(std::uint32_t id);
  // Deletes the buffer and its entry, then Fct_Update(UPDATE_MEMORY). 1; 0 when
  // the id is absent.
  int User_Delete(std::uint32_t id);
  // Deletes the unlocked buffers whose priority equals `level`; answers the
  // bytes freed. No update bit.
  std::uint64_t User_Cleanup(std::uint16_t level);
  // Sum of the sizes of all buffers.
  std::uint64_t User_Memory();
  // One trace line per buffer (only `id` unless 0).
  void User_Stool(int level, int depth, std::uint32_t id);
  int User_Get_Nb() const { return users_.Count(); }

 protected:
  // Called with the object mutex held for each id whose buffer User_Delete
  // or User_Cleanup removed, so a derived class drops its cached pointer.
  // Set by the derived class's constructor; NULL for plain nodes.
  void (*User_Forget_Fct)(Vorlan_2D* node, std::uint32_t id) = nullptr;
  // Hands a freed buffer's id to User_Forget_Fct (a table callback).
  static void User_Forget(void* owner, std::uint32_t id);

 private:
  int Grow_Children(int wanted, const char* var);
  void Remove_At(int pos);
  Vorlan_2D* Prune_After_Remove(Vorlan_2D* child);
  void Visibility_Clear(int slot);
  // What orders this node among its siblings changed: the parent's sorted
  // run no longer holds (when this node is in it).
  void Place_Changed();
  void Matrices_Changed();
  void Forget_Sorted_Runs();
  // The order of this node's children may have to change: its own next
  // Sort has work, and every node above must walk down to it.
  void Sort_Needed();
  [[nodiscard]] bool Sort_Pending() const { return sort_pending_ || below_pending_; }
  // True when `node` is of a kind whose Sort is this class's.
  static bool Plain_Kind(const Vorlan_2D* node);
  // True when `node`'s Sort is this class's and it has no children: the
  // call would do nothing but the magic check and the trace.
  static bool Sort_Is_Empty(const Vorlan_2D* node);
  // A node that goes while locked no longer counts as locked.
  void Lock_Forget();


  std::uint64_t update_a_[WINDOW_SLOTS] = {};
  std::uint64_t update_b_[WINDOW_SLOTS] = {};
  std::uint64_t redraw_[WINDOW_SLOTS] = {};
  std::uint64_t flag_[WINDOW_SLOTS] = {};
  std::uint32_t index_ = 0;
  char* sort_key_ = nullptr;
  Vorlan_2D* parent_ = nullptr;
  int child_nb_ = 0;
  Vorlan_2D** child_pt_ = nullptr;
  // The first sorted_nb_ children were each strictly before the next at the
  // last Sort and nothing that orders them changed since, so the next Sort
  // starts there. Every child among them has in_sorted_run_ set, so that a
  // change of its key, name or matrices can undo this count.
  int sorted_nb_ = 0;
  bool in_sorted_run_ = false;
  // A recursive Sort passes by a plain child with neither set: its Sort and
  // those below it would find every run known and change nothing. sort_pending_:
  // this node's children changed, or the keys could not settle their order
  // last time (then it is sorted again, as every Sort would). below_pending_:
  // some child has either set.
  bool sort_pending_ = false;
  bool below_pending_ = false;
  // Children of a kind with a Sort of its own, which a recursive Sort
  // always calls.
  int special_nb_ = 0;
  Region_2D inside_[WINDOW_SLOTS];
  User_Buffer_Table users_;
  Os_Mutex mutex_;
  std::atomic<std::uint32_t> lock_{0};
  std::uint16_t loop_speed_[WINDOW_SLOTS] = {};
  std::uint64_t loop_timer_[WINDOW_SLOTS] = {};
  Matrix_4x4* matrix_frm_ = nullptr;
  Matrix_4x4* matrix_org_ = nullptr;
  Matrix_4x4* matrix_pre_ = nullptr;
};

// The database view's layout and input of one kind of node (plain nodes,
// frames), as the View_* member functions the view installs.
struct Vorlan_2D_View_Fcts {
  int (Vorlan_2D::*resize)(Vorlan_Window* window, Region_2D* area) = nullptr;
  int (Vorlan_2D::*click)(Vorlan_Window* window, int button, Point_2D* point) = nullptr;
  int (Vorlan_2D::*motion)(Vorlan_Window* window, int button, Point_2D* point) = nullptr;
  int (Vorlan_2D::*scroll)(Vorlan_Window* window, int count, Point_2D* point) = nullptr;
  int (Vorlan_2D::*key)(Vorlan_Window* window, int key, Point_2D* point) = nullptr;
  int (Vorlan_2D::*select)(Vorlan_Window* window, Region_2D* region) = nullptr;
};

// Holds a node's object mutex for a scope when it could be taken in time.
class Mutex_2D_Guard {
 public:
  Mutex_2D_Guard(Vorlan_2D* node, const char* who) : node_(node), who_(who) {
    held_ = node_ != nullptr && node_->Mutex_Open(who_) == 1;
  }
  ~Mutex_2D_Guard() {
    if (held_) node_->Mutex_Close(who_);
  }
  Mutex_2D_Guard(const Mutex_2D_Guard&) = delete;
  Mutex_2D_Guard& operator=(const Mutex_2D_Guard&) = delete;
  explicit operator bool() const { return held_; }

 private:
  Vorlan_2D* node_;
  const char* who_;
  bool held_ = false;
};
