// The X11 backend's dialog: deliberately plain (core font, flat buttons),
// enough to answer a question or type a path on any X server.
#include "platform/window/win_x11_dialog.h"

#include <X11/Xutil.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"

// Runs a modal message box or typed-path dialog on plain Xlib, with its state in one struct that
// lives on the stack of the opening call. The opener fills in text, buttons and answers; Run lays
// the box out, maps it, publishes it through the slot and waits in the modal loop. Meanwhile the
// event handler edits the field or format, redraws, or records an answer and sets `done`. For a
// file dialog, OK goes through Accept_File first, and a refusal keeps the box open with a note.
// The slot must be restored before the struct goes away.
struct Win_X11_Dialog {
  Display* d = nullptr;
  Window w = 0;
  GC gc{};
  XFontStruct* font = nullptr;
  Atom del = 0;
  std::vector<std::string> lines;
  struct Button {
    std::string label;
    int answer;
    int x, y, w, h;
  };
  std::vector<Button> buttons;
  // Answer given when the window is closed or the program quits with the box open; it must suit
  // the buttons shown, so a Yes/No box sets IDNO.
  int close_answer = IDCANCEL;
  int enter_answer = IDOK;
  bool edit = false;
  // A save's formats: one row each below the text, the chosen one marked;
  // a click or the Up and Down keys choose.
  std::vector<Win_File_Filter> filters;
  std::size_t filter_row = 0;  // index in `lines` of the first format's row
  int filter = 0;              // the chosen one, 0-based
  std::string field;
  std::string note;  // a complaint about the typed path
  // The condition Run's modal loop polls; Run clears it before each wait, so a refused answer does
  // not end the next one at once.
  bool done = false;
  int answer = IDCANCEL;
  int width = 440, height = 0;
};

namespace {

// Pixels, except kWrap, which counts characters. Event handling reuses kPad and kLine to turn a
// click into a row, so drawing and hit testing must change together.
constexpr int kLine = 16, kPad = 10, kButtonW = 80, kButtonH = 24, kWrap = 64;

// Splits at newlines, then cuts each piece at the last space that fits, or hard at 64 when there
// is none. A 70-character line whose last usable space is at index 60 gives 60 characters and then
// 9, the space being dropped. Empty text still gives one empty line.
std::vector<std::string> Wrap(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    while (line.size() > static_cast<std::size_t>(kWrap)) {
      std::size_t cut = line.rfind(' ', kWrap);
      if (cut == std::string::npos || cut == 0) cut = kWrap;
      out.push_back(line.substr(0, cut));
      line.erase(0, cut == static_cast<std::size_t>(kWrap) ? cut : cut + 1);
    }
    out.push_back(line);
    pos = end + 1;
  }
  return out;
}

// The extension of the name typed (without its dot); "" when it has none.
std::string Typed_Extension(const std::string& field) {
  const std::size_t slash = field.rfind('/');
  const std::size_t dot = field.rfind('.');
  // A dot in a folder name does not count: "/a.b/name" has its last dot before its last slash and
  // so no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return field.substr(dot + 1);
}

// Chooses format `i`; a typed extension that is a format's follows it, so
// the name keeps saying what will be written.
void Choose_Filter(Win_X11_Dialog& g, int i) {
  const int n = static_cast<int>(g.filters.size());
  // Out-of-range rows are ignored, so stepping past the first or last format does not wrap round.
  if (n == 0 || i < 0 || i >= n || i == g.filter) return;
  g.filter = i;
  const std::string typed = Typed_Extension(g.field);
  const std::string wanted = Win_File_Filter_Extension(g.filters[static_cast<std::size_t>(i)]);
  if (typed.empty() || wanted.empty() || Win_File_Filter_Of_Name(g.filters, g.field, 0) == 0) return;
  // Only the part after the dot is replaced: "/a/pic.png" loses 3 characters and with "bmp"
  // becomes "/a/pic.bmp".
  g.field.resize(g.field.size() - typed.size());
  g.field += wanted;
}

// Repaints the whole box from the struct, background first, so a change of state needs just
// another call. The order matters, as later fills cover earlier drawing.
void Draw(Win_X11_Dialog& g) {
  Display* d = g.d;
  XSetForeground(d, g.gc, 0xE0E0E0);
  XFillRectangle(d, g.w, g.gc, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height));
  XSetForeground(d, g.gc, 0x000000);
  int y = kPad + kLine - 4;
  for (const std::string& line : g.lines) {
    XDrawString(d, g.w, g.gc, kPad, y, line.c_str(), static_cast<int>(line.size()));
    y += kLine;
  }
  for (std::size_t i = 0; i < g.filters.size(); ++i) {
    const int top = kPad + static_cast<int>(g.filter_row + i) * kLine;
    const bool chosen = static_cast<int>(i) == g.filter;
    if (chosen) {
      XSetForeground(d, g.gc, 0xB8D0F0);
      XFillRectangle(d, g.w, g.gc, kPad, top, static_cast<unsigned>(g.width - 2 * kPad), kLine);
      XSetForeground(d, g.gc, 0x000000);
    }
    const std::string row = (chosen ? "  (*) " : "  ( ) ") + g.filters[i].description;
    XDrawString(d, g.w, g.gc, kPad, top + kLine - 4, row.c_str(), static_cast<int>(row.size()));
  }
  if (g.edit) {
    // Counted up from the bottom past the button row: the field's top is height - 68. The 26
    // pixels between the text rows and the field hold a gap and the note line.
    int fy = g.height - kPad - kButtonH - kPad - kButtonH;
    XSetForeground(d, g.gc, 0xFFFFFF);
    XFillRectangle(d, g.w, g.gc, kPad, fy, static_cast<unsigned>(g.width - 2 * kPad), kButtonH);
    XSetForeground(d, g.gc, 0x000000);
    XDrawRectangle(d, g.w, g.gc, kPad, fy, static_cast<unsigned>(g.width - 2 * kPad), kButtonH);
    // Show the end of a long path.
    std::string shown = g.field.size() > 66 ? g.field.substr(g.field.size() - 66) : g.field;
    shown += '_';
    XDrawString(d, g.w, g.gc, kPad + 4, fy + 16, shown.c_str(), static_cast<int>(shown.size()));
    if (!g.note.empty()) {
      XSetForeground(d, g.gc, 0xC00000);
      XDrawString(d, g.w, g.gc, kPad, fy - 4, g.note.c_str(), static_cast<int>(g.note.size()));
      XSetForeground(d, g.gc, 0x000000);
    }
  }
  for (const auto& b : g.buttons) {
    XSetForeground(d, g.gc, 0xC8C8C8);
    XFillRectangle(d, g.w, g.gc, b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h));
    XSetForeground(d, g.gc, 0x000000);
    XDrawRectangle(d, g.w, g.gc, b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h));
    int tw = g.font ? XTextWidth(g.font, b.label.c_str(), static_cast<int>(b.label.size())) : 0;
    XDrawString(d, g.w, g.gc, b.x + (b.w - tw) / 2, b.y + 16, b.label.c_str(), static_cast<int>(b.label.size()));
  }
  XFlush(d);
}

// Checks the typed path before the dialog may end with OK.
using Accept_Fn = bool (*)(Win_X11_Dialog&, void*);

// Gives `g` its geometry and server resources, then blocks until an answer stands. `accept` is
// asked only about IDOK; when it refuses, the box is redrawn with its note and the wait starts
// again. Quitting skips `accept`. `slot` must not be NULL, and `g` must stay alive throughout
// because events reach it through that pointer.
int Run(Win_X11_Dialog& g, Window owner, const std::string& caption, Win_X11_Dialog** slot, Accept_Fn accept,
        void* context) {
  int rows = static_cast<int>(g.lines.size() + g.filters.size());
  g.height = kPad + rows * kLine + kPad + (g.edit ? kButtonH + kPad + kLine : 0) + kButtonH + kPad;
  int n = static_cast<int>(g.buttons.size());
  for (int i = 0; i < n; ++i) {
    auto& b = g.buttons[static_cast<std::size_t>(i)];
    b.w = kButtonW;
    b.h = kButtonH;
    // Right-aligned: with two buttons in 440 pixels they start at 260 and 350, the last ending 10
    // pixels from the edge.
    b.x = g.width - kPad - (n - i) * (kButtonW + kPad) + kPad;
    b.y = g.height - kPad - kButtonH;
  }
  int screen = DefaultScreen(g.d);
  XSetWindowAttributes a{};
  a.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
  a.background_pixel = 0xE0E0E0;
  int x = (DisplayWidth(g.d, screen) - g.width) / 2, y = (DisplayHeight(g.d, screen) - g.height) / 2;
  g.w = XCreateWindow(g.d, RootWindow(g.d, screen), x, y, static_cast<unsigned>(g.width),
                      static_cast<unsigned>(g.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWEventMask | CWBackPixel, &a);
  g.gc = XCreateGC(g.d, g.w, 0, nullptr);
  g.font = XLoadQueryFont(g.d, "fixed");
  if (g.font) XSetFont(g.d, g.gc, g.font->fid);
  // With this protocol set, a window manager's close button sends a ClientMessage, which the event
  // handler turns into close_answer.
  g.del = XInternAtom(g.d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(g.d, g.w, &g.del, 1);
  if (owner) XSetTransientForHint(g.d, g.w, owner);
  XStoreName(g.d, g.w, caption.c_str());
  Window focus_before = 0;
  int revert_before = RevertToParent;
  // Read before mapping, since the MapNotify handler moves the focus to the box.
  XGetInputFocus(g.d, &focus_before, &revert_before);
  XMapRaised(g.d, g.w);
  XFlush(g.d);
  // If another box is already in the slot, it is kept here and put back afterwards, so its events
  // are routed to it again.
  Win_X11_Dialog* outer = *slot;
  *slot = &g;
  for (;;) {
    g.done = false;
    if (!Win_Modal_Loop([&] { return g.done; })) {
      g.answer = g.close_answer;  // the program is quitting
      break;
    }
    if (g.answer != IDOK || accept == nullptr || accept(g, context)) break;
    Draw(g);
  }
  *slot = outer;
  if (g.font) XFreeFont(g.d, g.font);
  XFreeGC(g.d, g.gc);
  XDestroyWindow(g.d, g.w);
  // The focus goes back where it was (a window gone meanwhile refuses it,
  // which the backend's error handler only records).
  if (focus_before != 0 && focus_before != PointerRoot) XSetInputFocus(g.d, focus_before, revert_before, CurrentTime);
  XSync(g.d, False);
  return g.answer;
}

// Only a multi-select request treats ';' as a separator; otherwise it stays part of the name.
// Empty pieces are dropped, so "a;;b;" gives "a" and "b", and an empty field gives no path.
std::vector<std::string> Split_Paths(const std::string& field, bool many) {
  std::vector<std::string> out;
  if (!many) {
    if (!field.empty()) out.push_back(field);
    return out;
  }
  std::size_t pos = 0;
  while (pos <= field.size()) {
    std::size_t end = field.find(';', pos);
    if (end == std::string::npos) end = field.size();
    std::string p = field.substr(pos, end - pos);
    if (!p.empty()) out.push_back(p);
    pos = end + 1;
  }
  return out;
}

struct File_Context {
  const Win_File_Request* request;
  Win_File_Answer* answer;
  Display* d;
};

// Checks each path in turn and stops at the first bad one, leaving the reason in `g.note`. The
// answer gets the paths only when all pass, so it stays empty after a refusal followed by Cancel.
bool Accept_File(Win_X11_Dialog& g, void* context) {
  auto* c = static_cast<File_Context*>(context);
  const Win_File_Request& r = *c->request;
  bool many = r.kind == Win_File_Dialog_Kind::Open && r.multi_select;
  std::vector<std::string> paths = Split_Paths(g.field, many);
  if (paths.empty()) {
    g.note = "Type a path first.";
    return false;
  }
  // By reference: the save branch may append an extension, and the changed path is what gets
  // returned.
  for (std::string& p : paths) {
    struct stat st {};
    bool exists = stat(p.c_str(), &st) == 0;
    if (r.kind == Win_File_Dialog_Kind::Folder) {
      if (!exists || !S_ISDIR(st.st_mode)) {
        g.note = "Not a folder: " + p;
        return false;
      }
    } else if (r.kind == Win_File_Dialog_Kind::Open) {
      if (r.must_exist && (!exists || S_ISDIR(st.st_mode))) {
        g.note = "No such file: " + p;
        return false;
      }
    } else {
      // A name without extension takes the chosen format's, else the
      // request's default.
      std::string extension =
          g.filters.empty() ? "" : Win_File_Filter_Extension(g.filters[static_cast<std::size_t>(g.filter)]);
      if (extension.empty()) extension = r.default_extension;
      // "/tmp/pic" with the extension "png" becomes "/tmp/pic.png"; an extension typed by the user
      // is kept, even a different one.
      if (!extension.empty() && Typed_Extension(p).empty()) {
        p += "." + extension;
        // The longer name is another file, so the folder test below needs a fresh stat.
        exists = stat(p.c_str(), &st) == 0;
      }
      if (exists && S_ISDIR(st.st_mode)) {
        g.note = "That is a folder: " + p;
        return false;
      }
    }
  }
  c->answer->paths = paths;
  return true;
}

bool Is_Button_Answer(int answer) { return answer == IDOK || answer == IDYES; }

// The dialog's own X events reach no window of the layer, so an answer
// queues nothing; the modal loop waits for a message and would only see the
// answer at the next unrelated one. A thread message wakes it to look.
void Answer(Win_X11_Dialog& g, int answer) {
  g.answer = answer;
  g.done = true;
  (void)Win_Post_Message(nullptr, WM_NULL, 0, 0);
}

}  // namespace

bool Win_X11_Dialog_Event(Win_X11_Dialog* g, XEvent& e) {
  if (g == nullptr || e.xany.window != g->w) return false;
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) Draw(*g);
      break;
    case MapNotify:
      // Keys go to the focused window, which is still the owner's: Enter
      // and Escape must reach the box. Only a viewable window takes the
      // focus, so it is asked for once the box is mapped.
      XSetInputFocus(g->d, g->w, RevertToPointerRoot, CurrentTime);
      break;
    case ButtonPress:
      if (!g->filters.empty()) {
        // With filter_row 2, a click at y 60 gives 50 / 16 - 2 = 1, the second format. Division
        // rounds toward zero, so a click in the top padding needs the separate kPad test.
        const int row = (e.xbutton.y - kPad) / kLine - static_cast<int>(g->filter_row);
        if (e.xbutton.y >= kPad && row >= 0 && row < static_cast<int>(g->filters.size())) {
          Choose_Filter(*g, row);
          Draw(*g);
        }
      }
      for (const auto& b : g->buttons) {
        if (e.xbutton.x >= b.x && e.xbutton.x < b.x + b.w && e.xbutton.y >= b.y && e.xbutton.y < b.y + b.h) {
          Answer(*g, b.answer);
        }
      }
      break;
    case KeyPress: {
      char buf[8] = {};
      KeySym sym = 0;
      int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
      if (sym == 0xff0d || sym == 0xff8d) {
        Answer(*g, g->enter_answer);
      } else if (sym == 0xff1b) {
        Answer(*g, g->close_answer);
      } else if ((sym == 0xff52 || sym == 0xff54) && !g->filters.empty()) {  // Up, Down
        Choose_Filter(*g, g->filter + (sym == 0xff52 ? -1 : 1));
        g->note.clear();
        Draw(*g);
      } else if (g->edit && sym == 0xff08) {
        if (!g->field.empty()) g->field.pop_back();
        Draw(*g);
      } else if (g->edit && n == 1 && static_cast<unsigned char>(buf[0]) >= 0x20 && buf[0] != 0x7F) {
        // Takes one single-byte character at a time; at 4096 bytes further ones are dropped.
        if (g->field.size() < 4096) g->field += buf[0];
        g->note.clear();
        Draw(*g);
      }
      break;
    }
    case ClientMessage:
      if (static_cast<Atom>(e.xclient.data.l[0]) == g->del) Answer(*g, g->close_answer);
      break;
    default: break;
  }
  return true;
}

int Win_X11_Run_Box(Display* d, Window owner, const char* text, const char* caption, unsigned flags,
                    Win_X11_Dialog** slot) {
  Win_X11_Dialog g;
  g.d = d;
  std::string head;
  // Bits 4 to 7 select the icon, shown as a word before the text; the low four bits select the
  // buttons.
  switch (flags & 0xF0u) {
    case MB_ICONERROR: head = "[error] "; break;
    case MB_ICONWARNING: head = "[warning] "; break;
    case MB_ICONQUESTION: head = "[question] "; break;
    case MB_ICONINFORMATION: head = "[information] "; break;
    default: break;
  }
  g.lines = Wrap(head + (text != nullptr ? text : ""));
  switch (flags & 0x0Fu) {
    case MB_OKCANCEL:
      g.buttons = {{"OK", IDOK, 0, 0, 0, 0}, {"Cancel", IDCANCEL, 0, 0, 0, 0}};
      break;
    case MB_YESNO:
      g.buttons = {{"Yes", IDYES, 0, 0, 0, 0}, {"No", IDNO, 0, 0, 0, 0}};
      // There is no Cancel button here, so closing counts as No.
      g.close_answer = IDNO;
      g.enter_answer = IDYES;
      break;
    case MB_YESNOCANCEL:
      g.buttons = {{"Yes", IDYES, 0, 0, 0, 0}, {"No", IDNO, 0, 0, 0, 0}, {"Cancel", IDCANCEL, 0, 0, 0, 0}};
      g.enter_answer = IDYES;
      break;
    default:
      g.buttons = {{"OK", IDOK, 0, 0, 0, 0}};
      g.close_answer = IDOK;
      break;
  }
  return Run(g, owner, caption != nullptr ? caption : "", slot, nullptr, nullptr);
}

Win_File_Answer Win_X11_Run_File_Dialog(Display* d, Window owner, const Win_File_Request& request,
                                        Win_X11_Dialog** slot) {
  Win_File_Answer answer;
  Win_X11_Dialog g;
  g.d = d;
  g.edit = true;
  std::string what = request.kind == Win_File_Dialog_Kind::Folder ? "Type the folder's path."
                     : request.kind == Win_File_Dialog_Kind::Save ? "Type the path to save to."
                     : request.multi_select ? "Type the file's path (several: separate them with ';')."
                                            : "Type the file's path.";
  g.lines = Wrap(what);
  if (request.kind == Win_File_Dialog_Kind::Save && !request.filters.empty()) {
    // The first format is chosen at first, as the request's order gives.
    g.lines.push_back("Format (click, or Up and Down):");
    // Taken after the heading is added, so the first format's row lies right below it; with a
    // one-line prompt it is 2.
    g.filter_row = g.lines.size();
    g.filters = request.filters;
  } else {
    for (const Win_File_Filter& f : request.filters) g.lines.push_back("  " + f.description);
  }
  g.field = request.start_folder;
  // "/home" with the name "a.png" becomes "/home/a.png"; an empty start folder gets no slash,
  // which would make the name start at the root.
  if (!g.field.empty() && g.field.back() != '/') g.field += '/';
  if (request.kind == Win_File_Dialog_Kind::Save) g.field += request.file_name;
  g.buttons = {{"OK", IDOK, 0, 0, 0, 0}, {"Cancel", IDCANCEL, 0, 0, 0, 0}};
  File_Context context{&request, &answer, d};
  int r = Run(g, owner, request.title, slot, Accept_File, &context);
  answer.chosen = Is_Button_Answer(r) && !answer.paths.empty();
  if (!answer.chosen) answer.paths.clear();
  // 1-based: the first format gives 1, and 0 means the request had none.
  if (answer.chosen && request.kind == Win_File_Dialog_Kind::Save)
    answer.filter_index = request.filters.empty() ? 0 : g.filter + 1;
  return answer;
}
