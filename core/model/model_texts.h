// Texts of the messages of the core's model area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace model_texts {

// tree_2d_user.cpp
inline constexpr char Class_2D_Mutex_Deadlock_Class[] = "Class 2D Mutex Deadlock (%s, class:%s)";
// Takes its two strings in the same order as the deadlock text above, the class last, so a caller
// can switch between the two texts without touching the arguments.
inline constexpr char Class_2D_Mutex_Released_While_Not[] =
    "ERROR: Class 2D Mutex released while not held (%s, class:%s)";

// window_record.cpp
inline constexpr char Invalid_Window_Index_Window[] = "Invalid window index %d (window:%s)";

// file_1d.cpp
inline constexpr char In_Vorlan_1D_File_Vorlan_1D_File[] = "in Vorlan_1D_File::Vorlan_1D_File(%s)";
// The type prints as eight hexadecimal digits padded with zeros: 0x1F gives 0000001F. The
// conversion reads an unsigned int, so a wider value has to be narrowed by the caller.
inline constexpr char In_Vorlan_1D_Data_Vorlan_1D_Data_Type[] = "in Vorlan_1D_Data::Vorlan_1D_Data(type=%08X)";
// Three strings: two for the parent, joined by a colon, then the file. Swapping them still
// compiles and only shows as a misleading trace.
inline constexpr char In_Class_1D_Data_Insert_Parent_File[] = "in Class_1D_Data_Insert(parent:%s:%s, file:%s)";

// file_2d.cpp
inline constexpr char In_Vorlan_2D_File_Vorlan_2D_File[] = "in Vorlan_2D_File::Vorlan_2D_File(%s)";
inline constexpr char In_Vorlan_2D_File_Destroy_Vorlan_2D_File[] = "in Vorlan_2D_File::~Vorlan_2D_File(%s)";
// The first string opens the message and the second names whose frames stayed. The ending tells
// the reader the outcome, so this text fits only a path that really keeps the records.
inline constexpr char Frames_Of_Could_Not_Be_Removed[] = "%s: frames of %s could not be removed; its records are kept";

// module_variables.cpp
inline constexpr char You_Can_Not_Get_A_Direct[] = STYLE_WARNING " You can not get a direct value for " STYLE_BLUE "%s";
// The STYLE_ names must be macros for string literals, since only adjacent literals are joined at
// compile time; a variable in their place would not compile. The name is the last thing printed,
// so no style is set after it.
inline constexpr char For_Float_Double_Variable_Use[] =
    STYLE_BOLD STYLE_BLACK "\t\t For float & double variable use \"Fct_Variable_Get()\"";
inline constexpr char Unable_To_Get_A_Value_For[] = STYLE_WARNING " Unable to get a value for " STYLE_BLUE "%s";
// Unlike the two warnings above, text follows the name here, so STYLE_BLACK ends the blue before
// "is read only!".
inline constexpr char Variable_Is_Read_Only[] = STYLE_WARNING " Variable " STYLE_BLUE "%s" STYLE_BLACK " is read only!";
inline constexpr char Use_Fct_Variable_Value_To_Get_Its_Value[] =
    STYLE_BOLD STYLE_BLACK "\t\t Use \"Fct_Variable_Value()\" to get its value";

// database_store.h
inline constexpr char Files[] = "%s: %u files";

// user_buffers.cpp
inline constexpr char Buffer_Priority[] =
    "%s       buffer [%08X] \"" STYLE_BLUE "%s" STYLE_BLACK "\" (priority=%1X) (%s)";

// iterators.cpp
inline constexpr char In_Iterator_Cleanup[] = "In Iterator_Cleanup()";
// Reports one slot left open, by its name; the text after it in this group is for a shutdown that
// found none.
inline constexpr char Open_Iterator[] = STYLE_ERROR " Open Iterator (%s)";
inline constexpr char Iterator_Cleanup_All_Iterators_Are_Closed[] = "--> Iterator_Cleanup: All iterators are closed";
inline constexpr char No_More_Free_Iterator_Slots_For[] = STYLE_ERROR " No more free Iterator slots for (%s)!";
// One line of the slot listing that goes with the message above when Iterator_Init finds nothing
// free. The index comes first, then the name, such as Iterator[3] = ---  for a closed slot.
inline constexpr char Iterator[] = "Iterator[%d] = %s";
// The class prints as at least four hexadecimal digits, so 0x12 reads 0012. "Ignored" concerns the
// start object alone, not the request for a slot.
inline constexpr char Iterator_Init_Start_Object_Of_Unknown_Class[] =
    "Iterator_Init(%s): start object of unknown class %04X ignored";
// Iterator_End has two refusals with separate texts: this one for a number outside 1 to 255, the
// next for a slot in range that is free, as after a second Iterator_End.
inline constexpr char Iterator_End_Invalid_Iterator_Slot[] = "Iterator_End: invalid iterator slot %d";
inline constexpr char Iterator_End_Iterator_Slot_Is_Not_Open[] = "Iterator_End: iterator slot %d is not open";
inline constexpr char Iterator_Slot_Is_Not_Open[] = "Iterator: slot %d is not open";
// Belongs to the depth check of Iterator_Walk: the node is passed over as a leaf and the walk goes
// on, so a caller sees fewer objects, not an early NULL. The stack of 256 entries holds the start
// and 255 levels below it.
inline constexpr char Iterator_Tree_Deeper_Than_Levels_Branch[] =
    "Iterator (%s): tree deeper than %d levels, branch skipped";

// tree_2d.cpp
inline constexpr char In[] = "in %s(%s:%s)";
// The mask conversion reads a 64-bit unsigned long long and pads to 16 digits: 0x260000 prints as
// 0000000000260000. Passing a 32-bit value without a cast is undefined behaviour, so widen it
// first.
inline constexpr char In_Mask[] = "in %s(%s:%s, mask=%016llx)";

// frame_histogram.cpp
inline constexpr char In_Vorlan_2D_Frame_Histogram_Compute[] = "in Vorlan_2D_Frame::Histogram_Compute()";

// broadcast.cpp
inline constexpr char Redraw_Immediate[] = "%s: *********** Redraw Immediate *************";
// Eleven arguments in a fixed order: the name, four words, window, class and four signed region
// numbers. The widths are minimums and cut nothing: 0x12345 under %04X prints five digits. A
// window pointer does not match %08X and must be converted to an unsigned int.
inline constexpr char Wind_Class_Region[] = "%s: %04X %04X %04X %04X (wind:%08X) (class:%08X) (region:%d-%d,%d-%d)";
inline constexpr char Unable_To_Post_Message[] = "%s: Unable to post message [%d]";

// database_2d.cpp
inline constexpr char In_Database_2D_Cleanup[] = "in Database_2D_Cleanup()";
inline constexpr char In_Database_2D_File_Add[] = "in Database_2D_File_Add(%s)";
inline constexpr char Database_2D_File_Add_No_2D[] = "Database_2D_File_Add: no 2D %s";
// The number of arrows at the start marks the nesting of the trace: one for the bunch, two for
// what is reported within it.
inline constexpr char Database_2D_File_Add_Bunch[] = "-> Database_2D_File_Add(bunch:%d)";
inline constexpr char Database_2D_File_Add_Bunch_Is_CLOSED[] = "--> Database_2D_File_Add(bunch:%d is CLOSED!)";
inline constexpr char Database_2D_File_Add_Slice[] = "--> Database_2D_File_Add(slice:%d)";
inline constexpr char Out_Database_2D_File_Add_No_Frame[] = "out Database_2D_File_Add(no frame)";
inline constexpr char Out_Database_2D_File_Add[] = "out Database_2D_File_Add()";
inline constexpr char In_Database_2D_Tree_Generate[] = "in Database_2D_Tree_Generate()";
inline constexpr char Failed_In_Setup_For_File[] = STYLE_ERROR " Failed in setup for file %s";
inline constexpr char In_Database_2D_Free[] = "in Database_2D_Free()";

// undo_pixel.cpp
inline constexpr char Line_Of_Memory_Error_In_Var[] = "line %-4d of %s \nmemory error in %s (var=%s, dim=%dx%d)";
// Has only the line and file, without the variable and dimensions of the text above, so the two
// need different argument lists. The line number is left-justified in four columns: 87 is followed
// by two spaces.
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";
inline constexpr char Memory_Error_In_Undo[] = STYLE_WARNING " Memory error in Undo!";
// Second line of the memory warning above; the leading tab indents it under the first.
inline constexpr char Undo_For_Latest_Operation_Is_Lost[] =
    STYLE_BOLD STYLE_BLACK "\t Undo for Latest operation is lost.";
inline constexpr char Undo_Mutex_Deadlock[] = "Undo Mutex Deadlock";
inline constexpr char Operation_Aborted[] = "Operation aborted";
// This line and the next two make one sentence in three messages, so they have to be sent together
// and in this order.
inline constexpr char The_Undo_Of_This_Operation[] = STYLE_WARNING " The \"Undo\" of this operation";
// The limit is read as a 64-bit long long, already in the unit printed: pass 512 to get "> 512
// Mb", not a count of bytes. A plain int needs a cast.
inline constexpr char Would_Be_Too_Big_Mb[] = STYLE_BOLD "\t would be too big! (> %lld Mb)";
inline constexpr char We_Will_Not_Keep_It[] = STYLE_BOLD "\t We will not keep it.";

// undo_ring.cpp
inline constexpr char Undo_No_Applier_Of_Records_Is[] =
    "Undo: no applier of %s records is installed; the record is skipped";
// The text adds the parentheses itself, so the argument is the bare function name.
inline constexpr char In_Function[] = "in %s()";
inline constexpr char In_Undo_Free[] = "in Undo_Free()";
inline constexpr char Script_Nb_Undo_Data[] = "Script: Nb_Undo_Data = %d";
// The index is signed and the entry is a string that must be terminated by zero, since its length
// is not passed.
inline constexpr char Script[] = "Script[%d] = %s";

// model_ui.cpp
inline constexpr char No_Dialog_Can_Be_Shown_Answered[] = "%s: no dialog can be shown, answered as closed";
// Differs from the general text above in the answer it states, Abort instead of closed, so the two
// cannot stand in for each other.
inline constexpr char Undo_Overflow_No_Dialog_Can_Be[] = "Undo Overflow: no dialog can be shown, answered Abort";
inline constexpr char A_Progress_Window_Was_Handed_To[] =
    "A progress window was handed to the model, which has no interface to end it";

// pen_touch.cpp
inline constexpr char Found_Function[] = "    -> Found function:%c \"%s\"";
inline constexpr char Failed_To_Register[] = "    -> Failed to register %s";
// Starts with two single characters given as arguments, as does the closing "...Done" text. A zero
// character there would end the message early wherever it is handled as a C string.
inline constexpr char Looking_Touch_Input_Devices[] = "%c%cLooking touch input devices...";
inline constexpr char System_Metrics_DIGITIZER[] = "    System Metrics( DIGITIZER=%08x )";
inline constexpr char System_Does_Not_Support_Pen_Or[] = "    System does not support pen or touch.";
inline constexpr char GetModuleHandleEx_Failed[] = "GetModuleHandleEx failed!";
inline constexpr char Done[] = "%c%c...Done";

// dispatcher.cpp
inline constexpr char Line_Of_Memory_Error_In_Calloc[] =
    "line %-4d of %s \nmemory error in calloc (var=%s, dim=%lldx%lld)";
// Timeout and abandoned have separate texts because Windows treats them differently: a wait that
// times out gets nothing, while an abandoned mutex does pass to the waiter.
inline constexpr char Dispatch_Exclusion_Timeout[] = "%s: Dispatch_Exclusion timeout";
inline constexpr char Dispatch_Exclusion_Abandoned[] = "%s: Dispatch_Exclusion abandoned";
inline constexpr char Problem_In_Fct_Dispatch_TAG[] = STYLE_WARNING " Problem in Fct_Dispatch_TAG()";
// The string goes on a second line of the same message, so a long reason does not run into the
// heading.
inline constexpr char Unable_To_Start_Thread[] = "Unable to start thread\n %s";
inline constexpr char In_Fct_Dispatch_Nb_thread[] = "in Fct_Dispatch(nb_thread = %d)";
inline constexpr char Fct_Dispatch_Stack[] = "Fct_Dispatch: Stack=%s";
inline constexpr char Fct_Dispatch_Semaphore_Timeout[] = "Fct_Dispatch: Semaphore timeout";
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char Fct_Dispatch_All_Threads_Have_Started[] = "Fct_Dispatch: All threads have started";
// The index tells which thread was late, unlike the semaphore timeout above, which has no thread
// to name.
inline constexpr char Fct_Dispatch_Thread_Timeout[] = "Fct_Dispatch: Thread[%d] timeout";
inline constexpr char Fct_Dispatch_All_Threads_Are_Finished[] = "Fct_Dispatch: All threads are finished";
inline constexpr char Operation_Aborted_After_Frames[] =
    "Operation Aborted after " STYLE_BLUE "%d" STYLE_BLACK " frames";

// frame_2d.cpp
inline constexpr char Vorlan_2D_Frame_Vorlan_2D_Frame_Min_Max[] =
    "-> Vorlan_2D_Frame::Vorlan_2D_Frame() min/max: %.2f %.2f (%.2f %.2f) +++++++++++++";
inline constexpr char In_Vorlan_2D_Frame_Vorlan_2D_Frame[] = "in Vorlan_2D_Frame::Vorlan_2D_Frame()";
// The record number comes before the name of its holder; reversing the two would make %s read an
// integer as an address.
inline constexpr char Vorlan_2D_Frame_No_Record_In[] = "Vorlan_2D_Frame: no record %d in %s";
inline constexpr char Out_Vorlan_2D_Frame_Vorlan_2D_Frame[] = "out Vorlan_2D_Frame::Vorlan_2D_Frame()";
inline constexpr char In_Vorlan_2D_Frame_Vorlan_2D_Frame_CUDA[] = "in Vorlan_2D_Frame::Vorlan_2D_Frame(CUDA)";
inline constexpr char A_Frame_Of_The_GPU_Volume[] =
    "A frame of the GPU volume was made without the GPU copies attached";
inline constexpr char In_Vorlan_2D_Frame_Destroy_Vorlan_2D_Frame[] = "in Vorlan_2D_Frame::~Vorlan_2D_Frame()";
// The slice is the one integer and comes last, after the three strings laid out as in the 1D
// insert text.
inline constexpr char In_Class_Frame_Insert_Parent_File_Slice[] =
    "in Class_Frame_Insert(parent:%s:%s, file:%s, slice:%d)";

// tree_2d_stool.cpp
inline constexpr char Class_Name_Nb_child[] =
    "%s --> Class:" STYLE_BOLD "%s" STYLE_NORMAL " name:" STYLE_BOLD STYLE_BLUE "%s" STYLE_BLACK STYLE_NORMAL " (nb_child=" STYLE_BLUE "%d" STYLE_BLACK ")";
// Detail lines of the listing start with a caller's string, as the class line does, then add seven
// spaces so that they stand to the right of it.
inline constexpr char Structure_Is_Locked_Lock[] = "%s       ****** structure is locked! (lock=%d) ******";
// Four floating-point values rounded to two decimals: 0.126 prints as 0.13. Float arguments are
// promoted to double, but integers are not and need a cast.
inline constexpr char Inside[] = "%s       inside: %.2f, %.2f, %.2f, %.2f";
inline constexpr char Not_Visible[] = "%s       not visible";

// vorlan_base.cpp
inline constexpr char Vorlan_Constructor_Uid[] = "Vorlan::Constructor (uid:%u)";
inline constexpr char Vorlan_Destructor[] = "Vorlan::Destructor (%s)";
inline constexpr char Vorlan_Class_User_Get[] = "Vorlan::Class_User_Get (%s)";
inline constexpr char Vorlan_Class_User_Set[] = "Vorlan::Class_User_Set (%s)";
inline constexpr char Vorlan_Name_Set[] = "Vorlan::Name_Set (%s)";
inline constexpr char Vorlan_Title_Set[] = "Vorlan::Title_Set (%s)";
// The arrow marks it as a continuation, giving type and name where the texts above carry a single
// string.
inline constexpr char Type_Name[] = "-> type:%s, name:%s";

// root_2d.cpp
inline constexpr char In_Class_Root_Metrics_Get_Res[] = "in Class_Root_Metrics_Get_Res(%s)";
inline constexpr char In_Class_Root_Metrics_Get_Org[] = "in Class_Root_Metrics_Get_Org()";
inline constexpr char In_Class_Root_Metrics_Get_Frm[] = "in Class_Root_Metrics_Get_Frm()";

// database_1d.cpp
inline constexpr char In_Database_1D_Cleanup[] = "in Database_1D_Cleanup()";
inline constexpr char In_Database_1D_File_Add[] = "in Database_1D_File_Add(%s)";
inline constexpr char Database_1D_File_Add_No_1D[] = "Database_1D_File_Add: no 1D %s";
inline constexpr char In_Database_1D_Tree_Generate[] = "in Database_1D_Tree_Generate()";

// tree_1d.cpp
inline constexpr char In_Vorlan_1D_Flag_Get_Bit_Mask[] = "in Vorlan_1D::Flag_Get_Bit(%s:%s, mask=%016llx)";
// The four flag texts share one argument list, two strings and a 64-bit mask, so a change to one
// format has to be made at its own call only if the list stays the same.
inline constexpr char In_Vorlan_1D_Flag_Set_On_Mask[] = "in Vorlan_1D::Flag_Set_On(%s:%s, mask=%016llx)";
inline constexpr char In_Vorlan_1D_Flag_Set_Off_Mask[] = "in Vorlan_1D::Flag_Set_Off(%s:%s, mask=%016llx)";
inline constexpr char In_Vorlan_1D_Flag_Toggle_Mask[] = "in Vorlan_1D::Flag_Toggle(%s:%s, mask=%016llx)";

// data_buffer.cpp
inline constexpr char Vorlan_Buffer_Matrix_New_X_X_Bytes_Do[] =
    "Vorlan_Buffer::Matrix_New: %ux%ux%u bytes do not fit a buffer";

// frame_display.cpp
inline constexpr char In_Class_Frame_Update_GLI_Disp[] = "in Class_Frame_Update_GLI_Disp(%s)";
inline constexpr char In_Class_Frame_Update_TAG_Disp[] = "in Class_Frame_Update_TAG_Disp(%s)";

// frame_work.cpp
inline constexpr char In_Vorlan_2D_Frame_Update_A_Flag[] = "in Vorlan_2D_Frame::Update_A(%s, flag=%016llx)";
// Names one flag and its bit position, where the entry text above prints the whole mask. The
// position is a decimal index, not a mask: 0x20000 is bit 17.
inline constexpr char Vorlan_2D_Frame_Update_A_Flag_Bit[] = "Vorlan_2D_Frame::Update_A: (%s) flag=%s (bit=%d)";
inline constexpr char Out_Vorlan_2D_Frame_Update_A[] = "out Vorlan_2D_Frame::Update_A(%s)";
inline constexpr char In_Vorlan_2D_Frame_Update_Child_A_Flag[] = "in Vorlan_2D_Frame::Update_Child_A(%s, flag=%016llx)";
inline constexpr char Out_Vorlan_2D_Frame_Update_Child_A[] = "out Vorlan_2D_Frame::Update_Child_A(%s)";

}  // namespace model_texts
