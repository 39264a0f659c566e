// The configuration script's name, one answer for the host that reads it at
// start-up and the configuration window that writes the user copy.
#pragma once

// [any thread] The name (no folder, no extension) for the program named
// `program`: "PomuVorlan_ini" when the name begins with "Pomu", else
// "vorlan_ini".
const char* Config_Script_Name(const char* program);
