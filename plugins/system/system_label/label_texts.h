// Every text the label table module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace label_texts {

// With inline, every source file that includes this header shares one copy of each array;
// constexpr alone would give each its own. As an array rather than a pointer, its sizeof counts
// the closing zero: 4 here for three letters.
inline constexpr char Name[] = "Tag";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Tag: Init";
inline constexpr char Trace_Exit[] = "System Tag: Exit";
// The formats here are used printf-style, so the type of each argument must match its conversion:
// an int here, a non-null string in Trace_Var_Get.
inline constexpr char Trace_Parse[] = "System TAG: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Tag: Variable_Get(%s)";
// The words of Trace_Parse without the argument count, so it holds no conversion and needs no
// argument.
inline constexpr char Iterator_Name[] = "System TAG: Script_Parse";

// Sources and variables named by the memory reports.
inline constexpr char Source[] = "tag";
inline constexpr char Source_Script[] = "tag_script";
inline constexpr char Var_Label_0[] = "TAG_Label[0]";
// Plain text for a report: the brackets and the index inside them are printed as they stand, never
// evaluated, so the message does not tell which label was concerned.
inline constexpr char Var_Label_List[] = "TAG_Label[list_pt[i]]";

// Help, one line each; the two with %d take $TAG_NB and $TAG_MAX.
inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Tag -------------";
inline constexpr char Help_Grab[] = STYLE_BLUE "Tag: " STYLE_BLUE "grab";
inline constexpr char Help_Share[] = STYLE_BLUE "Tag: " STYLE_BLUE "share " STYLE_BLACK "(ON|OFF)";
// Kept out of Help_Rest, as is Help_Number, because its upper bound is filled in at run time and
// it needs one int argument.
inline constexpr char Help_Current[] = STYLE_BLUE "Tag: " STYLE_BLUE "current " STYLE_BLACK "value (0<=value<=%d)";
inline constexpr char Help_Number[] = STYLE_BLUE "Tag: " STYLE_BLUE "number " STYLE_BLACK "value (16<=value<=%d)";
// Neighbouring literals join into one string and only a comma ends an entry, so a forgotten comma
// silently merges two help lines. The array takes its size from the list; a loop over its real
// extent picks up a new entry without a count to maintain.
inline constexpr const char* Help_Rest[] = {
    STYLE_BLUE "Tag: " STYLE_BLUE "mix " STYLE_BLACK "value (0.0<=value<=1.0)",
    STYLE_BLUE "Tag: " STYLE_BLUE "autosave " STYLE_BLACK "value (in min.)",
    STYLE_BLUE "Tag: " STYLE_BLUE "suffix " STYLE_BLACK "(OFF|suffix_string)",
    STYLE_BLUE "Tag: " STYLE_BLUE "path " STYLE_BLACK "(OFF|path_name)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "ambient" STYLE_BLACK STYLE_OBLIQUE " R G B" STYLE_NORMAL " " STYLE_WHITE
    "(0<=RGB<256)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "diffuse" STYLE_BLACK STYLE_OBLIQUE " R G B" STYLE_NORMAL " " STYLE_WHITE
    "(0<=RGB<256)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "specular" STYLE_BLACK STYLE_OBLIQUE " R G B" STYLE_NORMAL " " STYLE_WHITE
    "(0<=RGB<256)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "shininess" STYLE_BLACK STYLE_OBLIQUE " Factor" STYLE_NORMAL " " STYLE_WHITE
    "(0<=fact<128)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "color" STYLE_BLACK STYLE_OBLIQUE " R G B" STYLE_NORMAL " " STYLE_WHITE "(0<=RGB<256)",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "delete",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "change " STYLE_OBLIQUE "tag",
    STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "label" STYLE_BLACK STYLE_OBLIQUE " label_string",
    STYLE_BLUE "- " STYLE_BLACK "\"t_tag\"" STYLE_BLUE " is the template for the TAG number",
    STYLE_BLUE "  or name that you want to affect",
};

// Usage lines shown with "bad number of arguments".
inline constexpr char Usage_Share[] = STYLE_BLUE "Tag: " STYLE_BLUE "share " STYLE_BLACK "value";
inline constexpr char Usage_Autosave[] = STYLE_BLUE "Tag: " STYLE_BLUE "autosave " STYLE_BLACK "value";
inline constexpr char Usage_Current[] = STYLE_BLUE "Tag: " STYLE_BLUE "current " STYLE_BLACK "value";
// Same text as Help_Grab; a change of syntax has to be made in both.
inline constexpr char Usage_Grab[] = STYLE_BLUE "Tag: " STYLE_BLUE "grab";
inline constexpr char Usage_Number[] = STYLE_BLUE "Tag: number " STYLE_BLACK "value";
inline constexpr char Usage_Mix[] = STYLE_BLUE "Tag: mix " STYLE_BLACK "value";
// This text and Usage_Path repeat their Help_Rest entries word for word, so each pair must change
// together.
inline constexpr char Usage_Suffix[] = STYLE_BLUE "Tag: " STYLE_BLUE "suffix " STYLE_BLACK "(OFF|suffix_string)";
inline constexpr char Usage_Path[] = STYLE_BLUE "Tag: " STYLE_BLUE "path " STYLE_BLACK "(OFF|path_name)";
// The Help_Rest entry without its value range; the same holds for diffuse, specular, shininess and
// color.
inline constexpr char Usage_Ambient[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "ambient" STYLE_BLACK STYLE_OBLIQUE
    " R G B";
inline constexpr char Usage_Diffuse[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "diffuse" STYLE_BLACK STYLE_OBLIQUE
    " R G B";
inline constexpr char Usage_Specular[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "specular" STYLE_BLACK STYLE_OBLIQUE
    " R G B";
inline constexpr char Usage_Shininess[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "shininess" STYLE_BLACK STYLE_OBLIQUE
    " Factor";
inline constexpr char Usage_Color[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "color" STYLE_BLACK STYLE_OBLIQUE " R G B";
inline constexpr char Usage_Delete[] = STYLE_BLUE "Tag:" STYLE_BLACK STYLE_OBLIQUE " t_tag" STYLE_BLUE " delete";
inline constexpr char Usage_Change[] = STYLE_BLUE "Tag:\t" STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "change " STYLE_OBLIQUE "tag";
inline constexpr char Usage_Label[] = STYLE_BLUE "Tag: " STYLE_BLACK STYLE_OBLIQUE "t_tag" STYLE_NORMAL " " STYLE_BLUE "label" STYLE_BLACK STYLE_OBLIQUE
    " label_string";

// Undo descriptions (the payload size as text).
inline constexpr char Undo_Delete[] = "Tag: delete " STYLE_BLUE "(%s)";
// The conversion is %s, so the size must be turned into text first; passing the number itself
// would be undefined behaviour.
inline constexpr char Undo_Change[] = "Tag: change " STYLE_BLUE "(%s)";

// The state script.
inline constexpr char Save_Current_Head[] = "; --- Define the curren tag ---\n";
// The leading semicolon makes this a script comment. $TAG_NB is written literally, since printf
// formatting expands only % conversions.
inline constexpr char Save_Current_Comment[] = "; tag: current value (0<=value<$TAG_NB) (default=0)\n";
// Has the form of the "current" command, so running the script sets the value again: 3 gives "tag:
// current 3". The newline is part of the format.
inline constexpr char Save_Current[] = "tag: current %d\n";
inline constexpr char Save_Label_Head[] = "; --- Define the tag labels ---\n";
inline constexpr char Save_Label_Comment[] = "; tag: id label string\n";
// The text goes out exactly as passed, with no quotes added. A label without text is NULL in the
// table, which %s must not receive.
inline constexpr char Save_Label[] = "tag: %d label %s\n";
inline constexpr char Save_Ambient_Head[] = "; --- Define the ambient colors ---\n";
inline constexpr char Save_Ambient_Comment[] = "; tag: id ambient red grn blu\n";
// Takes the label number, then red, green and blue as separate ints, while the table holds one
// 0x00BBGGRR word with red in the lowest byte. For label 4, 0x000008FF splits into 255, 8 and 0
// and gives "tag: 4 ambient 255   8   0"; %3d pads with blanks to keep the columns aligned.
inline constexpr char Save_Ambient[] = "tag: %d ambient %3d %3d %3d\n";
inline constexpr char Save_Diffuse_Head[] = "; --- Define the diffuse colors ---\n";
inline constexpr char Save_Diffuse_Comment[] = "; tag: id diffuse red grn blu\n";
// Same argument order as Save_Ambient; swapping red and blue would still compile and save the
// wrong colour.
inline constexpr char Save_Diffuse[] = "tag: %d diffuse %3d %3d %3d\n";
inline constexpr char Save_Specular_Head[] = "; --- Define the specular colors ---\n";
inline constexpr char Save_Specular_Comment[] = "; tag: id specular red grn blu\n";
inline constexpr char Save_Specular[] = "tag: %d specular %3d %3d %3d\n";
inline constexpr char Save_Shininess_Head[] = "; --- Define the shininess factor ---\n";
inline constexpr char Save_Shininess_Comment[] = "; tag: id shininess val (0 to 128)\n";
// One factor instead of three components. The table's 8-bit exponent is promoted to int when
// passed as a variable argument, so %d fits it without a cast.
inline constexpr char Save_Shininess[] = "tag: %d shininess %d \n";

}  // namespace label_texts
