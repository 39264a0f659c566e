// 2D files: creation from a record list, the path comparison, and the
// destructor that takes the file's frames out of the tree before the records
// they show are freed.
#include "core/model/file_2d.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/database_store.h"
#include "core/model/file_match.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_texts.h"
#include "core/model/undo_ring.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

std::atomic<std::uint16_t> g_file_counter{0};
constexpr char kDestructor[] = "Vorlan_2D_File::~Vorlan_2D_File";

// The files alive, in no order. An array rather than a list: reading every
// file's Time then does not wait for one cache miss after the other.
std::mutex g_live_mutex;
std::vector<Vorlan_2D_File*>& Live() {
  static std::vector<Vorlan_2D_File*> live;
  return live;
}
// Files the array had no room for: while there are any, no time is known
// to be the newest.
std::size_t g_unlisted = 0;
constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);

// The five per-record arrays of a file in one zeroed block, the widest
// elements first so each array is aligned: two text lists, the shifts, the
// pixel sizes, the states. Text_A is the block; all five are NULL without
// records or memory (reported).
struct Record_Arrays {
  char** text_a = nullptr;
  char** text_b = nullptr;
  float* shift = nullptr;
  float* pixel = nullptr;
  std::uint8_t* state = nullptr;
};
constexpr std::size_t kRecordBytes = 2 * sizeof(char*) + 2 * sizeof(float) + sizeof(std::uint8_t);
static_assert(alignof(char*) >= alignof(float) && alignof(float) >= alignof(std::uint8_t));

Record_Arrays Zeroed_Record_Arrays(int n) {
  Record_Arrays a;
  if (n <= 0) return a;
  const auto count = static_cast<std::size_t>(n);
  auto* block = static_cast<unsigned char*>(std::calloc(count, kRecordBytes));
  if (block == nullptr) {
    MEMORY_ERROR_CALLOC("Text_A", n, kRecordBytes);
    return a;
  }
  a.text_a = reinterpret_cast<char**>(block);
  a.text_b = a.text_a + count;
  a.shift = reinterpret_cast<float*>(a.text_b + count);
  a.pixel = a.shift + count;
  a.state = reinterpret_cast<std::uint8_t*>(a.pixel + count);
  return a;
}

// Every walk passes by a node a worker holds locked, and what is below it;
// the destructor's walk too. A frame of ours left there must not go on
// showing freed records.
void Frames_Left_Behind(const Vorlan_2D* node, const Vorlan_2D_File* file, std::vector<Vorlan_2D_Frame*>* left) {
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = node->Child_At(i);
    if (c == nullptr) continue;
    if (c->Class_A_Get() == CLASS_2D_FRAME) {
      auto* frame = static_cast<Vorlan_2D_Frame*>(c);
      if (frame->File == file || file->Record_Index(frame->Image) >= 0) left->push_back(frame);
    }
    Frames_Left_Behind(c, file, left);
  }
}

}  // namespace

void Vorlan_2D_File_Counter_Reset() { g_file_counter = 0; }

Vorlan_2D_File::Vorlan_2D_File(const char* path, Kest_Image** records) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_File_Vorlan_2D_File, path != nullptr ? path : "");
  Class_Magic = MAGIC_FILE_2D;
  Class_B = g_file_counter.fetch_add(1);
  Path = strdup(path != nullptr ? path : "");
  if (Path == nullptr) MEMORY_ERROR_STRDUP("Path");
  char name[Generic_Name_Max];
  Get_Generic_Name(path, nullptr, name, nullptr);
  Name_Set("%s", name);
  Time = static_cast<std::int64_t>(std::time(nullptr));
  {
    const std::lock_guard lock(g_live_mutex);
    try {
      Live().push_back(this);
      live_at_ = Live().size() - 1;
    } catch (const std::bad_alloc&) {
      live_at_ = kUnlisted;
      ++g_unlisted;
    }
  }
  Records = records;
  while (Records != nullptr && Records[Record_Nb] != nullptr) ++Record_Nb;
  // One allocation instead of five for every file a read opens.
  const Record_Arrays arrays = Zeroed_Record_Arrays(Record_Nb);
  Text_A = arrays.text_a;
  Text_B = arrays.text_b;
  Record_State = arrays.state;
  Record_Shift = arrays.shift;
  Record_Pixel = arrays.pixel;
  if (Slice_Count() > 1) Class_A = FILE_2D_MULTI_SLICE;
}

Vorlan_2D_File::~Vorlan_2D_File() {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Vorlan_2D_File_Destroy_Vorlan_2D_File, Name_Get());
  if (Class_Magic != MAGIC_FILE_2D) VORLAN_CHECK(this, Vorlan_Family::File_2D, "Vorlan_2D_File::Destructor");

  // Every frame of ours goes, whatever the file is called: a frame left
  // behind would show a freed record. The walk runs inside the region so no
  // other walk sees the tree half changed; frames are collected first and
  // deleted after the walk, which must not see objects vanish under it.
  bool frames_gone = true;
  {
    Access_Guard region(kDestructor);
    if (region) {
      std::vector<Vorlan_2D_Frame*> mine;
      const std::uint16_t slot = Iterator_Init(kDestructor, nullptr);
      if (slot != 0) {
        while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0)) {
          auto* frame = static_cast<Vorlan_2D_Frame*>(node);
          if (frame->File == this || Record_Index(frame->Image) >= 0) mine.push_back(frame);
        }
        Iterator_End(slot);
      } else {
        frames_gone = false;
      }
      for (Vorlan_2D_Frame* frame : mine) {
        Vorlan_2D* parent = frame->Parent_Get_Pt();
        if (parent != nullptr) {
          parent->Child_Delete(frame);
        } else {
          delete frame;
        }
      }
      // Frames below a locked node stay (their holder is working on them):
      // they keep our records, and no longer name this file. Only a tree
      // with a node locked can hide any.
      std::vector<Vorlan_2D_Frame*> left;
      const Vorlan_2D* root = Model_2D_Store().root;
      if (root != nullptr && Vorlan_2D::Locked_Nb() != 0) Frames_Left_Behind(root, this, &left);
      if (!left.empty()) {
        for (Vorlan_2D_Frame* frame : left) frame->File = nullptr;
        frames_gone = false;
      }
    } else {
      frames_gone = false;
    }
  }
  if (frames_gone) {
    Undo_Forget_Pixels();  // pixel undo records point into these planes
    Kest_Image_Header_Free_List(hwnd, Records);
  } else {
    // The frames could not be reached: keeping the records is the lesser harm.
    Error_Fct(hwnd, Level_Warning, model_texts::Frames_Of_Could_Not_Be_Removed, kDestructor, Name_Get());
  }
  Records = nullptr;
  for (int i = 0; i < Record_Nb; ++i) {
    if (Text_A != nullptr) std::free(Text_A[i]);
    if (Text_B != nullptr) std::free(Text_B[i]);
  }
  std::free(Text_A);  // the block of all five arrays
  Text_A = Text_B = nullptr;
  Record_State = nullptr;
  Record_Shift = Record_Pixel = nullptr;
  std::free(Path);
  const std::lock_guard lock(g_live_mutex);
  std::vector<Vorlan_2D_File*>& live = Live();
  if (live_at_ == kUnlisted) {
    --g_unlisted;
  } else if (live_at_ < live.size() && live[live_at_] == this) {
    live[live_at_] = live.back();
    live[live_at_]->live_at_ = live_at_;
    live.pop_back();
  }
}

std::int64_t Vorlan_2D_File_Newest_Time() {
  const std::lock_guard lock(g_live_mutex);
  if (g_unlisted != 0) return INT64_MAX;
  std::int64_t newest = 0;
  for (const Vorlan_2D_File* file : Live())
    if (file->Time > newest) newest = file->Time;
  return newest;
}

int Vorlan_2D_File::Match(const char* path) const {
  VORLAN_CHECK(this, Vorlan_Family::File_2D, "Vorlan_2D_File::Match");
  return File_Path_Compare(Path, path);
}

int Vorlan_2D_File::Record_Index(const Kest_Image* record) const {
  if (record == nullptr || Records == nullptr) return -1;
  for (int i = 0; i < Record_Nb; ++i) {
    if (Records[i] == record) return i;
  }
  return -1;
}

long long Vorlan_2D_File::Slice_Count() const {
  long long sum = 0;
  for (int i = 0; i < Record_Nb; ++i) sum += static_cast<long long>(Records[i]->res_z) * Records[i]->res_t;
  return sum;
}
