// The Tools drop-down and the open tools: every Tool and User_Tool plug-in
// with a panel, as a check box in one of five groups; the stacking order of
// the open tools (Tool_Order, window_placement.h) and its "main: tool" lines.
// [gui thread]
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/window/win_types.h"

inline constexpr int Tool_Group_Nb = 5;
// A check list's mask is a signed 64-bit value whose negative values mean
// "not on the list", so a group lists at most 63 tools.
inline constexpr int Tool_Group_Max = 63;

// Copies of the tools' names (index i in sorted order), NULL when empty.
extern char** Tool_Names;
extern std::uint32_t Tool_Group_Nb_Of[Tool_Group_Nb];

// The group of a sort key by its first characters: 0 "0D", 1 "2D", 2 "TA",
// 3 "3D" (any case), 4 anything else.
int Main_Tool_Group_Of(const char* key);

int Main_Menu_Tool_Build();
int Main_Menu_Tool_Layout(Win_Handle window, int width, int height);
void Main_Menu_Tool_Place(Win_Handle window, int bar_width, int height);
int Main_Menu_Tool_Height();
void Main_Menu_Tool_Draw();
void Main_Menu_Tool_Hover();
int Main_Menu_Tool_Click();
void Sub_Menu_Tool_Help();

// Opens the newly checked and closes the newly unchecked tools of `group`.
void Main_Tool_Select(int group, std::uint64_t now, std::uint64_t old, int count, std::uint16_t* orders);
// "main: tool name": 1 when a tool of that name was found.
int Main_Tool_Parse(int nb_arg, char** args);
// The tool lines of the state script. 1.
int Main_Tool_Save(FILE* file);
void Main_Tool_Free();

// For tests and the window procedure: a group's names (count + NULL), the
// tool index of entry k, and the remembered check mask.
const char* const* Main_Tool_Group_Names(int group);
int Main_Tool_Group_Tool(int group, int entry);
std::uint64_t Main_Tool_Group_Mask(int group);
