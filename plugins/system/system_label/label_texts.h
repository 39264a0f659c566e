// Every text the label table module writes, in one place.
#pragma once

namespace label_texts {

inline constexpr char Name[] = "Tag";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Tag: Init";
inline constexpr char Trace_Exit[] = "System Tag: Exit";
inline constexpr char Trace_Parse[] = "System TAG: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "System Tag: Variable_Get(%s)";
inline constexpr char Iterator_Name[] = "System TAG: Script_Parse";

// Sources and variables named by the memory reports.
inline constexpr char Source[] = "tag";
inline constexpr char Source_Script[] = "tag_script";
inline constexpr char Var_Label_0[] = "TAG_Label[0]";
inline constexpr char Var_Label_List[] = "TAG_Label[list_pt[i]]";

// Help, one line each; the two with %d take $TAG_NB and $TAG_MAX.
inline constexpr char Help_Title[] = "\xF1\x03" "------ Tag -------------";
inline constexpr char Help_Grab[] = "\x01" "Tag: " "\x01" "grab";
inline constexpr char Help_Share[] = "\x01" "Tag: " "\x01" "share " "\x02" "(ON|OFF)";
inline constexpr char Help_Current[] = "\x01" "Tag: " "\x01" "current " "\x02" "value (0<=value<=%d)";
inline constexpr char Help_Number[] = "\x01" "Tag: " "\x01" "number " "\x02" "value (16<=value<=%d)";
inline constexpr const char* Help_Rest[] = {
    "\x01" "Tag: " "\x01" "mix " "\x02" "value (0.0<=value<=1.0)",
    "\x01" "Tag: " "\x01" "autosave " "\x02" "value (in min.)",
    "\x01" "Tag: " "\x01" "suffix " "\x02" "(OFF|suffix_string)",
    "\x01" "Tag: " "\x01" "path " "\x02" "(OFF|path_name)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "ambient" "\x02\xF2" " R G B" "\xF0" " " "\x03"
    "(0<=RGB<256)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "diffuse" "\x02\xF2" " R G B" "\xF0" " " "\x03"
    "(0<=RGB<256)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "specular" "\x02\xF2" " R G B" "\xF0" " " "\x03"
    "(0<=RGB<256)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "shininess" "\x02\xF2" " Factor" "\xF0" " " "\x03"
    "(0<=fact<128)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "color" "\x02\xF2" " R G B" "\xF0" " " "\x03" "(0<=RGB<256)",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "delete",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "change " "\xF2" "tag",
    "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "label" "\x02\xF2" " label_string",
    "\x01" "- " "\x02" "\"t_tag\"" "\x01" " is the template for the TAG number",
    "\x01" "  or name that you want to affect",
};

// Usage lines shown with "bad number of arguments".
inline constexpr char Usage_Share[] = "\x01" "Tag: " "\x01" "share " "\x02" "value";
inline constexpr char Usage_Autosave[] = "\x01" "Tag: " "\x01" "autosave " "\x02" "value";
inline constexpr char Usage_Current[] = "\x01" "Tag: " "\x01" "current " "\x02" "value";
inline constexpr char Usage_Grab[] = "\x01" "Tag: " "\x01" "grab";
inline constexpr char Usage_Number[] = "\x01" "Tag: number " "\x02" "value";
inline constexpr char Usage_Mix[] = "\x01" "Tag: mix " "\x02" "value";
inline constexpr char Usage_Suffix[] = "\x01" "Tag: " "\x01" "suffix " "\x02" "(OFF|suffix_string)";
inline constexpr char Usage_Path[] = "\x01" "Tag: " "\x01" "path " "\x02" "(OFF|path_name)";
inline constexpr char Usage_Ambient[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "ambient" "\x02\xF2"
    " R G B";
inline constexpr char Usage_Diffuse[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "diffuse" "\x02\xF2"
    " R G B";
inline constexpr char Usage_Specular[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "specular" "\x02\xF2"
    " R G B";
inline constexpr char Usage_Shininess[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "shininess" "\x02\xF2"
    " Factor";
inline constexpr char Usage_Color[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "color" "\x02\xF2" " R G B";
inline constexpr char Usage_Delete[] = "\x01" "Tag:" "\x02\xF2" " t_tag" "\x01" " delete";
inline constexpr char Usage_Change[] = "\x01" "Tag:\t" "\x02\xF2" "t_tag" "\xF0" " " "\x01" "change " "\xF2" "tag";
inline constexpr char Usage_Label[] = "\x01" "Tag: " "\x02\xF2" "t_tag" "\xF0" " " "\x01" "label" "\x02\xF2"
    " label_string";

// Undo descriptions (the payload size as text).
inline constexpr char Undo_Delete[] = "Tag: delete " "\x01" "(%s)";
inline constexpr char Undo_Change[] = "Tag: change " "\x01" "(%s)";

// The state script.
inline constexpr char Save_Current_Head[] = "; --- Define the curren tag ---\n";
inline constexpr char Save_Current_Comment[] = "; tag: current value (0<=value<$TAG_NB) (default=0)\n";
inline constexpr char Save_Current[] = "tag: current %d\n";
inline constexpr char Save_Label_Head[] = "; --- Define the tag labels ---\n";
inline constexpr char Save_Label_Comment[] = "; tag: id label string\n";
inline constexpr char Save_Label[] = "tag: %d label %s\n";
inline constexpr char Save_Ambient_Head[] = "; --- Define the ambient colors ---\n";
inline constexpr char Save_Ambient_Comment[] = "; tag: id ambient red grn blu\n";
inline constexpr char Save_Ambient[] = "tag: %d ambient %3d %3d %3d\n";
inline constexpr char Save_Diffuse_Head[] = "; --- Define the diffuse colors ---\n";
inline constexpr char Save_Diffuse_Comment[] = "; tag: id diffuse red grn blu\n";
inline constexpr char Save_Diffuse[] = "tag: %d diffuse %3d %3d %3d\n";
inline constexpr char Save_Specular_Head[] = "; --- Define the specular colors ---\n";
inline constexpr char Save_Specular_Comment[] = "; tag: id specular red grn blu\n";
inline constexpr char Save_Specular[] = "tag: %d specular %3d %3d %3d\n";
inline constexpr char Save_Shininess_Head[] = "; --- Define the shininess factor ---\n";
inline constexpr char Save_Shininess_Comment[] = "; tag: id shininess val (0 to 128)\n";
inline constexpr char Save_Shininess[] = "tag: %d shininess %d \n";

}  // namespace label_texts
