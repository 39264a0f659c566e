// Texts of the messages of the core's services area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace services_texts {

// read_clock.cpp: the clock's lines, which tests and readers of a trace
// look for by their words.
inline constexpr char Read_Clock_Files_Read[] = "Read clock: files read %18.0f ms after the read line";
// The number is a double without decimals, padded on the left. The widths in these four texts make
// up for their different wording, so with a one-digit window number the times end within a column
// of each other.
inline constexpr char Read_Clock_First_Frame[] = "Read clock: window %d first frame %9.0f ms after the read line";
// Takes the time as a double first, then an unsigned triangle count.
inline constexpr char Read_Clock_Surface_Ready[] =
    "Read clock: surface ready %15.0f ms after the read line (%u triangles)";
inline constexpr char Read_Clock_Surface_Drawn[] = "Read clock: window %d surface drawn %7.0f ms after the read line";

// file_dialogs.cpp
inline constexpr char In_GetOpenFileName[] = STYLE_WARNING " \"%s\" in GetOpenFileName()!";
// STYLE_ names are joined to their neighbours as adjacent literals, so they must be string
// literals themselves and cannot be chosen at run time.
inline constexpr char To_Many_File_At_Once[] = STYLE_WARNING " To many file at once";
// Starts with a tab to stand as a detail line under a heading; other texts here that open with
// "\t" have the same form.
inline constexpr char You_Can_Not_Open_More_Than[] =
    STYLE_BOLD "\t You can not open more than " STYLE_BLUE "%d" STYLE_BLACK " files at once";
inline constexpr char In_Fct_File_Open[] = "in Fct_File_Open(%s)";
// Ends in a colon but has no conversion, so the name cannot be passed along with this text.
inline constexpr char This_File_Name_Can_Not_Be[] = STYLE_WARNING " This file name can not be read by a script line:";
inline constexpr char In_Fct_File_Delete[] = "in Fct_File_Delete(%s)";

// script_args.cpp
inline constexpr char Too_Many_Arguments_Max[] = STYLE_ERROR " too many arguments (%d, max %d)";

// script_expr.cpp
inline constexpr char Remainder_By_Zero[] = STYLE_ERROR " remainder by zero " STYLE_BLUE "(%s %% %s)";
inline constexpr char Expression_Nested_Too_Deeply[] = STYLE_ERROR " expression nested too deeply";

// contours.cpp
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";
inline constexpr char File_Line[] = "file:%s line:%d";
// The number comes before the place, the reverse of the file and line text above.
inline constexpr char OpenGL_Error_In[] = "OpenGL Error %d in %s";
inline constexpr char In_Contour_Thread[] = "in Contour_Thread()";
inline constexpr char Image_Locked[] = STYLE_WARNING " image locked!";
inline constexpr char Skipping[] = STYLE_BOLD "\t skipping: " STYLE_BLUE "%s";
// Two ints, then the name. STYLE_BLUE is not switched back because the name ends the text.
inline constexpr char Compute_Contour_X_For[] = "-> Compute contour %dx%d for " STYLE_BLUE "%s";
inline constexpr char Out_Contour_Thread[] = "out Contour_Thread()";
// One string followed by two ints; the texts for leaving the function take the string alone.
inline constexpr char In_Fct_Contour_Create_Frame_O_x_O_y[] = "in Fct_Contour_Create(frame:%s,o_x:%d,o_y:%d)";
inline constexpr char Out_Fct_Contour_Create_Frame_Already_Done[] = "out Fct_Contour_Create(frame:%s, already done)";
inline constexpr char Line_Of_Memory_Error_In_Calloc[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";
inline constexpr char Out_Fct_Contour_Create_Frame_Done[] = "out Fct_Contour_Create(frame:%s, done)";
inline constexpr char In_Fct_Contour_Compute[] = "in Fct_Contour_Compute()";
inline constexpr char To_Many_Groups[] = STYLE_WARNING " To many groups!";
// This and the next two texts are one sentence cut into three lines, so they read properly only in
// this order.
inline constexpr char There_Is_More_Than_One_Selected[] = STYLE_BOLD "\t There is more than one selected";
inline constexpr char Group_Of_Frames_Only_The_First[] = STYLE_BOLD "\t group of frames. Only the first";
inline constexpr char Group_Will_Be_Used[] = STYLE_BOLD "\t group will be used.";
inline constexpr char Line_Of_Memory_Error_In_Realloc[] =
    "line %-4d of %s \nmemory error in realloc (var=%s, dim=%dx%d)";
// Three ints, the last one the number of frames. The style returns to black after it because more
// words follow.
inline constexpr char Computing_Contour_Lines_X_For_Frames[] =
    "Computing Contour Lines %dx%d for " STYLE_BLUE "%d" STYLE_BLACK " frames";
// The reason goes on a line of its own, after the line break.
inline constexpr char Unable_To_Start_Contour_Thread[] = "Unable to start Contour thread\n %s";

// script_run.cpp
inline constexpr char Too_Many_Variable_Replacements_Max[] = STYLE_ERROR " too many variable replacements (max %d)";
inline constexpr char Script_Macro_Execute_Lines[] = "Script_Macro_Execute: %d lines";
// Differs from the text above only in the "_2", which tells the two apart in a trace.
inline constexpr char Script_Macro_Execute_2_Lines[] = "Script_Macro_Execute_2: %d lines";
inline constexpr char Out_Script_Read_Analyze_Key[] = "out Script_Read_Analyze(key:%s)";

// script_macros.cpp
inline constexpr char Unknown_Macro[] = "Unknown macro";
// The script's name first, then the line number as an int.
inline constexpr char Reading_Line[] = "reading:" STYLE_BLUE "%s" STYLE_BLACK ", line:" STYLE_BLUE "%d";
inline constexpr char Bad_Number_Of_Arguments[] = "bad number of arguments";
// One string and two ints; "/vs/" is plain text that sets the two numbers against each other.
inline constexpr char Vs[] =
    STYLE_BLUE "%s" STYLE_BLACK " -> (" STYLE_BLUE "%d" STYLE_BLACK " /vs/" STYLE_BLUE "%d" STYLE_BLACK ")";
// The same words exist in three forms: plain, opened by STYLE_ERROR as here, and as an indented
// detail line below. A change of wording has to be made in each.
inline constexpr char Bad_Number_Of_Arguments_Error[] = STYLE_ERROR " bad number of arguments";
inline constexpr char Reading_Script[] = STYLE_ERROR " reading script !";
inline constexpr char Bad_Number_Of_Arguments_Tab[] = STYLE_BOLD "\t bad number of arguments";
// The escaped quotes are printed, so the name appears between double quotes.
inline constexpr char Bad_Syntax_For[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLUE " bad syntax for " STYLE_BLACK "\"" "%s" "\"";
inline constexpr char Macro_Name_Longer_Than_Characters[] = STYLE_BLUE "\t macro name longer than %d characters";
inline constexpr char Variable_Name_Must_Start_With[] = STYLE_BLUE "\t variable name must start with \"@\"";
// The closing parenthesis belongs to the text, after the number.
inline constexpr char To_Many_User_Macros_Max[] =
    STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLUE " to many user macros (max=" STYLE_BLACK "%d)";
// Name first, then position; the text for executing a macro takes the same order.
inline constexpr char Assign_Macro_To_Pos[] = "Assign macro to: %s (pos=%d)";
inline constexpr char Script_Macro_Replacement[] = "Script_Macro_Replacement: %s";
inline constexpr char Executing_Macro_Pos[] = "Executing macro: %s (pos=%d)";
// Black marks the name alone, so blue has to be set again for the words after it.
inline constexpr char Macro_Is_Undefined[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLUE " macro " STYLE_BLACK "%s" STYLE_BLUE " is undefined";
inline constexpr char Macro_Commands[] = STYLE_BOLD STYLE_WHITE "------ Macro commands -------------";
inline constexpr char Macro_List[] = STYLE_BLUE "Macro: list";
// STYLE_OBLIQUE sets off the part that the user replaces with a real name.
inline constexpr char Macro_Print_Macro_name[] = STYLE_BLUE "Macro: print" STYLE_OBLIQUE STYLE_BLACK " macro_name";

// script_statements.cpp
inline constexpr char Script_Read_Line_2[] = "Script_Read_Line_2: %s";
// Sent from two places, for a new child and for an else branch, each time with Script_Depth_Max as
// the number.
inline constexpr char Statements_Nested_Too_Deeply_Max[] = STYLE_ERROR " statements nested too deeply (max %d)";
inline constexpr char In_Script_Read_Line_2[] = "in Script_Read_Line_2()";
// Sent for a "}" when the current node has no parent, so that no block is left to close.
inline constexpr char Mismatched_Brackets[] = STYLE_ERROR " mismatched brackets";
// Sent for an "else" when no if is waiting, or when the waiting if already has its else.
inline constexpr char Mismatched_If_Else[] = STYLE_ERROR " mismatched if/else";

// script_report.cpp
inline constexpr char File[] = STYLE_BOLD "\t file:" STYLE_BLUE "%s";
inline constexpr char Line[] = STYLE_BOLD "\t line:" STYLE_BLUE "%d";
inline constexpr char Syntax_Error[] = STYLE_ERROR " Syntax error";
// The indented detail form of the text above, without its STYLE_ERROR opening.
inline constexpr char Syntax_Error_Tab[] = STYLE_BOLD "\t Syntax error";

// script_vars.cpp
inline constexpr char Index_Out_Of_Range_For_Variable[] =
    STYLE_WARNING " Index out of range for variable %s (%d /vs/ 0 to %d)";
// Takes the name, the variable's own count and the count given, in that order: three values
// expected and two supplied reads "(expect:3, got:2)".
inline constexpr char Number_Of_Arguments_Mismatch_For_Variable[] =
    STYLE_ERROR " number of arguments mismatch for variable " STYLE_BLUE "%s" STYLE_BLACK " (expect:" STYLE_BLUE "%d" STYLE_BLACK ", got:" STYLE_BLUE "%d" STYLE_BLACK ")";
// "max" is filled with the number of elements, so with max:3 the highest position accepted is 2.
inline constexpr char Argument_Out_Of_Range_For_Variable[] =
    STYLE_ERROR " argument out of range for variable " STYLE_BLUE "%s" STYLE_BLACK " (max:" STYLE_BLUE "%d" STYLE_BLACK ", got:" STYLE_BLUE "%d" STYLE_BLACK ")";

// script_checks.cpp
inline constexpr char Argument_Is_Out_Of_Range[] =
    STYLE_ERROR " argument " STYLE_BLUE "%d" STYLE_BLACK " is out of range";
inline constexpr char Argument_Is_Out_Of_Range_Tab[] =
    STYLE_BOLD "\t argument " STYLE_BLUE "%d" STYLE_BLACK " is out of range";
// A string, then three ints: the value, followed by the two bounds of the range inside the inner
// parentheses.
inline constexpr char Value_Vs_Range[] =
    STYLE_BLUE "%s" STYLE_BLACK " -> (" STYLE_BLUE "%d" STYLE_BLACK " /vs/ (" STYLE_BLUE "%d" STYLE_BLACK " | " STYLE_BLUE "%d" STYLE_BLACK ")) ";

// name_templates.cpp
inline constexpr char In_Fct_Match_Template[] = "in Fct_Match_Template_%s(%s)";
inline constexpr char To_Many[] = STYLE_WARNING " To many %s";
// The limit comes before the noun, so the int is passed first and the string second.
inline constexpr char We_Can_Only_Act_On_At[] = STYLE_BOLD "\t We can only act on %d %s at once";
inline constexpr char Unable_To_Locate_Any[] = STYLE_WARNING " Unable to locate any %s!";
inline constexpr char With[] = STYLE_BOLD "\t with: " STYLE_BLUE "%s";

// script_engine.cpp
inline constexpr char Script_Line_Too_Long_Max_Characters[] = STYLE_ERROR " script line too long%s (max %d characters)";
inline constexpr char In_Script_Read_Line_Line[] = "in Script_Read_Line(line=%s)";
// The number is the limit, not the count that was found.
inline constexpr char Too_Many_Statements_On_One_Script[] =
    STYLE_ERROR " too many statements on one script line (max %d)";
inline constexpr char Scripts_Nested_Too_Deeply_Max[] = STYLE_ERROR " scripts nested too deeply (max %d)";
inline constexpr char Out_Script_Read_Line_Ret[] = "out Script_Read_Line(ret=%d)";
inline constexpr char In_Script_Read_File_Name[] = "in Script_Read_File(name=%s)";
inline constexpr char Unable_To_Open_File[] = STYLE_ERROR " Unable to open file !";
inline constexpr char Out_Script_Read_File_Name[] = "out Script_Read_File(name=%s)";
inline constexpr char In_Script_Read_Input_Input[] = "in Script_Read_Input(input=%s)";
// The input string first, then the result as an int; the text for entering takes only the string.
inline constexpr char Out_Script_Read_Input_Input_Ret[] = "out Script_Read_Input(input=%s,ret=%d)";

// script_assign.cpp
inline constexpr char Index_Out_Of_Range_Vs_0[] = STYLE_WARNING " Index out of range (%d /vs/ 0 to %d)";
// %.40s prints at most 40 characters of the name, so a very long one cannot flood the message. The
// three dots are fixed text and appear after a shorter name too.
inline constexpr char Variable_Name_Too_Long_Max_Characters[] =
    STYLE_ERROR " variable name too long " STYLE_BLUE "%.40s..." STYLE_BLACK " (max %d characters)";
inline constexpr char No_Index_Given_For[] = STYLE_ERROR " no index given for " STYLE_BLUE "%s";
inline constexpr char Bad_Syntax_For_Quoted[] = STYLE_ERROR " bad syntax for " "\"" STYLE_BLUE "%s" STYLE_BLACK "\"";
// Two tabs indent it one step further than the detail lines with a single tab.
inline constexpr char Variable_Name_Must_Start_With_Bold[] =
    "\t\t" STYLE_BLACK STYLE_BOLD " Variable name must start with \"$\"";
inline constexpr char Unlisted_Variable[] = STYLE_WARNING " Unlisted variable!";
inline constexpr char Can_Only_Be_Access_By_The[] = "\t\t" STYLE_BOLD " %s can only be access by the program";
inline constexpr char New_Variable[] = "New variable: " STYLE_BLUE "%s";
inline constexpr char In_Variable_Replacement_Arg[] = "in Variable_Replacement(arg=%s)";
inline constexpr char No_Variable_Found_For[] = STYLE_ERROR " no variable found for (" STYLE_BLUE "%s" STYLE_BLACK ")";
// The lower bound 0 is fixed text, so the ints to pass are the index and the highest valid index,
// not the count.
inline constexpr char Index_Out_Of_Range_For_Vs[] = STYLE_ERROR " Index out of range for %s (%d /vs/ 0 to %d)";
inline constexpr char Variable_In_Undefined[] = STYLE_WARNING " variable " STYLE_BLUE "%s" STYLE_BLACK " in undefined";
inline constexpr char Arguments_Mismatch_Between_Variables[] =
    STYLE_ERROR " arguments mismatch between variables (" STYLE_BLUE "%s" STYLE_BLACK ")";

// library_version.cpp
inline constexpr char Row_Matrix_Of_Rows_Of_Elements[] = "Row matrix of %d rows of %d elements of %d bytes refused";
inline constexpr char Mat_Copy_No_Source_Matrix[] = "Mat_Copy: no source matrix";
// Takes the number of the missing row, while the text above has no conversion at all.
inline constexpr char Mat_Copy_Source_Row_Missing[] = "Mat_Copy: source row %d missing";

// frame_export.cpp
inline constexpr char No_Free_File_Name_For_In[] =
    STYLE_WARNING " No free file name for " STYLE_BLUE "%s%s" STYLE_BLACK " in %s";
// Two strings: the place first, then the reason after the colon.
inline constexpr char Unable_To_Write_In[] = STYLE_ERROR " Unable to write in %s: %s";
inline constexpr char Was_Not_Written[] = STYLE_ERROR " " STYLE_BLUE "%s" STYLE_BLACK " was not written: %s";

// help_pages.cpp
inline constexpr char Unable_To_Start_The_Help_Viewer[] = "%c%cWARNING:%c Unable to start the help viewer (%s)";
// %c expects a character ahead of the page's string, where other texts have a STYLE_ literal built
// in; leaving it out would shift the arguments.
inline constexpr char Help_Page[] = "Help page: %c%s";

}  // namespace services_texts
