// Name templates: turn a command argument such as "all", "cur", "3" or a
// wildcard pattern (Str_Match) into a list of files, frames, windows,
// markers, labels (TAG values), lights or numbered items, with the warnings
// the modules share ("To many ...", "Unable to locate any ..."). Each answers
// the number of entries written to `out` and never writes more than `max`.
#pragma once

#include <cstdint>

class Vorlan_2D_File;
class Vorlan_2D_Frame;
class Vorlan_Window;
class Vorlan_3D_Geom;
class Vorlan_Point;

// [script thread] Open 2D files whose name matches.
int Fct_Match_Template_File(const char* pattern, int max, Vorlan_2D_File** out);
// [script thread] Frames of the current window: "cur"/"0" the current frame,
// "all"/"*" every frame, else name match or number (from 1). At most max.
int Fct_Match_Template_Frame(const char* pattern, int max, Vorlan_2D_Frame** out);
// [script thread] Geometries (class 0x3FFF) of the 3D tree: "all" or name.
int Fct_Match_Template_Geom(const char* pattern, int max, Vorlan_3D_Geom** out);
// [script thread] User points of $POINT_PT: "all" the first entries (empty
// ones included), else the existing points whose name matches.
int Fct_Match_Template_Point(const char* pattern, int max, Vorlan_Point** out);
// [script thread] Windows of $WINDOW_PT numbered by index + 1; "cur"/"0" the
// current window.
int Fct_Match_Template_Window(const char* pattern, int max, Vorlan_Window** out);
// [script thread] Marker numbers from 0 by number or $MARKER_LABEL.
int Fct_Match_Template_Marker(const char* pattern, int max, std::uint16_t* out);
// [script thread] Label numbers from 0 by number or $TAG_LABEL.
int Fct_Match_Template_TAG(const char* pattern, int max, std::uint16_t* out);
// [script thread] Light numbers 0 to count - 1; "amb..." light 0. No messages.
int Fct_Match_Template_Light(const char* pattern, int count, std::uint16_t* out);
// [script thread] Items 0 to count - 1, shown (and matched) from 1. No messages.
int Fct_Match_Template_Id(const char* pattern, int count, std::uint16_t* out);

// [script thread] Enables ($TAG_ENABLE) the labels 1 to $TAG_NB - 1 present in
// at least `threshold` pixels of the selected frames of the current window,
// disables the others and label 0. Answers the number enabled.
int Fct_Tag_Enable(std::uint16_t threshold);
