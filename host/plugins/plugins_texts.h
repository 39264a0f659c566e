// Texts of the messages of the host's plugins folder, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace plugins_texts {

// plugin_init.cpp
inline constexpr char Var_Is_Not_Registered[] = "Var: %s is not registered";
// The STYLE_ names have to be macros that expand to string literals, because only adjacent
// literals are joined at compile time. The single %s takes the variable's name, and the style
// words around it colour just that part.
inline constexpr char WARNING_Var_Is_Undefined[] =
    STYLE_BOLD STYLE_RED "WARNING:" STYLE_BLACK " Var: " STYLE_BLUE "%s" STYLE_BLACK " is undefined!";
inline constexpr char Registering_Callbacks_In_Main_Initialisation_B[] =
    "--------------- Registering Callbacks (in Main_Initialisation_B) ----";
inline constexpr char Calling_Init_For_All_DLL_In[] =
    "--------------- Calling \"Init\" for all DLL (in Main_Initialisation_B)";
inline constexpr char Failed_To_Initialize_Module[] = "Failed to initialize module " STYLE_BLUE "%s";
// Takes a string and then two unsigned int values. Each value prints as at least eight hex digits
// with leading zeros, so 0x1F shows as 0000001F. A wider integer must be cast first, since the
// format fixes the size that is read.
inline constexpr char Module_Flag[] = "    -> module \"%s\" flag: %08X %08X";
inline constexpr char Invalid_Draw_Register_Value[] = STYLE_WARNING " Invalid Draw_Register value!";
inline constexpr char Bit_Of_Module[] = STYLE_BOLD "\t Bit " STYLE_BLUE "%d" STYLE_BLACK " of module " STYLE_BLUE "%s";
inline constexpr char This_Bit_Is_Only_Used_By[] =
    "\t" STYLE_BOLD STYLE_BLACK " This bit is only used by the structures callbacks";
// Takes a string, the bit and a number, in that order. The width in %2d pads one-digit bits, so
// that bits 3 and 12 line up in the log.
inline constexpr char Registering_At_Bit[] = "    -> Registering \"%s\" at bit %2d (#%d)";
inline constexpr char Register_Draw_Modules_Registered[] = "    -> Register_Draw[%2d] -> %d modules registered";
inline constexpr char Assign_Callback_To[] =
    "    -> Assign Callback:" STYLE_BLUE " %s #%d" STYLE_BLACK " to " STYLE_BLUE "%s";
inline constexpr char To_Many_Callback_ID_For[] = STYLE_WARNING " To many callback ID for \"%s\"!";
inline constexpr char Tab_Module[] = STYLE_BOLD "\t Module: " STYLE_BLUE "%s";
inline constexpr char Maximum_Of_Callback_Can_Be_Assigned[] =
    STYLE_BOLD "\t Maximum of " STYLE_BLUE "%d" STYLE_BLACK " callback can be assigned";
inline constexpr char Fct_Variable_Get_FCT_REDRAW[] = "Fct_Variable_Get( $FCT_REDRAW )";

// plugin_load.cpp
inline constexpr char Refused_Plug_In_It_Does_Not[] =
    "Refused plug-in \"%s\": it does not say which plug-in contract it was built for";
inline constexpr char Refused_Plug_In_Built_For_With[] =
    "Refused plug-in \"%s\": built for \"%.80s\" with a %u-byte entry record; this program needs \"%s\" "
    "with %u bytes";
inline constexpr char Failed_To_Register_DLL[] = "    -> Failed to register DLL";
inline constexpr char Found_Function[] = "    -> Found function:" STYLE_BLUE " \"%s\"";
inline constexpr char In_Dir[] = "    -> in dir: %s";
inline constexpr char Loading[] = "    -> Loading: %s";
inline constexpr char Failed_To_Load[] = "Failed to load:\"%s\": %s";
inline constexpr char We_Have_Found[] = "    We have found: " STYLE_BLUE STYLE_BOLD "%s";
inline constexpr char Looking_For_Defined_Functions[] = "    Looking for defined functions:";
inline constexpr char Registering_DLL_Failed[] = "    -> Registering DLL failed";
inline constexpr char Dll_Version[] =
    "    dll: " STYLE_BLUE "%s" STYLE_BLACK " version: \"" STYLE_BLUE "%s" STYLE_BLACK "\"";
inline constexpr char Module_Banner[] = "    ==== Module %s =====================================";
// The first string is left-aligned in 24 columns so that the second one lines up. A longer name is
// not cut; it pushes the rest to the right.
inline constexpr char Dll[] = "    dll: " STYLE_BLUE "%-24s" STYLE_BLACK " \"" STYLE_BLUE "%s" STYLE_BLACK "\"";
inline constexpr char Failed_To_Free_Dll[] = "Failed to free dll: %s";

// script_dispatch.cpp
inline constexpr char Out_Script_Dispatch_Echo[] = "out Script_Dispatch(echo)";
// Builtin_Main passes this and the next three texts as the format itself, so a literal percent
// sign added to them would have to be doubled.
inline constexpr char Main_Commands[] = STYLE_BOLD STYLE_WHITE "------ main commands -------------";
inline constexpr char Main_Float_On_Off[] = STYLE_BLUE "Main:" STYLE_BLUE " float (on|off)";
inline constexpr char Main_Tool_Tool_Name[] = STYLE_BLUE "Main:" STYLE_BLUE " tool \"tool_name\"";
inline constexpr char Main_T_Window_Module_Module_Name[] =
    STYLE_BLUE "Main:" STYLE_BLUE " [t_window] module" STYLE_BLACK STYLE_OBLIQUE " \"module_name\" [id]";
inline constexpr char Out_Script_Dispatch_Main[] = "out Script_Dispatch(main)";
// The %s receives the line that Trace_Line builds, which is already cut to its 1024-byte buffer.
inline constexpr char Script_Dispatch[] = "    -> Script_Dispatch( %s )";
inline constexpr char In_Script_Dispatch_Key_Nb_Arg[] = "in Script_Dispatch(key=%s,nb_arg=%d)";
// Filled with the module's word when a module took the line, and with the typed key when a help
// request was answered. The 255 limit matches the one Script_Dispatch uses when it measures a
// module's word.
inline constexpr char Out_Script_Dispatch[] = "out Script_Dispatch(%.255s)";
inline constexpr char Out_Script_Dispatch_Unrecognized[] = "out Script_Dispatch(unrecognized)";
inline constexpr char Commands[] = STYLE_BOLD STYLE_WHITE "------ %s commands ------";
inline constexpr char Help_For_More_Help[] =
    STYLE_BLUE "%.255s:" STYLE_BLACK "   \thelp" STYLE_WHITE "   for more help";
inline constexpr char Other_Commands[] = STYLE_BOLD STYLE_WHITE "------ Other commands ------";
// Main_Script_Help prints this and the other fixed help lines through a "%s" format, so they are
// plain text and a percent sign in them needs no doubling.
inline constexpr char Echo_Expresion_Evaluate_Expresion[] =
    STYLE_BLUE "Echo:" STYLE_BLACK STYLE_OBLIQUE " expresion..." STYLE_WHITE " evaluate expresion";
inline constexpr char Refresh_Immediate_Refresh_Of_The_Screen[] =
    STYLE_BLUE "Refresh:" STYLE_WHITE " immediate refresh of the screen";
inline constexpr char Sleep_Delay_Sleep_For_Delay_Sec[] =
    STYLE_BLUE "Sleep:" STYLE_BLACK STYLE_OBLIQUE " delay" STYLE_WHITE STYLE_NORMAL " (sleep for" STYLE_OBLIQUE
    " delay" STYLE_NORMAL " sec)";
inline constexpr char Main_Help_For_More_Help[] =
    STYLE_BLUE "Main:" STYLE_BLACK "   \thelp" STYLE_WHITE "   for more help";
inline constexpr char Syntax_Control_Structures[] = STYLE_BOLD STYLE_WHITE "------ Syntax: control structures ------";
inline constexpr char For_VAR_In_Val1[] = "for $VAR in (val1 [...])";
// Shared by the "for", "if" and "else" examples of Main_Script_Help, so a change here shows in
// three places.
inline constexpr char Statement[] = "\t statement ";
inline constexpr char If_Test[] = "if (test)";
inline constexpr char Else[] = "else";
inline constexpr char Syntax_Macors_Variables[] = STYLE_BOLD STYLE_WHITE "------ Syntax: macors & variables ------";
// Speaks of variables and the "$" sign. The constant with the same name plus _Macros is the one
// for "@", and the two are easily swapped.
inline constexpr char The_Character_Is_Used_To_Identify[] = "the \"$\" character is used to identify variables";
inline constexpr char VAR_Assign_A_Value_To_The[] = "\"$VAR = ...\" assign a value to the variable";
inline constexpr char The_Character_Is_Used_To_Identify_Macros[] = "the \"@\" character is used to identify macros";
inline constexpr char MACRO_Statement_Assign_A_Value_To[] = "\"@MACRO = statement\" assign a value to the macro";
inline constexpr char In_Menu_Help_Subject[] = "in Menu_Help(subject=%d)";

// state_script.cpp
inline constexpr char File_Line[] = "file:%s line:%d";
// Report_Failure prints this for an empty path, a failed open and a failed commit alike. The path
// and the system's error text follow on lines of their own.
inline constexpr char Unable_To_Create_File[] = STYLE_ERROR " Unable to create file !";
inline constexpr char Writing_Script_For_Module[] = "Writing Script for module: %s";
inline constexpr char Writing_Script_For_Dll[] = "    Writing Script for dll: %s";
// Logged when a module's Script_Save answers 0 for the real file. What the module already wrote
// stays in the script, and the save goes on with the next module.
inline constexpr char Problem_Saving_Script_For_Module[] = STYLE_WARNING " Problem saving script for module %s!";

// variable_registry.cpp
inline constexpr char Warning_Module[] = STYLE_WARNING " Module %s:";
// Middle line of a three-line warning: Warning_Module names the module, this gives its number of
// names, and the next text gives the reason.
inline constexpr char Variables_Are_Registered[] =
    STYLE_BOLD "\t " STYLE_BLUE "%d" STYLE_BLACK " variables are registered";
inline constexpr char But_No_Fct_Var_Get_Is[] = STYLE_BOLD "\t but no \"Fct_Var_Get\" is present";
// The number is the position in the module's own list, counted from 0, and not a position in the
// registry table.
inline constexpr char Module_Variable_Has_No_Name[] = STYLE_WARNING " Module %s: variable #%d has no name";
// The number is the slot in the table before sorting, so it does not tell where the entry ends up.
inline constexpr char Add_Varaiable[] = "    -> Add varaiable: [%d] \"%s\"";
inline constexpr char Registering_All_System_Variables[] = STYLE_BOLD STYLE_BLACK "Registering all System Variables...";
inline constexpr char Done_Variables_Have_Been_Registered[] =
    STYLE_BOLD STYLE_BLACK "...Done" STYLE_NORMAL " (" STYLE_BLUE "%d" STYLE_BLACK " variables have been registered)";
// Takes the variable, then the two owners in table order. The stable sort keeps category order
// among equal names, so the owner named first comes before the other in that order.
inline constexpr char Variable_Is_Registered_By_And[] =
    STYLE_WARNING " Variable " STYLE_BLUE "%s" STYLE_BLACK " is registered by %s and %s";
inline constexpr char Making_Sure_Can_Be_Accessed[] = "Making sure \"%s\" can be accessed";
// Reports a name whose lookup gave no storage. The entry stays in the table with a null pointer.
inline constexpr char Unable_To_Access_Variable[] = STYLE_WARNING "Unable to access variable " STYLE_BLUE "%s";

}  // namespace plugins_texts
