// Texts of the messages of the core's gpu volume area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace gpu_volume_texts {

// time_slice.cpp
inline constexpr char Time_Line[] = "%-40s %7.2f ms";
// Four columns narrower than Time_Line. A name is padded to 36 columns and 12.5 prints as "
// 12.50"; a longer name is not cut but pushes the time to the right.
inline constexpr char Time_Line_Short[] = "%-36s %7.2f ms";
// Takes a string and then two size_t values, asked before free. Another integer type needs a cast,
// since %zu reads exactly a size_t.
inline constexpr char Not_Enough_GPU_Memory_Bytes_Asked[] = "Not enough GPU memory (%s: %zu bytes asked, %zu free)";

// saved_set.cpp
inline constexpr char Saved_Data_Set[] = STYLE_ERROR " Saved data set: %s " STYLE_BLUE "%s" STYLE_BLACK ": %s";
// The STYLE_ pieces are joined by literal concatenation, so they must stay macros that expand to
// string literals.
inline constexpr char Saved_Data_Set_The_State_Script[] =
    STYLE_ERROR " Saved data set: the state script " STYLE_BLUE "%s" STYLE_BLACK " was not written";
// The count comes first and the set's name second; the total of 2 is fixed in the text.
inline constexpr char Saved_Data_Set_Only_Of_The[] =
    STYLE_ERROR " Saved data set: only %d of the 2 volumes of " STYLE_BLUE "%s" STYLE_BLACK " were written, the set is kept as it was";
// The second string completes "the volume has", so it must be a noun phrase and not a sentence.
inline constexpr char Saved_Data_Set_Not_Written[] =
    STYLE_ERROR " Saved data set: " STYLE_BLUE "%s" STYLE_BLACK " was not written, the volume has %s; the set is kept as it was";

// volume_2d.cpp
inline constexpr char In_Vorlan_2D_Volume_Vorlan_2D_Volume[] = "in Vorlan_2D_Volume::Vorlan_2D_Volume()";
inline constexpr char Out_Vorlan_2D_Volume_Vorlan_2D_Volume[] = "out Vorlan_2D_Volume::Vorlan_2D_Volume()";
// Destroy stands for the ~ of the destructor, which an identifier cannot contain.
inline constexpr char In_Vorlan_2D_Volume_Destroy_Vorlan_2D_Volume[] = "in Vorlan_2D_Volume::~Vorlan_2D_Volume()";
inline constexpr char Invalid_Frame_Class_Structure_In[] = "Invalid frame class structure in %s";
// Takes the file as a string, then the line as an int, the order in which __FILE__ and __LINE__
// are usually passed.
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char Invalid_Frame_Structure_In[] = "Invalid frame structure in %s";

// cuda_db_upload.cpp
inline constexpr char Not_Enough_GPU_Memory_Voxels[] = "Not enough GPU memory (%s: %llu voxels)";

// cuda_db_download.cpp
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";
inline constexpr char Line_Of_Memory_Error_In_Calloc[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";

// undo_crash.cpp
inline constexpr char Saving_Before_Crash_The_GPU_Group[] =
    "Saving before crash: the GPU group has no file to name the save";
inline constexpr char Saving_Before_Crash_No_Volume[] =
    "Saving before crash: the GPU group holds no volume to save; the saved set " STYLE_BLUE "%s" STYLE_BLACK
    " is kept as it was";
// Takes no argument, unlike the message before it, which needs the set's name.
inline constexpr char Saving_Before_Crash_Older_Labels[] =
    "Saving before crash: the GPU could not be read; the labels saved are those of its last copy to memory";
// Boxes: plain text.
inline constexpr char Saved_Beside_The_Set[] =
    "Your data were saved, but not as a set the program can load\nagain: the volume has %s.\n \nThey are "
    "beside your saved set, in\n%s (.scp, .gli, .tag).\nThe saved set was kept as it was.";
// The second string is a base name without extension, because the text lists the three extensions
// after it.
inline constexpr char Saved_In_The_User_Folder[] =
    "Your data could not be saved beside your images:\n%s\n \nThey were saved in your user folder instead:\n"
    "%s (.scp, .gli, .tag).\nAny saved set beside your images was kept as it was.";
// The order is the reverse of what the cause-first boxes use: base name first, then the warnings,
// which end the text and may run over several lines.
inline constexpr char Saved_With_Warnings[] =
    "Your data were saved in\n%s (.scp, .gli, .tag),\nbut not all went well:\n%s";
inline constexpr char Not_Saved[] =
    "Your data could not be saved:\n%s\n \nNothing was written; any saved set beside your images was kept as it "
    "was.";
// A clause with no capital or full stop, so it can be set inside another message; its string again
// completes "the volume has".
inline constexpr char The_Volume_Has[] = "the volume has %s, which the program cannot load again";
inline constexpr char Saving_Before_Crash_No_User_Folder[] =
    "Saving before crash: no folder for the save could be made in the user folder " STYLE_BLUE "%s";
inline constexpr char Saving_Before_Crash_Nobody_Asked[] =
    "Saving before crash: nobody can answer now (the program was told to end); saving without asking";
// Needs the set's name, whereas the message before it takes no argument.
inline constexpr char Saving_Before_Crash_Set_Kept[] =
    "Saving before crash: nobody could be asked whether to replace the saved set " STYLE_BLUE "%s" STYLE_BLACK
    "; it is kept as it was";
// The user folder's place for what could not be saved beside the images.
inline constexpr char Crash_Save_Folder[] = "crash_save/";
// The name follows STYLE_BLUE and ends the text, so no style after it is set here.
inline constexpr char Saving_Files[] = "Saving files " STYLE_BLUE "%s";
inline constexpr char In_Fct_Crash[] = "in Fct_Crash()";
inline constexpr char Crashing_Without_Saving[] = "\t Crashing without saving";
inline constexpr char Done[] = STYLE_BOLD STYLE_BLACK "Done";

// undo_voxel.cpp
inline constexpr char The_GPU_Volume_Changed_Size_X[] =
    "%s: the GPU volume changed size (%ux%ux%u to %ux%ux%u); undo snapshot dropped";
inline constexpr char Memory_Error_In_Undo[] = STYLE_WARNING " Memory error in Undo!";
inline constexpr char Undo_For_Latest_Operation_Is_Lost[] =
    STYLE_BOLD STYLE_BLACK "\t Undo for Latest operation is lost.";
// %d reads a signed int, so an unsigned or 64-bit count must be converted before it is passed.
inline constexpr char Recorded_Voxels_In_TAG_Undo_List[] = "recorded %d voxels in TAG undo list";
// The caller's label comes first, then the voxel number as an unsigned int.
inline constexpr char Voxel_Is_Outside_The_GPU_Volume[] = "%s: voxel %u is outside the GPU volume; nothing changed";

// cuda_db_buffers.cpp
inline constexpr char Invalid_Buffer_Class_Structure_In[] = "Invalid buffer class structure in %s";

}  // namespace gpu_volume_texts
