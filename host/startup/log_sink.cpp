#include "host/startup/log_sink.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "core/model/model_variables.h"
#include "gpu/access/held_locks.h"
#include "host/startup/log_files.h"
#include "host/startup/startup_texts.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/log_ring.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/plain_text.h"
#include "support/utilcore/strings.h"
#include "widgets/tools.h"

namespace {

// Error-log header, once per run before the first ERRLOG line.

std::mutex Files_Mutex;  // keeps file lines whole between threads
bool Errlog_Header_Done = false;

struct Pending_Box {
  Win_Handle owner;
  std::string text;
  std::string caption;
  unsigned flags;
};
std::mutex Boxes_Mutex;
std::deque<Pending_Box> Boxes;

Model_Variable Lock_Focus(var_names::INTERFACE_LOCK_FOCUS);

bool Layer_Open() { return Win_Backend_Name()[0] != '\0'; }

// A box runs a modal loop on the GUI thread. Not while the GUI thread
// holds a lock another thread may be waiting for (a GPU step of a worker,
// whose own box may be what the loop has to show): such a box waits in the
// queue for the next drain that holds none.
bool May_Show_Here() { return Held_Lock_Any() == nullptr; }

void Stamp(char* out, std::size_t size, const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  if (std::strftime(out, size, format, &local) == 0 && size) out[0] = '\0';
}

void Append_Line(const char* configured, const char* prefix, const char* text, const char* tail) {
  if (configured[0] == '\0') return;
  std::lock_guard<std::mutex> lock(Files_Mutex);
  std::FILE* file = Main_Open_Log(configured);
  if (file == nullptr) return;
  std::fputs(prefix, file);
  std::fputs(text, file);
  std::fputs(tail, file);
  std::fclose(file);
}

void Console(const char* prefix, const char* indent, const char* text, const char* tail) {
  if (Flag_Trace <= 0) return;
  std::fprintf(stdout, "%s%s%s%s", prefix, indent, text, tail);
  std::fflush(stdout);  // the console is unbuffered: a crash loses no line
}

// Trace-file rule per level: positive levels always; negative levels down to
// `deepest` (-1, -2 or -3); `any` writes at every non-zero level.
bool Trace_File_On(int deepest, bool any = false) {
  int t = Flag_Trace;
  if (t == 0) return false;
  if (t > 0 || any) return true;
  return t >= deepest;
}

void Audit(const char* plain, bool strip, bool bare) {
  if (Kest_Audit_File[0] == '\0') return;
  std::string body = plain;
  if (strip) {
    std::string copy = body;
    body = Str_Strip_Spaces(copy.data());
  }
  if (bare) {
    Append_Line(Kest_Audit_File, "", body.c_str(), "\n");
    return;
  }
  char stamp[64];
  Stamp(stamp, sizeof stamp, "%d-%b-%Y %H:%M:%S");
  std::string line = std::string(stamp) + " " + body;
  Append_Line(Kest_Audit_File, "", line.c_str(), "\n");
}

// A text for the ring, in as few ring lines as hold it: a report longer than
// one ring line is split after its own line ends, so that its last lines
// reach the console too (a single line longer than a ring line goes on in
// the next one).
void Ring_Put(const char* text) {
  const std::size_t room = T_Buf_Line_Size - 1;
  std::string rest = text;
  while (rest.size() > room) {
    const std::size_t nl = rest.rfind('\n', room);
    const std::size_t cut = nl == std::string::npos ? room : nl;
    T_Buf_Put_Line(rest.substr(0, cut).c_str());
    rest.erase(0, nl == std::string::npos ? cut : cut + 1);
  }
  T_Buf_Put_Line(rest.c_str());
}

// WM_USER+1 is the main window's message: only its procedure drains the
// ring. The owner passed in is used only while there is no main window.
void Post_Wake(Win_Handle window) {
  Win_Handle target = hwnd ? hwnd : window;
  if (target && Win_Is_Window(target)) (void)Win_Post_Message(target, WM_VORLAN_LOG, 0, 0);
}

// A styled line for the text window: written at once on the GUI thread
// (unless a widget is being drawn), through the ring from any other thread.
void To_Text_Window(Win_Handle window, const char* text, bool over) {
  if (!Win_Is_Gui_Thread()) {
    Ring_Put(text);
    Post_Wake(window);
    return;
  }
  if (Z_Window != nullptr) return;
  const Log_Text_Hooks& hooks = Main_Log_Text_Hooks();
  void (*hook)(const char*) = over ? hooks.over : hooks.write;
  if (hook) hook(text);
}

int Box_Now(Win_Handle owner, const char* text, const char* caption, unsigned flags) {
  if (owner && !Win_Is_Window(owner)) owner = nullptr;
  unsigned char* lock = Lock_Focus.As<unsigned char>();
  bool error = (flags & 0xF0u) == MB_ICONERROR;
  if (error && lock) *lock = 1;
  int answer = Win_Message_Box(owner, text, caption, flags);
  if (error && lock) *lock = 0;
  return answer;
}

int Query(Win_Handle owner, const char* plain) {
  if (!Layer_Open()) return 0;
  // A question waits for the GUI thread: a thread holding a lock that
  // thread may wait for would wait for ever. It counts as No, as a
  // question nobody can answer.
  if (const char* lock = Held_Lock_Any()) {
    Error_Fct(hwnd, Level_Warning, startup_texts::Query_Not_Asked_Inside, lock, plain);
    return 0;
  }
  int answer = 0;
  std::string text = plain;
  if (!Win_Call_On_Gui([&] { answer = Box_Now(owner, text.c_str(), Prog_Name, MB_YESNO | MB_ICONQUESTION); }))
    return 0;
  return answer == IDYES ? 1 : 0;
}

}  // namespace

void Main_Queue_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  if (!Layer_Open()) {
    std::fprintf(stderr, "%s%s%s\n", caption, caption[0] ? ": " : "", text);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(Boxes_Mutex);
    Boxes.push_back({owner, text, caption, flags});
  }
  Post_Wake(owner);
}

int Main_Show_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  if (Layer_Open() && Win_Is_Gui_Thread() && May_Show_Here()) return Box_Now(owner, text, caption, flags);
  Main_Queue_Box(owner, text, caption, flags);
  return IDOK;
}

int Main_Log_Sink(Win_Handle window, int level, const char* text) {
  if (text == nullptr) text = "";
  char plain[Error_Text_Max];
  Plain_Text_Copy(plain, sizeof plain, text);
  switch (level) {
    case Level_Error:
      Console(startup_texts::Console_Error, "", plain, "\n");
      if (Trace_File_On(-3)) Append_Line(Kest_Trace_File, startup_texts::Trace_Error, plain, "\n");
      if (Flag_Audit == 1) Audit(plain, true, false);
      Main_Show_Box(window, plain, "", MB_OK | MB_ICONERROR);
      return 1;
    case Level_Warning:
      To_Text_Window(window, text, false);
      Console(startup_texts::Line_Warning, "", plain, "\n");
      if (Trace_File_On(-2)) Append_Line(Kest_Trace_File, startup_texts::Line_Warning, plain, "\n");
      if (Flag_Audit == 1) Audit(plain, true, false);
      return 1;
    case Level_Query:
      return Query(window, plain);
    case Level_Report:
      To_Text_Window(window, text, false);
      Console(startup_texts::Console_Report, "", plain, "\n");
      if (Trace_File_On(-1)) Append_Line(Kest_Trace_File, startup_texts::Trace_Report, plain, "\n");
      if (Flag_Audit == 1) Audit(plain, false, false);
      return 1;
    case Level_Audit:
      Console(startup_texts::Console_Audit, "", plain, " \n");
      if (Flag_Audit == 1 || Flag_Audit == 2) Audit(plain, false, Flag_Audit == 2);
      return 1;
    case Level_Thread:
      Ring_Put(text);
      Post_Wake(window);
      Console(startup_texts::Line_Thread, "", plain, "\n");
      if (Trace_File_On(-1)) Append_Line(Kest_Trace_File, startup_texts::Line_Thread, plain, "\n");
      if (Flag_Audit == 1) Audit(plain, false, false);
      return 1;
    case Level_Errlog: {
      Console(startup_texts::Console_Errlog, "", plain, "\n");
      if (Trace_File_On(-128, true)) Append_Line(Kest_Trace_File, startup_texts::Trace_Errlog, plain, "\n");
      if (Kest_Log_File[0] != '\0') {
        bool header = false;
        {
          std::lock_guard<std::mutex> lock(Files_Mutex);
          header = !Errlog_Header_Done;
          Errlog_Header_Done = true;
        }
        if (header) {
          char stamp[64], line[512];
          Stamp(stamp, sizeof stamp, "%d %b %Y %H:%M");
          std::snprintf(line, sizeof line, startup_texts::Errlog_Header, Prog_Name, Prog_Version, stamp);
          Append_Line(Kest_Log_File, "", line, "");
        }
        Append_Line(Kest_Log_File, "", plain, "\n");
      }
      return 1;
    }
    case Level_Over:
      To_Text_Window(window, text, true);
      Console(startup_texts::Console_Over, "", plain, "\n");
      if (Trace_File_On(-1)) Append_Line(Kest_Trace_File, startup_texts::Trace_Over, plain, "\n");
      return 1;
    default:
      break;
  }
  if (level >= Level_Trace && level <= Level_Trace_Max) {
    char indent[4 * (Level_Trace_Max - Level_Trace) + 1];
    int n = 4 * (level - Level_Trace);
    std::memset(indent, ' ', static_cast<std::size_t>(n));
    indent[n] = '\0';
    Console(startup_texts::Line_Trace, indent, plain, " \n");
    if (Flag_Trace != 0) {
      std::string line = std::string(indent) + plain;
      Append_Line(Kest_Trace_File, startup_texts::Line_Trace, line.c_str(), "\n");
    }
  }
  return 1;
}

void Main_Log_Drain() {
  while (May_Show_Here()) {
    Pending_Box box;
    {
      std::lock_guard<std::mutex> lock(Boxes_Mutex);
      if (Boxes.empty()) break;
      box = std::move(Boxes.front());
      Boxes.pop_front();
    }
    Box_Now(box.owner, box.text.c_str(), box.caption.c_str(), box.flags);
  }
  char line[T_Buf_Line_Size];
  while (T_Buf_Get_Line(line, sizeof line)) {
    if (const Log_Text_Hooks& hooks = Main_Log_Text_Hooks(); hooks.write && Z_Window == nullptr) hooks.write(line);
  }
}

int Main_Console_Open() { return std::fflush(stdout) == 0 ? 1 : 0; }

void Main_Log_Sink_Reset() {
  {
    std::lock_guard<std::mutex> lock(Files_Mutex);
    Errlog_Header_Done = false;
  }
  std::lock_guard<std::mutex> lock(Boxes_Mutex);
  Boxes.clear();
}
