// The GPU update pipeline: one dispatch runs the stages named by the bits of
// a 32-bit word, on the caller's thread, in one fixed order that does not
// depend on the order of the bits. Stages are modules of this library with
// the same shape (binder, main function returning its milliseconds, free
// function, launch stubs of their kernels) and are listed in one table.
//
// Threads: any thread that uses the GPU may dispatch. Runs are serialised
// by a dispatch mutex held for the whole run (free runs included), so a free
// run can never release buffers that a stage on another thread is using.
// The one exception is a modal question a stage asks: the run gives the
// mutex up while it waits for the answer (Cuda_Dispatch_Released), so the
// handlers of the dialog's loop and other threads may dispatch meanwhile.
// Never dispatch while holding the GPU lock: the lock is taken inside.
#pragma once

#include <cstdint>
#include <functional>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/change_words.h"
#include "core/model/pipeline_words.h"

// Label byte bits of the GPU label volumes.
inline constexpr std::uint8_t CUDA_TAG_THRESHOLD = 0x01;
inline constexpr std::uint8_t CUDA_TAG_HOLE = 0x02;
inline constexpr std::uint8_t CUDA_TAG_FILL = 0x04;
inline constexpr std::uint8_t CUDA_TAG_PROJECT = 0x08;
inline constexpr std::uint8_t CUDA_TAG_DELETE = 0x10;
inline constexpr std::uint8_t CUDA_TAG_OPTIMIZE = 0x20;
inline constexpr std::uint8_t CUDA_TAG_OUTSIDE = 0x40;
inline constexpr std::uint8_t CUDA_TAG_PREVIEW = 0x80;

// [any GPU thread] Runs one dispatch; always 1.
int Fct_Cuda_Dispatch(Dispatch_Word word);
// [any thread] Re-evaluates the current group (`$CUDA_GROUP`): the parent
// of the first frame shown in window 0. 1 when it was set or cleared (or the
// z scale was rewritten), 0 when nothing changed or nothing can be evaluated.
int Fct_Cuda_Group();

// [any GPU thread] The catch-up after an undo or a redo: runs `word`; a
// label or grey-level word (a clip bit) after an undo that told the ring the
// box it changed (Undo_Changed_Box) runs in partial mode over that box, as
// a stroke's refresh does (the filter widens it by its reach); then the
// slice frames read their labels again (Cuda_Update_DB_Labels), and their
// grey levels too after an undo of grey levels. Always 1.
int Cuda_Undo_Catch_Up(Dispatch_Word word);

// [any thread, holding no GPU lock] The labels of the regular volume
// changed: every frame of the slice volumes reads its labels again (the
// label rows and their display are dropped) and every window draws the
// frames again. Nothing while there are no slice volumes or a headset mode
// is open (`CUDA_FLAG_VR`: its close tells them). A whole run that wrote
// labels calls it, as does the undo's catch-up; a partial run does not, and
// an editing mode calls it once its stroke's last refresh has run.
void Cuda_Update_DB_Labels();
// The same for the rows and display `word` names (UPDATE_FRAME_TAGS,
// UPDATE_FRAME_GREY or both): an undo of grey levels changes both.
void Cuda_Update_DB_Frames(Update_Word word);

// [gui thread, start-up and shutdown] Ties the pipeline into the layers
// below that call it without linking it: the undo module's GPU catch-up
// (Cuda_Undo_Catch_Up) after an undo or a redo, and the dispatch mutex among
// the locks a thread must not hold while it waits for the GUI thread
// (gpu/access/held_locks.h: the fatal path leaves it). Detach unties both
// before the library goes.
void Cuda_Dispatch_Attach();
void Cuda_Dispatch_Detach();

// [dispatching thread, inside a stage, holding no GPU lock] Calls `wait`
// (a modal question) with the dispatch mutex released and takes it back
// afterwards, raising the run's `$CUDA_FLAG` bits again. Other runs may
// start and end meanwhile, so the stage must check what it relies on (the
// current group, its device buffers) once this returns. Answers `wait`'s
// result; outside a run it simply calls `wait`.
int Cuda_Dispatch_Released(const std::function<int()>& wait);

// [any thread, holding no GPU lock] Keeps every dispatch run out for as long
// as it lives. For a step outside the pipeline that replaces the volume's
// device buffers (a rotation): a run paused between its time slices (the
// GPU lock left for a moment) still points into the old buffers. Taken
// before the GPU lock, as a run takes its own. Inside a run of this thread
// it takes nothing (the run already keeps the others out).
class Cuda_Dispatch_Exclusive {
 public:
  Cuda_Dispatch_Exclusive();
  ~Cuda_Dispatch_Exclusive();
  Cuda_Dispatch_Exclusive(const Cuda_Dispatch_Exclusive&) = delete;
  Cuda_Dispatch_Exclusive& operator=(const Cuda_Dispatch_Exclusive&) = delete;

 private:
  bool locked_ = false;
};

// The stages in run order. Each entry may carry a main function, a mask
// main function (the mask surfaces), and a free function.
enum class Cuda_Stage : int {
  Load,
  Reslice,
  DB,
  Center,
  Filter,
  Threshold,
  Holes,
  Optimize,
  ROI,
  Mask,
  Shell,
  Gradient,
  Volume,
  Light,
  Shading,
  Preview,
  Cleanup_Set,
  Cleanup_Del,
  Cleanup_Col,
  Count
};

struct Cuda_Stage_Entry {
  const char* name;                    // the main function's name, for traces
  float (*main)(Dispatch_Word* word);  // NULL: the stage is not part of this build
  float (*mask)(int index);            // the mask surface stage only
  int (*free)();                       // NULL: nothing to free
};

// [gui thread, before dispatches] Replaces a stage's entry; answers the
// previous one. A stage whose main function is missing is skipped with a
// level-11 trace naming it, so a run never pretends to have done it.
Cuda_Stage_Entry Cuda_Stage_Set(Cuda_Stage stage, const Cuda_Stage_Entry& entry);
Cuda_Stage_Entry Cuda_Stage_Get(Cuda_Stage stage);

// Times one step of a stage with device events when the trace level is 2 or
// more (traced at level 13 as "%-36s %7.2f ms"); otherwise does nothing.
class Cuda_Step_Timer {
 public:
  Cuda_Step_Timer();
  ~Cuda_Step_Timer();
  Cuda_Step_Timer(const Cuda_Step_Timer&) = delete;
  Cuda_Step_Timer& operator=(const Cuda_Step_Timer&) = delete;
  // Ends the step begun at construction or at the last Step: traces it and
  // adds it to the total.
  void Step(const char* name);
  // Traces the total at level 12 as "%-40s %7.2f ms" with name " (tot)" and
  // answers it; 0 when not timing.
  float Total(const char* stage_name);
  // Ends the step begun at construction and traces it alone at level 12 as
  // "%-40s %7.2f ms" with `name` (a step that is the whole of its work).
  void Single(const char* name);

 private:
  bool Lap(float* ms);
  bool on_ = false;
  void* start_ = nullptr;
  void* stop_ = nullptr;
  float total_ = 0.0f;
};
