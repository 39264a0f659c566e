// The module tables the host fills with its bound plug-ins, shared here so
// that the model and the plug-ins read them without linking the host: one
// growable array of records per category, their counts, and the word naming
// the current module. The record's layout is the host's (plugin_api/plugin_contract.h).
//
// Written on the GUI thread by the host while it loads and sorts modules and
// switches modes; read afterwards from any thread that holds no expectation
// of a change under it (indices are stable once initialisation is over).
#pragma once

#include <cstdint>

struct Module_Functions;

inline constexpr int Module_Table_Nb = 17;

// Per category: NULL or a malloc'd array of Module_Vorlan_Nb[c] records.
extern Module_Functions** Module_Vorlan_Pt[Module_Table_Nb];
extern std::uint16_t Module_Vorlan_Nb[Module_Table_Nb];

// Bits 0-15 index, 16-23 category, 24-31 the id given to Ctrl_Open;
// 0xFFFFFFFF while no module is current.
extern std::uint32_t Vorlan_Module_Cur;
