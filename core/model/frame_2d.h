// Vorlan_2D_Frame: the leaf of the 2D tree, one 2D slice of one image record
// (or one slice cut from the GPU volume). It carries the slice's geometry,
// grey and display ranges, per-window zoom, the caches of its display images
// (views into its user buffers) and the conversions among frame pixels
// (SPACE_FRAME), patient coordinates (SPACE_PATIENT, t in seconds) and a
// window's drawing plane (SPACE_PLANE).
//
// Ownership: the record and the file belong to the file; the frame owns its
// units text and, through its user buffers, every cache. Frames are made by
// Class_Frame_Insert while the 2D tree is built and deleted with their
// parent (or by their file's destructor).
//
// Threads: built and deleted on the thread that builds or clears the tree;
// the conversions, Get_Pos_D, Compare and Icon_Name only read and run on
// workers too, relying on the tree not being rebuilt meanwhile.
#pragma once

#include <cstdint>

#include "core/model/tree_2d.h"

struct Kest_Image;
struct Histogram_Head;
class Vorlan_2D_File;

// Per-pixel slots of the gradient caches: (frame, point in frame pixels,
// the frame's record) -> value, -1 missing, -2 failure.
using Frame_Pixel_Fct = int (*)(class Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
// The direction slot: a unit vector, or the zero vector.
using Frame_Direction_Fct = Vector_4 (*)(class Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
// Display builders of the two display kinds: 1 built, 0 failed, 2 (a hook)
// built and the default is to be skipped.
using Frame_Display_Fct = int (*)(class Vorlan_2D_Frame* frame);

inline constexpr int FRAME_DISPLAY_SLOTS = 32;

// Bits of the frame's window-independent flag word set at construction.
inline constexpr std::uint64_t FLAG_FRAME_NEW_A = 0x10000;
inline constexpr std::uint64_t FLAG_FRAME_NEW_B = 0x20000;
inline constexpr std::uint64_t FLAG_FRAME_MULTI_SLICE = 0x2000000;  // its file holds more than one slice

class Vorlan_2D_Frame : public Vorlan_2D {
 public:
  // [tree builder's thread] Frame of slice `slice` (z + t × slices) of record
  // `index` of `file`, below `parent` (the parent pointer is set; adding it
  // to the parent's children is the caller's: Class_Frame_Insert does).
  Vorlan_2D_Frame(Vorlan_2D* parent, Vorlan_2D_File* file, int index, int slice);
  // [tree builder's thread] Frame cut from the GPU volume: orientation 0
  // (slices along z), 1 (along y) or 2 (along x); a, b, c the volume's sizes
  // along x, y and z. Its voxel access is set by the GPU volume object.
  Vorlan_2D_Frame(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint8_t orientation, int slice, std::uint16_t a,
                  std::uint16_t b, std::uint16_t c);
  ~Vorlan_2D_Frame() override;

  // [any thread] Checks the object, then the base dump.
  void Stool(int level, int depth, std::uint8_t recurse) override;
  // [any thread] Ordering of two frames: record presence (±6), time number
  // (±4), slice number (±3), position along the normal (±2), image time,
  // then t (±1); 0 when nothing tells them apart.
  int Compare(Vorlan_2D* other) override;
  // [any thread] Tree icon by the record's image-type bits.
  const char* Icon_Name() override;
  // [gui thread] The frame's place and input in a window's database view
  // (core/view/frame_view.cpp, reached through the hooks the view installs; 0
  // without a view).
  int Resize(Vorlan_Window* window, Region_2D* area) override;
  int Interface_Click(Vorlan_Window* window, int button, Point_2D* point) override;
  int Interface_Motion(Vorlan_Window* window, int button, Point_2D* point) override;
  int Interface_Scroll(Vorlan_Window* window, int count, Point_2D* point) override;
  int Interface_Key(Vorlan_Window* window, int key, Point_2D* point) override;
  int Interface_Select(Vorlan_Window* window, Region_2D* region) override;
  int View_Resize(Vorlan_Window* window, Region_2D* area);
  int View_Click(Vorlan_Window* window, int button, Point_2D* point);
  int View_Motion(Vorlan_Window* window, int button, Point_2D* point);
  int View_Scroll(Vorlan_Window* window, int count, Point_2D* point);
  int View_Key(Vorlan_Window* window, int key, Point_2D* point);
  int View_Select(Vorlan_Window* window, Region_2D* region);

  // Frame pixels to patient coordinates. [any thread]
  // (x, y, Pos_Z + z, t): z is a depth offset from the frame's own slice.
  Point_4D Frm_2_Org(float x, float y, float z, float t);
  // (p.x, p.y, Pos_Z, Pos_T).
  Point_4D Frm_2_Org(const Point_2D& p);
  // The point as it is, tag included.
  Point_4D Frm_2_Org(const Point_4D& p);
  // The box of the eight converted corners, tag 2.
  Region_4D Frm_2_Org(const Region_4D& r);

  // Patient coordinates to frame pixels; z of the answer is the record's
  // depth index. [any thread]
  Point_4D Org_2_Frm(float x, float y, float z, float t);
  Point_4D Org_2_Frm(const Point_3D& p);  // t 0
  Point_4D Org_2_Frm(const Point_4D& p);
  Region_4D Org_2_Frm(const Region_4D& r);

  // Frame pixels to a window's drawing plane and back, by the frame's zoom
  // in that window and its rectangle there. [any thread]
  Point_2D Frm_2_Inf(const Vorlan_Window* window, const Point_2D& p);
  Region_2D Frm_2_Inf(const Vorlan_Window* window, const Region_2D& r);
  Point_2D Inf_2_Frm(const Vorlan_Window* window, const Point_2D& p);
  Region_2D Inf_2_Frm(const Vorlan_Window* window, const Region_2D& r);

  // [any thread] Position of a patient point along the slice normal (Num_Z
  // for a curved record).
  float Get_Pos_D(const Point_4D* p);
  // [any thread] 1 when frame -> patient -> frame returns within 0.1 pixel.
  int Metrics_Check(const Point_4D* p);

  // [any thread] The zoom entry of the window in its display mode.
  float Zoom_Get(const Vorlan_Window* window) const;

  std::uint8_t Cuda_Frame = 0;
  std::int32_t Cuda_Orient = 0;
  Kest_Image* Image = nullptr;        // owned by the file
  std::int32_t Image_Index = 0;
  std::int32_t Slice = 0;
  Vorlan_2D_File* File = nullptr;     // not owned
  std::int32_t Image_Flag = 0;
  std::uint16_t Res_X = 0, Res_Y = 0;
  std::uint16_t Pos_Z = 0, Pos_T = 0;
  std::uint16_t Num_Z = 0, Num_T = 0;
  std::uint8_t Data_Type = 0;
  char* Pix_Units = nullptr;          // own copy, or NULL
  std::uint32_t Pix_Fill = 0;
  // Zoom per window index, by display mode (1 all children, 2 one child).
  float Zoom[WINDOW_SLOTS][3];
  float Aspect = 1.0f;
  Vector_4 Orient_H, Orient_V, Orient_D;
  Vector_4 Inc;                       // pixel spacing
  Vector_4 Size;                      // voxel size
  float Rescale_Intercept = 0.0f, Rescale_Slope = 1.0f;
  float GLI_Min = 0.0f, GLI_Max = 0.0f;
  float Disp_Min = 0.0f, Disp_Max = 0.0f;
  Region_2D Region_Redraw{SPACE_FRAME};
  Region_2D Region_Update{SPACE_FRAME};
  // Caches: views into the frame's user buffers, NULL when to be rebuilt.
  std::uint8_t** Erase = nullptr;
  std::uint8_t* Disp_TAG = nullptr;
  std::uint32_t* Disp_GLI = nullptr;
  std::uint16_t** Work_TAG = nullptr;
  float** Work_GLI = nullptr;
  std::uint8_t** Pixel_Mask = nullptr;
  std::uint16_t** Pixel_Filtered = nullptr;
  std::uint32_t** Pixel_Gradient = nullptr;
  std::uint8_t TAG_Used[256];
  Frame_Display_Fct Fct_Update_GLI_Disp[FRAME_DISPLAY_SLOTS] = {};
  Frame_Display_Fct Fct_Update_TAG_Disp[FRAME_DISPLAY_SLOTS] = {};
  Frame_Pixel_Fct Fct_Pixel_Filtered = nullptr;
  Frame_Pixel_Fct Fct_Gradient_Amp = nullptr;
  Frame_Direction_Fct Fct_Gradient_Dir = nullptr;

  // ---- row caches, erase snapshot and dirty regions (frame_work.cpp) -----
  // Threads: one frame is worked on by one thread at a time (the dispatcher
  // hands one frame to each worker); only Work_TAG_Load enters
  // "Critical_Region". The answers are views into user buffers, valid until
  // the buffer is deleted.
  // [frame's thread] Grey rows (Res_Y rows of Res_X floats), loaded whole
  // when dropped; NULL when they cannot be made or the buffer is locked.
  float** Work_GLI_Get();
  float** Work_GLI_Load();
  void Work_GLI_Clear();
  void Work_GLI_Lock();
  void Work_GLI_Unlock();
  // [frame's thread] Label rows (label in the low byte), reloaded over
  // Region_Update (the whole frame when it is empty or just created).
  std::uint16_t** Work_TAG_Get();
  std::uint16_t** Work_TAG_Load();
  void Work_TAG_Clear();
  void Work_TAG_Lock();
  void Work_TAG_Unlock();
  // [frame's thread] The label snapshot taken at the first Erase_Get.
  std::uint8_t** Erase_Get();
  std::uint8_t** Erase_Load();
  void Erase_Lock();
  void Erase_Unlock();
  // [gui thread] Writes the snapshot back through the label-write chain.
  void Erase_Restore();
  // [any thread, inside "Critical_Region" when others may broadcast]
  Region_2D* Region_Redraw_Get() { return &Region_Redraw; }
  Region_2D* Region_Update_Get() { return &Region_Update; }
  // NULL: the whole frame; otherwise the union; then clamped to the frame.
  void Region_Redraw_Set(const Region_2D* region);
  void Region_Update_Set(const Region_2D* region);
  void Region_Redraw_Clear();
  void Region_Update_Clear();
  // [gui thread] Drops the caches named by the four frame update bits that
  // are also in the frame's window-independent update word. 1.
  int Update_A(std::uint64_t mask) override;
  // [gui thread] Reloads the label rows over the region when the record and
  // the z/t bounds concern this frame (a is the window, b the record).
  void Update_Child_A(std::uint64_t mask, void* a, void* b, Region_4D* region) override;

  // ---- histogram (frame_histogram.cpp) [frame's thread] -------------------
  // Computes and keeps a new histogram of the pixels carrying `label` (0:
  // every pixel); NULL when the buffer cannot be made. Owned by the frame.
  Histogram_Head* Histogram_Compute(std::uint8_t label);
  // The kept histogram, computed (label 0) when there is none.
  Histogram_Head* Histogram_Get();
  void Histogram_Delete();

 private:
  void Init_Common(Vorlan_2D* parent, Vorlan_2D_File* file, const char* title);
  // Ranges, units, spacing, aspect and name from the record (File is set).
  void Values_From(const Kest_Image* record, int z, int t, int index);
  void Ranges_From(const Kest_Image* record, int z, int t);
  void Spacing_From(const Kest_Image* record, int index);
};

// [any thread] The grey range a record states (its float range, else its
// integer range) and the display range a frame of it starts with (the
// record's window, else the grey range); 0 and 0 where it states none.
void Record_Stated_Ranges(const Kest_Image* record, float* grey_min, float* grey_max, float* disp_min, float* disp_max);

// [tree builder's thread] The last tree builder of the 2D database: a frame
// of slice `slice` of record `index`, appended to `parent`, then update
// 0xF000000 raised for it in every window. 1; 0 when an argument is missing,
// the record does not exist or the child array cannot grow. `class_id` is not
// used.
int Class_Frame_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t class_id, int index, int slice);

// [tree builder's thread] Fills the slots of a frame of an image record
// (voxel access, display builder defaults, gradient slots) and installs the
// frames' dirty-region functions into the change broadcaster once.
void Frame_Slots_Fill(Vorlan_2D_Frame* frame);
// [gui thread, start-up] Installs the frames' dirty-region functions into
// the change broadcaster (Model_Frame_Regions_Set); Frame_Slots_Fill does it
// once by itself.
void Frame_Regions_Install();

// Voxel access of a frame of an image record [frame's thread]: grey read
// (GLI_MISSING outside), label read (0 outside) and label write (1 changed,
// 0 nothing to do or locked label, -1 refused by the undo recorder).
float Class_Frame_GLI_Get(Vorlan_2D* frame, Kest_Image* record, Vector_4* point);
std::uint8_t Class_Frame_TAG_Get(Vorlan_2D* frame, Kest_Image* record, Vector_4* point);
int Class_Frame_TAG_Set(Vorlan_2D* frame, Kest_Image* record, Vector_4* point, std::uint8_t label);

// Default display builders (slot 0) [gui thread]: rebuild Disp_GLI / Disp_TAG
// over Region_Update (whole frame for a new buffer). 1 done, 0 failed.
int Class_Frame_Update_GLI_Disp(Vorlan_2D_Frame* frame);
int Class_Frame_Update_TAG_Disp(Vorlan_2D_Frame* frame);
// [gui thread] Slots 31 down to 1, then slot 0 unless a hook answered 2;
// 1 when every call answered non-zero.
int Fct_Callback_Update_GLI_Disp(Vorlan_2D_Frame* frame);
int Fct_Callback_Update_TAG_Disp(Vorlan_2D_Frame* frame);

// Gradient slots (frame_histogram.cpp) [frame's thread; one thread a frame].
int Class_Frame_Pixel_Filtered(Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
int Class_Frame_Gradient_Amp(Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
Vector_4 Class_Frame_Gradient_Dir(Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
// The uncached computations.
int Pixel_Filter_Compute(Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);
int Pixel_Gradient_Compute(Vorlan_2D_Frame* frame, Vector_4* point, Kest_Image* record);

// The histogram kept in user buffer 8: the header block; the tables are the
// data of its sub-buffers (one for grey frames, five for colour frames).
struct Histogram_Head {
  std::uint16_t flags = 0;      // bit 0: colour (five tables)
  std::uint16_t bin_nb = 0;     // bins of the main table
  float start = 0.0f;           // value at the lower edge of bin 0
  float bin_width = 0.0f;       // grey units; 0 for an empty range
  std::uint32_t peak = 0;
  std::uint32_t* main = nullptr;   // grey values, or luminance
  std::uint32_t* red = nullptr;    // colour: 256 bins each
  std::uint32_t* green = nullptr;
  std::uint32_t* blue = nullptr;
  std::uint32_t* maximum = nullptr;
};
inline constexpr std::uint16_t HISTOGRAM_COLOUR = 0x1;
