// The model's second stage of Fct_Update and Fct_Redraw: window words, the
// words of the 2D objects and the dirty regions of the frames.
#include "core/model/model_stage.h"

#include <mutex>

#include "core/model/broadcast.h"
#include "core/model/iterators.h"
#include "core/model/database_store.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"

namespace {


std::mutex regions_mutex;
Model_Frame_Regions regions;

Model_Frame_Regions Regions() {
  std::lock_guard<std::mutex> lock(regions_mutex);
  return regions;
}

using Region_Fct = void (*)(Vorlan_2D*, Region_2D*);

// Every frame below `start` (itself when it is a frame) that the walk yields
// with `filter` in `window` gets the region.
void Each_Frame(const char* name, Vorlan_2D* start, const Vorlan_Window* window, std::uint8_t filter,
                Region_Fct fct, Region_2D* region) {
  if (fct == nullptr) return;
  const std::uint16_t slot = Iterator_Init(name, start);
  if (slot == 0) return;
  while (Vorlan_2D* frame = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, filter)) fct(frame, region);
  Iterator_End(slot);
}

struct Route {
  const char* iterator;
  std::uint64_t window_mask;
  std::uint64_t object_mask;
  bool update;  // Update_A/B (and the label flags) instead of Redraw
};

void Stage(const Route& route, std::uint64_t mask, void* window_arg, void* object, Region_2D* region) {
  const Broadcast_Target window_target = Broadcast_Target::From_Arg(window_arg);
  // A code reaches the objects' words as it is (8: the window-independent word).
  auto* window = static_cast<Vorlan_Window*>(window_arg);
  Window_Record* record = Window_Record_Of(window);
  if ((mask & route.window_mask) != 0 && !window_target.Is_None() && record != nullptr) {
    if (route.update) {
      Shared_Set_Bits(&record->Update_A, mask);
      Shared_Set_Bits(&record->Update_B, mask);
    } else {
      Shared_Set_Bits(&record->Redraw, mask);
    }
  }
  const Broadcast_Target object_target = Broadcast_Target::From_Arg(object);
  if ((mask & route.object_mask) == 0 || object_target.Is_None()) return;

  Vorlan_2D* target = nullptr;
  std::uint8_t mode = FLAG_MODE_SELF | FLAG_MODE_SUBTREE;
  std::uint8_t filter = 0;
  if (object_target.Is_Code()) {
    Vorlan_2D* root = Model_2D_Store().root;
    if (root == nullptr) return;
    target = root;
    filter = std::uint8_t(object_target.Code() & 0x0F);
    mode |= filter;
  } else {
    target = object_target.Object();
    if (VORLAN_CHECK(target, Vorlan_Family::Object_2D, route.iterator) == 0) return;
  }
  if (route.update) {
    target->Update_A_Set_On(mode, window, mask);
    target->Update_B_Set_On(mode, window, mask);
    if ((mask & UPDATE_DATA_TAG) != 0) target->Flag_Set_On(mode, window, UPDATE_DATA_TAG_FLAGS);
  } else {
    target->Redraw_Set_On(mode, window, mask);
  }
  const Model_Frame_Regions hooks = Regions();
  const Region_Fct fct = route.update ? hooks.update_set : hooks.redraw_set;
  if (!object_target.Is_Code() && target->Class_A_Get() == CLASS_2D_FRAME) {
    if (fct != nullptr) fct(target, region);
    return;
  }
  Each_Frame(route.iterator, target, window, filter, fct, region);
}

constexpr Route kUpdate{"Fct_Update_B", ROUTE_UPDATE_WINDOW, ROUTE_UPDATE_OBJECT, true};
constexpr Route kRedraw{"Fct_Redraw_B", ROUTE_REDRAW_WINDOW, ROUTE_REDRAW_OBJECT, false};

void Update_B(std::uint64_t mask, void* window, void* object, Region_2D* region) {
  Stage(kUpdate, mask, window, object, region);
}

void Redraw_B(std::uint64_t mask, void* window, void* object, Region_2D* region) {
  Stage(kRedraw, mask, window, object, region);
}

// The walk of Iterator_Window with its index on the stack: an iterator slot
// costs two entries of the iterators' region per broadcast, and a broadcast
// that finds the slots full would reach no window at all.
void For_Each_Window(unsigned code, const char*, void (*each)(void* window, void* context), void* context) {
  const std::uint8_t mode = std::uint8_t(code);
  for (int i = 0; i < Window_List_Count(); ++i) {
    Vorlan_Window* w = Window_List_Get(i);
    if (w == nullptr) continue;
    if ((mode & ITERATOR_WINDOW_ON) != 0 && Window_Record_Of(w)->State == 0) continue;
    each(w, context);
  }
}

}  // namespace

void Model_Frame_Regions_Set(const Model_Frame_Regions& installed) {
  std::lock_guard<std::mutex> lock(regions_mutex);
  regions = installed;
}

void Model_Stage_Install() {
  Broadcast_Stage stage;
  stage.update_b = Update_B;
  stage.redraw_b = Redraw_B;
  stage.for_each_window = For_Each_Window;
  Broadcast_Stage_Set(stage);
}
