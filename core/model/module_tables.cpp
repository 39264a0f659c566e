/*
 * Defines the shared module tables, which start empty with no module current.
 */
#include "core/model/module_tables.h"

Module_Functions** Module_Vorlan_Pt[Module_Table_Nb] = {};
std::uint16_t Module_Vorlan_Nb[Module_Table_Nb] = {};
std::uint32_t Vorlan_Module_Cur = 0xFFFFFFFFu;
