// vorlan_icons <folder>: draws the program's pictures (splash title and
// logo, tree glyphs, modality badges, drive glyphs, gizmos, the hand
// controllers' skins and models) into the folder.
// The build runs it into the "Icons/" folder beside the executable.
#include <cstdio>

#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "tools/icons/icon_set.h"

int main(int argc, char** argv) {
  (void)Prog_Name_Set("vorlan_icons");
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: vorlan_icons <folder>\n");
    return 2;
  }
  return icons::Icons_Write_All(argv[1]) && icons::Controller_Models_Write(argv[1]) ? 0 : 1;
}
