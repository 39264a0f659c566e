/*
 * Lays out the mode's control panel and turns clicks, drags and wheel steps on it into brush
 * settings. The settings live in the GPU module's variables, not in the widgets: a handler stores
 * the new value there and calls Ctrl_Update with Own and a part bit, which leads back to
 * Panel_Refresh to clamp the value and show it. Ctrl_Create allocates the widgets and Ctrl_Resize
 * places them, and both must have run before the mouse can reach a widget. The edit worker may
 * read the radius and pressure meanwhile, so these are loaded and stored as single words.
 */
#include "plugins/modes/mode_paint/paint_panel.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/edit_brush.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_paintbrush_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "plugins/modes/mode_paint/paint_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/hue_edit.h"
#include "widgets/valuators.h"

namespace paint {

// Shared with the module's entries, which set `open` and call Show and Hide.
tool_frame::Panel P;

namespace {

// The brush modes of the buttons, left to right.
constexpr std::uint16_t Button_Mode[4] = {EDIT_MODE_REMOVE, EDIT_MODE_FILL, EDIT_MODE_GREY_DOWN, EDIT_MODE_GREY_UP};
// The order a click tries them in: "Mask -", "Mask +", "Grey +", "Grey -".
constexpr int Click_Order[4] = {0, 1, 3, 2};

struct Widgets {
  Buttons modes[4];
  Valuators size;
  Valuators pressure;
  mode_frame::Preview_Row preview;
};

std::unique_ptr<Widgets> W;
// Apart from W because the widgets exist from Ctrl_Create on but have no place until Layout has
// run; hit tests before that would use unplaced widgets.
bool laid_out = false;

Model_Variable v_brush_cur(var_names::BRUSH_CUR);
Model_Variable v_brush_size(var_names::BRUSH_SIZE);

// Ready is enough to set values and test hits; drawing needs Painting, which also asks that the
// panel is visible.
bool Ready() { return W != nullptr && laid_out && P.window != nullptr; }
bool Painting() { return Ready() && P.Visible(); }

// NaN, which a script may have stored, reads as the lower end.
float Clamp(float v, float lo, float hi) { return !(v > lo) ? lo : (v > hi ? hi : v); }

// The brush module's current size follows the radius, so the host's 2D
// cursor shows the brush.
void Brush_Size_Follow(float radius) {
  // The size variable holds a pointer to an array indexed by the current brush, hence the two
  // levels of null tests. The cast drops the fraction, so 12.7 gives 12. The radius must already
  // be clamped, because converting a negative or too large float to 16 bits is undefined.
  const auto* cur = v_brush_cur.As<std::uint16_t>();
  std::uint16_t* const* sizes = v_brush_size.As<std::uint16_t*>();
  if (cur != nullptr && sizes != nullptr && *sizes != nullptr) (*sizes)[*cur] = std::uint16_t(radius);
}

// A setting through its valuator: clamped to the valuator's range, shown
// and written back. The edit thread reads the settings while the GUI thread
// changes them: each is read and stored as one word.
void Through(Valuators Widgets::*v, float* value, float lo, float hi) {
  // Stored before the Ready test, so a value out of range is corrected even when there is no panel
  // to show it.
  Shared_Store(value, Clamp(Shared_Load(value), lo, hi));
  if (!Ready()) return;
  Valuators& w = (*W).*v;
  w.Value = Shared_Load(value);
  w.Clamp();
  if (Painting()) w.Adjust();
  // Written back after the widget's own Clamp, so the setting is the value the widget holds.
  Shared_Store(value, w.Value);
}

// The rows stack from the title's Y: with Y 0, a gap of 4 and val_mid of 20, the preview is at 4,
// the pressure at 28, the size at 52 and the buttons at 76. Ctrl_Register adds up the same rows
// for the panel's height.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  // From the bottom: the preview row, "Brush Pressure", "Brush Size", the mode buttons.
  int y = P.title.Y + m.space;
  W->preview.Layout(P, row, y, m.val_mid);
  y += m.val_mid + m.space;
  mode_frame::Valuator(P, W->pressure, row, y, m.val_mid, paint_texts::Pressure, 0.1f, 1.0f, 0.01f,
                       paint_texts::Pressure_Format);
  y += m.val_mid + m.space;
  // The limits 1 to 50, and 0.1 to 1 for the pressure, are repeated in Panel_Refresh and the
  // script commands, and the radius limits in Radius_Add as well; a change has to reach all of
  // them.
  mode_frame::Valuator(P, W->size, row, y, m.val_mid, paint_texts::Size, 1.0f, 50.0f, 1.0f, paint_texts::Size_Format);
  y += m.val_mid + m.space;
  for (int i = 0; i < 4; ++i)
    mode_frame::Light_Button(P, W->modes[i], mode_frame::Row_Part(row, 4, i), y, m.button_big,
                             paint_texts::Mode_Buttons[i]);
  laid_out = true;
}

// The radius from the size valuator, or the pressure from its valuator.
void Take_Size(float value) {
  // Not clamped here: the update that follows does it in Panel_Refresh.
  if (float* r = cuda_vars::edit_radius.Get()) Shared_Store(r, value);
  (void)Ctrl_Update(Own | Own_Size);
}

void Take_Pressure(float value) {
  if (float* p = cuda_vars::edit_pressure.Get()) Shared_Store(p, value);
  (void)Ctrl_Update(Own | Own_Pressure);
}

void Take_Colour(std::uint32_t colour) {
  mode_frame::Preview_Row::Colour_Set(colour);
  (void)Ctrl_Update(Own | Own_Preview);
}

}  // namespace

// Host broadcasts carry no Own bit and change nothing here. The pressure and size parts run even
// without a panel, for their clamping and the host's brush size; the mode and preview parts need
// the widgets.
void Panel_Refresh(std::uint64_t word) {
  if ((word & Own) == 0) return;
  if ((word & Own_Pressure) != 0)
    if (float* p = cuda_vars::edit_pressure.Get()) Through(&Widgets::pressure, p, 0.1f, 1.0f);
  if ((word & Own_Size) != 0)
    if (float* r = cuda_vars::edit_radius.Get()) {
      Through(&Widgets::size, r, 1.0f, 50.0f);
      Brush_Size_Follow(Shared_Load(r));
    }
  if ((word & Own_Modes) != 0 && Ready()) {
    const auto* mode = cuda_vars::edit_mode.Get();
    // The high byte holds the buttons held during a stroke; compared unmasked, the light would go
    // out while one is down. A mode that belongs to no button leaves all four dark.
    const std::uint16_t brush = mode != nullptr ? std::uint16_t(*mode & 0xFF) : 0;
    for (int i = 0; i < 4; ++i) {
      W->modes[i].Light = brush == Button_Mode[i] ? 1 : 0;
      if (Painting()) W->modes[i].Adjust();
    }
  }
  if ((word & Own_Preview) != 0 && Ready()) W->preview.Refresh(P);
  if (Painting()) mode_frame::Show_Drawn(P);
}

void Radius_Add(float clicks) {
  float* r = cuda_vars::edit_radius.Get();
  if (r == nullptr) return;
  // Works without a panel. For example 49 and 3 clicks give 50, and 2 and -5 clicks give 1. The
  // size valuator is not touched, so callers follow with an Own_Size update.
  const float radius = Clamp(Shared_Load(r) + clicks, 1.0f, 50.0f);
  Shared_Store(r, radius);
  Brush_Size_Follow(radius);
}

void Panel_Free() {
  W.reset();
  // Has to fall with the widgets; otherwise Ready would accept a newly created set before Layout
  // has placed it.
  laid_out = false;
}

}  // namespace paint

using paint::P;
using paint::W;

// A second call keeps the widgets and only sets up the title again. Answers 0 when the allocation
// fails, and nothing is laid out until Ctrl_Resize.
VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  if (W == nullptr) {
    W.reset(new (std::nothrow) paint::Widgets);
    if (W == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, "paint_panel", "Widgets", 1, (long long)sizeof(paint::Widgets));
      return 0;
    }
  }
  mode_frame::Title(P, window, width, height, paint_texts::Title);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  // A null window means the same window with its metrics read again; before any window was given
  // there is nothing to lay out, and the answer is 0.
  if (window != nullptr)
    mode_frame::Title(P, window, width, height, paint_texts::Title);
  else
    P.Metrics_Again();
  if (P.window == nullptr) return 0;
  paint::Layout();
  // All four parts, so the newly placed widgets show the current settings.
  paint::Panel_Refresh(paint::Own | paint::Own_Pressure | paint::Own_Size | paint::Own_Modes | paint::Own_Preview);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!paint::Painting()) return 1;
  P.title.Draw();
  for (Buttons& b : W->modes) b.Draw();
  W->size.Draw();
  W->pressure.Draw();
  W->preview.Draw(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Ctrl_Click);
  // A release changes nothing: each setting was stored at its press or drag.
  if (flags == 0) return 1;
  if (!paint::Ready()) return 0;
  if (W->size.Select(flags)) {
    paint::Take_Size(W->size.Read());
    return 1;
  }
  if (W->pressure.Select(flags)) {
    paint::Take_Pressure(W->pressure.Read());
    return 1;
  }
  if (W->preview.toggle.Select(flags)) {
    mode_frame::Preview_Row::Toggle();
    (void)paint::Ctrl_Update(paint::Own | paint::Own_Preview);
    return 1;
  }
  if (W->preview.hue.Select(flags)) {
    paint::Take_Colour(std::uint32_t(W->preview.hue.Read()));
    return 1;
  }
  for (int i : paint::Click_Order) {
    if (!W->modes[i].Select(flags)) continue;
    sculpt::Edit_Mode_Set(paint::Button_Mode[i]);
    (void)paint::Ctrl_Update(paint::Own | paint::Own_Modes);
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!paint::Ready()) return 1;
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  for (Buttons& b : W->modes) (void)b.Select(event);
  (void)W->preview.toggle.Select(event);
  // Without a drag each condition fails only after its Select call, so all three widgets still see
  // the motion. A drag stops at the first widget that takes it.
  if (W->preview.hue.Select(event) && event == Mouse_Drag) {
    paint::Take_Colour(std::uint32_t(W->preview.hue.Read()));
  } else if (W->size.Select(event) && event == Mouse_Drag) {
    paint::Take_Size(W->size.Read());
  } else if (W->pressure.Select(event) && event == Mouse_Drag) {
    paint::Take_Pressure(W->pressure.Read());
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Ctrl_Scroll, clicks);
  if (paint::Ready()) {
    if (W->size.Select(Mouse_Hit_Test)) {
      // The widgets take the count with its sign reversed, while Radius_Add below takes it as it
      // comes.
      paint::Take_Size(W->size.Scroll(-clicks));
      return 1;
    }
    if (W->pressure.Select(Mouse_Hit_Test)) {
      paint::Take_Pressure(W->pressure.Scroll(-clicks));
      return 1;
    }
    if (W->preview.hue.Select(Mouse_Hit_Test)) {
      paint::Take_Colour(std::uint32_t(W->preview.hue.Scroll(-clicks)));
      return 1;
    }
  }
  // Away from the three widgets, or before the panel is ready, the wheel changes the radius, and
  // the answer is 0 because no widget took the step.
  paint::Radius_Add(float(clicks));
  (void)paint::Ctrl_Update(paint::Own | paint::Own_Size);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the pointer is over no widget or the panel is not ready. Each test that hits
  // replaces the anchor found before it.
  const char* anchor = nullptr;
  if (paint::Ready()) {
    for (Buttons& b : W->modes)
      if (b.Select(Mouse_Hit_Test)) anchor = paint_texts::Anchor_Mode;
    if (W->size.Select(Mouse_Hit_Test)) anchor = paint_texts::Anchor_Size;
    if (W->pressure.Select(Mouse_Hit_Test)) anchor = paint_texts::Anchor_Pressure;
    if (W->preview.toggle.Select(Mouse_Hit_Test) || W->preview.hue.Select(Mouse_Hit_Test))
      anchor = paint_texts::Anchor_Preview;
  }
  (void)Fct_Help(paint_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // `inside` is set by Ctrl_Motion, so the widgets are deselected and shown once for each visit of
  // the mouse.
  if (!paint::Painting() || P.inside == 0) return 1;
  P.inside = 0;
  for (Buttons& b : W->modes) b.Deselect();
  W->size.Deselect();
  W->pressure.Deselect();
  W->preview.toggle.Deselect();
  W->preview.hue.Deselect();
  mode_frame::Show_Drawn(P);
  return 1;
}
