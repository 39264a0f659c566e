/*
 * Copies a group's child frames into plain values, which stay comparable after the tree's nodes
 * are gone.
 */
#include "core/gpu_volume/group_frames.h"

#include "core/model/class_ids.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/tree_2d.h"

std::vector<Group_Frame> Group_Frames_Of(const Vorlan_2D* group) {
  std::vector<Group_Frame> frames;
  for (int i = 0; group != nullptr && i < group->Child_Get_Nb(); ++i) {
    const Vorlan_2D* c = group->Child_At(i);
    // The class test is what makes the downcast below valid.
    if (c == nullptr || c->Class_A_Get() != CLASS_2D_FRAME) continue;
    const auto* frame = static_cast<const Vorlan_2D_Frame*>(c);
    const Vorlan_2D_File* file = frame->File;
    // Image_Index subscripts Record_Shift: with Record_Nb 5, an index of -1 or 5 gets shift 0, and
    // the frame is still listed.
    const bool shifted = file != nullptr && file->Record_Shift != nullptr && frame->Image_Index >= 0 &&
                         frame->Image_Index < file->Record_Nb;
    frames.push_back({file != nullptr ? file->UID_Get() : 0u, frame->Image_Index, frame->Slice,
                      shifted ? file->Record_Shift[frame->Image_Index] : 0.0f});
  }
  return frames;
}
