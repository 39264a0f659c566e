// The GLI save ("Write: GLI"): the selected frames of the current window
// whose grey or label data differ from their source image, each written as
// a new single-frame DICOM image (core/services/frame_export.h) into a
// folder, optionally in one sub-folder per database level.
//
// One GLI save runs at a time: a second is refused while one runs (the
// frames it was given stay its own). The worker looks each frame up again
// in the 2D tree (address and UID) inside "Critical_Region" and builds its
// record there, so a frame the GUI deleted meanwhile is skipped, never read.
//
// The target folder starts as the line's argument, else $DEFAULT_FILE_PATH;
// the dialog "GLI path selection" (gli_dialog.h) confirms it and asks the
// option. A second save is refused while the dialog is open too.
#pragma once

class Vorlan_2D_Frame;

namespace store_gli {

// [gui thread, or the save's thread inside "Critical_Region"] 1 when the
// frame's grey levels or labels differ from its source image, else 0.
int Frame_Changed(Vorlan_2D_Frame* frame);

// [gui thread] 1 when the save started, nothing was to be saved or the
// user cancelled; 0 when it could not start (a save running or its dialog
// open, no dialog without a window layer, no thread).
int Start(const char* folder);

// [gui thread: quit, close] Waits for a running save, the window's
// messages kept running, and joins its thread.
void Wait();

// [gui thread, Exit] Wait.
void Shutdown();

}  // namespace store_gli
