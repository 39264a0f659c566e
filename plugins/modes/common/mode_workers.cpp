#include "plugins/modes/common/mode_workers.h"

#include <chrono>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "widgets/input_state.h"

namespace mode_frame {

namespace {

using namespace std::chrono_literals;

constexpr int Key_Control = 17;

}  // namespace

std::uint32_t Locate_Bits(int flags) {
  std::uint32_t bits = Req_Locate;
  if ((flags & 0x10) != 0) bits |= Req_Left;
  if ((flags & 0x40) != 0) bits |= Req_Right;
  return bits;
}

bool Stroke_Declined() {
  Vorlan_3D_Geom* const* geom = cuda_vars::geom.Get();
  return geom == nullptr || *geom == nullptr || getkey(Key_Control) != 0;
}

bool Draw_Countdown::Use() {
  std::uint8_t c = n_.load();
  while (c != 0 && !n_.compare_exchange_weak(c, std::uint8_t(c - 1))) {
  }
  return c != 0;
}

void Draw_Countdown::Rearm(std::uint8_t draws) {
  std::uint8_t zero = 0;
  (void)n_.compare_exchange_strong(zero, draws);
}

bool Group_Set() {
  Vorlan_2D* const* g = cuda_vars::group.Get();
  return g != nullptr && Shared_Acquire(g) != nullptr;
}

bool Preview_On() { return cuda_vars::preview_mode.Load(0) != 0; }

namespace {

// Whether the pipeline's flag word holds any of `bits`, read under the GPU
// lock.
bool Flag_Meets(const char* caller, Cuda_Flag_Word bits) {
  Access_Cuda_Hold gpu_hold(caller);
  const std::uint32_t* flag = cuda_vars::flag.Get();
  return flag != nullptr && Cuda_Flag_Word(Shared_Load(flag)).Meets(bits);
}

}  // namespace

bool Pipeline_Busy(const char* caller) { return Flag_Meets(caller, CUDA_FLAG_VBO_SURFACE | CUDA_FLAG_DISPATCH); }

bool Dispatch_Running(const char* caller) { return Flag_Meets(caller, CUDA_FLAG_DISPATCH); }

bool Ready(Workers& self, int index, std::uint32_t work, bool busy, const char* caller) {
  const std::uint64_t epoch = self.Epoch();
  if (!Group_Set()) {
    self.Idle(index, epoch, 100ms);
    return false;
  }
  if ((self.Word() & work) == 0) {
    self.Idle(index, epoch, 10ms);
    return false;
  }
  if (busy || Pipeline_Busy(caller)) {
    self.Pause(10ms);
    return false;
  }
  return true;
}

void Refresh_Loop(Workers& self, int index, const Refresh& refresh) {
  bool had_group = true;
  // A grey-level refresh was taken since the last stroke end: that stroke
  // changed grey levels, which the slice frames read again with its labels.
  bool grey_in_stroke = false;
  constexpr std::uint32_t refreshes = Req_Labels | Req_Grey | Req_Colours;
  constexpr std::uint32_t work = refreshes | Req_Stroke_End;
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    if (!Group_Set()) {
      if (!had_group) {
        self.Idle(index, epoch, 100ms);
        continue;
      }
      had_group = false;
    } else {
      had_group = true;
    }
    if ((self.Word() & work) == 0) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    if (Pipeline_Busy(refresh.caller)) {
      self.Pause(10ms);
      continue;
    }
    const std::uint32_t taken = self.Take(work);
    if ((taken & Req_Grey) != 0) grey_in_stroke = true;
    if ((taken & refreshes) != 0) {
      Dispatch_Word code(refresh.pending->exchange(0));
      if ((taken & Req_Grey) != 0) {
        code |= refresh.grey_code;
      } else if ((taken & Req_Labels) != 0) {
        code |= refresh.labels_code;
      } else {
        code |= refresh.colours_code;
      }
      if (code.Meets(CUDA_UPDATE_FULL)) code &= ~CUDA_UPDATE_REGION;
      const Dispatch_Fct fct = refresh.dispatch->load();
      (void)(fct != nullptr ? fct(code) : Fct_Cuda_Dispatch(code));
      Access_Cuda_Hold gpu_hold(refresh.caller);
      if (std::uint32_t* flag = cuda_vars::flag.Get()) Shared_Clear_Bits(flag, CUDA_FLAG_EDIT_PENDING);
    }
    // Told once a stroke, after its last step's refresh (a partial run does
    // not tell them): the brushes and the threshold leave the whole host
    // label copy due, which the frames' next drawing copies. A grey stroke
    // changed the grey levels of every direction's slices through the
    // voxels it crossed, not only those of the frame it was drawn on.
    if ((taken & Req_Stroke_End) != 0) {
      Cuda_Update_DB_Frames(grey_in_stroke ? UPDATE_FRAME_GREY | UPDATE_FRAME_TAGS : UPDATE_FRAME_TAGS);
      grey_in_stroke = false;
    }
  }
}

int Brush_Workers::Start(const char* const names[3], Workers::Body mouse, Workers::Body edit, Workers::Body refresh) {
  const Workers::Body bodies[] = {mouse, edit, refresh};
  return workers_.Start(names, bodies, 3);
}

void Brush_Workers::Refresh_Body(Workers& self, int index) { Refresh_Loop(self, index, refresh_); }

}  // namespace mode_frame
