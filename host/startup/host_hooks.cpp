// The host's parts meet here: the windows, the menus and the input routing
// never install themselves into start-up's tables, so the folders below
// start-up do not call up into it.
#include "core/geometry/database_3d.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/flag_words.h"
#include "core/model/tree_2d.h"
#include "core/model/window_record.h"
#include "host/input/input_routing.h"
#include "host/plugins/plugin_host.h"
#include "host/startup/gl_startup.h"
#include "host/startup/host_hooks.h"
#include "host/startup/log_sink.h"
#include "host/startup/shutdown.h"
#include "host/startup/startup.h"
#include "host/startup/trace_level.h"
#include "host/startup/update_passes.h"
#include "host/windows/general_windows.h"
#include "host/windows/menu_bar.h"
#include "host/windows/menu_modes.h"
#include "host/windows/menu_tools.h"
#include "host/windows/text_window.h"
#include "host/windows/window_placement.h"
#include "host/windows/window_set.h"

namespace {

// The update pass's database steps: every 2D node's Update_A or Update_B
// (frames drop the caches the word names and ask for their redraw), the 3D
// nodes' Update_A, then the words the pass has acted on are cleared.
void Database_2D_Pass(std::uint64_t word, int pass) {
  if (pass == 0) {
    Database_2D_Update_A(word, nullptr);
  } else {
    Database_2D_Update_B(word, nullptr);
  }
}

void Database_3D_Pass(std::uint64_t word) { Database_3D_Update_A(word, nullptr); }

// The root's and its subtree's words in every window and in the
// window-independent slot, which the frames' own update reads.
void Clear_Tree_Words(int pass, std::uint64_t bits) {
  Vorlan_2D* root = Model_2D_Store().root;
  if (root == nullptr) return;
  const Vorlan_Window* const windows[] = {nullptr, Window_Code(WINDOW_CODE_NONE)};
  for (const Vorlan_Window* w : windows) {
    if (pass == 0) {
      root->Update_A_Set_Off(0x30, w, bits);
    } else {
      root->Update_B_Set_Off(0x30, w, bits);
    }
  }
}

void Focus_Moved(bool locked) {
  Main_Menus_Follow_Focus(locked);
  if (!locked) Main_Text_Deselect();
}

// A key message that reached one of the host's windows, before the window
// parses it: an Escape closes the open drop-downs, wherever they lie; keys
// typed with the pointer over the console are the console's.
int Keys_Before_Their_Window(unsigned message, Win_WParam wparam, Win_LParam lparam, Win_Point at) {
  if (Main_Menu_Escape(message, wparam)) return 1;
  return Main_Text_Key_Typed_Over(message, wparam, lparam, at);
}

}  // namespace

void Main_Host_Hooks_Install(Host_Hooks& hooks) {
  // Only empty slots are filled: a hook set before the run (a test's, or an
  // embedding program's) is the caller's choice and stays. Overwriting it
  // silently dropped the close request a headless run posts from
  // layout_all, and the main loop then waited for ever.
  Host_Startup_Hooks& h = hooks.startup;
  if (h.text_window_layout == nullptr)
    h.text_window_layout = [](int width, int height) { Main_Text_Layout(Main_Windows.text, width, height); };
  if (h.create_windows == nullptr) h.create_windows = Main_Create_General_Windows;
  if (h.layout_all == nullptr) h.layout_all = Main_Layout_All;
  if (h.gl_check == nullptr) h.gl_check = Main_GL_Check;
  Host_Shutdown_Hooks& d = hooks.shutdown;
  if (d.delete_gl_contexts == nullptr) d.delete_gl_contexts = Main_GL_Delete_Contexts;
  if (d.layout_again == nullptr) d.layout_again = Main_Layout_All;
  if (d.release_menus == nullptr) d.release_menus = Main_Menu_Release;
  Host_Update_Hooks& u = hooks.update;
  if (u.layout_all == nullptr) u.layout_all = Main_Layout_All;
  if (u.move_floating == nullptr) u.move_floating = [] { (void)Main_Window_Positions(); };
  if (u.db2d_update == nullptr) u.db2d_update = Database_2D_Pass;
  if (u.db3d_update == nullptr) u.db3d_update = Database_3D_Pass;
  if (u.clear_tree_words == nullptr) u.clear_tree_words = Clear_Tree_Words;
  // The tool window's place depends on the Tools menu, so it follows it.
  if (u.rebuild_menus == nullptr)
    u.rebuild_menus = [](unsigned which) {
      Main_Menu_Rebuild(which);
      if (which & 4u) (void)Main_Tool_Place();
    };
  Host_Script_Hooks& s = hooks.script;
  if (s.tools_line == nullptr) s.tools_line = Main_Tool_Parse;
  if (s.modes_line == nullptr) s.modes_line = Main_Module_Parse;
  if (s.save_current == nullptr) s.save_current = Main_Menu_Save_Current;
  Log_Text_Hooks& t = hooks.text;
  if (t.write == nullptr) t.write = Main_Text_Write;
  if (t.over == nullptr) t.over = Main_Text_Over;
  Main_Focus_Follower_Set(Focus_Moved);
  Main_Console_Keys_Set(Keys_Before_Their_Window);
  Main_Panel_Lookup_Set(Main_Window_Panels());
  Main_Trace_Key_Set(Main_Trace_Level);
}
