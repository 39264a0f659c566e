// The read module's texts: help lines, usage lines, messages and pop-ups.
// Styling bytes: 0x01 blue, 0x02 black, 0x03 white, 0x04 red, 0x05 yellow,
// 0xF0 normal, 0xF1 bold, 0xF2 oblique. Literals are split after each
// escape so that a following letter is never taken as a hex digit.
#pragma once

#include "support/utilcore/messages.h"

namespace read_texts {

// Being inline, each constant in this header is one object for the whole program, however many
// sources include it.
inline constexpr char Name[] = "read";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Script_Word[] = "Read";

// The STYLE_ names are string literals that the compiler joins with their neighbours, so a style
// byte sits right in front of the text it applies to.
inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Read commands -------------";
inline constexpr char Help_Startup[] = STYLE_BLUE "Read: startup " STYLE_OBLIQUE STYLE_BLACK " file_name";
inline constexpr char Help_Scratch[] = STYLE_BLUE "Read: scratch " STYLE_OBLIQUE STYLE_BLACK " path_name";
// STYLE_NORMAL comes back before each bracket, so that only the words the user has to replace are
// oblique.
inline constexpr char Help_Image[] = STYLE_BLUE "Read: image" STYLE_OBLIQUE STYLE_BLACK " file_name" STYLE_NORMAL " [t=" STYLE_OBLIQUE STYLE_BLACK "off" STYLE_NORMAL "]";
inline constexpr char Help_Script[] = STYLE_BLUE "Read: script" STYLE_OBLIQUE STYLE_BLACK " file_name";
inline constexpr char Help_Geom[] = STYLE_BLUE "Read: geom" STYLE_OBLIQUE STYLE_BLACK "  file_name";
inline constexpr char Help_Offset[] = STYLE_BLUE "Read: offset" STYLE_OBLIQUE STYLE_BLACK " file_name index value";
inline constexpr char Help_Modifiers[] = STYLE_WHITE "------ Script file modifiers ----";
inline constexpr char Help_Patient[] = STYLE_BLUE "Read: patient" STYLE_OBLIQUE STYLE_BLACK "  patient_name";
inline constexpr char Help_Path[] = STYLE_BLUE "Read: path" STYLE_OBLIQUE STYLE_BLACK "     path_name";
inline constexpr char Help_Note[] = STYLE_WHITE "Note:";
// This line and the next form one sentence and have to stay neighbours in Help_Lines.
inline constexpr char Help_Note_1[] = STYLE_BLUE "- " STYLE_OBLIQUE "off" STYLE_NORMAL ": offset added to the slice position";
inline constexpr char Help_Note_2[] = STYLE_BLUE "    to read from this file";

// The order is the reading order: Help_Modifiers is the heading of the patient and path lines, and
// Help_Note that of the two notes. A new help text must be entered here to belong to the list.
inline constexpr const char* Help_Lines[] = {Help_Title,     Help_Startup, Help_Scratch, Help_Image,
                                             Help_Script,    Help_Geom,    Help_Offset,  Help_Modifiers,
                                             Help_Patient,   Help_Path,    Help_Note,    Help_Note_1,
                                             Help_Note_2};

// Fuller than Help_Image, which shows only the t= part. Of the parts listed here,
// Read_Analyse_File hands out the t= and i= values.
inline constexpr char Usage_Image[] = STYLE_BLUE "Read: image" STYLE_OBLIQUE STYLE_BLACK " file_name" STYLE_NORMAL " [t=" STYLE_OBLIQUE STYLE_BLACK "off"
                                      STYLE_NORMAL "] [i=" STYLE_OBLIQUE STYLE_BLACK "t_num" STYLE_NORMAL "] [p=" STYLE_OBLIQUE STYLE_BLACK "t_num"
                                      STYLE_NORMAL "] [g=" STYLE_OBLIQUE STYLE_BLACK "t_num" STYLE_NORMAL "]";

// Errors and warnings (level 2).
inline constexpr char Error_Open[] = STYLE_ERROR " Unable to open file !";
// The Error_ texts are headings without arguments. Details follow as separate Line_ texts that
// begin with a tab, the way Report_Too_Long writes Error_Open first and then the name and the
// reason.
inline constexpr char Error_Create[] = STYLE_ERROR " Unable to create file !";
inline constexpr char Error_Unknown_Format[] = STYLE_ERROR " unknown image format !";
inline constexpr char Error_Geometry[] = STYLE_ERROR " Unable to read geometry file !";
// Takes one text, the kind of file that was expected.
inline constexpr char Line_Not_Geometry[] = STYLE_BOLD "\t" " it is not a readable %s file:";
inline constexpr char Line_Nothing_In_It[] = STYLE_BOLD "\t" " no object in it";
// Level 4: a format the program does not read geometry from.
inline constexpr char Line_Geometry_Formats[] =
    STYLE_BOLD "\t" " not read: geometry is read from ." STYLE_BLUE "%s" STYLE_BLACK ", ." STYLE_BLUE "%s" STYLE_BLACK
    " and ." STYLE_BLUE "%s" STYLE_BLACK " files";
inline constexpr char Error_Header[] = STYLE_ERROR " Reading image header!";
inline constexpr char Error_Orient[] = STYLE_ERROR " Unable to orient image!";
inline constexpr char Error_Data[] = STYLE_ERROR " Reading image GLI data!";
// For names shown in full; Report_Name uses it up to 31 characters and Line_Name_Short beyond
// that.
inline constexpr char Line_Name[] = STYLE_BOLD "\t" " " STYLE_BLUE "%s";
// Takes two pointers into the same name, its start and its tail. The precision cuts the first
// after 10 characters, while the second must already point near the end. For a name of 40
// characters Report_Name shows characters 0 to 9 and 23 to 39; those last 17 are padded to the
// field of 18.
inline constexpr char Line_Name_Short[] = STYLE_BOLD "\t" " " STYLE_BLUE "%-10.10s ... %-18.18s";
// There is no dot between the two parts, so the extension has to bring its own, as
// Path_Parts::extension does.
inline constexpr char Line_Name_Ext[] = STYLE_BOLD "\t" " " STYLE_BLUE "%s%s";
inline constexpr char Line_File[] = STYLE_BOLD "\t" " file:" STYLE_BLUE "%s";
inline constexpr char Line_Plain[] = STYLE_BOLD "\t" " %s";
// Takes no argument and is passed to Report_Too_Long as it stands, unlike the three texts after
// it.
inline constexpr char Line_Path_Long[] = STYLE_BOLD "\t" " path too long";
// This text and the next two take the limit as an int. Open_Name formats them into a buffer of 64
// bytes, so a longer wording would be cut at 63 characters.
inline constexpr char Line_Folder_Long[] = STYLE_BOLD "\t" " path too long (max=%d char)";
inline constexpr char Line_Base_Long[] = STYLE_BOLD "\t" " name too long (max=%d char)";
inline constexpr char Line_Ext_Long[] = STYLE_BOLD "\t" " extension too long (max=%d char)";
// The three advice lines are one sentence and only make sense together and in this order.
inline constexpr char Advice_1[] = STYLE_BOLD "\t" " Use \"Raw Image Support\"";
inline constexpr char Advice_2[] = STYLE_BOLD "\t" " program from the File Menu";
inline constexpr char Advice_3[] = STYLE_BOLD "\t" " to create a new file header";

inline constexpr char Warn_Duplicate[] = STYLE_WARNING " Duplicate file!";
// Names the file between the heading before it and the next line, which completes the sentence.
inline constexpr char Warn_Duplicate_File[] = "\t" STYLE_BOLD STYLE_BLACK " file: " STYLE_BLUE "\"%s\"";
inline constexpr char Warn_Duplicate_Known[] = "\t" STYLE_BOLD STYLE_BLACK " is already in the system.";
inline constexpr char Warn_Not_Open[] = STYLE_WARNING " File is not open:";
inline constexpr char Warn_Unquotable[] = STYLE_WARNING " This file name can not be read by a script line:";

// Reports (level 4).
inline constexpr char Report_Skip_Tag[] = "skipping\t TAG:" STYLE_BLUE "%s%s";
// Two texts, base name and extension, again without a dot of its own.
inline constexpr char Report_Reading[] = "reading\t GLI:" STYLE_BLUE "%s%s";
// Three texts: the start of the base name, a pointer to its last nine characters, and the
// extension. The precision cuts from the pointer onwards, so passing the start twice would show
// the beginning twice. The extension is not cut.
inline constexpr char Report_Reading_Short[] = "reading\t GLI:" STYLE_BLUE "%-8.8s ... %-9.9s%s";

// Level 6.
inline constexpr char Script_Reading[] = "Reading script: " STYLE_BLUE "%s" STYLE_BLACK " ...";
inline constexpr char Script_Done[] = "Reading script: Done";

// Pop-ups. The support places are neutral stand-ins.
inline constexpr char Support_Address[] = "support@kestrovane.invalid";
inline constexpr char Support_Pages[] = "https://kestrovane.invalid/support";

inline constexpr char Tag_Title[] = "WARNING!";
inline constexpr char Tag_Caption[] = "Openning TAG Images";
// The dot is part of the text, so the argument is an extension without one, such as the start
// value "tag" of Extension_Tag.
inline constexpr char Tag_Text[] =
    "You are attempting to open a \".%s\" file!\nThese files are open automatically by the program\nwhen the "
    "associated GLI files are opened.";

inline constexpr char Problem_Title[] = "WARNING";
inline constexpr char Problem_Caption[] = "Problems reading file";
// Its one argument follows "contact me at" and so has to be a place to write to.
inline constexpr char Problem_Text[] =
    "Something's wrong!\nI seem to have some problems reading this file correcly,\nIf you could please contact me at "
    "%s\nIt would help me fix this problem...";

inline constexpr char Kretz_Title[] = "WARNING!";
inline constexpr char Kretz_Compressed_Caption[] = "Kretz File Compression";
// Two arguments, in this order: the kind of compression and a closing line of its own after the
// advice. Swapping them would still compile, as both are texts.
inline constexpr char Kretz_Compressed_Text[] =
    "At this time, Kestrovane can not read the compressed\nvariation of this format.\n \nformat: Kretzfile\n"
    "compression: %s\n \nPlease consult Kestrovane's web pages for more\ninformation on how to save your files "
    "without\ncompression.\n \n%s";
inline constexpr char Kretz_Doubtful_Caption[] = "Kretz File";
// Unlike the compressed text it has no argument to fill in.
inline constexpr char Kretz_Doubtful_Text[] =
    "Kretz potential problem:\n\nYou have a variation of the Kretzfile format\nthat we may be converting "
    "incorrectly. \n\nPlease contact Kestrovane for more information.";

}  // namespace read_texts
