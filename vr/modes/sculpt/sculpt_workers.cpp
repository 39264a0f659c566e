#include "vr/modes/sculpt/sculpt_workers.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/headset/headset.h"
#include "platform/os/os_thread.h"
#include "plugins/modes/common/mode_workers.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_path.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/common/vr_worker_steps.h"
#include "vr/modes/sculpt/kernels/vr_edit.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt {

// The refresh thread's word: stage bits the pages and handlers OR in beside
// Request_Refresh, taken whole by that thread.
std::uint32_t Pending_Dispatch = 0;

namespace {

using namespace std::chrono_literals;

constexpr char Unit_Thread[] = "edit_vr_thread";
constexpr char Who_Edit[] = "edit_VR: VR_Thread_Edit";
constexpr char Gpu_Label[] = "VR_Thread_Refresh";
constexpr char Trace_Stopping[] = "%s: Stopping";
constexpr char Undo_Mask[] = "Edit VR Mask%s: " STYLE_BLUE "(%s)";
constexpr char Undo_Grey[] = "Edit VR GLI%s: " STYLE_BLUE "(%s)";
constexpr char Undo_Project[] = "Project VR TAG: " STYLE_BLUE "(%s)";

// The dispatches of a stroke's start (the preview's colours freed) and end
// (the colours again), and the refresh's parts.
constexpr Dispatch_Word Stroke_Start_Code = CUDA_UPDATE_FREE | CUDA_UPDATE_COLOR;
constexpr Dispatch_Word Stroke_End_Code = CUDA_UPDATE_COLOR;
constexpr Dispatch_Word Refresh_Base = CUDA_UPDATE_REGION | CUDA_UPDATE_SHELL;
constexpr Dispatch_Word Refresh_Labels = CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Refresh_Grey = CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
constexpr Dispatch_Word Refresh_Project = CUDA_UPDATE_FULL | CUDA_UPDATE_CLIP_TAG;

// `$CUDA_EDIT_MODE`'s brush modes (low byte).
enum : std::uint8_t { Mode_Remove = 1, Mode_Fill = 2, Mode_Grey_Down = 4, Mode_Grey_Up = 8, Mode_Project = 16 };

// How long a stopping edit thread keeps trying the places left queued that
// the volume refuses for now (a surface stage under way).
constexpr std::chrono::milliseconds Left_Patience{5000};

vr_scene::Dirty_Regions dirty;

// The undo record the edit thread opened: the mode it was opened for.
std::uint8_t undo_mode = 0;

bool Empty(const Region_3D& r) { return r.x_min > r.x_max; }

// The edit thread's hand-over of a changed box: added to the current dirty
// region with its request bit in one hold, so the refresh thread never takes
// the bit without the box or the box without the bit. A box whose hold timed
// out waits here for the next pass.
struct Hand_Over {
  Region_3D box{SPACE_PATIENT};
  std::uint32_t bits = 0;
  std::uint8_t changed = 0;  // vr_scene::Changed_ bits of the box's brushes

  bool Waiting() const { return bits != 0; }
  // [region held]
  void Deliver(mode_frame::Workers& self) {
    if (bits == 0) return;
    dirty.Add(box, changed);
    self.Set(bits);
    box.Clear();
    bits = 0;
    changed = 0;
  }
};

// The stages that refresh a box whose brushes made the changes `changed`.
Dispatch_Word Changed_Stages(std::uint8_t changed) {
  Dispatch_Word code{};
  if ((changed & vr_scene::Changed_Labels) != 0) code |= Refresh_Labels;
  if ((changed & vr_scene::Changed_Grey) != 0) code |= Refresh_Grey;
  if ((changed & vr_scene::Changed_Projection) != 0) code |= Refresh_Project;
  return code;
}

// [edit worker, at its end] The box the last brushes changed, which no
// refresh worker takes any more, is refreshed here.
void Refresh_Left() {
  std::uint8_t changed = 0;
  if (!vr_scene::Take_Left(&dirty, Who_Edit, Gpu_Label, &changed)) return;
  Dispatch_Word code = Refresh_Base | Changed_Stages(changed);
  if (code.Meets(CUDA_UPDATE_FULL)) code &= ~CUDA_UPDATE_REGION;
  (void)Fct_Cuda_Dispatch(code);
}

void Vibrate() {
  const std::uint8_t haptic = vr_vars::haptic.Load(0);
  if (haptic == 0 || S.session == nullptr) return;
  const unsigned hand = vr_vars::handedness.Load(0) == 0 ? HEADSET_CONTROLLER_RIGHT : HEADSET_CONTROLLER_LEFT;
  (void)ovr_SetControllerVibration(S.session, hand, 0.0f, float(haptic) / 10.0f * VR_Edit_Factor);
}

// The mode's part of a stroke: the dispatches and the undo record at its
// ends, each brush through the GPU brush step with its changed box kept for
// the refresh worker; after a pass the box is handed over and the
// controller pulsed.
class Edit_Steps final : public vr_scene::Stroke_Steps {
 public:
  void Start(const cuda_vars::Edit_Brush& brush) override {
    (void)Fct_Cuda_Dispatch(Stroke_Start_Code);
    if (undo_started == 0) undo_started = VR_Undo_Start(brush.Mode());
  }
  void End() override {
    (void)Fct_Cuda_Dispatch(Stroke_End_Code);
    if (undo_started != 0) undo_started = VR_Undo_Stop();
  }
  bool Brush(const Matrix_4x4& at, vr_scene::Brush_Kind kind, const cuda_vars::Edit_Brush& brush) override {
    const std::uint8_t value = kind == vr_scene::Brush_Kind::Restore ? VR_EDIT_ERASE
                               : kind == vr_scene::Brush_Kind::Paint ? VR_EDIT_PAINT
                                                                     : VR_EDIT_PREVIEW;
    if (const Region_3D* changed = Cuda_VR_Edit(at, brush, value)) {
      hand_over.box.Add(*changed);
      if (value == VR_EDIT_PREVIEW) {
        hand_over.bits |= vr_request::Preview_Changed;
      } else {
        hand_over.bits |= vr_request::Edit_Changed;
        hand_over.changed = std::uint8_t(hand_over.changed | vr_scene::Changed_By(brush.Mode()));
      }
      changed_some = true;
    }
    brushed = true;
    return Cuda_VR_Edit_Deferred() == 0;
  }
  // [after a pass's brushes]
  void Pass_Done(mode_frame::Workers& self) {
    if (changed_some) {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Who_Edit);
      if (hold.Held()) hand_over.Deliver(self);
    }
    if (brushed) Vibrate();
    changed_some = false;
    brushed = false;
  }

  std::uint8_t undo_started = 0;
  Hand_Over hand_over;

 private:
  bool changed_some = false;
  bool brushed = false;
};

}  // namespace

std::uint8_t VR_Undo_Start(std::uint8_t mode) {
  if (Undo_Test() == 0) return 0;
  undo_mode = mode;
  switch (undo_mode) {
    case Mode_Remove:
    case Mode_Fill:
    case Mode_Project:
      (void)Undo_Voxel_Start_TAG();
      break;
    case Mode_Grey_Down:
    case Mode_Grey_Up:
      (void)Undo_Voxel_Start_GLI();
      break;
    default:
      break;
  }
  return 1;
}

std::uint8_t VR_Undo_Stop() {
  // The record closes in the unit it was opened in, whatever the mode is
  // now: a mode changed during the stroke left the snapshot running.
  const std::uint8_t m = undo_mode;
  undo_mode = 0;
  char size[32];
  if (m == Mode_Remove || m == Mode_Fill || m == Mode_Project) {
    Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), size);
    const int saved = m == Mode_Project ? Undo_Save_Command(3, record, Undo_Project, size)
                                        : Undo_Save_Command(3, record, Undo_Mask, m == Mode_Remove ? "-" : "+", size);
    if (saved == 0) std::free(record);
  } else if (m == Mode_Grey_Down || m == Mode_Grey_Up) {
    Undo_Cuda_GLI* record = Undo_Voxel_Stop_GLI();
    if (record == nullptr) return 0;
    (void)Int_2_Byte(Undo_Cuda_GLI_Size(record), size);
    if (Undo_Save_Command(4, record, Undo_Grey, m == Mode_Grey_Down ? "-" : "+", size) == 0) std::free(record);
  }
  return 0;
}

void VR_Thread_Edit(mode_frame::Workers& self, int index) {
  vr_scene::Worker_Start("VR_Thread_Edit", Os_Priority_Below_Normal, Unit_Thread, 126);
  vr_scene::Stroke_Queue& marks = vr_scene::Stroke_Marks();
  const vr_scene::Stroke_Queue::Taker taker(marks);
  Edit_Steps steps;
  vr_scene::Stroke_Path path;
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    const bool queued = !marks.Empty();
    if ((self.Word() & vr_request::Edit_Work) == 0 && !queued && !steps.hand_over.Waiting()) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    if ((vr_vars::menu_flag.Load(0) & vr_vars::Menu_Busy) != 0) {
      self.Pause(100ms);
      continue;
    }
    // No group, or the ray on a panel, keep a preview from brushing where
    // the brush is not; the places queued were read where it could brush
    // (without a volume they brush nothing), and what waits for them (a
    // page's step, an undo) must not wait for the ray to leave the panel.
    if (!queued && !mode_frame::Group_Set()) {
      self.Idle(index, epoch, 100ms);
      continue;
    }
    const Cuda_Flag_Word cuda(cuda_vars::flag.Load(0));
    if (!queued && cuda.Meets(CUDA_FLAG_VR_MEASURE)) {
      self.Pause(100ms);
      continue;
    }
    // The surface's buffers wait for the frame's drawing; a frame that
    // waits for room in the stroke queue draws nothing until this worker
    // made some, so its brushes do not wait for them then (nor while a
    // page's step waits for the strokes).
    if ((cuda.Meets(CUDA_FLAG_VBO_SURFACE) && !marks.Awaited()) || mode_frame::Dispatch_Running(Gpu_Label)) {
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
      vr_scene::Take_Pass(self, vr_request::Edit_Work, &take);
    }
    // The strokes' starts, brushes and ends in the order the frames queued
    // them, then the preview.
    const bool all = vr_scene::Brush_Pass(path, take, steps);
    steps.Pass_Done(self);
    // A brush the step could not make now (the surface being rebuilt):
    // tried again once the pipeline had a moment.
    if (!all) self.Pause(10ms);
  }
  // The places queued before the stop are brushed and refreshed, and a
  // stroke the close cut short keeps what it changed undoable.
  (void)vr_scene::Brush_Left(path, steps, Left_Patience);
  steps.Pass_Done(self);
  if (steps.undo_started != 0) steps.undo_started = VR_Undo_Stop();
  Refresh_Left();
  Error_Fct(hwnd, Level_Trace, Trace_Stopping, "VR_Thread_Edit");
}

void VR_Thread_Refresh(mode_frame::Workers& self, int index) {
  vr_scene::Worker_Start("VR_Thread_Refresh", Os_Priority_Lowest, Unit_Thread, 346);
  bool idle = false;
  while (self.Running()) {
    const std::uint64_t epoch = self.Epoch();
    // The first pass after the group went away still runs, so the pipeline
    // hears of it; then the thread waits for a group.
    if (!mode_frame::Group_Set()) {
      if (idle) {
        self.Idle(index, epoch, 100ms);
        continue;
      }
      idle = true;
    } else {
      idle = false;
    }
    if ((self.Word() & vr_request::Refresh_Work) == 0) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    const Cuda_Flag_Word cuda(cuda_vars::flag.Load(0));
    if (cuda.Meets(CUDA_FLAG_VBO_SURFACE) || mode_frame::Pipeline_Busy(Gpu_Label)) {
      self.Pause(10ms);
      continue;
    }
    Region_3D box;
    std::uint8_t changed = 0;
    std::uint32_t flags = 0, pending = 0;
    bool go = false;
    {
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Who_Edit);
      if (!hold.Held()) {
        self.Pause(10ms);
        continue;
      }
      // A refresh without a changed box waits for one, its bits set,
      // unless it asks for the whole volume.
      if (!Empty(dirty.box[dirty.index]) ||
          Dispatch_Word(Shared_Load(&Pending_Dispatch)).Meets(CUDA_UPDATE_FULL)) {
        dirty.Take(&box, &changed);
        flags = self.Take(vr_request::Refresh_Work);
        pending = Shared_Exchange(&Pending_Dispatch, 0u);
        go = true;
      }
    }
    if (!go) {
      self.Idle(index, epoch, 10ms);
      continue;
    }
    vr_scene::Refresh_Car_Box(box, Gpu_Label);
    Dispatch_Word code = Dispatch_Word(pending) | Refresh_Base;
    // The stages of what the box's brushes changed, in their own modes.
    if ((flags & vr_request::Edit_Changed) != 0) code |= Changed_Stages(changed);
    if (code.Meets(CUDA_UPDATE_FULL)) code &= ~CUDA_UPDATE_REGION;
    (void)Fct_Cuda_Dispatch(code);
  }
  // The box the edit thread's last brushes leave is refreshed at its own
  // end (Refresh_Left).
  Error_Fct(hwnd, Level_Trace, Trace_Stopping, "VR_Thread_Refresh");
}

}  // namespace sculpt
