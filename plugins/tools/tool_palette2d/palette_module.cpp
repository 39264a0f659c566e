// The 2D colour scheme tool: a panel that chooses how frames mix grey levels
// and labels ($COLOR_SCHEME) and sets the grey window ($COLOR_VAL_MIN shown
// black, $COLOR_VAL_MAX shown white) with two sliders over the selection's
// grey range, a strip that shows the grey colour map between the limits,
// and key steps over the sliders. The window is copied into the frames so
// that they redraw with it. The values belong to the colour and selection
// modules; the tool only reaches them through the registry.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_chooser_names.h"
#include "plugin_api/names/system_lut_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/grey_window.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_palette2d/logic/palette_logic.h"
#include "plugins/tools/tool_palette2d/palette_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/lists.h"
#include "widgets/valuators.h"

namespace {

constexpr int Panel_Kind = 0x550;
constexpr std::uint64_t Listens = (UPDATE_SELECTION | UPDATE_WINDOW_CUR | UPDATE_DATA_GLI | UPDATE_PALETTE |
                                   UPDATE_UNSENT_37 | UPDATE_PANELS)
                                      .bits;
// The handlers compare a widget's whole Flags with this value, so a disabled widget must carry
// exactly these bits and no others.
constexpr std::uint32_t Disabled = 0x23;
constexpr std::uint32_t Enabled = 0;
constexpr Redraw_Word Redraw_Frames{0x0FFFFE00ull};
constexpr Update_Word Update_Window_Grey{0x4000000ull};
// Sent when the list is clicked and tested in Ctrl_Update, so both uses depend on the same bits.
constexpr Update_Word Update_Scheme{0x1000000000ull};

tool_frame::Bound<std::uint8_t> scheme_var(var_names::COLOR_SCHEME);
tool_frame::Bound<float> black_var(var_names::COLOR_VAL_MIN);
tool_frame::Bound<float> white_var(var_names::COLOR_VAL_MAX);
tool_frame::Bound<float> range_min_var(var_names::SELECT_GLI_MIN);
tool_frame::Bound<float> range_max_var(var_names::SELECT_GLI_MAX);
tool_frame::Bound<std::uint16_t> selected_var(var_names::SELECT_FRM_NB);
// The colour map module's 16-bit size and index, and its table of maps.
tool_frame::Bound<std::uint16_t> map_size_var(var_names::COLORMAP_GLI_SIZE);
tool_frame::Bound<std::uint16_t> map_cur_var(var_names::COLORMAP_GLI_CUR);
tool_frame::Bound<std::uint32_t**> map_table_var(var_names::COLORMAP_GLI_PT);

template <class T>
T Value_Of(tool_frame::Bound<T>& b, T fallback = T{}) {
  // A variable that the registry does not supply reads as the fallback, zero by default. A missing
  // selection count therefore counts as no frames selected, and the widgets are disabled.
  const T* p = b.Get();
  return p != nullptr ? *p : fallback;
}

struct Widgets {
  Valuators black, white;
  Boxs strip;
  Lists schemes;
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
// Set when a slider is pressed while the selection is not exactly one frame; the next button
// release sends the held-back redraw and clears it.
bool Full_Redraw_Pending = false;
// Set once the disabled panel has been drawn for an empty selection, so that further updates do
// not draw it again.
bool Disabled_Shown = false;

// The widgets exist only after Ctrl_Create, and drawing needs a window as well; entries that use W
// test this first.
bool Ready() { return W != nullptr && P.window != nullptr; }

int Size(const char* name, int fallback) { return interface_metrics::Size(name, fallback); }

float Range_Min() { return Value_Of(range_min_var); }
float Range_Max() { return Value_Of(range_max_var); }
int Selected() { return Value_Of(selected_var); }

// A slider brought in line with the selection's range and its variable.
void Refresh(Valuators& v, tool_frame::Bound<float>& var) {
  const float lo = Range_Min(), hi = Range_Max();
  const float value = Value_Of(var);
  // Exact float comparison is enough here, because these fields were copied from the same
  // variables. An unchanged slider skips the new Init.
  if (v.Range_Start == lo && v.Range_End == hi && v.Value == value) return;
  const palette::Slider_Look look = palette::Look(lo, hi);
  v.Range_Start = lo;
  v.Range_End = hi;
  v.Format = look.format;
  // A selection range of 0 to 5 gets the exponent format and a field of twice num_big; 0 to 4095
  // gets whole numbers, a single width and a step of about 8.
  v.Number_W = static_cast<short>(look.width_factor * P.metrics.num_big);
  v.Step = palette::Step(lo, hi);
  v.Value = value;
  if (P.window != nullptr) v.Init(P.window);
}

// The scheme list needs at least one selected frame. The sliders also need a scheme other than 0,
// the "TAG" item, and a missing scheme variable reads as 0 too. W must exist.
void Slider_States() {
  const bool none = Selected() == 0;
  W->schemes.Flags = none ? Disabled : Enabled;
  const bool sliders = !none && Value_Of(scheme_var) != 0;
  W->black.Flags = W->white.Flags = sliders ? 0x8000000 : Disabled;
}

// The grey window copied into the GPU volume's frames and the current
// window's frames.
void Color_Min_Max() { grey_window::Give_Frames(Value_Of(black_var), Value_Of(white_var), palette_texts::Walk); }

// Returns 1 once the strip is rebuilt, and 0 when the map, the widgets or the pixels are not
// there. The limits come from the sliders, not from the variables, so a slider has to hold its new
// value before this is called.
int Tool_Color_Draw_Image() {
  Error_Fct(hwnd, Level_Trace_2, "%s", palette_texts::Trace_Strip);
  // The variable itself holds the pointer to the table, so Get returns the address of that
  // pointer, and both levels can be null.
  std::uint32_t*** table = map_table_var.Get();
  const std::uint16_t size = Value_Of(map_size_var);
  if (table == nullptr || *table == nullptr || size == 0 || !Ready()) return 0;
  const int w = W->strip.W, h = W->strip.H;
  if (w <= 0 || h <= 0) return 0;
  // The table holds one map per index; an index without a map draws nothing.
  const std::uint32_t* map = (*table)[Value_Of(map_cur_var)];
  if (map == nullptr) return 0;
  // Refresh gives both sliders the same range, so the black one's range serves for the whole
  // strip.
  const std::vector<std::uint32_t> row = palette::Strip_Row(map, int(size), w, W->black.Range_Start,
                                                            W->black.Range_End, W->black.Value, W->white.Value);
  std::uint32_t* pixels = tool_frame::Picture_Pixels(W->strip);
  if (pixels == nullptr) return 0;
  // Each line of the picture is the same row, stored line after line with w pixels each.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = row[std::size_t(x)];
  W->strip.Init(P.window);
  // A hidden panel still gets its picture rebuilt; only the drawing is left out.
  if (P.Visible()) W->strip.Draw();
  return 1;
}

void Draw_Panel() {
  if (!Ready() || !P.Visible()) return;
  P.title.Draw();
  W->schemes.Draw();
  W->black.Draw();
  W->white.Draw();
  (void)Tool_Color_Draw_Image();
}

// Places everything from the title box, so the title must have its new size first. Along growing y
// come the white slider, the black slider, the strip and the list, with one space before each.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const int x = P.title.X + m.space;
  const int w = P.title.W - 2 * m.space;
  const int val = Size(var_names::INTERFACE_VAL_DIM_BIG, VAL_DIM), cursor = Size(var_names::INTERFACE_CURSOR_DIM, 8),
            list = Size(var_names::INTERFACE_LIST_DIM_SML, m.list_sml);
  int y = P.title.Y + m.space;
  for (Valuators* v : {&W->white, &W->black}) {
    tool_frame::Place(*v, x, y, w, val);
    tool_frame::Tool_Font(*v, m, 1);
    (void)v->Set_Name("%s", v == &W->white ? palette_texts::White : palette_texts::Black);
    // The empty range makes the next Refresh see a difference for any real range, so the format
    // and field width are worked out again with the current metrics.
    v->Range_Start = v->Range_End = 0.0f;
    y += val + m.space;
  }
  tool_frame::Place(W->strip, x, y, w, cursor);
  y += cursor + m.space;
  tool_frame::Place(W->schemes, x, y, w, list);
  tool_frame::Tool_Font(W->schemes, m);
  // The items are named only when Grow reports 1, since the loop dereferences all five.
  if (W->schemes.Grow(5) == 1)
    for (int i = 0; i < 5; ++i) {
      (void)W->schemes.Item[i]->Set_Name("%s", palette::Item_Names[i]);
      tool_frame::Tool_Font(*W->schemes.Item[i], m);
    }
  // A scheme that is not in the list gives -1 here.
  W->schemes.Current = static_cast<short>(palette::Item_Of_Scheme(Value_Of(scheme_var)));
  Slider_States();
  W->schemes.Init(P.window);
  const float black = Value_Of(black_var), white = Value_Of(white_var);
  if (black != 0.0f && white != 0.0f) {
    Refresh(W->black, black_var);
    Refresh(W->white, white_var);
  }
  // Refresh may have been skipped or may have returned early, so both sliders get their Init here
  // after being placed.
  W->black.Init(P.window);
  W->white.Init(P.window);
}

// After a slider moved: the frames follow, at once with one frame selected,
// else at the release (`from_click`) or now.
void Slider_Follow_Up(bool from_click) {
  // The frames get the new limits before any redraw is asked for, so that the redraw uses them.
  Color_Min_Max();
  (void)Tool_Color_Draw_Image();
  if (Selected() == 1) {
    (void)Fct_Update(Update_Window_Grey, nullptr, nullptr, nullptr);
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, reinterpret_cast<void*>(std::uintptr_t{1}), nullptr);
  } else if (from_click) {
    // Only the press sets this. The drags that follow pass false and rely on the flag staying set
    // until the release.
    Full_Redraw_Pending = true;
  }
}

// For the wheel and the keys, which have no release to wait for: the redraw goes out at once,
// however many frames are selected.
void Frames_Follow() {
  Color_Min_Max();
  (void)Tool_Color_Draw_Image();
  (void)Fct_Update(Update_Window_Grey, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
}

int Ctrl_Update(std::uint64_t word) {
  // Runs before the test for an open panel, so the grey window is brought into range even while
  // the panel is closed. With limits of 100 and 3000 and a range of 0 to 255, black stays at 100
  // and white becomes 255.
  if ((word & 0x200) && (word & 0x2)) {
    float* black = black_var.Get();
    float* white = white_var.Get();
    if (black != nullptr && white != nullptr) {
      *black = palette::Into_Range(*black, Range_Min(), Range_Max());
      *white = palette::Into_Range(*white, Range_Min(), Range_Max());
      if (Ready()) {
        Refresh(W->black, black_var);
        Refresh(W->white, white_var);
      }
      (void)Fct_Update(Update_Window_Grey, nullptr, nullptr, nullptr);
      (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
    }
  }
  // From here on only the panel's own look is at stake, so a closed or unbuilt one stops.
  if (P.open == 0 || !Ready()) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, palette_texts::Trace_Update, static_cast<unsigned long long>(word));
  if ((word & UPDATE_UNSENT_37) || (word & UPDATE_DATA_GLI) || (word & UPDATE_WINDOW_CUR) ||
      ((word & UPDATE_SELECTION) && (word & UPDATE_2D))) {
    // An empty selection ends the update here, before the scheme part, and leaves the sliders'
    // last values in place.
    if (Selected() == 0) {
      if (!Disabled_Shown) {
        Slider_States();
        Disabled_Shown = true;
        Draw_Panel();
      }
      return 1;
    }
    // Cleared so that the next empty selection is drawn as disabled again.
    Disabled_Shown = false;
    Slider_States();
    Refresh(W->black, black_var);
    Refresh(W->white, white_var);
    Draw_Panel();
  }
  if ((word & Update_Scheme.bits) == 0) return 1;
  const short item = static_cast<short>(palette::Item_Of_Scheme(Value_Of(scheme_var)));
  // Done before the comparison, because a change to or from scheme 0 switches the sliders whether
  // or not the list has to move.
  Slider_States();
  // The list is out of step with the variable: the whole panel and the frames are drawn again.
  // Otherwise the sliders and the strip are enough.
  if (item != W->schemes.Current) {
    W->schemes.Current = item;
    W->schemes.Init(P.window);
    Draw_Panel();
    (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
    return 1;
  }
  Refresh(W->black, black_var);
  Refresh(W->white, white_var);
  if (P.Visible()) {
    W->black.Draw();
    W->white.Draw();
  }
  (void)Tool_Color_Draw_Image();
  return 1;
}

// The slider under the pointer, "Black" first; NULL when none.
Valuators* Slider_Under(tool_frame::Bound<float>** var) {
  // *var is written only on a hit, so callers test the returned slider before they use it.
  if (W->black.Select(Mouse_Hit_Test)) {
    *var = &black_var;
    return &W->black;
  }
  if (W->white.Select(Mouse_Hit_Test)) {
    *var = &white_var;
    return &W->white;
  }
  return nullptr;
}

void Store(tool_frame::Bound<float>& var, float value) {
  // Without the variable the value is dropped, and only the slider keeps it.
  if (float* p = var.Get()) *p = value;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(palette_texts)

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  // Mirrors Layout: two sliders, the strip, the list and the four spaces before them, plus the
  // title. With title 20, list 16, strip 8, space 4 and slider 24 it is 20 + 16 + 8 + 16 + 48 + 2
  // = 110. A row added in Layout has to be counted here too.
  const int h = m.title_big + Size(var_names::INTERFACE_LIST_DIM_SML, m.list_sml) +
                Size(var_names::INTERFACE_CURSOR_DIM, 8) + 4 * m.space +
                2 * Size(var_names::INTERFACE_VAL_DIM_BIG, VAL_DIM) + 2;
  return h & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  // A second call keeps the existing widgets. The non-throwing new lets a failure be reported and
  // returned as 0 instead of leaving the entry as an exception.
  if (W == nullptr) {
    W.reset(new (std::nothrow) Widgets);
    if (W == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0);
      return 0;
    }
  }
  P.Title(window, width, height, palette_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  // Layout reads the title's position and size, so it runs only after the title has been resized.
  if (!P.Resize_Title(window, width, height, palette_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade))
    return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  Draw_Panel();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Set before the update below, which returns early while the panel counts as closed.
  P.open = 1;
  // A closed panel does not follow the scheme: a "Color: grey" line typed
  // meanwhile shows in the list when it opens.
  if (Ready()) {
    W->schemes.Current = static_cast<short>(palette::Item_Of_Scheme(Value_Of(scheme_var)));
    W->schemes.Init(P.window);
  }
  // This pair of bits takes the selection branch of Ctrl_Update, which refreshes the sliders and
  // draws the panel.
  return Ctrl_Update((UPDATE_SELECTION | UPDATE_2D).bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 1;
  if ((flags & Mouse_Flag_Down) == 0) {
    // Several frames are redrawn once, at the release, rather than at each step of the drag.
    if (Full_Redraw_Pending) {
      Full_Redraw_Pending = false;
      (void)Fct_Update(Update_Window_Grey, nullptr, nullptr, nullptr);
      (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
    }
    return 1;
  }
  if (W->schemes.Flags != Disabled && W->schemes.Select(flags)) {
    const int item = W->schemes.Read();
    // Keeps the index inside the five-entry table. Item 0, "Grey", stores scheme 4, and item 4,
    // "TAG", stores 0.
    if (item >= 0 && item < 5) {
      if (std::uint8_t* scheme = scheme_var.Get()) *scheme = palette::Scheme_Of_Item[item];
      (void)Fct_Update(Update_Scheme, nullptr, nullptr, nullptr);
      (void)Fct_Redraw(Redraw_Frames, nullptr, nullptr, nullptr);
    }
  }
  for (auto [v, var] : {std::pair{&W->black, &black_var}, std::pair{&W->white, &white_var}}) {
    if (v->Flags == Disabled || !v->Select(flags)) continue;
    // Read, adjust, store, then follow up: Slider_Follow_Up copies the limits from the variables,
    // so the adjusted value has to be stored first.
    v->Value = v->Read();
    v->Adjust();
    Store(*var, v->Value);
    Slider_Follow_Up(true);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 1;
  // Tells Ctrl_Leave that there are selections to undo.
  P.inside = 1;
  const int event = (flags & Mouse_Flag_Moving) != 0 ? Mouse_Drag : Mouse_Move;
  if (W->schemes.Flags != Disabled) (void)W->schemes.Select(event);
  for (auto [v, var] : {std::pair{&W->black, &black_var}, std::pair{&W->white, &white_var}}) {
    // Select runs for plain hovering as well, but only a drag goes on to change the value.
    if (v->Flags == Disabled || !v->Select(event) || event != Mouse_Drag) continue;
    v->Value = v->Read();
    v->Adjust();
    Store(*var, v->Value);
    Slider_Follow_Up(false);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 1;
  tool_frame::Bound<float>* var = nullptr;
  Valuators* v = Slider_Under(&var);
  if (v == nullptr || v->Flags == Disabled) return 1;
  (void)v->Scroll(-clicks);
  // The value is clamped and adjusted before Store, so the variable and the frames get the same
  // number as the slider.
  v->Clamp();
  v->Adjust();
  Store(*var, v->Value);
  Frames_Follow();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) {
  if (!Ready()) return 0;
  tool_frame::Bound<float>* var = nullptr;
  Valuators* v = Slider_Under(&var);
  if (v == nullptr) return 0;
  const int step = palette::Key_Step(key);
  // A key without a step returns 0, as when no slider is under the pointer; 1 means that a slider
  // was handled.
  if (step == 0) return 0;
  // Keys count in grey units, not in slider steps: Insert adds 100 whatever the range.
  v->Value += float(step);
  v->Clamp();
  v->Adjust();
  Store(*var, v->Value);
  Frames_Follow();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // Does nothing unless a motion has come in since the last leave.
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->schemes.Deselect();
  W->black.Deselect();
  W->white.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the pointer is over none of the widgets, and the help topic is then asked for
  // without an anchor.
  const char* anchor = nullptr;
  if (Ready()) {
    if (W->schemes.Select(Mouse_Hit_Test)) anchor = palette_texts::Anchor_Scheme;
    else if (W->strip.Select(Mouse_Hit_Test)) anchor = palette_texts::Anchor_Colormap;
    else if (W->black.Select(Mouse_Hit_Test) || W->white.Select(Mouse_Hit_Test)) anchor = palette_texts::Anchor_Sliders;
  }
  (void)Fct_Help(palette_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }
