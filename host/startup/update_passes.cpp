#include "host/startup/update_passes.h"

#include "core/model/broadcast.h"
#include "host/plugins/plugin_host.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

Host_Update_Hooks Main_Update_Hooks;

namespace {

unsigned Quarter(std::uint64_t word, int k) { return static_cast<unsigned>((word >> (16 * k)) & 0xFFFFu); }

void Trace_Word(const char* format, std::uint64_t word) {
  Error_Fct(hwnd, Level_Trace + 1, format, Quarter(word, 3), Quarter(word, 2), Quarter(word, 1), Quarter(word, 0));
}

// Every module's Update_A or Update_B whose mask (asked anew) meets `word`.
void Modules(std::uint64_t word, int pass) {
  for (int category = 0; category < Module_Category_Nb; ++category) {
    Module_Functions** table = Module_Vorlan_Pt[category];
    for (unsigned i = 0; table && i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = table[i];
      if (module == nullptr || module->Update_Register == nullptr) continue;
      auto update = pass == 0 ? module->Update_A : module->Update_B;
      if (update == nullptr || (module->Update_Register() & word) == 0) continue;
      (void)update(word);
    }
  }
}

void Clear(std::uint64_t word, int pass) {
  if ((word & Update_Clear_Windows) && Main_Update_Hooks.clear_window_words) Main_Update_Hooks.clear_window_words(pass);
  if ((word & Update_Clear_Tree) && Main_Update_Hooks.clear_tree_words)
    Main_Update_Hooks.clear_tree_words(pass, Update_Tree_Bits);
}

}  // namespace

void Main_Update_A(std::uint64_t word) {
  const Host_Update_Hooks& h = Main_Update_Hooks;
  if (Flag_Trace > 3) Trace_Word("in  Main_Update_A(flag:%04x %04x %04x %04x)", word);
  (void)Fct_Update(Update_Hold, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Update_Hold, nullptr, nullptr, nullptr);
  if (word == Update_Layout_All && h.layout_all) h.layout_all();
  if ((word & Update_Floating) && h.move_floating) h.move_floating();
  if ((word & Update_Menus) && (word & Update_Menu_Bits) && h.rebuild_menus)
    h.rebuild_menus(static_cast<unsigned>(word & Update_Menu_Bits));
  if (word & Update_DB_2D) {
    if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace + 2, "->  Main_Update_A(Database 2D)");
    if (h.db2d_update) h.db2d_update(word, 0);
  }
  if (word & Update_DB_3D) {
    if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace + 2, "->  Main_Update_A(Database 3D)");
    if (h.db3d_update) h.db3d_update(word);
  }
  if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace + 2, "->  Main_Update_A(DLL)");
  Modules(word, 0);
  Clear(word, 0);
  (void)Fct_Update(Update_Release, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Update_Release, nullptr, nullptr, nullptr);
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace + 1, "out Main_Update_A()");
}

void Main_Update_B(std::uint64_t word) {
  Trace_Word("in  Main_Update_B(flag:%04x %04x %04x %04x)", word);
  if ((word & Update_DB_2D) && Main_Update_Hooks.db2d_update) Main_Update_Hooks.db2d_update(word, 1);
  Modules(word, 1);
  Clear(word, 1);
  Error_Fct(hwnd, Level_Trace + 1, "out Main_Update_B()");
}
