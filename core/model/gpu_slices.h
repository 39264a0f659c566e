// The GPU volume's slices in the 2D tree: the slice volumes the pipeline
// keeps below the root (class CLASS_2D_VOLUME, one per viewing direction,
// made by gpu/dispatch/update_db.cpp from the GPU volume, never from the
// files) and the windows that show one of their frames.
//
// A window on such a frame goes on showing the GPU volume whatever happens
// to the files: adding one leaves it as it is (Database_2D_File_Add), and a
// rebuild of the tree from the files (Database_2D_Tree_Generate) carries
// the slice volumes and those windows over to the new root. The GPU volume
// stays the series it was, unless that series went with the files; then its
// slices go too and the windows show the newest file, as after a read.
//
// Threads: GUI thread; the carry runs where the rebuild does, inside
// "Critical_Region".
#pragma once

#include <cstdint>
#include <vector>

class Vorlan_2D;
class Vorlan_Window;
struct Kest_Image;

// [gui thread] Whether `window`'s current frame is a frame of a slice
// volume. The frame is only compared with the frames of the root's slice
// volumes, never read: a current frame whose file was closed is not
// touched.
[[nodiscard]] bool Database_2D_Shows_Gpu_Slice(const Vorlan_Window* window);

// [gui thread, or a thread holding the tree still] `window` shows `frame`,
// a frame of a slice volume below the root: the frame is its entry of
// $FRAME_CUR, selected, and the end of its current path (FLAG_CURRENT on the
// frame and its parents, on no other node; the yellow of the current
// window's path too when `window` is the current window). A window showing
// one frame lays out only along that path: a window that was the current
// window loses its path to the next one, so a frame given to it without the
// path was never laid out and the window stayed black.
void Gpu_Slice_Show(Vorlan_Window* window, Vorlan_2D* frame);

// What a rebuild carries from the tree it frees to the one it builds.
class Gpu_Slices_Carried {
 public:
  // [gui thread] Before the old tree is freed: takes the slice volumes that
  // still hold frames off `root` (a closed file deleted the frames of its
  // series), notes the windows showing one of their frames and what the GPU
  // volume's group ($CUDA_GROUP) holds first.
  explicit Gpu_Slices_Carried(Vorlan_2D* root);
  // Deletes the slice volumes nobody took back.
  ~Gpu_Slices_Carried();
  Gpu_Slices_Carried(const Gpu_Slices_Carried&) = delete;
  Gpu_Slices_Carried& operator=(const Gpu_Slices_Carried&) = delete;

  // [gui thread] Puts the slice volumes below the fresh `root` and those
  // windows back on their frames, with the flags each had on the old root
  // (a window shows one frame only while the root is on its current path);
  // before the files go back in, so that adding them leaves those windows.
  void Attach(Vorlan_2D* root);

  // [gui thread] Once every file is in the tree again: the group, which
  // named a node of the freed tree, is the node that now holds the record
  // and slice the old group held first (the series the GPU volume was made
  // of), or none when that series is gone. A node made of the very frames
  // of the old one takes the device's volumes over at once (the GPU area's
  // hook), so the host copies, the slice windows and the saves have a group
  // before any load stage runs, or when none does.
  void Follow_Group(Vorlan_2D* root);

 private:
  std::vector<Vorlan_2D*> volumes_;
  struct Shown {
    Vorlan_Window* window;
    Vorlan_2D* frame;
    std::uint64_t root_flags;  // the window's flag word on the old root
  };
  std::vector<Shown> shown_;
  bool group_named_ = false;  // $CUDA_GROUP named a node before the rebuild
  const Kest_Image* group_record_ = nullptr;
  int group_slice_ = 0;
};
