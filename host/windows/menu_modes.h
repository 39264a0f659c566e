// The Modes drop-down and module switching: every mode plug-in and every
// class plug-in that manages a level of a data tree, in titled groups; the
// current module of each window, its "main: ... module" lines. [gui thread]
#pragma once

#include <cstdint>
#include <cstdio>

#include "plugin_api/plugin_contract.h"
#include "platform/window/win_types.h"

class Vorlan_Window;

inline constexpr int Mode_Group_Nb = 10;
// Longest group title kept; a longer title (from a Sort key) is cut here.
inline constexpr int Mode_Title_Max = 79;

// The module word being switched from, and the window being switched.
extern std::uint32_t Vorlan_Module_Prev;
extern Vorlan_Window* Vorlan_Module_Wind;

// The group slot of a plug-in: the slot titled by the text before the first
// comma of its Sort key (cut to Mode_Title_Max; the first empty slot takes a
// new title), else its category's slot.
int Main_Module_Group(const Module_Functions* module);
// Its group title; the text stays valid until the next call.
const char* Main_Module_Group_Name(const Module_Functions* module);

int Main_Menu_Mode_Build(Win_Handle window, int width, int height);
void Main_Menu_Mode_Place(Win_Handle window, int bar_width, int height);
int Main_Menu_Mode_Height();
void Main_Menu_Mode_Draw();
void Main_Menu_Mode_Hover();
int Main_Menu_Mode_Click();
void Sub_Menu_Mode_Help();
void Main_Menu_Mode_Reset();

int Sub_Menu_Mode_Click(Vorlan_Window* window, std::uint32_t word);
void Main_Module_Close(std::uint32_t word);
int Main_Module_Parse(int nb_arg, char** args);
int Main_Module_Save(FILE* file);

// The record of a module word, NULL when it names none.
Module_Functions* Main_Module_Of(std::uint32_t word);

// For tests and the window procedure: a group's title, count, entry and id.
const char* Main_Mode_Group_Title(int slot);
int Main_Mode_Group_Count(int slot);
Module_Functions* Main_Mode_Group_Entry(int slot, int entry);
int Main_Mode_Group_Id(int slot, int entry);
// Button caption of an entry of a built menu ("" before).
const char* Main_Mode_Button_Name(int slot, int entry);
// Forgets the titles added from Sort keys (a new run).
void Main_Mode_Titles_Reset();
