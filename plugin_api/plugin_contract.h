// What the host and a plug-in agree on: the 17 categories and their folders,
// the record of the 50 entry points the host binds by name, the codings that
// cross the boundary (current-module word, mouse flags, variable type word,
// callback kinds), the redraw bits only the host may draw, and the handshake
// that lets the host refuse a plug-in built against another contract.
//
// Header only, so a plug-in can include it without linking the host; it sits
// below both, so neither includes the other to reach it. Every
// entry point is called on the GUI thread, except Register, Script_Register,
// Script_Parse and Script_Save, which the autosave thread calls too. Strings a
// plug-in returns (Register, Version, Sort, Script_Register, Class_Register)
// are the plug-in's and stay valid while it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/model/change_words.h"
#include "core/services/script_types.h"
#include "platform/os/os_handle.h"

struct Vorlan_Window;
struct Vorlan_2D;
struct Vorlan_2D_File;
class Texts;

// ---- Categories ---------------------------------------------------------

inline constexpr int Module_Category_Nb = 17;

enum Module_Category : int {
  Category_System = 0,
  Category_Tool = 1,
  Category_User_Tool = 2,
  Category_Class_1D = 3,
  Category_Class_2D = 4,
  Category_Class_3D = 5,
  Category_Mode_2D = 6,
  Category_User_Mode_2D = 7,
  Category_Mode_Geom = 8,
  Category_User_Mode_Geom = 9,
  Category_Mode_VR = 10,
  Category_User_Mode_VR = 11,
  Category_User_Class_1D = 12,
  Category_User_Class_2D = 13,
  Category_User_Class_3D = 14,
  Category_Menu = 15,
  Category_Config = 16,
};

// Names in loading order; the folder of a category is "%sPomu_%s" (install
// folder ending with '/', the name).
inline constexpr const char* Module_Category_Name[Module_Category_Nb] = {
    "System",        "Tool",          "User_Tool",     "Class_1D",       "Class_2D",     "Class_3D",
    "Mode_2D",       "User_Mode_2D",  "Mode_Geom",     "User_Mode_Geom", "Mode_VR",      "User_Mode_VR",
    "User_Class_1D", "User_Class_2D", "User_Class_3D", "Menu",           "Config"};

inline constexpr char Module_Folder_Format[] = "%sPomu_%s";

// ---- Entry points -------------------------------------------------------

// Change callback of a module variable: called after the variable changed.
using Module_Var_Callback = Var_Callback;

using Entry_Register = const char* (*)(int);
using Entry_Version = const char* (*)();
using Entry_Sort = const char* (*)();
using Entry_Void_Int = int (*)();
using Entry_Ctrl_Register = int (*)(int* kind);
using Entry_Ctrl_Size = int (*)(Win_Handle window, int width, int height);
using Entry_Ctrl_Open = int (*)(int id);
using Entry_Ctrl_Draw = int (*)(Win_Handle window);
using Entry_Ctrl_Input = int (*)(Win_Handle window, int flags_or_key, int x, int y);
using Entry_Ctrl_Gesture = int (*)(Win_Handle window, int kind, void* gesture);
using Entry_Ima_Size = int (*)(Win_Handle window, Vorlan_Window* view, int width, int height);
using Entry_Ima_Input = int (*)(Win_Handle window, Vorlan_Window* view, int flags_or_key, int x, int y);
using Entry_Ima_Gesture = int (*)(Win_Handle window, Vorlan_Window* view, int kind, void* gesture);
using Entry_Callback_Get_ID = int (*)(std::uint16_t* counters);
using Entry_Draw_Register = std::uint64_t (*)();
using Entry_Draw = int (*)(std::uint64_t bit, Vorlan_Window* view, int pass);
using Entry_Draw_Cursor = int (*)(int buttons, int diameter, int x, int y, float zoom, float ratio);
using Entry_Class_Register = const char* (*)(int* class_id);
using Entry_Class_Status = int (*)(Texts* texts, int flag);
// The tree builders of the class plug-ins. The 2D form is the one the 2D
// database calls (Class_2D_Insert_Fct); the 1D and 3D builders take their own
// node and file types in the first two places and an item index in place of
// bunch and slice, and are only ever called through their database's type.
using Entry_Class_Insert = int (*)(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch,
                                   int slice);
using Entry_Script_Register = const char* (*)();
using Entry_Script_Parse = int (*)(int nb_arg, char** args);
using Entry_Script_Save = int (*)(FILE* file);
using Entry_Variable_Register = int (*)(char*** names);
using Entry_Variable_Get = void* (*)(const char* name, int* count, Var_Type* type, Module_Var_Callback* callback);
using Entry_Update_Register = std::uint64_t (*)();
using Entry_Update = int (*)(std::uint64_t word);

// One record per loaded plug-in, zero-filled, owned by the host until
// shutdown. The slot order is the binding order (Module_Entry_Name).
struct Module_Functions {
  Entry_Register Register;              // 1
  Entry_Version Version;                // 2
  Entry_Sort Sort;                      // 3
  Entry_Void_Int Init;                  // 4
  Entry_Void_Int Exit;                  // 5
  Entry_Ctrl_Register Ctrl_Register;    // 6
  Entry_Ctrl_Size Ctrl_Create;          // 7
  Entry_Void_Int Ctrl_Destroy;          // 8
  Entry_Ctrl_Size Ctrl_Resize;          // 9
  Entry_Ctrl_Open Ctrl_Open;            // 10
  Entry_Void_Int Ctrl_Close;            // 11
  Entry_Void_Int Ctrl_Query;            // 12
  Entry_Void_Int Ctrl_Show;             // 13
  Entry_Void_Int Ctrl_Hide;             // 14
  Entry_Ctrl_Draw Ctrl_Draw;            // 15
  Entry_Void_Int Ctrl_Leave;            // 16
  Entry_Ctrl_Input Ctrl_Click;          // 17 (flags)
  Entry_Ctrl_Input Ctrl_DblClick;       // 18 (flags)
  Entry_Ctrl_Input Ctrl_Help;           // 19 (key)
  Entry_Ctrl_Input Ctrl_Key;            // 20 (key)
  Entry_Ctrl_Input Ctrl_Motion;         // 21 (flags)
  Entry_Ctrl_Input Ctrl_Scroll;         // 22 (clicks)
  Entry_Ctrl_Gesture Ctrl_Gesture;      // 23
  Entry_Ima_Size Ima_Create;            // 24
  Entry_Ima_Size Ima_Resize;            // 25
  Entry_Void_Int Ima_Leave;             // 26
  Entry_Ima_Input Ima_Click;            // 27 (flags)
  Entry_Ima_Input Ima_DblClick;         // 28 (flags)
  Entry_Ima_Input Ima_Help;             // 29 (key)
  Entry_Ima_Input Ima_Key;              // 30 (key)
  Entry_Ima_Input Ima_Motion;           // 31 (flags)
  Entry_Ima_Input Ima_Scroll;           // 32 (clicks)
  Entry_Ima_Gesture Ima_Gesture;        // 33
  Entry_Callback_Get_ID Callback_Get_ID;  // 34
  Entry_Draw_Register Draw_Register;    // 35
  Entry_Draw Draw;                      // 36
  Entry_Draw_Cursor Draw_Cursor;        // 37
  Entry_Class_Register Class_Register;  // 38
  Entry_Class_Status Class_Status;      // 39
  Entry_Class_Insert Class_1D_Insert;   // 40
  Entry_Class_Insert Class_2D_Insert;   // 41
  Entry_Class_Insert Class_3D_Insert;   // 42
  Entry_Script_Register Script_Register;  // 43
  Entry_Script_Parse Script_Parse;      // 44
  Entry_Script_Save Script_Save;        // 45
  Entry_Variable_Register Variable_Register;  // 46
  Entry_Variable_Get Variable_Get;      // 47
  Entry_Update_Register Update_Register;  // 48
  Entry_Update Update_A;                // 49
  Entry_Update Update_B;                // 50
};

inline constexpr int Module_Entry_Nb = 50;
static_assert(sizeof(Module_Functions) == Module_Entry_Nb * sizeof(void*),
              "Module_Functions holds exactly the 50 entry-point slots");

// The exported names, in slot order (matched case-sensitively).
inline constexpr const char* Module_Entry_Name[Module_Entry_Nb] = {
    "Register",        "Version",         "Sort",          "Init",           "Exit",
    "Ctrl_Register",   "Ctrl_Create",     "Ctrl_Destroy",  "Ctrl_Resize",    "Ctrl_Open",
    "Ctrl_Close",      "Ctrl_Query",      "Ctrl_Show",     "Ctrl_Hide",      "Ctrl_Draw",
    "Ctrl_Leave",      "Ctrl_Click",      "Ctrl_DblClick", "Ctrl_Help",      "Ctrl_Key",
    "Ctrl_Motion",     "Ctrl_Scroll",     "Ctrl_Gesture",  "Ima_Create",     "Ima_Resize",
    "Ima_Leave",       "Ima_Click",       "Ima_DblClick",  "Ima_Help",       "Ima_Key",
    "Ima_Motion",      "Ima_Scroll",      "Ima_Gesture",   "Callback_Get_ID", "Draw_Register",
    "Draw",            "Draw_Cursor",     "Class_Register", "Class_Status",  "Class_1D_Insert",
    "Class_2D_Insert", "Class_3D_Insert", "Script_Register", "Script_Parse", "Script_Save",
    "Variable_Register", "Variable_Get",  "Update_Register", "Update_A",     "Update_B"};

// Slot `index` (0-49) of a record, as an untyped address for binding.
inline void** Module_Entry_Slot(Module_Functions* module, int index) {
  return reinterpret_cast<void**>(module) + index;
}

// ---- Handshake ------------------------------------------------------------

// Raise the number whenever an entry point's signature, the record above or
// a coding in this file changes meaning: plug-ins built before the change are
// then refused at load with a reason instead of failing mid-session.
inline constexpr char Plugin_Contract_Version[] = "Vorlan plug-in contract 1";

// The one name a plug-in exports besides its entry points. Every plug-in
// made by vorlan_plugin() carries it (plugin_api/plugin_handshake.cpp), so
// plug-in authors never write it. It answers the contract text the plug-in
// was compiled with (static, the plug-in's) and the size of the record as
// it saw it. [gui thread] Called once, before anything is bound.
inline constexpr char Plugin_Contract_Symbol[] = "Plugin_Contract";
using Entry_Plugin_Contract = int (*)(const char** version, std::uint32_t* record_size);

// ---- Current-module word ------------------------------------------------

// Vorlan_Module_Cur: bits 0-15 index in the category (0xFFFF none), 16-23 the
// category (0xFF none), 24-31 the id given to Ctrl_Open.
inline constexpr std::uint32_t Module_Cur_None = 0xFFFFFFFFu;
inline constexpr std::uint32_t Module_Cur_Index(std::uint32_t word) { return word & 0xFFFFu; }
inline constexpr std::uint32_t Module_Cur_Category(std::uint32_t word) { return (word >> 16) & 0xFFu; }
inline constexpr std::uint32_t Module_Cur_Id(std::uint32_t word) { return (word >> 24) & 0xFFu; }
inline constexpr std::uint32_t Module_Cur_Make(unsigned category, unsigned index, unsigned id) {
  return (index & 0xFFFFu) | ((category & 0xFFu) << 16) | ((id & 0xFFu) << 24);
}

// ---- Mouse flag word ----------------------------------------------------

enum : int {
  Mouse_Flag_Moving = 0x01,  // motion: at least one button (or pen flag) set
  Mouse_Flag_Down = 0x02,    // button: went down; always set for double clicks
  Mouse_Flag_Left = 0x10,
  Mouse_Flag_Middle = 0x20,
  Mouse_Flag_Right = 0x40,
};

// ---- Callback-ID kinds --------------------------------------------------

inline constexpr int Callback_Kind_Nb = 8;
struct Callback_Kind_Info {
  std::uint16_t bit;    // kind bit returned by Callback_Get_ID (0 for the unused slot)
  const char* name;
  std::uint16_t first;  // first number handed out
  std::uint16_t limit;  // entry count: numbers are handed out while below limit - 1
};
inline constexpr Callback_Kind_Info Callback_Kind[Callback_Kind_Nb] = {
    {0x01, "Draw_Base", 1, 32},   {0x02, "Draw_3D", 0, 32},    {0x04, "Draw_OpenGL", 0, 32},
    {0x08, "Draw_Stencil", 0, 8}, {0x10, "Draw_Geom", 1, 32},  {0x20, "Update_GLI", 1, 32},
    {0x40, "Update_TAG", 1, 32},  {0x00, "", 0, 0}};

// ---- Redraw bits ----------------------------------------------------------

inline constexpr int Redraw_Bit_Nb = 64;
// Bits a module may not register: REDRAW_HOST_ONLY (change_words.h).
