/*
 * Carries one 64-bit update word through the host's hooks, then the modules, and finally the
 * clearing of the stored words. Pass A does this between a delay and a release of Fct_Update and
 * Fct_Redraw, so an early return added in between would leave them held. Pass B shares the module
 * and clearing steps, told apart by the pass number 0 or 1.
 */
#include "host/startup/update_passes.h"

#include "core/model/broadcast.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/startup_texts.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"


namespace {

// Cuts out 16 bits, counted from the low end: for 0x100020003, k = 0 gives 3 and k = 2 gives 1.
unsigned Quarter(std::uint64_t word, int k) { return static_cast<unsigned>((word >> (16 * k)) & 0xFFFFu); }

void Trace_Word(const char* format, std::uint64_t word) {
  Error_Fct(hwnd, Level_Trace_1, format, Quarter(word, 3), Quarter(word, 2), Quarter(word, 1), Quarter(word, 0));
}

// Every module's Update_A or Update_B whose mask (asked anew) meets `word`.
void Modules(std::uint64_t word, int pass) {
  for (int category = 0; category < Module_Category_Nb; ++category) {
    // A category's table may be null and so may its entries; both are skipped, as are modules
    // without a mask function or without an update for this pass.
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

// Runs after Modules in both passes, so the stored words are still in place while the modules
// update.
void Clear(const Host_Update_Hooks& h, std::uint64_t word, int pass) {
  if ((word & ROUTE_UPDATE_WINDOW) && h.clear_window_words) h.clear_window_words(pass);
  if ((word & ROUTE_UPDATE_OBJECT) && h.clear_tree_words) h.clear_tree_words(pass, UPDATE_ALL);
}

}  // namespace

void Main_Update_A(std::uint64_t word) { Main_Update_A(word, Main_Update_Hooks()); }

void Main_Update_A(std::uint64_t word, const Host_Update_Hooks& h) {
  if (Flag_Trace > 3) Trace_Word(startup_texts::In_Main_Update_A_Flag, word);
  (void)Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_DELAY, nullptr, nullptr, nullptr);
  // Compares the whole word, so a word that lacks even one bit of UPDATE_ALL does not lay out the
  // windows.
  if (word == UPDATE_ALL && h.layout_all) h.layout_all();
  if ((word & UPDATE_FLOATING) && h.move_floating) h.move_floating();
  // Needs the general menu bit and at least one selecting bit; the hook receives only the
  // selecting bits.
  if ((word & UPDATE_MENUS) && (word & UPDATE_MENU_WHICH) && h.rebuild_menus)
    h.rebuild_menus(static_cast<unsigned>(word & UPDATE_MENU_WHICH));
  if (word & UPDATE_FRAMES) {
    if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace_2, startup_texts::Main_Update_A_Database_2D);
    if (h.db2d_update) h.db2d_update(word, 0);
  }
  if (word & UPDATE_GEOMETRY) {
    if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace_2, startup_texts::Main_Update_A_Database_3D);
    if (h.db3d_update) h.db3d_update(word);
  }
  if (Flag_Trace > 4) Error_Fct(hwnd, Level_Trace_2, startup_texts::Main_Update_A_DLL);
  Modules(word, 0);
  Clear(h, word, 0);
  (void)Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_RELEASE, nullptr, nullptr, nullptr);
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_1, startup_texts::Out_Main_Update_A);
}

void Main_Update_B(std::uint64_t word) { Main_Update_B(word, Main_Update_Hooks()); }

// Traces its entry and exit without testing Flag_Trace first, unlike pass A.
void Main_Update_B(std::uint64_t word, const Host_Update_Hooks& h) {
  Trace_Word(startup_texts::In_Main_Update_B_Flag, word);
  if ((word & UPDATE_FRAMES) && h.db2d_update) h.db2d_update(word, 1);
  Modules(word, 1);
  Clear(h, word, 1);
  Error_Fct(hwnd, Level_Trace_1, startup_texts::Out_Main_Update_B);
}
