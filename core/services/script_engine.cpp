// Running lines: typed, read from files or built by modules; the flag word,
// the state script and the cleanup at shutdown.
#include "core/services/script_engine.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <strings.h>

#include "core/model/broadcast.h"
#include "core/services/read_run.h"
#include "core/services/script_args.h"
#include "core/services/script_internal.h"
#include "core/services/script_line.h"
#include "core/services/script_macros.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/cursors.h"

namespace {

constexpr std::size_t Line_Size = Script_Line_Max + 1;
// Deepest nesting of lines run from inside commands (a script file that
// reads itself); each level holds a line buffer on the stack.
constexpr int Run_Depth_Max = 64;

std::atomic<std::uint16_t> Script_Flag{0};

// Sets or clears `bit`, answering whether it was set before.
bool Flag_Put(std::uint16_t bit, bool on) {
  const std::uint16_t before = on ? Script_Flag.fetch_or(bit) : Script_Flag.fetch_and(static_cast<std::uint16_t>(~bit));
  return (before & bit) != 0;
}

void Too_Long(const char* what, const char* line) {
  Error_Fct(hwnd, Level_Thread, services_texts::Script_Line_Too_Long_Max_Characters, what, Script_Line_Max);
  Script_File_Line_Pair();
  Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t " STYLE_BLUE "%.40s...", line);
}

bool Is_Blank(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n') return false;
  return true;
}

// One line of a script file, as read: its text up to the line limit, and
// whether it went beyond (the rest is read and dropped).
struct Script_File_Line {
  std::string text;
  bool too_long = false;
};

// The next line of `file`; false at its end.
bool Next_File_Line(std::FILE* file, Script_File_Line* out) {
  out->text.clear();
  out->too_long = false;
  int c = std::fgetc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (out->text.size() <= static_cast<std::size_t>(Script_Line_Max))
      out->text += static_cast<char>(c);
    else
      out->too_long = true;
  }
  if (out->text.size() > static_cast<std::size_t>(Script_Line_Max)) out->too_long = true;
  return true;
}

// Whether `line` is a "read: image" line as typed (the word and the kind
// spelt out, any case).
bool Is_Read_Image_Line(const std::string& line) {
  const char* p = line.c_str();
  auto blanks = [&p] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  auto word = [&p](const char* w) {
    const std::size_t n = std::strlen(w);
    if (strncasecmp(p, w, n) != 0) return false;
    p += n;
    return true;
  };
  blanks();
  if (!word("read:")) return false;
  blanks();
  return word("image") && (*p == ' ' || *p == '\t');
}

// Runs the top-level statement apart from Top_Statement, so that a line run
// from inside one of its commands may start a statement of its own.
int Run_Top() {
  Script_Statements run = Top_Statement;
  Top_Statement.nb_lines = 0;
  Top_Statement.key = nullptr;
  Top_Statement.nb_arg = nullptr;
  Top_Statement.pt_arg = nullptr;
  Top_Statement.child = nullptr;
  for (int i = 0; i < run.nb_lines; ++i)
    if (run.child != nullptr && run.child[i] != nullptr) run.child[i]->parent = &run;
  Last_If = nullptr;  // it may lie in the statement about to go
  const int result = Script_Macro_Execute_Once(&run);
  Script_Macro_Free(&run);
  Last_If = nullptr;
  return result;
}

int Run_Piece(char* piece) {
  char* key = nullptr;
  int argc = 0;
  char** argv = nullptr;
  if (Script_Split_Line(piece, &key, &argc, &argv) == 0) return 0;
  Script_Stool(11, "Script_Read_Line:", key, argc, argv);
  Script_Statements* node = Script_Read_Line_Given(nullptr, &key, &argc, &argv);
  std::free(key);
  Arg_Free(&argc, &argv);
  if (node == nullptr) return 1;
  Cur_Branch = nullptr;
  if (node == &Top_Statement && node->temporary != 0 && node->macro_def == 0) return Run_Top();
  if (node->temporary != 0 && node->macro_def == 0) return Script_Macro_Execute(node);
  if (node->macro_call != 0) return Script_Macro_Execute(node);
  return 1;
}

// Runs one line held in a buffer of Line_Size bytes, which it changes.
int Run_Line(char* line) {
  if (Script_Trace_On(13)) Error_Fct(hwnd, Level_Trace_2, services_texts::In_Script_Read_Line_Line, line);
  ++Script_Line;
  if (line[0] == '?' || std::strncmp(line, "help", 4) == 0 || std::strncmp(line, "Help", 4) == 0 ||
      std::strncmp(line, "HELP", 4) == 0) {
    if (Fct_Script_Dispatch_Help != nullptr) Fct_Script_Dispatch_Help();
    Cur_Branch = nullptr;
    return 1;
  }
  if (line[0] == '*') return 1;
  Script_Cut_Comment(line);
  // Normalised into a buffer of its own: the line as written stays for the
  // reports.
  const char* original = line;
  char normalised[Line_Size];
  if (Str_Strip_Special_To(original, normalised, Line_Size) == 0) {
    Too_Long(" once normalised", original);
    return 0;
  }
  if (Is_Blank(normalised)) return 1;

  char* pieces[Script_Pieces_Max];
  int count = 0;
  for (char* p = normalised; p != nullptr;) {
    char* next = std::strchr(p, '\n');
    if (next != nullptr) *next++ = '\0';
    Str_Strip_Spaces(p);
    if (*p != '\0') {
      if (count == Script_Pieces_Max) {
        Error_Fct(hwnd, Level_Thread, services_texts::Too_Many_Statements_On_One_Script, Script_Pieces_Max);
        Script_File_Line_Pair();
        Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t " STYLE_BLUE "%.40s...", original);
        return 0;
      }
      pieces[count++] = p;
    }
    p = next;
  }
  if (Script_Run_Depth >= Run_Depth_Max) {
    Error_Fct(hwnd, Level_Thread, services_texts::Scripts_Nested_Too_Deeply_Max, Run_Depth_Max);
    Script_File_Line_Pair();
    return 0;
  }

  const bool was_running = Flag_Put(Script_Flag_Running, true);
  ++Script_Run_Depth;
  int result = 1;
  for (int i = 0; i < count; ++i)
    if (Run_Piece(pieces[i]) == 0) result = 0;
  if (--Script_Run_Depth == 0) Script_Free_Retired();
  (void)Flag_Put(Script_Flag_Running, was_running);
  if (Script_Trace_On(13)) Error_Fct(hwnd, Level_Trace_2, services_texts::Out_Script_Read_Line_Ret, result);
  return result;
}

}  // namespace

int Script_Read_Line(const char* format, ...) {
  if (format == nullptr) return 0;
  char line[Line_Size] = {};
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return 0;
  if (length > Script_Line_Max) {
    ++Script_Line;
    Too_Long("", line);
    return 0;
  }
  return Run_Line(line);
}

int Script_Read_Text(const char* text) {
  if (text == nullptr) return 0;
  char line[Line_Size];
  const std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(Script_Line_Max)) {
    ++Script_Line;
    Too_Long("", text);
    return 0;
  }
  // Copied in runs between the '%' signs; "%%" becomes one '%'.
  std::size_t out = 0;
  for (std::size_t i = 0; i < length;) {
    const void* percent = std::memchr(text + i, '%', length - i);
    const std::size_t run = (percent != nullptr ? static_cast<const char*>(percent) - text : length) - i;
    std::memcpy(line + out, text + i, run);
    out += run;
    i += run;
    if (i < length) {
      line[out++] = '%';
      i += text[i + 1] == '%' ? 2 : 1;
    }
  }
  line[out] = '\0';
  return Run_Line(line);
}

int Script_Read_File(const char* name) {
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::In_Script_Read_File_Name, name != nullptr ? name : "");
  if (name == nullptr) return 0;
  std::string path = name;
  if (path.size() >= sizeof Script_Name) path.resize(sizeof Script_Name - 1);
  Str_Strip_Spaces(path.data());
  Str_Strip_Quotes(path.data());
  Str_Strip_Spaces(path.data());
  path.resize(std::strlen(path.c_str()));
  std::memcpy(Script_Name, path.c_str(), path.size() + 1);
  Script_Line = 0;

  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    const int error = errno;
    Error_Fct(hwnd, Level_Thread, services_texts::Unable_To_Open_File);
    if (path.size() <= 40) {
      Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t " STYLE_BLUE "%s", path.c_str());
    } else {
      Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t " STYLE_BLUE "%-15.15s...%-20.20s", path.c_str(),
                path.c_str() + path.size() - 20);
    }
    Error_Fct(hwnd, Level_Thread, STYLE_BOLD "\t %s", Error_Perror(error));
    return 0;
  }

  const bool was_reading = Flag_Put(Script_Flag_File, true);
  (void)Fct_Redraw(REDRAW_DELAY, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  (void)Fct_Update(UPDATE_DELAY, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  Set_Curs_Wait(nullptr);

  int result = 1;
  // One line ahead: a line that reads an image and is followed by another
  // such line is part of a read run, and the window is served after it.
  Script_File_Line current, next;
  bool have = Next_File_Line(file, &current);
  std::optional<Read_Run_Scope> run;
  while (have) {
    const bool have_next = Next_File_Line(file, &next);
    const bool reads = !current.too_long && Is_Read_Image_Line(current.text);
    if (reads && !run) run.emplace();
    if (current.too_long) {
      ++Script_Line;
      Too_Long("", current.text.c_str());
      result = 0;
    } else if (Script_Read_Text(current.text.c_str()) == 0) {
      result = 0;
    }
    if (run) {
      const bool more = have_next && !next.too_long && Is_Read_Image_Line(next.text);
      run->File_Done(more);
      if (!more) run.reset();
    }
    std::swap(current, next);
    have = have_next;
  }
  std::fclose(file);

  (void)Flag_Put(Script_Flag_File, was_reading);
  Reset_Curs_Wait(nullptr);
  (void)Fct_Update(UPDATE_RELEASE, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  (void)Fct_Redraw(REDRAW_RELEASE, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::Out_Script_Read_File_Name, path.c_str());
  return result;
}

int Script_Read_Input(const char* input) {
  if (Script_Trace_On(14)) Error_Fct(hwnd, Level_Trace_3, services_texts::In_Script_Read_Input_Input, input != nullptr ? input : "");
  Script_Line = -2;
  std::snprintf(Script_Name, sizeof Script_Name, "%s", "Input Line");
  const int result = Script_Read_Text(input);
  if (Script_Trace_On(14))
    Error_Fct(hwnd, Level_Trace_3, services_texts::Out_Script_Read_Input_Input_Ret, input != nullptr ? input : "", result);
  return result;
}

int Script_Save_File(const char* path) {
  return Fct_Script_Dispatch_Save != nullptr ? Fct_Script_Dispatch_Save(path) : 0;
}

std::uint16_t Script_Flag_Get() { return Script_Flag.load(); }

std::uint16_t Script_Flag_Set(std::uint16_t flag) {
  Script_Flag.store(flag);
  return flag;
}

void Script_Cleanup() {
  Script_Macro_Cleanup();
  Script_Macro_Free(&Top_Statement);
  Cur_Branch = nullptr;
  Last_If = nullptr;
  Cur_Key[0] = '\0';
  Script_Free_Retired();
  (void)Variable_Cleanup();
}
