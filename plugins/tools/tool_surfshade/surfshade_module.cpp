// The 3D shading tool ("3D Shading"): a panel that lists the geometries
// shown in the current window and sets, for the one picked, how the 3D
// database draws it (its display mode: off, lines, flat or smooth) and its
// colour. The drawing stays the 3D database's; this tool only edits the two
// and asks for a redraw. A geometry that stands for a label also gives the
// label's GPU surface its colour.
#include <cstdint>
#include <memory>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/shared_word.h"
#include "core/geometry/geom_services.h"
#include "core/geometry/iterators_3d.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/flag_words.h"
#include "core/model/pipeline_words.h"
#include "core/model/window_record.h"
#include "core/services/help_pages.h"
#include "gpu/access/access_hold.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_surfshade/surfshade_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/color_edit.h"
#include "widgets/lists.h"

namespace {

constexpr int Panel_Kind = 0x520;
constexpr int Mode_Nb = 4;
constexpr std::uint32_t List_Style = 0x8000004;
constexpr std::uint32_t Colour_Style = 0x8000800;
// What a disabled shading item or colour editor shows: no frame, no hit.
constexpr std::uint32_t Disabled_Style = 0x23;
// Bit 61 with 0x80: the panel's values are to be read again.
constexpr std::uint64_t Word_Values = UPDATE_MODULE_OWN.bits | 0x80;

struct Widgets {
  Lists geoms;
  Lists shading;
  Color_Edit colour;
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
short selected = -1;           // position in the geometry list, -1 none
std::uint32_t colour = 0;      // the colour editor's value, red in the low byte
std::uint8_t redraw_pending = 0;  // a press changed the shading; the release redraws
bool disabled = false;         // the shading items and the colour editor are off
std::uint32_t mode_item_style = 0;  // the shading items' style while they are on

tool_frame::Bound<std::uint32_t*> tag_diffuse(var_names::TAG_DIFFUSE);
tool_frame::Bound<std::uint16_t> tag_cur(var_names::TAG_CUR);
tool_frame::Bound<std::uint16_t> tag_max(var_names::TAG_MAX);

bool Ready() { return W != nullptr && P.window != nullptr; }

bool Has_Bits(std::uint64_t word, std::uint64_t bits) { return (word & bits) == bits; }

// The geometry of the selected list item, found by its name.
Vorlan_3D_Geom* Selected_Geometry() {
  if (!Ready() || selected < 0 || selected >= W->geoms.Count || W->geoms.Item == nullptr) return nullptr;
  const char* name = W->geoms.Item[selected]->Name;
  return name != nullptr ? Fct_Geom_Match_Name(name) : nullptr;
}

// The geometries the current window shows, one walk per call: `visit`
// gets each with its position.
template <class Visit>
int Each_Shown_Geometry(Visit visit) {
  const std::uint16_t slot = Iterator_Init(surfshade_texts::Walk_Name, nullptr);
  if (slot == 0) return 0;
  const Vorlan_Window* window = Window_List_Current();
  int n = 0;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, window, FLAG_FILTER_SELECTED))
    visit(static_cast<Vorlan_3D_Geom*>(node), n++);
  Iterator_End(slot);
  return n;
}

template <class Widget>
void Paint(Widget& w) {
  if (P.Visible()) w.Draw();
}

// The geometry list made again from the geometries shown; the selection
// is kept inside it. Answers their number.
int Shading_Adjust_List_Geom() {
  const int count = Each_Shown_Geometry([](Vorlan_3D_Geom*, int) {});
  if (count == 0)
    selected = -1;
  else if (selected >= count)
    selected = static_cast<short>(count - 1);
  if (!Ready()) return count;
  Lists& list = W->geoms;
  if (list.Grow(count) != 1) return 0;
  (void)Each_Shown_Geometry([&list, count](Vorlan_3D_Geom* g, int i) {
    if (i >= count) return;  // the tree cannot change between the walks; held to the list anyway
    Buttons& item = *list.Item[i];
    (void)item.Set_Name("%s", g->Name_Get());
    item.Set_Color(static_cast<unsigned int>(g->Color_Get() & 0xFFFFFF));
    item.Value = g->Class_B_Get() != 0 ? 1 : 0;
  });
  list.Current = selected;
  list.Init(P.window);
  Paint(list);
  return count;
}

void Shading_Items_Style(std::uint32_t flags) {
  Lists& list = W->shading;
  for (int i = 0; i < list.Count && list.Item != nullptr; ++i) list.Item[i]->Flags = flags;
}

void Disable() {
  if (disabled) return;
  disabled = true;
  Shading_Items_Style(Disabled_Style);
  W->shading.Current = -1;
  W->colour.Flags = Disabled_Style;
  W->shading.Init(nullptr);
  W->colour.Init(nullptr);
  Paint(W->shading);
  Paint(W->colour);
}

void Enable() {
  if (!disabled) return;
  disabled = false;
  Shading_Items_Style(mode_item_style);
  W->colour.Flags = Colour_Style;
  W->shading.Init(nullptr);
  W->colour.Init(nullptr);
}

// The colour editor's value given to the selected geometry; a geometry
// that stands for a label passes it on to the label's GPU surface. 1 when
// a geometry took it.
int Apply_Colour() {
  Vorlan_3D_Geom* g = Selected_Geometry();
  if (g == nullptr) return 0;
  Buttons& item = *W->geoms.Item[selected];
  item.Set_Color(static_cast<unsigned int>(colour & 0xFFFFFF));
  item.Init(nullptr);
  if (item.Shown != 0) Paint(item);
  g->Color_Set(colour);
  if (g->TAG_Get() == 0) return 1;
  // The GPU stages light the surface with the current label's material, so
  // that is the entry the new colour goes to.
  std::uint32_t** diffuse = tag_diffuse.Get();
  const std::uint16_t* cur = tag_cur.Get();
  const std::uint16_t* max = tag_max.Get();
  if (diffuse != nullptr && *diffuse != nullptr && cur != nullptr && max != nullptr && *cur < *max)
    (*diffuse)[*cur] = colour & 0xFFFFFF;
  if (std::uint32_t* flag = cuda_vars::flag.Get()) {
    Access_Cuda_Hold gpu_hold(surfshade_texts::Gpu_Lock_Name);
    // The GPU surfaces' colour buffers are to be filled again.
    Shared_Set_Bits(flag, CUDA_FLAG_VBO_COLOR.bits);
  }
  (void)Fct_Update(UPDATE_TAG_COLOURS, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  return 1;
}

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, b = m.border;
  const int inner = P.title.W;
  Color_Edit& c = W->colour;
  c.Flags = disabled ? Disabled_Style : Colour_Style;
  const int colour_h = 2 * b + 3 * m.val_sml + 8;
  tool_frame::Place(c, P.title.X + s, P.title.Y + s, inner - 2 * s, colour_h);
  tool_frame::Tool_Font(c, m, 1);
  c.Border = static_cast<short>(b);
  c.Color = P.title.Color;
  c.Value = colour;
  c.Init(P.window);

  const int list_w = (inner - 3 * s) / 2;
  const int list_h = 2 * b + 4 * m.button_sml + 16;
  const int list_y = P.title.Y + 2 * s + colour_h;
  Lists* lists[2] = {&W->geoms, &W->shading};
  for (int k = 0; k < 2; ++k) {
    Lists& l = *lists[k];
    l.Flags = List_Style;
    tool_frame::Place(l, P.title.X + s + k * (list_w + s), list_y, list_w, list_h);
    tool_frame::Tool_Font(l, m);
    l.Border = static_cast<short>(b);
    l.Item_H = static_cast<short>(m.button_sml + 2);
    l.Color = P.title.Color;
  }
  Lists& modes = W->shading;
  if (modes.Grow(Mode_Nb) == 1) {
    mode_item_style = modes.Item[0]->Flags;
    for (int i = 0; i < Mode_Nb; ++i) {
      modes.Item[i]->Name = surfshade_texts::Modes[i];
      if (disabled) modes.Item[i]->Flags = Disabled_Style;
    }
  }
  modes.Init(P.window);
  (void)Shading_Adjust_List_Geom();
}

// The panel's one refresh: the geometry list made again when 3D objects
// came or changed, then the shading and colour of the selection shown.
int Ctrl_Update(std::uint64_t word) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, surfshade_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (P.open == 0 || !Ready()) return 1;
  if ((word & UPDATE_3D.bits) != 0 && (word & (UPDATE_TREE | UPDATE_SELECTION).bits) != 0) {
    word |= Word_Values;
    if (Shading_Adjust_List_Geom() == 0) selected = -1;
  }
  if (!Has_Bits(word, Word_Values)) return 1;
  if (selected < 0) {
    Disable();
    return 1;
  }
  Enable();
  Vorlan_3D_Geom* g = Selected_Geometry();
  if (g == nullptr) return 1;
  W->shading.Current = static_cast<short>(g->Class_B_Get() < Mode_Nb ? g->Class_B_Get() : -1);
  colour = g->Color_Get() & 0xFFFFFF;
  W->colour.Value = colour;
  W->colour.Adjust();
  Paint(W->shading);
  Paint(W->colour);
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(surfshade_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, surfshade_texts::Trace_Init);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, surfshade_texts::Trace_Exit);
  W.reset();
  P.window = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (m.title_big + 4 * m.button_sml + 4 * m.border + 2 * m.space + 3 * m.val_sml + 27) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  if (!tool_frame::Widgets_Made(W)) return 0;
  P.Title(window, width, height, surfshade_texts::Title);
  selected = -1;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  if (!P.Resize_Title(window, width, height, surfshade_texts::Title, tool_frame::Colour_3D,
                      tool_frame::Colour_3D_Shade))
    return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  return Ctrl_Update((UPDATE_3D | UPDATE_TREE).bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->geoms.Draw();
  W->shading.Draw();
  W->colour.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, surfshade_texts::Trace_Click, static_cast<unsigned>(flags), x, y);
  if (!Ready()) return 1;
  if ((flags & Mouse_Press) == 0) {
    if (redraw_pending != 0) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    redraw_pending = 0;
    return 1;
  }
  if (W->geoms.Select(flags) != 0) {
    const int i = W->geoms.Read();
    if (i >= 0) {
      selected = static_cast<short>(i);
      W->geoms.Current = selected;
      if (P.Visible()) W->geoms.Adjust();
      (void)Ctrl_Update(Word_Values);
    }
  } else if (disabled) {
    return 1;
  } else if (W->shading.Select(flags) != 0) {
    const int mode = W->shading.Read();
    if (mode >= 0 && mode < Mode_Nb) {
      W->shading.Current = static_cast<short>(mode);
      if (P.Visible()) W->shading.Adjust();
      if (Vorlan_3D_Geom* g = Selected_Geometry()) {
        g->Class_B_Set(static_cast<std::uint16_t>(mode));
        W->geoms.Item[selected]->Value = mode != 0 ? 1 : 0;
        Paint(W->geoms);
      }
      if (selected >= 0) redraw_pending = 1;
    }
  } else if (W->colour.Select(flags) != 0) {
    colour = static_cast<std::uint32_t>(W->colour.Read());
    W->colour.Value = colour;
    W->colour.Adjust();
    redraw_pending = static_cast<std::uint8_t>(Apply_Colour());
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, surfshade_texts::Trace_Motion, static_cast<unsigned>(flags), x, y);
  if (!Ready()) return 1;
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->geoms.Select(event);
  (void)W->shading.Select(event);
  if (!disabled && W->colour.Select(event) != 0 && event == Mouse_Drag) {
    colour = static_cast<std::uint32_t>(W->colour.Read());
    W->colour.Value = colour;
    W->colour.Adjust();
    (void)Apply_Colour();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (Ready()) W->geoms.Scroll(-clicks);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->geoms.Deselect();
  W->shading.Deselect();
  W->colour.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  const char* subject = nullptr;
  if (Ready()) {
    if (tool_frame::Under_Pointer(P, W->geoms))
      subject = surfshade_texts::Help_List;
    else if (tool_frame::Under_Pointer(P, W->shading))
      subject = surfshade_texts::Help_Shading;
    else if (tool_frame::Under_Pointer(P, W->colour))
      subject = surfshade_texts::Help_Color;
  }
  (void)Fct_Help(surfshade_texts::Help_Topic, subject);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() {
  return (UPDATE_PANELS | UPDATE_TREE | UPDATE_SELECTION).bits;
}

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }
