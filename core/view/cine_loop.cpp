// Cine loops (see cine_loop.h).
#include "core/view/cine_loop.h"

#include "core/model/broadcast.h"
#include "core/model/tree_2d.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "platform/window/win_queue.h"
#include "support/utilcore/messages.h"

namespace {

using namespace view;

// Timer id -> (node, window); entry 0 is never used.
Vorlan_2D* loop_node[LOOP_TIMER_MAX] = {};
Vorlan_Window* loop_window[LOOP_TIMER_MAX] = {};
// The handle each timer was set on: a node that goes away late (at
// shutdown, after its windows) kills its timers without reading a window.
Win_Handle loop_handle[LOOP_TIMER_MAX] = {};

std::uintptr_t Layer_Set(Win_Handle window, std::uintptr_t id, unsigned period) {
  return Win_Set_Timer(window, id, period);
}
int Layer_Kill(Win_Handle window, std::uintptr_t id) { return Win_Kill_Timer(window, id); }

Loop_Timer_Ops timer_ops{Layer_Set, Layer_Kill};

bool Check(Vorlan_2D* node, const char* method) {
  return VORLAN_CHECK(node, Vorlan_Family::Object_2D, method) != 0;
}

// Gives a null handle for a null window and for a value that Window_Is_Code recognises, which must
// not be read as a window object.
Win_Handle Handle(const Vorlan_Window* window) {
  return window != nullptr && !Window_Is_Code(window) ? window->Window_Handle : nullptr;
}

const char* Name_Or_Dash(const Vorlan_2D* node) { return node != nullptr ? node->Name_Get() : "---"; }

}  // namespace

// Takes a replacement only when both functions are present, so set and kill stay a pair. Timers
// already running are not moved over: swap while no loop runs, or the new kill is asked to stop
// timers the old set started.
void Fct_Loop_Timer_Ops_Set(const Loop_Timer_Ops* ops) {
  if (ops != nullptr && ops->set != nullptr && ops->kill != nullptr) {
    timer_ops = *ops;
  } else {
    timer_ops = Loop_Timer_Ops{Layer_Set, Layer_Kill};
  }
}

Vorlan_2D* Fct_Loop_Node(std::uintptr_t id) { return id > 0 && id < LOOP_TIMER_MAX ? loop_node[id] : nullptr; }
Vorlan_Window* Fct_Loop_Window(std::uintptr_t id) {
  return id > 0 && id < LOOP_TIMER_MAX ? loop_window[id] : nullptr;
}

// A node that is not in the loop state is no failure: it is passed over, and its children are
// still visited when recursive is set.
int Fct_Loop_Start(Vorlan_Window* window, Vorlan_2D* node, std::uint8_t recursive) {
  if (!Check(node, "Fct_Loop_Start")) return 0;
  if (Has_Flag(node, window, FLAG_EXPAND_LOOP)) {
    const unsigned speed = node->Loop_Speed_Get(window) > 0 ? node->Loop_Speed_Get(window) : 1;
    // The period in whole milliseconds: 30 frames per second gives 33, 1 gives 1000. A speed of 0
    // or less counts as 1, which also avoids a division by zero.
    const unsigned period = 1000 / speed;
    const std::uint64_t running = node->Loop_Timer_Get(window);
    if (running != 0) {
      // Setting a timer again under its own id only changes the period, so the table entries
      // remain as they are.
      if (timer_ops.set(Handle(window), std::uintptr_t(running), period) != running) return 0;
    } else {
      // Takes the lowest free id. The search starts at 1 because a node's stored id of 0 means
      // that it has no timer in this window.
      std::uintptr_t id = 1;
      while (id < LOOP_TIMER_MAX && loop_node[id] != nullptr) ++id;
      if (id >= LOOP_TIMER_MAX) {
        Error_Fct(hwnd, Level_Warning, view_texts::To_Many_Active_Loops_Max, LOOP_TIMER_MAX);
        return 0;
      }
      const std::uintptr_t set = timer_ops.set(Handle(window), id, period);
      if (set != id) {
        // A timer the layer started under another id is not ours to keep.
        if (set != 0) timer_ops.kill(Handle(window), set);
        Error_Fct(hwnd, Level_Warning, view_texts::Unable_To_Start_Loop_Timer);
        return 0;
      }
      // The node and the table are written only once the timer runs under the requested id, so a
      // failed start leaves nothing to undo. Both sides must agree: the tick goes from id to node,
      // Fct_Loop_Stop from node to id.
      node->Loop_Timer_Set(window, id);
      loop_node[id] = node;
      loop_window[id] = window;
      loop_handle[id] = Handle(window);
    }
  }
  if (recursive != 0) {
    for (int i = 0; i < node->Child_Get_Nb(); ++i) {
      if (Fct_Loop_Start(window, node->Child_At(i), recursive) == 0) return 0;
    }
  }
  return 1;
}

int Fct_Loop_Stop(Vorlan_Window* window, Vorlan_2D* node, std::uint8_t recursive) {
  if (!Check(node, "Fct_Loop_Stop")) return 0;
  const std::uint64_t id = node->Loop_Timer_Get(window);
  if (id != 0) {
    // The kill comes before the clearing. If it fails, the id stays with the node and in the
    // table, so the timer can still be found and a later stop can try again.
    if (timer_ops.kill(Handle(window), std::uintptr_t(id)) == 0) {
      Error_Fct(hwnd, Level_Warning, view_texts::Failed_To_Kill_Timer_For, node->Name_Get());
      return 0;
    }
    if (id < LOOP_TIMER_MAX) {
      loop_node[id] = nullptr;
      loop_window[id] = nullptr;
      loop_handle[id] = nullptr;
    }
    node->Loop_Timer_Set(window, 0);
  }
  if (recursive != 0) {
    for (int i = 0; i < node->Child_Get_Nb(); ++i) {
      if (Fct_Loop_Stop(window, node->Child_At(i), recursive) == 0) return 0;
    }
  }
  return 1;
}

// Searches the whole table because a node can loop in several windows, each with its own timer.
// The node pointer is only compared, never followed, and the entries are cleared whatever the kill
// returns, so no tick can reach a destroyed node.
void Fct_Loop_Forget(Vorlan_2D* node) {
  if (node == nullptr) return;
  for (std::uintptr_t id = 1; id < LOOP_TIMER_MAX; ++id) {
    if (loop_node[id] != node) continue;
    timer_ops.kill(loop_handle[id], id);
    loop_node[id] = nullptr;
    loop_window[id] = nullptr;
    loop_handle[id] = nullptr;
  }
}

void TimerProc(Win_Handle, unsigned, std::uintptr_t id, std::uint32_t) {
  Vorlan_2D* node = Fct_Loop_Node(id);
  Vorlan_Window* window = Fct_Loop_Window(id);
  // A tick may already be queued when its timer is killed; its entry is empty by then and the tick
  // is dropped.
  if (node == nullptr) return;
  const int count = node->Child_Get_Nb();
  if (Has_Flag(node, window, FLAG_EXPAND_LOOP) && count > 0) {
    const int c = node->Child_Get_Cur(window);
    // Steps forward and wraps: with 3 children and the current one at 2, (2 + 1) % 3 leads back to
    // 0. The test for count > 0 above keeps the modulo from dividing by zero.
    Local_Change_Child(window, node->Child_At((c + 1) % count), node->Child_At(c));
    return;
  }
  if (Flag_Trace >= 1) {
    Error_Fct(hwnd, Level_Trace, view_texts::In_TimerProc_Id_Pt_ABORT, int(id),
              unsigned(reinterpret_cast<std::uintptr_t>(node)));
  }
  // Only this node's loop ends; its children may have loops and timers of their own.
  Fct_Loop_Stop(window, node, 0);
}

void Local_Change_Child(Vorlan_Window* window, Vorlan_2D* child, Vorlan_2D* old) {
  if (Flag_Trace > 5) {
    Error_Fct(hwnd, Level_Trace_5, view_texts::In_Local_Change_Child_Cur_wind_New_Old, Index(window), Name_Or_Dash(child),
              Name_Or_Dash(old));
  }
  if (child == nullptr || old == nullptr || child->Parent_Get_Pt() == nullptr || old->Parent_Get_Pt() == nullptr) {
    return;
  }
  if (window == nullptr || Window_Is_Code(window)) return;
  Vorlan_2D** frame_cur = Frame_Cur();
  const int slot = Window_Slot(window);
  // The frame shown before the step is kept, since the table slot may change below while the test
  // against old and the 3D deselection still need the earlier one.
  Vorlan_2D* cur = frame_cur != nullptr ? frame_cur[slot] : nullptr;
  Vorlan_2D* shown = nullptr;
  Vorlan_2D* root = Root();
  if (Is_Frame(child)) {
    old->Flag_Set_Off(FLAG_MODE_SELF, window, FLAG_CURRENT);
    child->Flag_Set_On(FLAG_MODE_SELF, window, FLAG_CURRENT);
    // A loop may run under a node whose frame is not the one the window shows. Then only the
    // current flag moves from old to child, and shown stays null, so the selection is not extended
    // to the new frame.
    if (old == cur) {
      if (frame_cur != nullptr) frame_cur[slot] = child;
      Update(UPDATE_CHILD_CUR, nullptr);
      // Highlights are cleared over the whole tree before the new frame and its parents are
      // marked; the other order would wipe the new marks.
      if (root != nullptr) root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_HIGHLIGHT_MASK);
      child->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, 0x3000);
      Update(UPDATE_CURRENT_PATH, window);
      shown = child;
    }
  } else {
    if (root != nullptr) root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, 0x7100);
    Database_2D_Current(window, child);
    // Read again because Database_2D_Current may have made another frame current; cur still holds
    // the earlier one.
    shown = frame_cur != nullptr ? frame_cur[slot] : nullptr;
    Update(UPDATE_CHILD_CUR, nullptr);
    Update(UPDATE_CURRENT_PATH, window);
  }
  // The content is updated only when the two children differ in their Inside value for this
  // window; otherwise setting the visibility is enough for the step.
  if (child->Inside_Get(window) != old->Inside_Get(window)) {
    Update(UPDATE_CONTENT, window);
  } else {
    Database_2D_Visibility_Set(window);
  }
  Redraw(REDRAW_2D_WINDOWS, window);
  if (shown != nullptr && !Has_Flag(shown, window, FLAG_SELECTED)) {
    shown->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
    Update(UPDATE_SELECTION_2D, window);
  }
  if ((Mode(window) & WINDOW_MODE_3D) != 0) {
    // In a 3D window the selection moves instead of growing. The old frame is cleared first
    // because both can have the same parents: clearing last would deselect the parents of the new
    // frame.
    if (cur != nullptr) cur->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
    if (shown != nullptr) shown->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED);
    Update(UPDATE_SELECTION_2D, window);
  }
  Update(UPDATE_FRAME_OVER, nullptr);
  if (Flag_Trace >= 6) {
    Error_Fct(hwnd, Level_Trace_5, view_texts::Out_Local_Change_Child_Cur_wind_New_Old, Index(window),
              unsigned(reinterpret_cast<std::uintptr_t>(child)), unsigned(reinterpret_cast<std::uintptr_t>(old)));
  }
}
