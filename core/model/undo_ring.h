// The undo ring: the last edits of the data as a bounded history of
// commands, one per process. Each command owns a payload that says what one
// operation changed (pixel records, GPU voxel records); undo and redo apply
// it backwards or forwards.
//
// Threads: every operation may be called from any thread. Saves, undo, redo,
// reset and the memory count run under the undo mutex, which is the
// outermost lock of the core (then the GPU lock, then "Critical_Region").
// A wait for it that times out is reported and the operation fails: nothing
// is changed and a saved payload stays the caller's.
//
// Capacity: `$UNDO_NB` (20 when not registered), at most 40. Whenever the
// value differs from the one the ring was last laid out for, the ring is
// emptied and laid out again (values above 40 are written back as 40), so
// indices are never taken modulo a capacity the slots were not filled with.
// The owner of `$UNDO_NB` should also call Undo_Resize from its change
// callback so the reset happens at once.
//
// Memory: pixel payloads hold addresses into label planes and host copies.
// Whoever frees such memory calls Undo_Forget_Memory first; a ring that
// refers to it is emptied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/pipeline_words.h"

inline constexpr int UNDO_MAX = 40;                         // slots of the table

// Payload kinds and what an undo or redo of them answers.
enum : std::uint8_t {
  UNDO_KIND_PIXEL_TAG = 0,  // Undo_Pixel_TAG, answers 1 (labels)
  UNDO_KIND_PIXEL_GLI = 1,  // Undo_Pixel_GLI, answers 2 (grey levels)
  UNDO_KIND_PIXEL_3D = 2,   // Undo_Pixel_3D, answers 3 (geometry)
  UNDO_KIND_CUDA_TAG = 3,   // Undo_Cuda_TAG, answers 1
  UNDO_KIND_CUDA_GLI = 4,   // Undo_Cuda_GLI, answers 2
};

// One saved command, owned by the ring.
struct Undo_Datas {
  std::uint32_t id;      // running number, never reused
  std::uint32_t module;  // Vorlan_Module_Cur at save time
  char* text;            // malloc'd description
  std::uint8_t kind;
  void* payload;  // malloc'd, owned by the record
};

// [gui thread, start-up] Prepares the ring (the mutex always exists; kept
// for the host's order) and names the undo mutex among the locks a thread
// must not hold while it waits for the GUI thread.
void Undo_Create();
// [gui thread, shutdown] Undo_Reset; the mutex is named no longer.
void Undo_Cleanup();

// [any thread] Saves a command of `kind` owning `payload` (malloc'd) with a
// printf description (cut at 1,023 characters). 1 saved, the ring owns the
// payload; 0 refused (capacity 0, no memory, or the mutex timed out): the
// payload stays the caller's.
int Undo_Save_Command(std::uint8_t kind, void* payload, const char* format, ...) __attribute__((format(printf, 3, 4)));
// [any thread] Undoes the newest undoable command: 0 nothing, else 1, 2 or 3 by kind.
int Undo_Undo_Command();
// [any thread] Redoes the oldest redoable command: as Undo_Undo_Command.
int Undo_Redo_Command();
// [any thread] Commands that can be undone / redone; 0 while the capacity is 0.
int Undo_Undo_Enable();
int Undo_Redo_Enable();
// [any thread] Empties the ring (ids go on). 1, or 0 when the mutex timed out.
int Undo_Reset();
// [any thread] Lays the ring out again when `$UNDO_NB` changed (see above). 1.
int Undo_Resize();
// [any thread] The capacity `$UNDO_NB`; 0: undo is off.
int Undo_Test();
// [any thread] Payload bytes of every held command.
int Undo_Memory();
// [any thread] Text of the i-th command from the oldest, " " for an empty
// slot. The text is copied into a buffer of the calling thread, valid until
// its next call.
char* Undo_String_Command(int i);
// [any thread] Writes the ring to the log at `level` (0: 11), newest first.
void Undo_Stool_Command(int level);
// [any thread] 1 when the command the next undo would apply was saved by module `mode`.
int Undo_Querry_Next_Undo(unsigned mode, unsigned uid);

// [any thread] Sizes of payloads in bytes (end records not counted); 0 for NULL.
unsigned Undo_Pixel_Size(const Undo_Datas* data);
unsigned Undo_TAG_Size(const void* payload);
unsigned Undo_GLI_Size(const void* payload);
unsigned Undo_3D_Size(const void* payload);
unsigned Undo_Cuda_TAG_Size(const void* payload);
unsigned Undo_Cuda_GLI_Size(const void* payload);

// [any thread] Memory [begin, begin + size) is about to be freed: when a held
// pixel command refers to it, the ring is emptied. Answers 1 when it was.
int Undo_Forget_Memory(const void* begin, std::size_t size);
// [any thread] Image planes of unknown extent are about to be freed (a file
// closes): the ring is emptied when it holds any pixel command. 1 when it was.
int Undo_Forget_Pixels();

// Who applies the payloads the model does not own: the GPU copies' voxel
// records (core/gpu_volume) and the 3D side's point records. Each answers
// nonzero when it applied the payload (`undo` 1 undo, 0 redo). A record of a
// kind nobody installed is skipped with a trace line.
using Undo_Apply_Fct = int (*)(std::uint8_t undo, void* payload);
struct Undo_Appliers {
  Undo_Apply_Fct pixel_3d = nullptr;   // UNDO_KIND_PIXEL_3D
  Undo_Apply_Fct voxel_tag = nullptr;  // UNDO_KIND_CUDA_TAG
  Undo_Apply_Fct voxel_gli = nullptr;  // UNDO_KIND_CUDA_GLI
};
// [gui thread, start-up] Installs the appliers (copied).
void Undo_Appliers_Install(const Undo_Appliers& appliers);

// A part whose edits reach the ring behind the GUI thread (a headset mode,
// whose edit worker brushes a stroke frames after it was drawn and saves
// its record then) holds undo and redo while such an edit is still to be
// recorded: an undo then would take back the edit before it, and the late
// edit's record would hold both. The function answers why while undo must
// wait (a message for the user), NULL otherwise; Undo_Undo_Command and
// Undo_Redo_Command then report it as a warning and change nothing (0).
// The part's own undo waits for its edits instead of being refused.
using Undo_Hold_Fct = const char* (*)();
// [gui thread] Installs the hold (NULL removes it): a session of the part
// opens and closes.
void Undo_Hold_Install(Undo_Hold_Fct hold);

// The GPU pipeline's catch-up after an undo or redo changed the host copies:
// `stages` names what to redo. Installed by the pipeline library when it is
// part of the program; NULL (the answer of Undo_Gpu_Dispatch_Get) otherwise.
using Undo_Gpu_Dispatch_Fct = int (*)(Dispatch_Word stages);
// [gui thread, start-up]
void Undo_Gpu_Dispatch_Install(Undo_Gpu_Dispatch_Fct dispatch);
// [any thread]
Undo_Gpu_Dispatch_Fct Undo_Gpu_Dispatch_Get();

// The box of GPU voxels the last undo or redo changed, when the payload's
// applier knows it (the GPU voxel records name their voxels): inclusive
// Car voxel indices. The GPU catch-up then redoes that box only, as after a
// stroke, instead of the whole volume. Each undo and redo forgets the box of
// the one before before its payload is applied.
struct Undo_Box {
  int lo[3], hi[3];
};
// [applier, under the undo mutex]
void Undo_Changed_Box_Set(const Undo_Box& box);
// [any thread] The box of the last undo or redo; false when it gave none.
bool Undo_Changed_Box(Undo_Box* box);
// [any thread] Forgets the box (each undo and redo does so first).
void Undo_Changed_Box_Forget();

// For diagnostics and tests: the ring's indices.
struct Undo_Ring_State {
  int capacity, held, undoable, cursor, first, end;
  std::uint32_t last_id;
};
// [any thread] A copy taken under the mutex.
Undo_Ring_State Undo_State();
// [any thread] The command in slot `slot`, NULL when empty; valid until the
// ring next changes.
const Undo_Datas* Undo_Slot(int slot);
