/*
 * Picks a script name by case-sensitive prefix; null gets the default.
 */
#include "support/utilcore/config_name.h"

#include <cstring>

const char* Config_Script_Name(const char* program) {
  return program != nullptr && std::strncmp(program, "Pomu", 4) == 0 ? "PomuVorlan_ini" : "vorlan_ini";
}
