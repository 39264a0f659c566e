// The read module's texts: help lines, usage lines, messages and pop-ups.
// Styling bytes: 0x01 blue, 0x02 black, 0x03 white, 0x04 red, 0x05 yellow,
// 0xF0 normal, 0xF1 bold, 0xF2 oblique. Literals are split after each
// escape so that a following letter is never taken as a hex digit.
#pragma once

namespace read_texts {

inline constexpr char Module_Name[] = "read";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Script_Word[] = "Read";

inline constexpr char Help_Title[] = "\xF1\x03" "------ Read commands -------------";
inline constexpr char Help_Startup[] = "\x01" "Read: startup " "\xF2\x02" " file_name";
inline constexpr char Help_Scratch[] = "\x01" "Read: scratch " "\xF2\x02" " path_name";
inline constexpr char Help_Image[] = "\x01" "Read: image" "\xF2\x02" " file_name" "\xF0" " [t=" "\xF2\x02" "off" "\xF0" "]";
inline constexpr char Help_Script[] = "\x01" "Read: script" "\xF2\x02" " file_name";
inline constexpr char Help_Geom[] = "\x01" "Read: geom" "\xF2\x02" "  file_name";
inline constexpr char Help_Offset[] = "\x01" "Read: offset" "\xF2\x02" " file_name index value";
inline constexpr char Help_Modifiers[] = "\x03" "------ Script file modifiers ----";
inline constexpr char Help_Patient[] = "\x01" "Read: patient" "\xF2\x02" "  patient_name";
inline constexpr char Help_Path[] = "\x01" "Read: path" "\xF2\x02" "     path_name";
inline constexpr char Help_Note[] = "\x03" "Note:";
inline constexpr char Help_Note_1[] = "\x01" "- " "\xF2" "off" "\xF0" ": offset added to the slice position";
inline constexpr char Help_Note_2[] = "\x01" "    to read from this file";

inline constexpr const char* Help_Lines[] = {Help_Title,     Help_Startup, Help_Scratch, Help_Image,
                                             Help_Script,    Help_Geom,    Help_Offset,  Help_Modifiers,
                                             Help_Patient,   Help_Path,    Help_Note,    Help_Note_1,
                                             Help_Note_2};

inline constexpr char Usage_Image[] = "\x01" "Read: image" "\xF2\x02" " file_name" "\xF0" " [t=" "\xF2\x02" "off"
                                      "\xF0" "] [i=" "\xF2\x02" "t_num" "\xF0" "] [p=" "\xF2\x02" "t_num"
                                      "\xF0" "] [g=" "\xF2\x02" "t_num" "\xF0" "]";

// Errors and warnings (level 2).
inline constexpr char Error_Open[] = "\xF1\x04" "ERROR:" "\x02" " Unable to open file !";
inline constexpr char Error_Create[] = "\xF1\x04" "ERROR:" "\x02" " Unable to create file !";
inline constexpr char Error_Unknown_Format[] = "\xF1\x04" "ERROR:" "\x02" " unknown image format !";
inline constexpr char Error_Header[] = "\xF1\x04" "ERROR:" "\x02" " Reading image header!";
inline constexpr char Error_Orient[] = "\xF1\x04" "ERROR:" "\x02" " Unable to orient image!";
inline constexpr char Error_Data[] = "\xF1\x04" "ERROR:" "\x02" " Reading image GLI data!";
inline constexpr char Line_Name[] = "\xF1\t" " " "\x01" "%s";
inline constexpr char Line_Name_Short[] = "\xF1\t" " " "\x01" "%-10.10s ... %-18.18s";
inline constexpr char Line_Name_Ext[] = "\xF1\t" " " "\x01" "%s%s";
inline constexpr char Line_File[] = "\xF1\t" " file:" "\x01" "%s";
inline constexpr char Line_Plain[] = "\xF1\t" " %s";
inline constexpr char Line_Path_Long[] = "\xF1\t" " path too long";
inline constexpr char Line_Folder_Long[] = "\xF1\t" " path too long (max=%d char)";
inline constexpr char Line_Base_Long[] = "\xF1\t" " name too long (max=%d char)";
inline constexpr char Line_Ext_Long[] = "\xF1\t" " extension too long (max=%d char)";
inline constexpr char Advice_1[] = "\xF1\t" " Use \"Raw Image Support\"";
inline constexpr char Advice_2[] = "\xF1\t" " program from the File Menu";
inline constexpr char Advice_3[] = "\xF1\t" " to create a new file header";

inline constexpr char Warn_Duplicate[] = "\xF1\x05" "WARNING:" "\x02" " Duplicate file!";
inline constexpr char Warn_Duplicate_File[] = "\t" "\xF1\x02" " file: " "\x01" "\"%s\"";
inline constexpr char Warn_Duplicate_Known[] = "\t" "\xF1\x02" " is already in the system.";
inline constexpr char Warn_Not_Open[] = "\xF1\x05" "WARNING:" "\x02" " File is not open:";
inline constexpr char Warn_Unquotable[] = "\xF1\x05" "WARNING:" "\x02" " This file name can not be read by a script line:";

// Reports (level 4).
inline constexpr char Report_Skip_Tag[] = "skipping\t TAG:" "\x01" "%s%s";
inline constexpr char Report_Reading[] = "reading\t GLI:" "\x01" "%s%s";
inline constexpr char Report_Reading_Short[] = "reading\t GLI:" "\x01" "%-8.8s ... %-9.9s%s";

// Level 6.
inline constexpr char Script_Reading[] = "Reading script: " "\x01" "%s" "\x02" " ...";
inline constexpr char Script_Done[] = "Reading script: Done";

// Pop-ups. The support places are neutral stand-ins.
inline constexpr char Support_Address[] = "support@kestrovane.invalid";
inline constexpr char Support_Pages[] = "https://kestrovane.invalid/support";

inline constexpr char Tag_Title[] = "WARNING!";
inline constexpr char Tag_Caption[] = "Openning TAG Images";
inline constexpr char Tag_Text[] =
    "You are attempting to open a \".%s\" file!\nThese files are open automatically by the program\nwhen the "
    "associated GLI files are opened.";

inline constexpr char Problem_Title[] = "WARNING";
inline constexpr char Problem_Caption[] = "Problems reading file";
inline constexpr char Problem_Text[] =
    "Something's wrong!\nI seem to have some problems reading this file correcly,\nIf you could please contact me at "
    "%s\nIt would help me fix this problem...";

inline constexpr char Kretz_Title[] = "WARNING!";
inline constexpr char Kretz_Compressed_Caption[] = "Kretz File Compression";
inline constexpr char Kretz_Compressed_Text[] =
    "At this time, Kestrovane can not read the compressed\nvariation of this format.\n \nformat: Kretzfile\n"
    "compression: %s\n \nPlease consult Kestrovane's web pages for more\ninformation on how to save your files "
    "without\ncompression.\n \n%s";
inline constexpr char Kretz_Doubtful_Caption[] = "Kretz File";
inline constexpr char Kretz_Doubtful_Text[] =
    "Kretz potential problem:\n\nYou have a variation of the Kretzfile format\nthat we may be converting "
    "incorrectly. \n\nPlease contact Kestrovane for more information.";

}  // namespace read_texts
