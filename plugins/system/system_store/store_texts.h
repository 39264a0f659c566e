// Every text the write module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace store_texts {

inline constexpr char Name[] = "write";
// Script_Register hands this pointer out, which stays valid because the array has static storage.
inline constexpr char Word[] = "Write";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System Write: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Write: Variable_Get(%s)";
inline constexpr char Trace_Thread[] = "in Save_CUDA_Thread()";
inline constexpr char Trace_Base[] = "Saving files " STYLE_BLUE "%s";
inline constexpr char Trace_Where[] = "file:%s line:%d";
// Both saves pass this same name with their own __LINE__, so a traced line number may belong to
// store_gli.cpp or store_tag.cpp.
inline constexpr char Source_Name[] = "write_work";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Write commands -------------",
    STYLE_BLUE "Write: header (patient|scanner|image) (on|off)",
    STYLE_BLUE "Write: TAG [" STYLE_OBLIQUE STYLE_BLACK "mode" STYLE_BLUE STYLE_NORMAL "]",
    STYLE_BLUE "Write: GLI [" STYLE_OBLIQUE STYLE_BLACK "path" STYLE_BLUE STYLE_NORMAL "]",
    STYLE_BLUE "Write: CUDA [" STYLE_OBLIQUE STYLE_BLACK "path" STYLE_BLUE STYLE_NORMAL "]",
};
inline constexpr char Usage_Header[] = STYLE_BLUE "Write: header (patient|scanner|image) (on|off)";
// The sub-word itself counts as an argument: "TAG" alone is 1, "TAG 3" is 2, and without a mode
// Tag_Line uses Mode_Now.
inline constexpr char Usage_Tag[] = STYLE_BLUE "Write: TAG [mode]";
inline constexpr char Usage_Gli[] = STYLE_BLUE "Write: GLI [path]";

inline constexpr char Saving_Files[] = STYLE_BOLD STYLE_BLACK "Saving files:";
inline constexpr char Saving_Gli[] = STYLE_BOLD STYLE_BLACK "Saving GLI files:";
// Also reported after "Quit NOW!" or "Cancel", so it marks the end of the command, not proof that
// files were written.
inline constexpr char Done[] = STYLE_BOLD STYLE_BLACK "Done";
inline constexpr char Failed[] = STYLE_BOLD STYLE_BLACK "Failed";

// The quit and close questions (modes 1 and 2).
inline constexpr char Query_Title[] = "WARNING!";
inline constexpr char Query_Caption[] = "Data not saved.";
inline constexpr char Query_Quit[] = "Your files have not been saved.\n\nDo you really want to Quit without saving them ?";
inline constexpr char Query_Close[] =
    "Your files have not been saved.\n\nDo you really want to close this dataset\nwithout saving the associated files ?";
// The order is the meaning: Start in store_tag.cpp saves on answer 0, goes on without saving on 1
// and cancels on anything else. Choices_Close goes through the same tests and must keep the same
// order.
inline constexpr const char* Choices_Quit[] = {"Save and Quit", "Quit NOW!", "Cancel", nullptr};
inline constexpr const char* Choices_Close[] = {"Save and Close", "Close", "Cancel", nullptr};
inline constexpr char Quit_Without[] = "\t Quit without saving";
inline constexpr char Cancelled[] = "\t Cancel operation";

// Wait passes this text as Saving_Set + 2 to drop the leading tab and space, so the waiting window
// gets "Saving SCP, ...". A prefix of another length needs another offset there.
inline constexpr char Saving_Set[] = "\t Saving SCP, GLI & TAG files";
inline constexpr char Not_Started[] = "Unable to start Saving CUDA thread\n %s";
inline constexpr char Saved[] = "\t saved: 3 files";
// The %s is the base name after the "autosave" renaming, not that of the user's own set.
inline constexpr char Saved_Recovery[] = "\t recovery copy: " STYLE_BLUE "%s" STYLE_BLACK " (the saved set is kept)";
// The %s takes one of the Why_ texts below, which is why they are phrases without a capital or
// full stop. Write_Set returns them as plain pointers, with NULL meaning success.
inline constexpr char Not_Saved[] = "\t " STYLE_ERROR " the files were not saved: %s";
inline constexpr char No_Group[] =
    STYLE_WARNING " Nothing to save: no image group is loaded on the GPU (open a 3D mode first)";
inline constexpr char Why_No_Name[] = "the GPU group has no file to name them after";
inline constexpr char Why_No_Data[] = "the GPU group holds no volume";
// Covers both a node no longer in the tree and one at the same address with another UID.
inline constexpr char Why_Gone[] = "the GPU group was closed before the save began";
inline constexpr char Why_Region[] = "the data could not be locked";
// Given when the library does not open and also when its write entry cannot be bound.
inline constexpr char Why_Writer[] = "the writer of saved data could not be loaded";
inline constexpr char Why_Write[] = "writing them failed (see above)";
inline constexpr char Why_Stopped[] = "the program is ending";
// Only mode 0 gets this: an autosave returns 1 silently, and quit or close waits instead.
inline constexpr char Already_Running[] =
    STYLE_WARNING " A save is running: this one is not started";
inline constexpr char Waiting_Title[] = "Saving files";
inline constexpr char Waiting_Text[] = "Waiting for the save to end before closing";

// The GLI save.
inline constexpr char Gli_Iterator[] = "System Write: Save_GLI_Start";
// The %d counts the selected frames; with none selected, nothing is reported and Start still
// returns 1.
inline constexpr char Gli_None_Changed[] =
    " None of the " STYLE_BLUE "%d" STYLE_BLACK " selected frames are different from the original GLI images.";
inline constexpr char Gli_No_Folder[] = "Directory \"%s\" does not exist!";
inline constexpr char Gli_Title[] = "GLI path selection";
inline constexpr char Gli_Caption[] = " Saving %d frames as DICOM images.";
inline constexpr char Gli_Options[] = "Options for the selected GLI file";
// Same order as Job::option: 0 builds the sub-folders, 1 puts all files in the target.
inline constexpr const char* Gli_Option_Items[] = {"Create a sub-dir for each class of the DB",
                                                   "Place all files in the same dir", nullptr};
inline constexpr char Gli_Path_Box[] = " Path";
inline constexpr char Gli_Save[] = "Save";
inline constexpr char Gli_Cancel[] = "Cancel";
inline constexpr char Gli_Folder_Icon[] = "but_folder.tga";
inline constexpr char Gli_Pick_Title[] = "Select the target directory";
inline constexpr char Gli_Query_Title[] = "Querry";
inline constexpr char Gli_Query_Caption[] = "Invalid Directory";
inline constexpr char Gli_Query_Text[] =
    "Directory: \n\"" STYLE_BLUE "%s" STYLE_BLACK "\"\ndoes not exist!\nDo you wish to create it ?";
inline constexpr const char* Gli_No_Yes[] = {"No", "Yes", nullptr};
inline constexpr char Gli_Create_Title[] = "ERROR!";
inline constexpr char Gli_Create_Caption[] = "ERROR Creating Directory";
inline constexpr char Gli_Create_Text[] = "Unable to create: \"" STYLE_BLUE "%s" STYLE_BLACK "\"!";
inline constexpr const char* Gli_Ok[] = {"OK", nullptr};
inline constexpr char Gli_No_Dialog[] = "could not create Confirm windows";
inline constexpr char Gli_Dialog_Open[] =
    STYLE_WARNING " The GLI path selection is open: this save is not started";
inline constexpr char Gli_Progress_Title[] = "Saving GLI files";
inline constexpr char Gli_Saving[] = "Saving " STYLE_BLUE "%d" STYLE_BLACK " GLI files";
// The number is the frame's place in the list, from 1. If frame 2 is skipped, the next one still
// shows [3].
inline constexpr char Gli_Saving_One[] = "[%d] Saving GLI " STYLE_BLUE "%s";
// The path ends at the level that failed: for target /out/ and parents A then B, a failure at B
// shows /out/A/B/.
inline constexpr char Gli_No_Dir[] = STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLACK " Unable to create dir " STYLE_BLUE "%s";
inline constexpr char Gli_Frame_Gone[] = STYLE_WARNING " Frame %d was closed before it was saved";
// Counts frames taken up, not files written: a stop before the fourth frame gives 3, even if one
// of those was skipped and Gli_Written then says 2.
inline constexpr char Gli_Aborted[] = "File save Aborted after " STYLE_BLUE "%d" STYLE_BLACK " files";
// Written count first, then the total; anything short of the total, such as 4 of 5, is followed by
// Failed.
inline constexpr char Gli_Written[] = "\t saved: %d of %d files";
inline constexpr char Gli_Running[] = STYLE_WARNING " A GLI save is running: this one is not started";
inline constexpr char Gli_Not_Started[] = "Unable to start GLI saving thread\n %s";

}  // namespace store_texts
