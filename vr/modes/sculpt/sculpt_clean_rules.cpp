#include "vr/modes/sculpt/sculpt_clean_rules.h"

#include <cstdlib>
#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/pipeline_words.h"
#include "core/model/undo_ring.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/sculpt/sculpt_roi_rules.h"

namespace sculpt_clean {

namespace {

constexpr char Clean_Rules_Unit[] = "menu_cleanup";
constexpr char Clean_List_Name[] = "*Cleanup_Sel_List";
constexpr char Clean_Undo_Text[] = "Cleanup: Delete " STYLE_BLUE "(%s)";

void* Clean_Realloc(void* block, std::size_t bytes) { return std::realloc(block, bytes); }

void Clean_Memory_Error(int line, std::uint32_t wanted) {
  Error_Memory(Memory_Call::Realloc, line, Clean_Rules_Unit, Clean_List_Name, wanted, 4);
}

}  // namespace

void Clear(Selection* s) {
  std::free(s->list);
  s->list = nullptr;
  s->nb = 0;
}

int Toggle(Selection* s, std::uint32_t id, Resize_Fct resize) {
  for (std::uint32_t i = 0; i < s->nb; ++i) {
    if (s->list[i] != id) continue;
    if (s->nb == 1) {
      Clear(s);
      return 1;
    }
    std::memmove(s->list + i, s->list + i + 1, std::size_t(s->nb - i - 1) * sizeof *s->list);
    --s->nb;
    // A shrink that fails leaves the larger block, which still holds the
    // list: nothing is lost and the count is right.
    if (void* smaller = resize(s->list, std::size_t(s->nb) * sizeof *s->list)) s->list = static_cast<std::uint32_t*>(smaller);
    return 1;
  }
  // realloc leaves the old block as it was when it fails: the list stays.
  void* larger = resize(s->list, (std::size_t(s->nb) + 1) * sizeof *s->list);
  if (larger == nullptr) {
    Clean_Memory_Error(__LINE__, s->nb + 1);
    return 0;
  }
  s->list = static_cast<std::uint32_t*>(larger);
  s->list[s->nb++] = id;
  return 1;
}

int Toggle(Selection* s, std::uint32_t id) { return Toggle(s, id, Clean_Realloc); }

int Publish(const Selection& s, const char* lock, Resize_Fct resize) {
  std::uint32_t* copy = nullptr;
  if (s.nb != 0) {
    copy = static_cast<std::uint32_t*>(resize(nullptr, std::size_t(s.nb) * sizeof *copy));
    if (copy == nullptr) {
      Clean_Memory_Error(__LINE__, s.nb);
      return 0;
    }
    std::memcpy(copy, s.list, std::size_t(s.nb) * sizeof *copy);
  }
  std::uint32_t* old = copy;
  {
    const Access_Cuda_Hold hold(lock);
    std::uint32_t** list = cuda_vars::cleanup_sel_list.Get();
    std::uint32_t* nb = cuda_vars::cleanup_sel_nb.Get();
    if (list != nullptr && nb != nullptr) {
      old = *list;
      *list = copy;
      *nb = s.nb;
    }
  }
  // Without the variables (the cleanup module not loaded) no stage reads
  // a list: there is nothing to publish to, and nothing to try again.
  std::free(old);
  return 1;
}

int Publish(const Selection& s, const char* lock) { return Publish(s, lock, Clean_Realloc); }

bool Delete_Enabled(std::uint32_t selected, std::uint32_t surfaces) { return selected != 0 && selected != surfaces; }
bool Delete_Unselected_Acts(std::uint32_t selected, std::uint32_t surfaces) { return Delete_Enabled(selected, surfaces); }
bool Delete_Selected_Acts(std::uint32_t selected, std::uint32_t surfaces) { return selected != surfaces; }

bool Ray_In_Grid(const Matrix_4x4& scene, const float (&org)[3], const float (&inc)[3], const Vector_4& origin,
                 const Vector_4& end, Point_3D* grid_origin, Point_3D* grid_dir) {
  float corner[3];
  for (int k = 0; k < 3; ++k) {
    if (inc[k] == 0.0f) return false;
    corner[k] = org[k] + 0.5f * inc[k];
  }
  Matrix_4x4 back;
  if (sculpt_roi::Volume_Transform(scene, corner, inc).inverse(back) == 0) return false;
  const Vector_4 o = origin.transform(back);
  const Vector_4 e = end.transform(back);
  *grid_origin = Point_3D(SPACE_NONE, o);
  *grid_dir = Point_3D(SPACE_NONE, e - o);
  return true;
}

int Delete_With_Undo() {
  // The snapshot is a copy of the whole label volume on the device: not
  // worth taking when the ring would refuse what it finds.
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_TAG();
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_CLEANUP_DEL);
  if (!undo) return 0;
  Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
  if (record == nullptr) return 0;
  char size[Int_Text_Size];
  (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), size);
  if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, Clean_Undo_Text, size) == 1) return 1;
  std::free(record);
  return 0;
}

}  // namespace sculpt_clean
