// Texts of the messages of the host's startup folder, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace startup_texts {

// autosave.cpp
inline constexpr char In_Main_TAG_Autosave[] = "in Main_TAG_Autosave()";
// The adjacent literals are joined at compile time, so each STYLE_ macro has to expand to a string
// literal. The number is set in blue and the unit after it returns to black.
inline constexpr char Auto_Save_TAG_Files_Min[] =
    STYLE_BOLD STYLE_BLACK "Auto Save TAG files: (" STYLE_BLUE "%d" STYLE_BLACK " min.)";
// Takes the path first and the line number second. File_Dot_Line and File_Line_Capital differ from
// it in spelling and punctuation, not in the order of their arguments.
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char Unable_To_Start_TAG_Autosave_Thread[] = STYLE_ERROR " Unable to start TAG Autosave thread";

// gl_startup.cpp
inline constexpr char Unable_To_Delete_OpenGL_Context[] = STYLE_WARNING " Unable to delete OpenGL context #%d!";
inline constexpr char OpenGL_PixelFormat_RGB_Failed_The_Program[] =
    "OpenGL_PixelFormat_RGB() failed!\nThe program Could not locate necesary graphic hardware";
// Carries its own line end, unlike the texts around it, so a caller should not add another.
inline constexpr char Status_Using_GLEW[] = "Status: Using GLEW %s\n";
inline constexpr char Warning_Support_For_Necessary_OpenGL_Extensions[] =
    STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Support for necessary OpenGL extensions missing.";

// main_loop.cpp
inline constexpr char Main_Loop_Update_Redraw[] =
    "++++++ Main_Loop: ++++ (update:%04x %04x %04x %04x), (redraw:%04x %04x %04x %04x)";
// The two words need unsigned long long arguments. A std::uint64_t is unsigned long on 64-bit
// Linux and has to be cast to match %llx.
inline constexpr char Main_Loop_B_Update_Redraw[] = "**** Main_Loop: b -> %s, update:%llx, redraw:%llx";
inline constexpr char WARINIG_WaitMessage_Failed[] =
    STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " WaitMessage() failed!";

// shutdown.cpp
inline constexpr char Reading_Startup_Script_File[] = STYLE_BOLD STYLE_BLACK "Reading Startup Script File: %s...";
// The leading dots pick up the trailing ones of a line such as Reading_Startup_Script_File, so the
// two read as the start and end of one step.
inline constexpr char Done[] = STYLE_BOLD STYLE_BLACK "...Done";
inline constexpr char Warning_Caption[] = "WARNING!";
inline constexpr char Abnormal_Termination[] = "Abnormal Termination";
// The newline between the two literals puts the question on a line of its own, below the
// statement.
inline constexpr char The_Last_Vorlanworks_Session_Terminate_Abnormaly[] =
    "The last vorlanworks session terminate abnormaly!\n" "Do you want to open the files from the last sesion?";
inline constexpr char Reading_Previous_Files[] = STYLE_BOLD STYLE_BLACK "Reading Previous Files...";
inline constexpr char In_Main_Free[] = "in Main_Free()";
inline constexpr char Calling_Ctrl_Destroy_For_All_DLL[] =
    "--------------- Calling \"Ctrl_Destroy\" for all DLL (in Main_Free) ----";
inline constexpr char Calling_Exit_For_All_DLL_In[] =
    "--------------- Calling \"Exit\" for all DLL (in Main_Free) ------------";

// startup.cpp
inline constexpr char Line_Of_Memory_Error_In_Strdup[] = "line %-4d of %s \nmemory error in strdup (var=%s)";
// Both arguments are strings: first the item that could not be copied, in blue, then the detail
// after the colon in black.
inline constexpr char Unable_To_Copy[] = STYLE_WARNING " Unable to copy " STYLE_BLUE "%s" STYLE_BLACK ": %s";
inline constexpr char Creating_The_Main_Window[] =
    "===  Creating the main window                                     ===";
inline constexpr char WARINIG_Unable_To_Create_Main_Window[] =
    STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Unable to create Main Window";
inline constexpr char Loading_Rules_Tables_Using_Registry_Path[] =
    "===  Loading Rules & Tables using registry path                   ===";
inline constexpr char Unable_To_Get_Path_From_Registry[] = "Unable to get path from registry";
inline constexpr char File_Dot_Line[] = "File:%s. Line:%d";
inline constexpr char Unable_To_Create_Dir[] = STYLE_ERROR " Unable to create dir";
inline constexpr char DICOM_Tables_Do_Not_Exist_In[] = "DICOM tables do not exist in " STYLE_BLUE "%s";
// The two strings are printed with nothing between them, so the separator has to come with one of
// them: "/a/" and "b" give "/a/b", while "/a" and "b" give "/ab".
inline constexpr char Copying_All_Files_From[] = "copying all files from: " STYLE_BLUE "%s%s";
inline constexpr char To[] = "to: " STYLE_BLUE "%s";
// First of three lines that form one message, followed by Is_More_Recent_Than_The_One and
// You_May_Want_To_Delete_The; the tabs that open the other two indent them under this one.
inline constexpr char WARNING_The_Rules_File_In[] =
    STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " The rules file in " STYLE_BLUE "%s";
inline constexpr char Is_More_Recent_Than_The_One[] =
    "\t\t" STYLE_BLACK " is more recent than the one in " STYLE_BLUE "%s";
// Takes two floating-point versions and shows two decimals, so 1.5 appears as 1.50, and versions
// that differ only in the third decimal can look equal.
inline constexpr char You_May_Want_To_Delete_The[] =
    "\t\t" STYLE_BLACK " you may want to delete the older file to force an update! (version " STYLE_BLUE "%.2f"
    STYLE_BLACK "/vs/" STYLE_BLUE "%.2f" STYLE_BLACK ")";
// The same three-line pattern as for the rules file, but the path comes in two strings, joined
// without a separator.
inline constexpr char WARNING_The_DICOM_Tables_In[] =
    STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK " The DICOM tables in " STYLE_BLUE "%s%s";
inline constexpr char Are_More_Recent_Than_The_Ones[] =
    "\t\t" STYLE_BLACK " are more recent than the ones in " STYLE_BLUE "%s";
inline constexpr char You_May_Want_To_Delete_The_Older_Directory[] =
    "\t\t" STYLE_BLACK " you may want to delete the older directory to force an update! (version " STYLE_BLUE "%.2f"
    STYLE_BLACK "/vs/" STYLE_BLUE "%.2f" STYLE_BLACK ")";
inline constexpr char Checking_DLL_Versions[] = "===  Checking DLL versions                                        ===";
inline constexpr char Error_Caption[] = "Error";
inline constexpr char Wrong_DLL_Version[] = "Wrong DLL version";
inline constexpr char Loading_All_External_DLLs[] =
    "===  Loading all external DLLs                                    ===";
inline constexpr char Looking_For_DLL_Libraries[] = STYLE_BOLD STYLE_BLACK "Looking for DLL libraries: \"%s\"...";
// Takes an int count, where its opening line Looking_For_DLL_Libraries takes a string.
inline constexpr char Done_Lib_Have_Been_Registered[] =
    STYLE_BOLD STYLE_BLACK "...Done" STYLE_NORMAL " (" STYLE_BLUE "%d" STYLE_BLACK " lib have been registered)";
inline constexpr char Registering_All_Draw_Functions[] = STYLE_BOLD STYLE_BLACK "Registering all Draw Functions...";
inline constexpr char Done_Draw_Fct_Have_Been_Registered[] =
    STYLE_BOLD STYLE_BLACK "...Done" STYLE_NORMAL " (" STYLE_BLUE "%d" STYLE_BLACK " draw fct have been registered)";
inline constexpr char Reading_Configuration_Files[] = STYLE_BOLD STYLE_BLACK "Reading Configuration Files...";
// Three strings run together to make one path: "/a/", "b" and ".scp" give "/a/b.scp".
inline constexpr char Not_Found[] = STYLE_BLACK "    Not found:" STYLE_BLUE " %s%s%s";
inline constexpr char Looking_For_Help_Files[] = STYLE_BOLD STYLE_BLACK "Looking for Help Files...";
inline constexpr char Local_Copy_At[] = "    Local copy at:" STYLE_BLUE " %s";
inline constexpr char Use_Web_Pages_At[] = "    Use Web pages at:" STYLE_BLUE " %s";
inline constexpr char WARNING_Var_Is_Undefined[] =
    STYLE_BOLD STYLE_RED "WARNING:" STYLE_BLACK " Var: " STYLE_BLUE "%s" STYLE_BLACK " is undefined!";
// Four strings, the third being the revision after "Rev-" and the last the compile date.
// Version_Banner has the same layout with the last one in parentheses, so one argument order fits
// both.
inline constexpr char Version_Compiled[] =
    STYLE_BOLD STYLE_BLACK "%s %s Rev-%s" STYLE_BLACK STYLE_NORMAL "  compiled:%s";
inline constexpr char Version_Banner[] =
    "--- " STYLE_BOLD " %s %s Rev-%s (" STYLE_BLUE "%s" STYLE_BLACK ") " STYLE_NORMAL " ---";
// The spaces are set by hand to bring the closing marks into one column; a longer or shorter title
// needs its padding changed by the same amount.
inline constexpr char Initialisation_Step_B[] = "===  Initialisation step B                                        ===";
inline constexpr char Creating_Remaining_Windows[] =
    "===  Creating remaining windows                                   ===";
inline constexpr char Opening_OpenGL_Context[] =
    "=== Opening OpenGL context                                        ===";
inline constexpr char Reading_Startup_Script[] =
    "=== Reading startup script                                        ===";
inline constexpr char Starting_The_Autosave_Thread[] =
    "=== Starting the autosave thread                                  ===";
// The name is inserted at run time, so unlike the fixed titles the closing marks move with its
// length.
inline constexpr char Reading_Crash_File[] = "=== Reading crash file %s            ===";
inline constexpr char Starting_Main_Loop[] = "=== Starting Main Loop                                            ===";
// Expects the name of what was received as text; passing a signal number to %s would be undefined
// behaviour.
inline constexpr char Received_Quitting[] = "%s received: quitting";
inline constexpr char Exiting_Main_Loop[] = "=== Exiting Main Loop                                             ===";
// The literals form a single line with its own newline. The one %s is the prefix before the colon.
inline constexpr char No_Display_Found_DISPLAY_Is_Not[] =
    "%s: no display found (DISPLAY is not set); start it in a graphical session, under Xvfb, "
    "or with VORLAN_PLATFORM=headless to run without windows\n";
inline constexpr char SIGINT_And_SIGTERM_Could_Not_Be[] =
    "%s: SIGINT and SIGTERM could not be taken over; they end the program abruptly\n";
inline constexpr char No_Window_System_Could_Be_Opened[] = "%s: no window system could be opened: %s\n";
// Takes three strings: the prefix before the colon, the display's name in quotes and the closing
// detail in parentheses. Since all have the same type, a compiler cannot notice a swapped order.
inline constexpr char Display_Lost[] =
    "%s: the display \"%s\" went away: the session is lost and the program ends; its files are offered "
    "again at the next start (%s)\n";
// However long the text is, it takes a single argument, the directory shown in quotes on the first
// line. The escaped quotes further down belong to the wording.
inline constexpr char Unable_To_Create_Scratch_Directory[] =
    "Unable to create scratch directory \"%s\" \n\n        The Program need that directory!\n\n"
    "Please make sure that the necesary permission.\n\nYou can change the location of the scratch "
    "directory with the\n\"read: scratch ...\" parameter in the vorlan_ini.scp files\n";
// Two strings describe what is needed and the third what was found; the style returns to black
// between the two blocks so that only the values are blue.
inline constexpr char Dll_Out_Of_Date[] =
    "One of the program's DLL is out of data!\n\nWe need:\n->" STYLE_BLUE " %s %s\n" STYLE_BLACK "You have:\n->"
    STYLE_BLUE " %s";
// The library's name is fixed in the text here, so the first two strings are the needed version
// and revision, not a name and a version as in Dll_Out_Of_Date.
inline constexpr char Core_Out_Of_Date[] =
    "One of the program's DLL is out of data!\n\nWe need:\n->" STYLE_BLUE " vorlan_core.dll %s (Rev-%s)\n" STYLE_BLACK
    "You have:\n->" STYLE_BLUE " %s";

// startup_options.cpp
inline constexpr char Usage_Title[] = " ----- ----- %s (version: %s Rev-%s) ----- ----- \n";
inline constexpr char Usage_Head[] = "\n --- usage: ---\n";
// Ends without a newline; Main_Print_Usage prints one after it.
inline constexpr char Usage_Line[] = " %s [-v] [-t level] [-d dir] [-p pipe_name] [-x * *] [-y * *]";
// Like the option lines below, it starts with its newline instead of ending with it, which is why
// Main_Print_Usage closes the list with two newlines of its own.
inline constexpr char Usage_Version[] = "\n\t[-v]\t   vesion, display the prog. version and date";
inline constexpr char Usage_Trace[] = "\n\t[-t *]\t   set trace level (0 to 5)";
inline constexpr char Usage_Path[] = "\n\t[-d *]\t   start path";
// The only option line with a conversion: for the program name vorlan_main it shows
// vorlan_main_crash.scp. The others are passed to fprintf as formats too, so a literal percent
// sign in them would have to be doubled.
inline constexpr char Usage_Crash[] = "\n\t[-p *]     crash file name (def: %s_crash.scp)";
inline constexpr char Usage_X[] = "\n\t[-x * *]   X position & dimentinon of window";
inline constexpr char Usage_Y[] = "\n\t[-y * *]   Y position & dimentinon of window";
inline constexpr char Unknown_Argument[] = "unknown argument (%s)\n";
// Shows the option and not the value that failed: "-t abc" is reported as (-t).
inline constexpr char Missing_Or_Bad_Value_For_Argument[] = "missing or bad value for argument (%s)\n";

// system_info.cpp
inline constexpr char System_Info[] = "===  System info                                                  ===";
// The label is padded to 14 characters, as in the two lines below, so that the three values start
// in the same column.
inline constexpr char Prog_ID[] = "Prog_ID:      %s";
inline constexpr char Prog_Date[] = "Prog_Date:    %s";
inline constexpr char Compile[] = "Compile:      %s";
inline constexpr char Computer_Info[] = "---- Computer Info: ----";
inline constexpr char File_Line_Capital[] = "File:%s Line:%d";
inline constexpr char In_GetComputerName[] = "in GetComputerName()";
// The precision cuts a long host name after 80 bytes.
inline constexpr char Computer_Name[] = "Computer Name:  %.80s";
inline constexpr char System_Name[] = "System:         %s %s";
// The 16 leading spaces stand where the lines around it have their label, which puts the version
// under the system's name.
inline constexpr char Version_Build[] = "                version %d.%d (Build %d)";
// All three conversions need unsigned arguments. With 4 processors on x86_64 and the 0 that
// Main_System_Info passes last, the line ends in "4 x 8664 (OEM ID: 0)".
inline constexpr char Processor_X_OEM_ID[] = "Processor:      %u x %u (OEM ID: %u)";

// trace_level.cpp
inline constexpr char Trace_Level[] = "Trace level: %d";
inline constexpr char Open_GL_Versions[] = "===  Open GL Versions                                             ===";
inline constexpr char Checking_DLL_Versions_System_DLLs[] =
    "===  Checking DLL versions: System DLLs                           ===";
inline constexpr char Checking_DLL_Versions_Loaded_DLLs[] =
    "===  Checking DLL versions: Loaded DLLs                           ===";

// update_passes.cpp
inline constexpr char In_Main_Update_A_Flag[] = "in  Main_Update_A(flag:%04x %04x %04x %04x)";
inline constexpr char Main_Update_A_Database_2D[] = "->  Main_Update_A(Database 2D)";
inline constexpr char Main_Update_A_Database_3D[] = "->  Main_Update_A(Database 3D)";
inline constexpr char Main_Update_A_DLL[] = "->  Main_Update_A(DLL)";
// "out" takes the place of "in" and its two spaces, so the entry and exit lines of a pass align in
// the trace.
inline constexpr char Out_Main_Update_A[] = "out Main_Update_A()";
// Expects four unsigned values of 16 bits, highest first, as Trace_Word supplies them: the word
// 0x100020003 prints as 0000 0001 0002 0003.
inline constexpr char In_Main_Update_B_Flag[] = "in  Main_Update_B(flag:%04x %04x %04x %04x)";
inline constexpr char Out_Main_Update_B[] = "out Main_Update_B()";

// log_files.cpp
inline constexpr char Unable_To_Create_Directory[] =
    "Unable to create directory: \"%s\"\nMake sure you have the necessary permisions";
inline constexpr char Error_Writing_To_Scratch_Dir[] = "Error writing to Scratch dir";

// log_sink.cpp: the level's word that opens each line on the console and in the trace file
inline constexpr char Console_Error[] = "ERROR: ";
// The console and the trace file have separate words because their padding differs: two more
// spaces here than in Console_Error. The spaces are part of each line's layout.
inline constexpr char Trace_Error[] = "ERROR:   ";
inline constexpr char Line_Warning[] = "WARNING: ";
inline constexpr char Console_Report[] = "REPORT:  ";
inline constexpr char Trace_Report[] = "REPORT: ";
inline constexpr char Console_Audit[] = "AUDIT:   ";
inline constexpr char Line_Thread[] = "THREAD:  ";
inline constexpr char Console_Errlog[] = "ERRLOG: ";
inline constexpr char Trace_Errlog[] = "ERRLOG:   ";
inline constexpr char Console_Over[] = "OVER:   ";
inline constexpr char Trace_Over[] = "OVER: ";
inline constexpr char Line_Trace[] = "TRACE:   ";
// The leading newline sets the header apart from whatever was written before it.
inline constexpr char Errlog_Header[] = "\n======== %s %s =====(%s)========\n";
// The lock's name comes first and the unasked question second; the wording tells the reader which
// answer was assumed.
inline constexpr char Query_Not_Asked_Inside[] = "Not asked inside the %s lock (taken as No): %s";

}  // namespace startup_texts
