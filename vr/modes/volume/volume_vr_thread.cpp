#include "vr/modes/volume/volume_vr_thread.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/kernels/volume_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_thread.h"
#include "plugin_api/names/vr_volume_names.h"
#include "plugins/modes/common/mode_workers.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_path.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/common/vr_worker_steps.h"
#include "vr/modes/volume/kernels/cuda_volume_edit.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"

namespace volume_vr {

namespace {

using namespace std::chrono_literals;

constexpr char Unit_Thread[] = "volume_vr_thread";
constexpr char Who_Edit[] = "edit_VR: VR_Thread_Edit";
constexpr char Who_Refresh[] = "edit_VR: VR_Thread_Refresh";
constexpr char Gpu_Label[] = "VR_Thread_Refresh";
constexpr char Undo_Mask[] = "Volume VR Mask%s: " STYLE_BLUE "(%s)";
constexpr char Undo_Grey[] = "Volume VR GLI%s: " STYLE_BLUE "(%s)";

// `$CUDA_EDIT_MODE`'s brush modes (low byte).
enum : std::uint8_t { Mode_Delete = 1, Mode_Fill = 2, Mode_Grey_Down = 4, Mode_Grey_Up = 8 };

// `$CUDA_FLAG` bits the refresh worker waits on: the colour buffer still to
// refresh, and the hold no module sets but the worker still honours.
constexpr Cuda_Flag_Word Refresh_Held = CUDA_FLAG_VBO_COLOR | CUDA_FLAG_VR_REFRESH_HOLD;

// The refresh's stages.
constexpr Dispatch_Word Stages_Refresh = CUDA_UPDATE_VOXEL;
constexpr Dispatch_Word Stages_Light = CUDA_UPDATE_LIGHT;
constexpr Dispatch_Word Stages_Labels = CUDA_UPDATE_REGION | CUDA_UPDATE_VOXEL | CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Stages_Grey =
    CUDA_UPDATE_REGION | CUDA_UPDATE_VOXEL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_FILTER;

Model_Variable v_reject(var_names::VOXEL_REJECT);

vr_scene::Dirty_Regions dirty;

// The mode the stroke's undo record was opened for: the record closes in
// the unit it was opened in, whatever the mode is at the stroke's end.
std::uint8_t undo_mode = 0;

// How long a stopping edit worker keeps trying the places left queued that
// the volume refuses for now (the work volume being replaced).
constexpr std::chrono::milliseconds Left_Patience{5000};

// 1 when a record is open for the brush mode `mode` (also for a mode that
// records nothing), 0 while undo is off.
std::uint8_t Undo_Start(std::uint8_t mode) {
  if (Undo_Test() == 0) return 0;
  undo_mode = mode;
  if (undo_mode == Mode_Delete || undo_mode == Mode_Fill) (void)Undo_Voxel_Start_TAG();
  if (undo_mode == Mode_Grey_Down || undo_mode == Mode_Grey_Up) (void)Undo_Voxel_Start_GLI();
  return 1;
}

// Saves the stroke's changes as one command; answers 0 (the flag's value).
std::uint8_t Undo_Stop() {
  const std::uint8_t m = undo_mode;
  undo_mode = 0;
  char size[32];
  if (m == Mode_Delete || m == Mode_Fill) {
    Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), size);
    if (Undo_Save_Command(3, record, Undo_Mask, m == Mode_Delete ? "-" : "+", size) == 0) std::free(record);
  } else if (m == Mode_Grey_Down || m == Mode_Grey_Up) {
    Undo_Cuda_GLI* record = Undo_Voxel_Stop_GLI();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_Cuda_GLI_Size(record), size);
    if (Undo_Save_Command(4, record, Undo_Grey, m == Mode_Grey_Down ? "+" : "-", size) == 0) std::free(record);
  }
  return 0;
}

// Editing cannot happen now: nothing to wait for but the state to change.
// The pointer on a panel or a measure keeps a preview from brushing where
// the brush is not, but not the places `queued` before: what waits for them
// (an undo on the board) must not wait for the pointer to leave.
bool Edit_Impossible(bool queued) {
  if ((vr_vars::menu_flag.Load(0) & Menu_Holds_Edits) != 0) return true;
  if ((vr_vars::edit.Load(0) & vr_vars::Edit_Level) == 0) return true;
  if (!queued && Cuda_Flag_Word(cuda_vars::flag.Load(0)).Meets(CUDA_FLAG_VR_MEASURE)) return true;
  // Without a window there is no view to place the brush in.
  return !mode_frame::Group_Set() || Window_Record_Of(vr_scene::First_Window()) == nullptr;
}

// The changed boxes of the brushes, handed to the refresh worker with its
// bit in one hold, or kept for the next pass when the hold cannot be had.
struct Hand_Over {
  Region_3D box{2};
  std::uint8_t changed = 0;  // vr_scene::Changed_ bits of the box's brushes
  bool waiting = false;

  // [region held]
  void Deliver(mode_frame::Workers& self) {
    if (!waiting) return;
    dirty.Add(box, changed);
    self.Set(Req_Volume_Changed);
    box.Clear();
    changed = 0;
    waiting = false;
  }
};

// The mode's part of a stroke: the undo record at its ends (opened in the
// mode of the stroke's start), each brush through the GPU brush step with
// its changed box kept; after a pass the box is handed over.
class Edit_Steps final : public vr_scene::Stroke_Steps {
 public:
  void Start(const cuda_vars::Edit_Brush& brush) override {
    if (undo_started == 0) undo_started = Undo_Start(brush.Mode());
  }
  void End() override {
    if (undo_started != 0) undo_started = Undo_Stop();
  }
  bool Brush(const Matrix_4x4& at, vr_scene::Brush_Kind kind, const cuda_vars::Edit_Brush& brush) override {
    const std::int8_t action = kind == vr_scene::Brush_Kind::Restore ? VOLUME_EDIT_ERASE
                               : kind == vr_scene::Brush_Kind::Paint ? VOLUME_EDIT_PAINT
                                                                     : VOLUME_EDIT_PREVIEW;
    if (const Region_3D* changed = Cuda_Volume_Edit(&at, brush, action)) {
      hand_over.box.Add(*changed);
      hand_over.changed = std::uint8_t(hand_over.changed | vr_scene::Changed_By(brush.Mode()));
      hand_over.waiting = true;
      changed_some = true;
    }
    return Cuda_Volume_Edit_Deferred() == 0;
  }
  // [after a pass's brushes]
  void Pass_Done(mode_frame::Workers& self) {
    if (!changed_some) return;
    changed_some = false;
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Who_Edit);
    if (hold.Held()) hand_over.Deliver(self);
  }

  std::uint8_t undo_started = 0;
  Hand_Over hand_over;

 private:
  bool changed_some = false;
};

// The refresh's dispatch word from the request bits and pending stages
// taken, with the stages of what the box's brushes changed (`changed`, in
// their own modes).
Dispatch_Word Refresh_Word(std::uint32_t flags, std::uint32_t pending, std::uint8_t changed) {
  Dispatch_Word code(pending);
  if ((flags & vr_request::Refresh) != 0) code |= Stages_Refresh;
  if ((flags & vr_request::View_Changed) != 0) code |= Stages_Light;
  if ((flags & Req_Volume_Changed) != 0) {
    if ((changed & vr_scene::Changed_Labels) != 0) code |= Stages_Labels;
    if ((changed & vr_scene::Changed_Grey) != 0) code |= Stages_Grey;
  }
  if (code.Meets(CUDA_UPDATE_FULL)) code &= ~CUDA_UPDATE_REGION;
  // Grey levels clipped again need their gradient again.
  if (code.Meets(CUDA_UPDATE_CLIP_GLI)) code |= CUDA_UPDATE_GRADIENT;
  return code;
}

// [edit worker, at its end] The box the last brushes changed, which no
// refresh worker takes any more, is refreshed here.
void Refresh_Left() {
  std::uint8_t changed = 0;
  if (vr_scene::Take_Left(&dirty, Who_Edit, Gpu_Label, &changed))
    (void)Fct_Cuda_Dispatch(Refresh_Word(Req_Volume_Changed, 0, changed));
}

}  // namespace

void Volume_Thread_Edit(mode_frame::Workers& self, int index) {
  vr_scene::Worker_Start("Volume_Thread_Edit", Os_Priority_Below_Normal, Unit_Thread, __LINE__);
  vr_scene::Stroke_Queue& marks = vr_scene::Stroke_Marks();
  const vr_scene::Stroke_Queue::Taker taker(marks);
  Edit_Steps steps;
  vr_scene::Stroke_Path path;
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    const bool queued = !marks.Empty();
    if (Edit_Impossible(queued)) {
      self.Idle(index, epoch, 100ms);
      continue;
    }
    if ((self.Word() & Edit_Work) == 0 && !queued && !steps.hand_over.waiting) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    // The surface's buffers wait for the frame's drawing; a frame that
    // waits for room in the stroke queue draws nothing until this worker
    // made some, so its brushes do not wait for them then.
    const bool drawing_due =
        Cuda_Flag_Word(cuda_vars::flag.Load(0)).Meets(CUDA_FLAG_VBO_SURFACE) && !marks.Awaited();
    if (drawing_due || mode_frame::Dispatch_Running(Gpu_Label)) {
      self.Pause(10ms);
      continue;
    }
    vr_scene::Pass_Take take;
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Who_Edit);
      if (!hold.Held()) {
        self.Pause(10ms);
        continue;
      }
      steps.hand_over.Deliver(self);
      vr_scene::Take_Pass(self, Edit_Work, &take);
    }
    // The strokes' starts, brushes and ends in the order the frames queued
    // them (an end is acted on whatever else the pass holds, else its undo
    // record would run on into the next stroke), then the preview.
    const bool all = vr_scene::Brush_Pass(path, take, steps);
    steps.Pass_Done(self);
    // A brush the step could not make now (the work volume replaced):
    // tried again once the pipeline had a moment.
    if (!all) self.Pause(10ms);
  }
  // The places queued before the stop are brushed and refreshed, whatever
  // held the worker back in the session, and a stroke the close cut short
  // keeps what it changed undoable.
  (void)vr_scene::Brush_Left(path, steps, Left_Patience);
  steps.Pass_Done(self);
  if (steps.undo_started != 0) steps.undo_started = Undo_Stop();
  Refresh_Left();
  Error_Fct(hwnd, Level_Trace, "Volume_Thread_Edit: Stopping");
}

void Volume_Thread_Refresh(mode_frame::Workers& self, int index) {
  vr_scene::Worker_Start("Volume_Thread_Refresh", Os_Priority_Lowest, Unit_Thread, __LINE__);
  bool without_group = false;
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    // The first pass after the group went away still runs, so the pipeline
    // hears of what was asked; then the worker waits for a group.
    if (!mode_frame::Group_Set()) {
      if (without_group) {
        self.Idle(index, epoch, 100ms);
        continue;
      }
      without_group = true;
    } else {
      without_group = false;
    }
    if ((self.Word() & Refresh_Work) == 0) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    if (Cuda_Flag_Word(cuda_vars::flag.Load(0)).Meets(Refresh_Held) || mode_frame::Dispatch_Running(Gpu_Label)) {
      self.Pause(10ms);
      continue;
    }
    Region_3D box;
    std::uint8_t changed = 0;
    std::uint32_t flags = 0, pending = 0;
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Who_Refresh);
      if (!hold.Held()) {
        self.Pause(10ms);
        continue;
      }
      dirty.Take(&box, &changed);
      flags = self.Take(Refresh_Work);
      pending = Pending_Dispatch.exchange(0);
    }
    // Cuda_Wrk_2_Car converts the box's coordinates only; the edits
    // already wrote the full-resolution volume.
    if (box.x_min <= box.x_max) vr_scene::Refresh_Car_Box(box, Gpu_Label);
    const std::uint8_t* reject = v_reject.As<std::uint8_t>();
    if (reject != nullptr && (Shared_Load(reject) & VOXEL_REJECT_CLIP) != 0) {
      if (auto clip = volume_steps::Steps().clip_to_voxels) clip();
    }
    (void)Fct_Cuda_Dispatch(Refresh_Word(flags, pending, changed));
  }
  // The box the edit worker's last brushes leave is refreshed at its own
  // end (Refresh_Left).
  Error_Fct(hwnd, Level_Trace, "Volume_Thread_Refresh: Stopping");
}

}  // namespace volume_vr
