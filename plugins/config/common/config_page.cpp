/*
 * Keeps a configuration page's state and gives it access to module variables by name. Register
 * comes before any layout, since it sets the metrics. Create or Resized then makes the background
 * box, and Show and Hide work on the window handle held in that box. A page counts as visible
 * between Open and Close while it is also shown. The variable functions all go through Find and
 * switch on the type it reports, so each access uses the storage's own width.
 */
#include "plugins/config/common/config_page.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/model/module_variables.h"
#include "core/model/window_record.h"
#include "core/services/help_pages.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace config_page {

namespace {

constexpr char Font_Face[] = "Arial";
constexpr char Font_Weight[] = "bold";
// The background box: flat, without a frame of its own.
constexpr std::uint32_t Background_Style = 0x42;

// The storage of a module variable and its type word without its flag bits.
struct Found {
  // Null when the variable cannot be used; the readers and writers test this before anything else.
  void* storage = nullptr;
  Var_Type kind = 0;
  Var_Callback callback = nullptr;
};

// The unsigned flag is kept in the mask because it decides how the stored bits are read.
constexpr Var_Type Kind_Bits =
    Var_Char | Var_Short | Var_Int | Var_Float | Var_Double | Var_Long | Var_Colour | Var_String | Var_Unsigned;

// The last argument of the lookup is 1 for reading and 0 for writing, which is what makes a
// read-only variable readable but not writable. Clearing the storage of an array makes it fail
// like an unknown name.
Found Find(const char* name, bool writing) {
  Found f;
  Var_Type type = 0;
  f.storage = Fct_Variable_Get(name, nullptr, &type, &f.callback, writing ? 0 : 1);
  f.kind = Var_Type(type & Kind_Bits);
  if ((type & Var_Array) != 0) f.storage = nullptr;  // no page setting is an array
  return f;
}

}  // namespace

// Size 3 doubles everything: text 28, option field 300, gap 12, row 52, border 2. Any other
// number, including the 0 of an unreadable setting, gives the normal set.
Metrics Metrics_For(int interface_size) {
  const int k = interface_size == 3 ? 2 : 1;
  return Metrics{14 * k, 150 * k, 22 * k, 6 * k, 26 * k, k};
}

int Interface_Size() {
  std::int64_t size = 0;
  return Read_Int(var_names::INTERFACE_SIZE, &size) ? int(size) : 0;
}

// Without a colour the previous one stays. The metrics are read afresh, so a changed interface
// size takes effect at the next registration.
void Shell::Register(const int* tab_colour) {
  if (tab_colour != nullptr) colour = std::uint32_t(*tab_colour);
  m = Metrics_For(Interface_Size());
  Trace("Ctrl_Register()");
}

void Shell::Paint(Tools& w) const { w.Set_Color(static_cast<unsigned int>(colour)); }

void Shell::Font(Tools& w, int size) const {
  w.Font_Name = Font_Face;
  w.Font_Weight = Font_Weight;
  w.Font_Size = short(size);
}

// The fields are set before Init, which gets the window. The size is one less than the window's:
// 400 by 70 gives 399 by 69, and widgets that copy this width inherit that.
void Shell::Background(Win_Handle window, int width, int height) {
  background.Flags = Background_Style;
  background.X = 0;
  background.Y = 0;
  background.W = short(width - 1);
  background.H = short(height - 1);
  background.Border = 0;
  Paint(background);
  background.Init(window);
}

int Shell::Create(Win_Handle window, int width, int height) {
  Trace("Ctrl_Create(wind=%08x,dim=%dx%d)", unsigned(reinterpret_cast<std::uintptr_t>(window)), width, height);
  Background(window, width, height);
  return 1;
}

void Shell::Resized(Win_Handle window, int width, int height) {
  Trace("Ctrl_Resize(wind=%08x,dim=%dx%d)", unsigned(reinterpret_cast<std::uintptr_t>(window)), width, height);
  // Without a window the existing box keeps its size and handle.
  if (window != nullptr) Background(window, width, height);
}

int Shell::Close() {
  Trace("Ctrl_Close()");
  open = 0;
  return 1;
}

// The first letter of `what` picks the name, so "key" traces as Ctrl_Key and anything else as
// Ctrl_Motion. The casts print the low 16 bits as signed: 0xFFFF appears as -1.
void Shell::Trace_Input(const char* what, int value, int x, int y) const {
  Trace("Ctrl_%s(%s:%04X pos:%dx%d)", what[0] == 'k' ? "Key" : "Motion", what, unsigned(value),
        int(std::int16_t(x)), int(std::int16_t(y)));
}

void Shell::Open() {
  // Set before the lookup, so the page still counts as open when there is no current window or no
  // record for it.
  open = 1;
  void* value = nullptr;
  if (Module_Variable_Read(var_names::WINDOW_CUR, nullptr, nullptr, nullptr, &value) && value != nullptr) {
    const Window_Record* w = Window_Record_Of(static_cast<const Vorlan_Window*>(value));
    if (w != nullptr) open = w->Module;
  }
  Trace("Ctrl_Open(%08x)", unsigned(reinterpret_cast<std::uintptr_t>(Window())));
}

int Shell::Show() {
  Trace("Ctrl_Show()");
  // Recorded even when there is no window yet, so Visible does not depend on the handle. Hide does
  // the same with 0.
  shown = 1;
  const Win_Handle w = Window();
  if (w == nullptr) return 0;
  (void)Win_Enable_Window(w, 1);
  (void)Win_Show_Window(w, SW_SHOW);
  return Win_Raise_Window(w);
}

// The window is disabled, not hidden, by this call; clearing `shown` is what makes Visible false.
int Shell::Hide() {
  Trace("Ctrl_Hide()");
  shown = 0;
  const Win_Handle w = Window();
  return w != nullptr ? Win_Enable_Window(w, 0) : 0;
}

void Shell::Trace(const char* format, ...) const {
  // Returns before any formatting, so traces cost little when the level is low.
  if (Flag_Trace <= 3) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters and still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Error_Fct(hwnd, Level_Trace_3, "%s: %s", id.trace, text);
}

int Shell::Help(int key, int x, int y) const {
  Trace("Ctrl_Help(key:%04X pos:%dx%d)", unsigned(key), int(std::int16_t(x)), int(std::int16_t(y)));
  (void)Fct_Help(id.help, nullptr);
  return 1;
}

// Window coordinates count y downwards and the cursor wants it upwards. In a client area 70 high,
// y = 0 becomes 69 and y = 69 becomes 0. The bracket must be alive and ok while the cursor is set.
void Shell::Cursor(Win_Handle window, int x, int y) const {
  Win_Rect r;
  if (window == nullptr || Win_Get_Client_Rect(window, &r) == 0) return;
  Z_Bracket bracket(window);
  if (bracket.ok()) Z_Cursor_Set(x, r.Height() - 1 - y);
}

// The signedness matters: a stored byte 0xFF reads as -1 for Var_Char and as 255 with
// Var_Unsigned. A double is exact for whole numbers up to 2^53. On failure *value is untouched, so
// a caller's initial value remains.
bool Read_Number(const char* name, double* value) {
  const Found f = Find(name, false);
  if (f.storage == nullptr) return false;
  switch (f.kind) {
    case Var_Char: *value = *static_cast<std::int8_t*>(f.storage); return true;
    case Var_Char | Var_Unsigned: *value = *static_cast<std::uint8_t*>(f.storage); return true;
    case Var_Short: *value = *static_cast<std::int16_t*>(f.storage); return true;
    case Var_Short | Var_Unsigned: *value = *static_cast<std::uint16_t*>(f.storage); return true;
    case Var_Int: *value = *static_cast<std::int32_t*>(f.storage); return true;
    case Var_Int | Var_Unsigned:
    case Var_Colour: *value = *static_cast<std::uint32_t*>(f.storage); return true;
    case Var_Long: *value = double(*static_cast<std::int64_t*>(f.storage)); return true;
    case Var_Long | Var_Unsigned: *value = double(*static_cast<std::uint64_t*>(f.storage)); return true;
    case Var_Float: *value = *static_cast<float*>(f.storage); return true;
    case Var_Double: *value = *static_cast<double*>(f.storage); return true;
    default: return false;
  }
}

// The fraction is dropped towards zero: 2.7 gives 2 and -2.7 gives -2.
bool Read_Int(const char* name, std::int64_t* value) {
  double v = 0;
  if (!Read_Number(name, &v)) return false;
  *value = std::int64_t(v);
  return true;
}

bool Write_Number(const char* name, double value) {
  const Found f = Find(name, true);
  if (f.storage == nullptr) return false;
  // Integer kinds take the low bits of this number, so 300 stored in a char variable becomes 44.
  // Signed and unsigned kinds share a case because the stored bits are the same.
  const auto whole = std::int64_t(value);
  switch (f.kind) {
    case Var_Char:
    case Var_Char | Var_Unsigned: *static_cast<std::uint8_t*>(f.storage) = std::uint8_t(whole); break;
    case Var_Short:
    case Var_Short | Var_Unsigned: *static_cast<std::uint16_t*>(f.storage) = std::uint16_t(whole); break;
    case Var_Int:
    case Var_Int | Var_Unsigned:
    case Var_Colour: *static_cast<std::uint32_t*>(f.storage) = std::uint32_t(whole); break;
    case Var_Long:
    case Var_Long | Var_Unsigned: *static_cast<std::int64_t*>(f.storage) = whole; break;
    case Var_Float: *static_cast<float*>(f.storage) = float(value); break;
    case Var_Double: *static_cast<double*>(f.storage) = value; break;
    default: return false;
  }
  // Called after the store so that the owner sees the new value. An unsupported type has already
  // returned, without a callback.
  if (f.callback != nullptr) (void)f.callback();
  return true;
}

// *value points at the variable's own text, not a copy. The caller must not free it, nor use it
// after a Write_Text to the same variable.
bool Read_Text(const char* name, const char** value) {
  const Found f = Find(name, false);
  if (f.storage == nullptr || f.kind != Var_String) return false;
  const char* text = *static_cast<char**>(f.storage);
  *value = text != nullptr ? text : "";
  return true;
}

// The copy is made before the old text is freed. A failed allocation therefore leaves the variable
// intact, and `text` may be the variable's present string.
bool Write_Text(const char* name, const char* text) {
  const Found f = Find(name, true);
  if (f.storage == nullptr || f.kind != Var_String) return false;
  char* copy = nullptr;
  if (text != nullptr && text[0] != '\0') {
    copy = strdup(text);
    if (copy == nullptr) {
      MEMORY_ERROR_NEW();
      return false;
    }
  }
  char** slot = static_cast<char**>(f.storage);
  // The old string must come from malloc or strdup; a null slot is fine, since free ignores it.
  std::free(*slot);
  *slot = copy;
  if (f.callback != nullptr) (void)f.callback();
  return true;
}

}  // namespace config_page
