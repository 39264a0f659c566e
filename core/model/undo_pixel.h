// Pixel undo records: while an editing operation runs, the recorders collect
// every label (TAG) or grey-level value (GLI) it changes; Stop hands back
// one payload that Undo_Save_Command keeps as one command of the ring.
//
// Calling order of an operation: Start; Record once per change, before the
// change is written (Record answers 1 without recording when nothing
// records, so editors call it unconditionally); Stop; then, for a payload
// that is not NULL, Undo_Save_Command with kind 0 (TAG) or 1 (GLI).
//
// Threads: Start and Stop run on the thread that runs the whole operation,
// before its workers start and after they end. Record may come from any
// thread: each worker of a dispatcher job (its id in `$COMPUTER_THREAD_ID`)
// writes a list of its own; every other thread shares one locked list.
// The payload lists each worker's records in the table's order, the shared
// list last.
//
// Size: a recording is bounded by `$UNDO_SIZE` bytes. When it grows beyond,
// the "Undo Overflow" question (Undo_Overflow_Ask) is asked on the GUI
// thread, never while the undo mutex is held, by one recording thread at a
// time. Abort refuses every further Record; the changes recorded so far are
// put back when the recording ends (Stop, or the next Start), after the
// workers have written their last value. Continue either goes on (the limit
// was raised) or drops the recording and empties the undo ring.
//
// Labels: undo and redo write back exactly the bits that were recorded: the
// whole byte by default, or only the bits of Undo_Pixel_Mask_TAG for editors
// that own some bits of a label byte (the paint mode owns 0x1C).
#pragma once

#include <cstdint>

#include "support/utilcore/vector4.h"

// One label change (16 bytes).
struct Undo_Pixel_TAG {
  std::uint8_t* address;  // NULL ends the payload
  std::uint8_t old_label;
  std::uint8_t new_label;
  std::uint8_t mask;  // bits of the byte the record owns
  std::uint8_t unused[5];
};
static_assert(sizeof(Undo_Pixel_TAG) == 16);

// One grey-level change of 1 to 8 bytes (32 bytes).
struct Undo_Pixel_GLI {
  std::uint8_t size;
  std::uint8_t unused[7];
  void* address;  // NULL ends the payload
  std::uint8_t old_value[8];
  std::uint8_t new_value[8];
};
static_assert(sizeof(Undo_Pixel_GLI) == 32);

// One vertex displacement of a 3D geometry (32 bytes).
struct Undo_Pixel_3D {
  void* geometry;  // NULL ends the payload
  std::uint32_t vertex;
  std::uint32_t unused;
  Vector_4 displacement;
};
static_assert(sizeof(Undo_Pixel_3D) == 32);

inline constexpr int UNDO_CHUNK_RECORDS = 8192;

// [recording thread] Starts recording. 1 recording (or already recording);
// 0 when `$UNDO_NB` is 0 or the tables cannot be allocated.
int Undo_Pixel_Start_TAG();
int Undo_Pixel_Start_GLI();
// [any thread] Bits of each label byte that the following TAG records of
// this recording own (0xFF, the whole byte, after every Start).
void Undo_Pixel_Mask_TAG(std::uint8_t mask);
// [any thread] Records one change before it is written. 1 recorded or
// nothing to record; 0 refused (aborted, out of memory, or the overflow
// question could not be asked): do not make the change and stop.
int Undo_Pixel_Record_TAG(std::uint8_t* address, std::uint8_t old_label, std::uint8_t new_label);
int Undo_Pixel_Record_GLI(std::uint8_t bits, void* address, void* old_value, void* new_value);
// [recording thread] Ends the recording: the payload (malloc'd, the
// caller's until saved), or NULL when nothing was recorded, the recording
// was aborted (its changes are put back) or dropped, or memory ran out.
Undo_Pixel_TAG* Undo_Pixel_Stop_TAG();
Undo_Pixel_GLI* Undo_Pixel_Stop_GLI();
// [any thread, undo mutex held by the ring] Applies a payload backwards
// (undo non-zero) or forwards. 1 applied; 0 for NULL.
int Undo_Pixel_UndoRedo_TAG(std::uint8_t undo, void* payload);
int Undo_Pixel_UndoRedo_GLI(std::uint8_t undo, void* payload);

// The "Undo Overflow" question: 1 Abort, 0 Continue. Called on a recording
// thread with no lock of the undo system held; the default asks through the
// injected Model_Ui (Abort without one). Tests replace it.
using Undo_Overflow_Ask_Fct = int (*)();
extern Undo_Overflow_Ask_Fct Undo_Overflow_Ask;
// "Always continue, do not ask again": once set, overflows continue
// without asking for the rest of the run.
void Undo_Overflow_Always_Set(int on);
int Undo_Overflow_Always();

// Copies between the GPU volumes and their host copies, installed by the
// unit that keeps them: before a recording (GPU to host) and after an undo
// or redo (host to GPU with the merge bits 0x40 labels, 0x10 grey levels),
// given the payload just applied (Undo_Pixel_TAG records with 0x40,
// Undo_Pixel_GLI with 0x10) so that the copy can be limited to where its
// records point.
extern void (*Undo_Pixel_Car_2_Loc)();
extern void (*Undo_Pixel_Loc_2_Car)(std::uint64_t bits, const void* payload);
// Called before an undo or redo writes grey levels into the host copy, so
// that the save copy of the grey levels keeps them as they were downloaded.
extern void (*Undo_Pixel_Grey_Write)();
