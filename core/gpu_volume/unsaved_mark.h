// The unsaved mark of the GPU volume: CUDA_FLAG_UNSAVED_TAG (labels) and
// CUDA_FLAG_UNSAVED_GLI (grey levels) of `$CUDA_FLAG` say that the volume
// on the device holds work its saved set does not give back. The write
// module reads it: the quit and close questions are asked and the
// autosave's recovery copy is written only while it is set, and a whole
// save clears it.
//
// One rule for every road: whatever changes the labels or the grey levels
// a save writes raises the mark here, on the device or through the host
// copies, as a stroke, its undo or redo, or a step over the whole volume
// that a user applies. What makes the volume from what is on disk or in the
// images raises nothing (the load stage with its host copies, a saved set or
// the frames, the reslice), and neither do the filter and the threshold:
// every load runs them again from the settings of the set's state script,
// so the labels they make are given back by the set as much as its
// settings are.
//
// Threads: [any thread]; each change of the word is one read-modify-write
// (core/model/shared_word.h). Without the GPU module's variables (no word
// bound) every call does nothing and answers none.
#pragma once

#include <cstdint>

#include "core/model/pipeline_words.h"

// An edit changed `parts` of the GPU volume (CUDA_FLAG_UNSAVED_TAG,
// CUDA_FLAG_UNSAVED_GLI or both; other bits are not taken) and its host
// copies hold the change already (a 2D stroke's upload, the pixel undo):
// the mark is raised in `flag`, a `$CUDA_FLAG` word (NULL: the bound one).
void Cuda_Unsaved_Raise(Cuda_Flag_Word parts, std::uint32_t* flag = nullptr);

// As Cuda_Unsaved_Raise for an edit made on the device: the host copies of
// those parts are due as well (CUDA_FLAG_HOST_TAG, CUDA_FLAG_HOST_GLI), in
// the same change of the word.
void Cuda_Device_Edited(Cuda_Flag_Word parts, std::uint32_t* flag = nullptr);

// The parts marked now.
Cuda_Flag_Word Cuda_Unsaved_Now();

// [a save of the set the user keeps] Clears the mark and answers the parts
// it held. The save takes it before it copies the volume from the device,
// so that an edit made while the save writes raises it again and is asked
// about at the next quit; a save that fails gives the parts back
// (Cuda_Unsaved_Raise).
Cuda_Flag_Word Cuda_Unsaved_Take();
