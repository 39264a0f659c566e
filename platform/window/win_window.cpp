// Window classes and window records: relations, styles, geometry, stacking.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

#include "platform/window/win_internal.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"

namespace {

constexpr int kDefaultX = 40, kDefaultY = 40, kDefaultW = 640, kDefaultH = 480;

constexpr int kMaxDestroyListeners = 8;
// Filled from the front and never emptied, so Tell_Destroyed can walk the slots without the mutex.
std::atomic<Win_Destroy_Listener> destroy_listeners[kMaxDestroyListeners];
std::mutex destroy_listeners_m;  // serialises additions

// Runs from Win_Destroy_Window after WM_DESTROY, while the record is still live and its children
// and owned windows have not yet been torn down by it.
void Tell_Destroyed(Os_Window* w) {
  for (auto& slot : destroy_listeners) {
    Win_Destroy_Listener fn = slot.load();
    if (fn != nullptr) fn(w);
  }
}

// Takes out every occurrence and keeps the order of the rest. A window that is not in the list is
// no error, and the pointer is only compared, so it may belong to a destroyed window.
void Remove_From(std::vector<Os_Window*>& list, Os_Window* w) {
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// The list a window is stacked in.
std::vector<Os_Window*>& Siblings(Os_Window* w) { return w->parent ? w->parent->children : Win_G().top; }

// Puts the windows `w` owns (and theirs) just above it, in their order: an
// owned window (drop-down, tool window, dialog) never goes under its owner,
// whether or not a window manager keeps them together.
void Lift_Owned(std::vector<Os_Window*>& list, Os_Window* w) {
  // Collected first, because the list cannot be changed while it is being walked.
  std::vector<Os_Window*> owned;
  for (Os_Window* o : list)
    if (o->owner == w) owned.push_back(o);
  if (owned.empty()) return;
  for (Os_Window* o : owned) Remove_From(list, o);
  // The front of a list is the top of the stack. With O1 and O2 owned by W, the list A, W, O1, O2
  // becomes A, O1, O2, W.
  list.insert(std::find(list.begin(), list.end(), w), owned.begin(), owned.end());
  // Each owned window then lifts its own, so a chain of owners ends up with the deepest window
  // highest.
  for (Os_Window* o : owned) Lift_Owned(list, o);
}

// Puts the boxes whose modal loops run (and the windows they own) above
// every other top-level window, the innermost on top. The program waits for
// their answer: without a window manager nothing else would raise a box
// that another window went over (its owner raised by a click, a window it
// does not belong to, a top-most one), and the program would look frozen.
void Lift_Modal(std::vector<Os_Window*>& list) {
  // Win_Modal_Begin appends, so the innermost box is last here; being inserted at the front last,
  // it ends on top. Running boxes A then B give B, A, and then the rest.
  for (Os_Window* m : Win_G().modal) {
    Remove_From(list, m);
    list.insert(list.begin(), m);
    Lift_Owned(list, m);
  }
}

// A running modal box or a window it owns (at any depth).
bool In_Modal(const Os_Window* w) {
  // Follows owners only. Modal boxes have no parent when they are entered, so the walk goes from
  // one top-level window to the next.
  const std::vector<Os_Window*>& modal = Win_G().modal;
  for (; w != nullptr; w = w->owner)
    if (std::find(modal.begin(), modal.end(), w) != modal.end()) return true;
  return false;
}

// Puts a top-level window at the top of its band (top-most ones above), its
// owned windows with it, below the running modal boxes.
void Stack_Top(Os_Window* w) {
  // Also the way a window enters its list for the first time: removing it is then a no-op. The
  // list is chosen by w->parent, which must already be set.
  std::vector<Os_Window*>& list = Siblings(w);
  Remove_From(list, w);
  // Children have no bands: a raised child goes in front of all its siblings, whatever their
  // extended styles.
  if (w->parent != nullptr || (w->ex_style & WS_EX_TOPMOST)) {
    list.insert(list.begin(), w);
  } else {
    // Finds the first window that is neither top-most nor part of a running modal box. Raising B
    // in M (modal), T (top-most), A, B gives M, T, B, A.
    auto it = std::find_if(list.begin(), list.end(),
                           [](Os_Window* o) { return !(o->ex_style & WS_EX_TOPMOST) && !In_Modal(o); });
    list.insert(it, w);
  }
  // Owned windows and modal boxes are handled among top-level windows only.
  if (w->parent != nullptr) return;
  Lift_Owned(list, w);
  Lift_Modal(list);
}

// Reports a change that is already stored in the record: callers set the rectangle, style or
// minimized flag first.
void Send_Size_Move(Os_Window* w, bool sized, bool moved) {
  if (sized) {
    // The canvas is fitted before WM_SIZE goes out, so the handler can draw at the new size.
    Win_Surface_Fit(w);
    unsigned kind = w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED;
    Win_Call_Proc(w, WM_SIZE, kind, Win_Make_LParam(Win_Client_Width(w), Win_Client_Height(w)));
  }
  // The WM_SIZE handler may have destroyed the window, so it is checked again before the record is
  // read.
  if (moved && Win_Live(w)) {
    Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
    // WM_MOVE carries the corner of the client area, not of the window: rect.left = 40 with a left
    // inset of 4 is sent as 44. For a child this is relative to the parent's client area.
    Win_Call_Proc(w, WM_MOVE, 0, Win_Make_LParam(w->rect.left + in.left, w->rect.top + in.top));
  }
}

// Climbs through the parent, or through the owner where there is no parent. A window counts as its
// own ancestor, which lets Win_Set_Parent refuse both loops and a window made its own parent.
bool Is_Ancestor(const Os_Window* maybe, const Os_Window* w) {
  for (const Os_Window* p = w; p != nullptr; p = p->parent ? p->parent : p->owner) {
    if (p == maybe) return true;
  }
  return false;
}

}  // namespace

// Works out the space between window edge and client edge on each side. Just one of the three
// frames applies, the sizing frame before the fixed one before the plain border; the edge styles
// are then added to it.
Win_Rect Win_Frame_Insets(std::uint32_t style, std::uint32_t ex_style) {
  int f = 0;
  if (style & WS_THICKFRAME) {
    f = WIN_SIZING_FRAME;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    f = WIN_FIXED_FRAME;
  } else if (style & WS_BORDER) {
    f = WIN_BORDER;
  }
  if (ex_style & WS_EX_CLIENTEDGE) f += WIN_EDGE;
  if (ex_style & WS_EX_STATICEDGE) f += WIN_BORDER;
  Win_Rect r{f, f, f, f};
  // The whole mask is compared, so a style with only some of the caption bits gets a frame but no
  // caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    r.top += (ex_style & WS_EX_TOOLWINDOW) ? WIN_SMALL_CAPTION_HEIGHT : WIN_CAPTION_HEIGHT;
  }
  return r;
}

int Win_Client_Width(const Os_Window* w) {
  Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
  // A window smaller than its frame has an empty client area, never a negative width, which would
  // otherwise reach Canvas_Create.
  return std::max(0, w->rect.Width() - in.left - in.right);
}

int Win_Client_Height(const Os_Window* w) {
  Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
  return std::max(0, w->rect.Height() - in.top - in.bottom);
}

// A child's rectangle is relative to its parent's client area, a top-level one to the screen, so
// the origins add up along the parents. A parent at x = 100 with inset 4 and a frameless child at
// 10 give 100 + 4 + 10 = 114.
Win_Point Win_Client_Origin(const Os_Window* w) {
  Win_Point p{0, 0};
  if (w->parent != nullptr) p = Win_Client_Origin(w->parent);
  Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
  p.x += w->rect.left + in.left;
  p.y += w->rect.top + in.top;
  return p;
}

// Looks at parents but not at owners, and a minimized window still counts as visible here.
bool Win_Visible_Chain(const Os_Window* w) {
  for (; w != nullptr; w = w->parent) {
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return true;
}

bool Win_Enabled_Chain(const Os_Window* w) {
  for (; w != nullptr; w = w->parent) {
    if (w->style & WS_DISABLED) return false;
  }
  return true;
}

Os_Window* Win_Top_Of(Os_Window* w) {
  while (w != nullptr && w->parent != nullptr) w = w->parent;
  return w;
}

// Decides whether input may reach a window: it and its parents must be enabled, and the innermost
// input holder, if there is one, must let it through.
bool Win_Takes_Input(const Os_Window* w) {
  if (w == nullptr || !Win_Enabled_Chain(w)) return false;
  const std::vector<Os_Window*>& holders = Win_G().input_holders;
  if (holders.empty()) return true;
  const Os_Window* box = holders.back();
  // A holder without a box shuts out every window.
  if (box == nullptr) return false;
  const Os_Window* top = w;
  while (top->parent != nullptr) top = top->parent;
  // From the top-level window on, owners are followed, so a drop-down or dialog owned by the box
  // still gets input.
  for (; top != nullptr; top = top->owner)
    if (top == box) return true;
  return false;
}

Win_Input_Holder::Win_Input_Holder(Os_Window* box) : box_(box) { Win_G().input_holders.push_back(box); }

Win_Input_Holder::~Win_Input_Holder() {
  // Holders end in the reverse order of their start: the innermost is last.
  std::vector<Os_Window*>& holders = Win_G().input_holders;
  // Searched from the back, so when the same box is held twice the inner entry goes first.
  const auto at = std::find(holders.rbegin(), holders.rend(), box_);
  // The base of a reverse iterator lies one past its element, hence the step. In A, B, A the
  // search stops at index 2, and std::next(at).base() points to index 2 as well.
  if (at != holders.rend()) holders.erase(std::next(at).base());
}

void Win_Modal_Begin(Os_Window* w) {
  if (!Win_Live(w) || w->parent != nullptr) return;
  // Must precede Stack_Top, which treats as modal only what is already in this list.
  Win_G().modal.push_back(w);
  Stack_Top(w);
  Win_G().backend->Window_Changed(w);
}

void Win_Modal_End(Os_Window* w) {
  // Done before the live check, so a box destroyed while its loop ran also leaves the list.
  Remove_From(Win_G().modal, w);
  // Back in its band, as any window raised last.
  if (!Win_Live(w)) return;
  Stack_Top(w);
  Win_G().backend->Window_Changed(w);
}

// Calls the window procedure directly and returns its result; 0 also stands for a dead window. The
// procedure may destroy any window, including w, so callers test Win_Live again before they touch
// a record.
Win_Result Win_Call_Proc(Os_Window* w, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  if (!Win_Live(w) || w->cls == nullptr || w->cls->proc == nullptr) return 0;
  return w->cls->proc(w, message, wparam, lparam);
}

int Win_Register_Class(const Win_Class& cls) {
  return Win_On_Gui(
      [&]() -> int {
        if (cls.name == nullptr || cls.name[0] == '\0' || cls.proc == nullptr) return 0;
        Win_Global& g = Win_G();
        // A name already taken is refused; the first registration stays as it is.
        if (g.classes.count(cls.name)) return 0;
        auto rec = std::make_unique<Win_Class_Record>();
        rec->name = cls.name;
        rec->proc = cls.proc;
        rec->style = cls.style;
        rec->background = cls.background;
        // Windows keep a raw pointer to the record. It is held by a unique_ptr, so it stays at its
        // address while other classes come and go.
        g.classes[cls.name] = std::move(rec);
        return 1;
      },
      0);
}

int Win_Unregister_Class(const char* name) {
  return Win_On_Gui(
      [&]() -> int {
        Win_Global& g = Win_G();
        if (name == nullptr) return 0;
        auto it = g.classes.find(name);
        // Refused while windows of the class exist, since their cls pointers would dangle.
        if (it == g.classes.end() || it->second->windows > 0) return 0;
        g.classes.erase(it);
        return 1;
      },
      0);
}

// Builds the record, enters it in the lists, tells the backend, and only then lets the window
// procedure have its say. Returns null when the arguments are refused, the backend fails,
// WM_CREATE answers -1, or a handler destroys the window on the way.
Win_Handle Win_Create_Window(const char* class_name, const char* title, std::uint32_t style,
                             std::uint32_t ex_style, int x, int y, int width, int height, Win_Handle parent,
                             int id, void* param) {
  return Win_On_Gui(
      [&]() -> Win_Handle {
        Win_Global& g = Win_G();
        if (class_name == nullptr) return nullptr;
        auto it = g.classes.find(class_name);
        if (it == g.classes.end()) return nullptr;
        if (parent != nullptr && !Win_Live(parent)) return nullptr;
        if ((style & WS_CHILD) && parent == nullptr) return nullptr;
        auto* w = new Os_Window;
        w->cls = it->second.get();
        w->title = title != nullptr ? title : "";
        // The window starts hidden even when WS_VISIBLE is asked for. Win_Show_Window sets the bit
        // at the end, so that WM_SHOWWINDOW and activation happen as for any later showing.
        w->style = style & ~WS_VISIBLE;
        w->ex_style = ex_style;
        w->id = id;
        w->accept_files = (ex_style & WS_EX_ACCEPTFILES) != 0;
        if (style & WS_CHILD) {
          w->parent = parent;
        } else if (parent != nullptr) {
          // An owner is a top-level window, so a child passed as parent stands for the window at
          // the top of its chain.
          w->owner = Win_Top_Of(parent);
        }
        // Only x and width are tested: the default in x replaces y too, and the default in width
        // replaces height too.
        if (x == CW_USEDEFAULT) x = kDefaultX, y = kDefaultY;
        if (width == CW_USEDEFAULT) width = kDefaultW, height = kDefaultH;
        w->rect = Win_Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
        // Done before WM_CREATE, so the handler can already have a canvas to draw on.
        Win_Surface_Fit(w);
        {
          std::lock_guard<std::mutex> lock(g.m);
          // Until the window is in this set Win_Call_Proc drops its messages. The lock is the one
          // Win_Destroy_Window takes for the set and the queue.
          g.live.insert(w);
        }
        g.all.push_back(w);
        Stack_Top(w);
        w->cls->windows++;
        if (!g.backend->Window_Created(w)) {
          // Undoes everything through the normal path, which relies on the lists and the class
          // count being filled in already. The procedure therefore gets WM_DESTROY without having
          // seen WM_CREATE.
          Win_Destroy_Window(w);
          return nullptr;
        }
        // Lives on this stack, so the pointer in lparam is good only while WM_CREATE is handled.
        // It holds the style as asked for, WS_VISIBLE included, and the parent as given, even
        // where it became the owner.
        Win_Create_Info info;
        info.param = param;
        info.parent = parent;
        info.x = x;
        info.y = y;
        info.width = width;
        info.height = height;
        info.style = style;
        info.ex_style = ex_style;
        info.title = w->title.c_str();
        info.class_name = w->cls->name.c_str();
        if (Win_Call_Proc(w, WM_CREATE, 0, reinterpret_cast<Win_LParam>(&info)) == -1) {
          Win_Destroy_Window(w);
          return nullptr;
        }
        if (!Win_Live(w)) return nullptr;
        // The first WM_SIZE and WM_MOVE are sent without any change, so a procedure can do its
        // layout in WM_SIZE alone.
        Send_Size_Move(w, true, true);
        if (Win_Live(w) && (style & WS_VISIBLE)) Win_Show_Window(w, SW_SHOW);
        return Win_Live(w) ? w : nullptr;
      },
      static_cast<Win_Handle>(nullptr));
}

// Tears down in a fixed order: hide, WM_DESTROY, listeners, children, owned windows, global
// references, backend, queue, lists, memory. The record stays live until its queued messages are
// dropped, so handlers called before that can still use the handle.
int Win_Destroy_Window(Win_Handle window) {
  return Win_On_Gui(
      [&]() -> int {
        Win_Global& g = Win_G();
        // The flag turns away a second call made from a WM_DESTROY handler or a listener, which
        // gets 0.
        if (!Win_Live(window) || window->destroying) return 0;
        Os_Window* w = window;
        w->destroying = true;
        if (w->style & WS_VISIBLE) {
          w->style &= ~WS_VISIBLE;
          g.backend->Window_Changed(w);
        }
        Win_Call_Proc(w, WM_DESTROY, 0, 0);
        Tell_Destroyed(w);
        // Children, then owned windows.
        while (!w->children.empty()) {
          Os_Window* c = w->children.back();
          // A child that is already being destroyed answers 0 and would stay at the back; taking
          // it off here keeps the loop from running forever.
          if (!Win_Destroy_Window(c)) Remove_From(w->children, c);
        }
        // Copied out first, because each destruction removes entries from g.all. One that dies
        // along with another is refused by the live check in its own call.
        std::vector<Os_Window*> owned;
        for (Os_Window* o : g.all) {
          if (o->owner == w) owned.push_back(o);
        }
        for (Os_Window* o : owned) Win_Destroy_Window(o);
        Remove_From(g.modal, w);
        // The references are simply cleared; no focus or activation message is sent for a window
        // that is going away.
        if (g.focus == w) g.focus = nullptr;
        if (g.capture == w) g.capture = nullptr;
        if (g.active == w) g.active = nullptr;
        if (g.click_window == w) g.click_window = nullptr;
        g.timers.erase(std::remove_if(g.timers.begin(), g.timers.end(),
                                      [w](const Win_Timer& t) { return t.window == w; }),
                       g.timers.end());
        g.backend->Window_Destroyed(w);
        std::vector<Win_Drop*> lost;
        {
          // The window leaves the live set and its messages leave the queue under one lock, so
          // nobody holding the lock can find a dead window with messages still queued.
          std::lock_guard<std::mutex> lock(g.m);
          g.live.erase(w);
          for (auto it = g.queue.begin(); it != g.queue.end();) {
            if (it->window == w) {
              // A queued drop message carries a drop record in its wparam, which has to be
              // finished when the message will not be delivered.
              if (it->message == WM_DROPFILES) lost.push_back(Win_Drop_From_WParam(it->wparam));
              it = g.queue.erase(it);
            } else {
              ++it;
            }
          }
        }
        // Finished after the lock is released, so g.m is not held during these calls.
        for (Win_Drop* d : lost) Win_Drop_Finish(d);
        // Siblings reads w->parent, so this has to come before the record is deleted.
        Remove_From(Siblings(w), w);
        Remove_From(g.all, w);
        w->cls->windows--;
        Win_Surface_Free(w);
        delete w;
        return 1;
      },
      0);
}

int Win_Is_Window(Win_Handle window) { return Win_Live(window) ? 1 : 0; }

// Adding the same listener twice succeeds and keeps one entry. Returns 0 for null or when all
// eight slots are taken. The mutex makes the search and the store one step among adding threads.
int Win_Add_Destroy_Listener(Win_Destroy_Listener listener) {
  if (listener == nullptr) return 0;
  std::lock_guard<std::mutex> lock(destroy_listeners_m);
  for (auto& slot : destroy_listeners)
    if (slot.load() == listener) return 1;
  for (auto& slot : destroy_listeners) {
    if (slot.load() != nullptr) continue;
    slot.store(listener);
    return 1;
  }
  return 0;
}

Win_Handle Win_Get_Parent(Win_Handle window) {
  return Win_On_Gui([&]() -> Win_Handle { return Win_Live(window) ? window->parent : nullptr; },
                    static_cast<Win_Handle>(nullptr));
}

Win_Handle Win_Get_Owner(Win_Handle window) {
  return Win_On_Gui([&]() -> Win_Handle { return Win_Live(window) ? window->owner : nullptr; },
                    static_cast<Win_Handle>(nullptr));
}

Win_Handle Win_Get_Top_Level(Win_Handle window) {
  return Win_On_Gui([&]() -> Win_Handle { return Win_Live(window) ? Win_Top_Of(window) : nullptr; },
                    static_cast<Win_Handle>(nullptr));
}

// Moves a window to another parent, or to top level for null, while its client area stays at the
// same place on the screen.
int Win_Set_Parent(Win_Handle window, Win_Handle parent) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || (parent != nullptr && !Win_Live(parent))) return 0;
        if (parent != nullptr && Is_Ancestor(window, parent)) return 0;
        Os_Window* w = window;
        // Read while the old parent is still set, as the result depends on it.
        Win_Point origin = Win_Client_Origin(w);
        Win_Rect in = Win_Frame_Insets(w->style, w->ex_style);
        int width = w->rect.Width(), height = w->rect.Height();
        // Siblings picks the list by parent, so the window must leave the old list before the
        // parent changes; Stack_Top enters it in the new one.
        Remove_From(Siblings(w), w);
        w->parent = parent;
        if (parent != nullptr) {
          w->style |= WS_CHILD;
          w->owner = nullptr;
          Win_Point po = Win_Client_Origin(parent);
          origin.x -= po.x;
          origin.y -= po.y;
        } else {
          w->style &= ~WS_CHILD;
        }
        // Turns the client origin back into a window corner. With a client origin at x = 150, a
        // parent origin at 100 and an inset of 4, left becomes 150 - 100 - 4 = 46.
        w->rect = Win_Rect{origin.x - in.left, origin.y - in.top, origin.x - in.left + width, origin.y - in.top + height};
        Stack_Top(w);
        Win_G().backend->Window_Changed(w);
        return 1;
      },
      0);
}

std::uint32_t Win_Get_Style(Win_Handle window) {
  return Win_On_Gui([&]() -> std::uint32_t { return Win_Live(window) ? window->style : 0u; }, 0u);
}

std::uint32_t Win_Get_Ex_Style(Win_Handle window) {
  return Win_On_Gui([&]() -> std::uint32_t { return Win_Live(window) ? window->ex_style : 0u; }, 0u);
}

int Win_Set_Style(Win_Handle window, std::uint32_t style, std::uint32_t ex_style) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        Os_Window* w = window;
        // The client size follows from the styles, so it has to be taken before they change.
        int old_w = Win_Client_Width(w), old_h = Win_Client_Height(w);
        std::uint32_t was_visible = w->style & WS_VISIBLE;
        // WS_CHILD can be changed only by Win_Set_Parent, and WS_VISIBLE is left to
        // Win_Show_Window below, which sends the messages that go with it.
        w->style = (style & ~(WS_CHILD | WS_VISIBLE)) | (w->style & WS_CHILD) | was_visible;
        bool topmost_changed = ((w->ex_style ^ ex_style) & WS_EX_TOPMOST) != 0;
        w->ex_style = ex_style;
        w->accept_files = (ex_style & WS_EX_ACCEPTFILES) != 0;  // what a drop asks before it is taken
        if (topmost_changed && w->parent == nullptr) Stack_Top(w);
        w->dirty = true;
        Win_G().backend->Window_Changed(w);
        Win_Call_Proc(w, WM_STYLECHANGED, 0, 0);
        if (!Win_Live(w)) return 1;
        bool sized = Win_Client_Width(w) != old_w || Win_Client_Height(w) != old_h;
        // A changed frame shifts the client corner as well as the size, so WM_MOVE goes out with
        // WM_SIZE.
        Send_Size_Move(w, sized, sized);
        if (Win_Live(w) && (style & WS_VISIBLE) && !was_visible) Win_Show_Window(w, SW_SHOW);
        if (Win_Live(w) && !(style & WS_VISIBLE) && was_visible) Win_Show_Window(w, SW_HIDE);
        return 1;
      },
      0);
}

// Returns whether the window's own WS_VISIBLE bit was set before, whatever its parents' state, and
// 0 for a dead handle.
int Win_Show_Window(Win_Handle window, int command) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        Os_Window* w = window;
        Win_Global& g = Win_G();
        int was = (w->style & WS_VISIBLE) ? 1 : 0;
        bool show = command != SW_HIDE;
        bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
        // Only a minimizing command, SW_RESTORE or SW_SHOWNORMAL changes the minimized state.
        // SW_SHOW on a minimized window leaves it minimized, and so does SW_HIDE.
        bool size_changed = w->minimized != minimize && (minimize || command == SW_RESTORE || command == SW_SHOWNORMAL);
        if (size_changed) w->minimized = minimize;
        if (show) {
          w->style |= WS_VISIBLE;
        } else {
          w->style &= ~WS_VISIBLE;
        }
        if (was != (show ? 1 : 0)) {
          Win_Call_Proc(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
          if (!Win_Live(w)) return was;
        }
        // Showing asks for a full paint; hiding drops a paint that was still due.
        w->dirty = show;
        g.backend->Window_Changed(w);
        if (size_changed) Send_Size_Move(w, true, false);
        if (!Win_Live(w)) return was;
        // Only a top-level window going from hidden to shown is activated; showing a visible one
        // again does not bring it forward.
        bool activate = show && !minimize && w->parent == nullptr && command != SW_SHOWNA &&
                        command != SW_SHOWNOACTIVATE && !was;
        if (activate) Win_Set_Active_Window(w);
        if (!show) {
          // Is_Ancestor also climbs through owners, so the comparison of top-level windows limits
          // this to focus inside the hidden window's own tree.
          if (g.focus != nullptr && Win_Top_Of(g.focus) == Win_Top_Of(w) &&
              (g.focus == w || Is_Ancestor(w, g.focus))) {
            Win_Set_Focus(nullptr);
          }
          if (g.active == w) g.active = nullptr;
        }
        return was;
      },
      0);
}

int Win_Is_Visible(Win_Handle window) {
  return Win_On_Gui([&]() -> int { return Win_Live(window) && Win_Visible_Chain(window) ? 1 : 0; }, 0);
}

int Win_Is_Minimized(Win_Handle window) {
  return Win_On_Gui([&]() -> int { return Win_Live(window) && window->minimized ? 1 : 0; }, 0);
}

int Win_Enable_Window(Win_Handle window, int enable) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        Os_Window* w = window;
        int was_disabled = (w->style & WS_DISABLED) ? 1 : 0;
        if (enable) {
          w->style &= ~WS_DISABLED;
        } else {
          w->style |= WS_DISABLED;
          Win_Global& g = Win_G();
          // Capture and focus are dropped only when this very window holds them, not when one of
          // its children does.
          if (g.capture == w) g.capture = nullptr;
          if (g.focus == w) Win_Set_Focus(nullptr);
        }
        // WM_ENABLE is sent only on a real change: enabling a disabled window compares 1 with 0
        // and sends, enabling an enabled one compares 0 with 0 and does not.
        if (was_disabled != (enable ? 0 : 1)) Win_Call_Proc(w, WM_ENABLE, enable ? 1 : 0, 0);
        return was_disabled;
      },
      0);
}

int Win_Is_Enabled(Win_Handle window) {
  return Win_On_Gui([&]() -> int { return Win_Live(window) && Win_Enabled_Chain(window) ? 1 : 0; }, 0);
}

int Win_Move_Window(Win_Handle window, int x, int y, int width, int height, int repaint) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        Os_Window* w = window;
        width = std::max(0, width);
        height = std::max(0, height);
        bool moved = w->rect.left != x || w->rect.top != y;
        bool sized = w->rect.Width() != width || w->rect.Height() != height;
        int old_cw = Win_Client_Width(w), old_ch = Win_Client_Height(w);
        w->rect = Win_Rect{x, y, x + width, y + height};
        // The window can change size while the client area does not, for instance when both sizes
        // are smaller than the frame. WM_SIZE follows the client area, the repaint mark the
        // window.
        bool client_sized = Win_Client_Width(w) != old_cw || Win_Client_Height(w) != old_ch;
        if (repaint || sized) w->dirty = true;
        if (moved || sized) Win_G().backend->Window_Changed(w);
        Send_Size_Move(w, client_sized, moved);
        return 1;
      },
      0);
}

// Stores a rectangle and sends the messages, but unlike Win_Move_Window does not call the backend.
// Here WM_SIZE follows the window size, so it can go out with an unchanged client size.
void Win_Input_Reconfigure(Os_Window* w, const Win_Rect& rect) {
  if (!Win_Live(w)) return;
  bool moved = w->rect.left != rect.left || w->rect.top != rect.top;
  bool sized = w->rect.Width() != rect.Width() || w->rect.Height() != rect.Height();
  w->rect = rect;
  if (sized) w->dirty = true;
  Send_Size_Move(w, sized, moved);
}

int Win_Get_Window_Rect(Win_Handle window, Win_Rect* out) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || out == nullptr) return 0;
        Win_Point p{0, 0};
        // A child's rectangle is kept relative to its parent, so the parent's client origin is
        // added to give screen coordinates.
        if (window->parent != nullptr) p = Win_Client_Origin(window->parent);
        *out = Win_Rect{window->rect.left + p.x, window->rect.top + p.y, window->rect.right + p.x,
                        window->rect.bottom + p.y};
        return 1;
      },
      0);
}

int Win_Get_Client_Rect(Win_Handle window, Win_Rect* out) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || out == nullptr) return 0;
        *out = Win_Rect{0, 0, Win_Client_Width(window), Win_Client_Height(window)};
        return 1;
      },
      0);
}

int Win_Client_To_Screen(Win_Handle window, Win_Point* point) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || point == nullptr) return 0;
        Win_Point o = Win_Client_Origin(window);
        point->x += o.x;
        point->y += o.y;
        return 1;
      },
      0);
}

int Win_Screen_To_Client(Win_Handle window, Win_Point* point) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || point == nullptr) return 0;
        Win_Point o = Win_Client_Origin(window);
        point->x -= o.x;
        point->y -= o.y;
        return 1;
      },
      0);
}

// Grows a client rectangle to the window rectangle around it, the reverse of what Win_Client_Width
// and Win_Client_Height subtract. Insets of 4 and a top of 24 turn 0, 0, 200, 100 into -4, -24,
// 204, 104.
void Win_Adjust_Rect(Win_Rect* rect, std::uint32_t style, std::uint32_t ex_style) {
  if (rect == nullptr) return;
  Win_Rect in = Win_Frame_Insets(style, ex_style);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
}

int Win_Get_Id(Win_Handle window) {
  return Win_On_Gui([&]() -> int { return Win_Live(window) ? window->id : 0; }, 0);
}

// Returns the previous id, so 0 can mean a dead handle or an id that was 0.
int Win_Set_Id(Win_Handle window, int id) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        int old = window->id;
        window->id = id;
        return old;
      },
      0);
}

std::intptr_t Win_Get_User_Data(Win_Handle window) {
  return Win_On_Gui([&]() -> std::intptr_t { return Win_Live(window) ? window->user : 0; }, std::intptr_t{0});
}

std::intptr_t Win_Set_User_Data(Win_Handle window, std::intptr_t value) {
  return Win_On_Gui(
      [&]() -> std::intptr_t {
        if (!Win_Live(window)) return 0;
        std::intptr_t old = window->user;
        window->user = value;
        return old;
      },
      std::intptr_t{0});
}

std::string Win_Get_Text(Win_Handle window) {
  return Win_On_Gui([&]() -> std::string { return Win_Live(window) ? window->title : std::string(); },
                    std::string());
}

int Win_Set_Text(Win_Handle window, const char* text) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        window->title = text != nullptr ? text : "";
        Win_G().backend->Window_Changed(window);
        return 1;
      },
      0);
}

std::string Win_Get_Class_Name(Win_Handle window) {
  return Win_On_Gui([&]() -> std::string { return Win_Live(window) ? window->cls->name : std::string(); },
                    std::string());
}

// Changes the stacking only; activation and focus stay where they are.
int Win_Raise_Window(Win_Handle window) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        Stack_Top(window);
        Win_G().backend->Window_Changed(window);
        return 1;
      },
      0);
}

int Win_Set_Topmost(Win_Handle window, int topmost) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window) || window->parent != nullptr) return 0;
        if (topmost) {
          window->ex_style |= WS_EX_TOPMOST;
        } else {
          window->ex_style &= ~WS_EX_TOPMOST;
        }
        // Restacked after the bit changes, so the window lands on top of its new band.
        Stack_Top(window);
        Win_G().backend->Window_Changed(window);
        return 1;
      },
      0);
}

// Returns the full count even when it exceeds capacity, so a call with a null out tells how much
// room is needed. The order is top to bottom, and a null parent lists the top-level windows.
int Win_Get_Children(Win_Handle parent, Win_Handle* out, int capacity) {
  return Win_On_Gui(
      [&]() -> int {
        if (parent != nullptr && !Win_Live(parent)) return 0;
        const std::vector<Os_Window*>& list = parent ? parent->children : Win_G().top;
        int n = 0;
        for (Os_Window* c : list) {
          if (out != nullptr && n < capacity) out[n] = c;
          ++n;
        }
        return n;
      },
      0);
}

Win_Handle Win_Get_Active_Window() {
  return Win_On_Gui([&]() -> Win_Handle { return Win_G().active; }, static_cast<Win_Handle>(nullptr));
}

// Returns the window that was active before. A child stands for its top-level window, and null
// leaves none active.
Win_Handle Win_Set_Active_Window(Win_Handle window) {
  return Win_On_Gui(
      [&]() -> Win_Handle {
        Win_Global& g = Win_G();
        Os_Window* old = g.active;
        if (window != nullptr && !Win_Live(window)) return old;
        Os_Window* w = window ? Win_Top_Of(window) : nullptr;
        if (w == old) return old;
        // Set before any message, so a WM_ACTIVATE handler that asks already sees the new window,
        // and a nested call for the same window returns at once.
        g.active = w;
        if (old != nullptr) Win_Call_Proc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<Win_LParam>(w));
        // The handler of the window being left may have destroyed the new one.
        if (w != nullptr && Win_Live(w)) {
          Stack_Top(w);
          g.backend->Window_Changed(w);
          Win_Call_Proc(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<Win_LParam>(old));
          // Focus that is already inside the window is kept; otherwise the window itself takes it.
          if (Win_Live(w) && (g.focus == nullptr || Win_Top_Of(g.focus) != w)) Win_Set_Focus(w);
        }
        return old;
      },
      static_cast<Win_Handle>(nullptr));
}
