/*
 * Gives tool panels their common layout, input and script handling. A panel keeps its window, size
 * and metrics; the title box is laid out from these, rows are cut from the title box, and buttons
 * and colour fields are placed in the rows. Widgets are placed and given their font before Init
 * ties them to the panel's window. The script helpers check argument counts and change a 32-bit
 * word, either in the variable registry or in the caller's own copy, and then run the variable's
 * callback.
 */
#include "plugins/tools/common/tool_frame.h"

#include <cerrno>
#include <cstdlib>

#include "core/services/script_checks.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "plugins/common/interface_metrics.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"

namespace tool_frame {

namespace {

void Wrong_Count(const char* usage) {
  Error_Fct(hwnd, Level_Warning, STYLE_WARNING " line not run (wrong number of arguments): " STYLE_BLUE "%s",
            usage != nullptr ? usage : "");
}

}  // namespace

void Panel::Show() {
  // Recorded even when there is no window yet.
  shown = 1;
  if (window == nullptr) return;
  (void)Win_Enable_Window(window, 1);
  (void)Win_Show_Window(window, SW_SHOW);
  (void)Win_Raise_Window(window);
}

void Panel::Hide() {
  shown = 0;
  if (window != nullptr) (void)Win_Enable_Window(window, 0);
}

void Panel::Title(Win_Handle w, int new_width, int new_height, const char* caption, std::uint32_t colour, int shade) {
  // A null handle keeps the earlier window and size, so the title can be restyled without a
  // resize.
  if (w != nullptr) {
    window = w;
    width = new_width;
    height = new_height;
  }
  Metrics_Again();
  Place(title, 1, 1, width - 2, height - 2);
  (void)title.Set_Name("%s", caption);
  title.Font_Size = static_cast<short>(metrics.title_scale);
  title.Border = static_cast<short>(metrics.border);
  title.Set_Color(colour);
  title.Color.A = static_cast<std::uint8_t>(shade);
  if (window != nullptr) title.Init(window);
}

bool Panel::Resize_Title(Win_Handle w, int new_width, int new_height, const char* caption, std::uint32_t colour,
                         int shade) {
  if (w != nullptr)
    Title(w, new_width, new_height, caption, colour, shade);
  else
    Metrics_Again();
  // Tells the caller whether there is a window to lay widgets out in.
  return window != nullptr;
}

// The title points into strings held by metrics, and assigning new metrics can release their
// buffers, so the pointers are taken again at once. Widgets set by Tool_Font point into the same
// metrics and need that call repeated too.
void Panel::Metrics_Again() {
  metrics = interface_metrics::Read();
  title.Font_Name = metrics.title_font.c_str();
  title.Font_Weight = metrics.title_weight.c_str();
}

int Motion_Event(int flags) { return (flags & Mouse_Flag_Moving) != 0 ? Mouse_Drag : Mouse_Move; }

Row Inner_Row(const Panel& p) {
  Row r;
  r.x = p.title.X + p.metrics.space;
  r.w = p.title.W - 2 * p.metrics.space;
  return r;
}

Row Row_Part(const Row& row, int parts, int i) {
  if (parts < 1) parts = 1;
  // Leaves a gap of one pixel between parts, and the last part takes the remainder. A width of 100
  // in 3 parts gives 32, 32 and 34 at offsets 0, 33 and 66.
  const int part = (row.w - (parts - 1)) / parts;
  Row r;
  r.x = row.x + i * (part + 1);
  r.w = i == parts - 1 ? row.w - i * (part + 1) : part;
  return r;
}

void Light_Button(Panel& p, Buttons& b, const Row& row, int y, int height, const char* caption) {
  Place(b, row.x, y, row.w, height);
  Tool_Font(b, p.metrics);
  (void)b.Set_Name("%s", caption);
  b.Flags |= Buttons_State_Light;
  b.Init(p.window);
}

void Switch_Row(Panel& p, Buttons& on, Hue_Edit& colour, const Row& row, int y, int height, const char* on_caption,
                const char* colour_caption, std::uint32_t colour_flags, std::uint32_t colour_value) {
  Row lead = row;
  // The switch is three times as wide as it is high and the colour field gets the rest. With a row
  // of 188, height 20 and space 6, the switch takes 60 and the field 122, starting at offset 66.
  lead.w = 3 * height;
  Light_Button(p, on, lead, y, height, on_caption);
  const int space = p.metrics.space;
  Place(colour, row.x + lead.w + space, y, row.w - lead.w - space, height);
  Tool_Font(colour, p.metrics, 1);
  (void)colour.Set_Name("%s", colour_caption);
  colour.Flags = colour_flags;
  colour.Value = colour_value;
  colour.Init(p.window);
}

int Colour_Editor(Panel& p, Color_Edit& editor, const Row& row, int y, std::uint32_t flags) {
  const Metrics& m = p.metrics;
  Place(editor, row.x, y, row.w, 3 * m.val_sml + 2 * m.border + 8);
  Tool_Font(editor, m, 1);
  editor.Flags = flags;
  editor.Color = p.title.Color;
  editor.Init(p.window);
  // The height is returned so that the caller can place what comes next to the editor.
  return editor.H;
}

bool Under_Pointer(const Panel& p, const Tools& w) {
  int x = 0, y = 0;
  if (p.window == nullptr || Z_Cursor_Logical(p.window, &x, &y) == 0) return false;
  // The right and upper limits are excluded, so two widgets that touch never both match.
  return x >= w.X && x < w.X + w.W && y >= w.Y && y < w.Y + w.H;
}

void Bit_Buttons::Layout(Panel& p, const char* const (&captions)[Count]) {
  const Row row = Inner_Row(p);
  for (int i = 0; i < Count; ++i) {
    // Layout clears the lights; Lights has to run afterwards to show the current bits.
    button[i].Light = 0;
    Light_Button(p, button[i], Row_Part(row, Count, i), p.title.Y + p.metrics.space, p.metrics.button_sml,
                 captions[i]);
  }
}

void Bit_Buttons::Lights(const Panel& p, std::uint32_t bits) {
  for (int i = 0; i < Count; ++i) {
    // Button i stands for bit i, so the value 5 lights buttons 0 and 2. The light is stored for a
    // panel that is not visible as well, but Adjust is skipped.
    button[i].Light = (bits & (1u << i)) != 0 ? 1 : 0;
    if (p.Visible()) button[i].Adjust();
  }
}

void Bit_Buttons::Draw() {
  for (Buttons& b : button) b.Draw();
}

void Bit_Buttons::Motion(int event) {
  // The event goes to every button with no stop at the first hit, so the ones the pointer has left
  // get it too.
  for (Buttons& b : button) (void)b.Select(event);
}

void Bit_Buttons::Deselect() {
  for (Buttons& b : button) b.Deselect();
}

const char* Bit_Buttons::Anchor(const char* const (&anchors)[Count]) {
  const char* anchor = nullptr;
  // The last button hit decides the anchor; with no hit the result is null.
  for (int i = 0; i < Count; ++i)
    if (button[i].Select(Mouse_Hit_Test) != 0) anchor = anchors[i];
  return anchor;
}

namespace {
Colors Pair(std::uint32_t colour, int shade) {
  Colors c(static_cast<unsigned int>(colour));
  c.A = static_cast<short>(shade);
  return c;
}
}  // namespace

// The two arrays belong to Icon_Looks and the button only borrows them. Free does not clear the
// button's pointers, so the button must not be drawn between a Free and the next Load.
void Icon_Looks::Load(Buttons& b, const char* folder, const char* file) {
  Free();
  const char* dir = folder != nullptr ? folder : "";
  off = b.Icon(dir, file, Pair(0xAA00AA, 170), 0);
  on = b.Icon(dir, file, Pair(0x640066, 100), 0);
  b.Graph_Off = off;
  b.Graph_On = on;
}

void Icon_Looks::Free() {
  std::free(off);
  std::free(on);
  off = on = nullptr;
}

void Place(Tools& w, int x, int y, int width, int height) {
  w.X = static_cast<short>(x);
  w.Y = static_cast<short>(y);
  // Narrow rows can lead to negative sizes, which become 0. Positions are not limited.
  w.W = static_cast<short>(width > 0 ? width : 0);
  w.H = static_cast<short>(height > 0 ? height : 0);
}

void Tool_Font(Tools& w, const Metrics& m, int less) {
  w.Font_Name = m.tool_font.c_str();
  w.Font_Weight = m.tool_weight.c_str();
  w.Font_Size = static_cast<short>(m.tool_scale - less);
}

void Show_Drawn(const Panel& p) {
  if (p.Visible()) (void)Win_Flush_Surface(p.window);
}

std::uint32_t* Picture_Pixels(Boxs& box) {
  // Shared, the array is let go of as the hover bitmap so that the widget
  // frees it once, as the normal one.
  if (box.Graph_Select == box.Graph_Normal) box.Graph_Select = nullptr;
  // On failure the caller gets null, and the hover bitmap no longer shares the old array.
  if (box.Alloc_Graph_Normal(0) == 0) return nullptr;
  box.Graph_Select = box.Graph_Normal;
  return box.Graph_Normal;
}

bool Count_Is(const char* usage, int nb_arg, int expected) {
  if (Script_Arg_Check(usage, nb_arg, expected)) return true;
  Wrong_Count(usage);
  return false;
}

namespace {

using module_words::Sub_Is;

// Without registry storage the value goes to the caller's own word. The callback runs after the
// store so that it sees the new value.
void Through_Registry(Bound<std::uint32_t>& var, std::uint32_t& own, std::uint32_t value) {
  std::uint32_t* storage = var.Get();
  if (storage == nullptr) storage = &own;
  *storage = value;
  if (Var_Callback callback = var.Callback()) (void)callback();
}

// "on", "off" and "toggle" on one bit, tried one after the other.
std::uint32_t Switched(const char* word, std::uint32_t value, std::uint32_t bit) {
  if (Sub_Is(word, "on", 2)) value |= bit;
  if (Sub_Is(word, "of", 2)) value &= ~bit;
  if (Sub_Is(word, "to", 2)) value ^= bit;
  // A word that matches none of the three returns the value unchanged; the caller still stores it
  // and runs the callback.
  return value;
}

}  // namespace

// Returns 1 when the line was handled, which includes a wrong argument count that has been
// reported, -1 for a bad number, and 0 when args[0] is neither the field nor one of the four
// names.
int Bit_Word_Line(int nb_arg, char** args, const char* field, const char* field_usage,
                  const char* const (&names)[4], const char* name_usage, Bound<std::uint32_t>& var,
                  std::uint32_t& own) {
  if (Sub_Is(args[0], field, 2)) {
    if (!Count_Is(field_usage, nb_arg, 2)) return 1;
    char* end = nullptr;
    // strtoul sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const unsigned long value = std::strtoul(args[1], &end, 16);
    // Rejects text without digits, trailing characters and values over 32 bits, the last test
    // being needed where long has 64 bits. \"1F\" gives 31, while \"1G\" stops at the G and is
    // refused.
    if (end == args[1] || *end != '\0' || errno == ERANGE || value > 0xFFFFFFFFul) {
      Script_Arg_Error(1, "%s is not a hexadecimal bit field", args[1]);
      return -1;
    }
    Through_Registry(var, own, std::uint32_t(value));
    return 1;
  }
  for (int i = 0; i < 4; ++i) {
    if (!Sub_Is(args[0], names[i], 3)) continue;
    if (!Count_Is(name_usage, nb_arg, 2)) return 1;
    const std::uint32_t* storage = var.Get();
    // The position in names selects the bit: names[2] changes bit value 4 and leaves the others
    // alone.
    Through_Registry(var, own, Switched(args[1], storage != nullptr ? *storage : own, 1u << i));
    return 1;
  }
  return 0;
}

bool Count_In(const char* usage, int nb_arg, int min, int max) {
  if (Script_Arg_Check_Range(usage, nb_arg, min, max)) return true;
  Wrong_Count(usage);
  return false;
}

}  // namespace tool_frame
