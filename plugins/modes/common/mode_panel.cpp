/*
 * Builds and updates the widgets the mode panels share: the preview row, valuators and number
 * selectors. The preview variables hold the real state; Toggle and Colour_Set only write them, and
 * Refresh then copies them into the widgets and draws if the panel is visible. Layout functions
 * place a widget and set its font before Init binds it to the panel's window.
 */
#include "plugins/modes/common/mode_panel.h"

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "plugin_api/names/system_gpu_names.h"

namespace mode_frame {

namespace {

// The hue editor's looks: enabled, and disabled (no frame, outlined).
constexpr std::uint32_t Hue_On = 0x8000040;
constexpr std::uint32_t Hue_Off = 0x8000063;
constexpr std::uint32_t Rgb = 0xFFFFFF;
constexpr char Preview_Caption[] = "Preview";
constexpr char Preview_On_Text[] = "ON";
constexpr char Preview_Off_Text[] = "OFF";

}  // namespace

bool Preview_Row::On() {
  const auto* p = cuda_vars::preview_mode.Get();
  return p != nullptr && *p != 0;
}

void Preview_Row::Toggle() {
  // The brush workers read the word meanwhile.
  if (auto* p = cuda_vars::preview_mode.Get()) Shared_Store(p, std::uint8_t(*p != 0 ? 0 : 1));
}

void Preview_Row::Colour_Set(std::uint32_t colour) {
  if (auto* c = cuda_vars::preview_color.Get()) *c = colour & Rgb;
}

void Preview_Row::Layout(tool_frame::Panel& p, const Row& row, int y, int height) {
  // The hue passed on is the widget's stored value; the colour variable is read in Refresh.
  tool_frame::Switch_Row(p, toggle, hue, row, y, height, Preview_Off_Text, Preview_Caption, On() ? Hue_On : Hue_Off,
                         hue.Value);
}

void Preview_Row::Draw(tool_frame::Panel& p) {
  // The disabled look has no fill of its own, so the panel colour is painted first to remove the
  // enabled one.
  if (!On()) hue.Clear(p.title.Color);
  hue.Draw();
  toggle.Draw();
}

void Preview_Row::Refresh(tool_frame::Panel& p) {
  const bool on = On();
  (void)toggle.Set_Name("%s", on ? Preview_On_Text : Preview_Off_Text);
  toggle.Light = on ? 1 : 0;
  hue.Flags = on ? Hue_On : Hue_Off;
  // Without the variable the editor keeps its last value.
  if (const auto* c = cuda_vars::preview_color.Get()) hue.Value = *c & Rgb;
  hue.Init(nullptr);
  if (p.Visible()) Draw(p);
}

void Title(tool_frame::Panel& p, Win_Handle window, int width, int height, const char* caption, std::uint32_t colour) {
  // The mode colours carry no shade of their own.
  p.Title(window, width, height, caption, colour, 0);
}

void Valuator(tool_frame::Panel& p, Valuators& v, const Row& row, int y, int height, const char* caption,
              float start, float end, float step, const char* format, std::uint32_t flags) {
  tool_frame::Place(v, row.x, y, row.w, height);
  tool_frame::Tool_Font(v, p.metrics, 1);
  (void)v.Set_Name("%s", caption);
  v.Range_Start = start;
  v.Range_End = end;
  v.Step = step;
  v.Flags = flags;
  v.Format = format;
  v.Number_W = static_cast<short>(format != nullptr ? p.metrics.num_big : 0);
  v.Init(p.window);
}

void Number_Selector(tool_frame::Panel& p, Selects& s, const Row& row, int y, int height, const char* caption,
                     int first, int last) {
  tool_frame::Place(s, row.x, y, row.w, height);
  tool_frame::Tool_Font(s, p.metrics, 1);
  (void)s.Set_Name("%s", caption);
  // Options 1 to 5 make a count of 5. A later layout with the same count keeps the items and their
  // names, and when Grow answers 0 the selector is left without Init.
  if (s.Count != last - first + 1) {
    if (s.Grow(last - first + 1) == 0) return;
    for (int i = 0; i <= last - first; ++i) (void)s.Item[i]->Set_Name("%d", first + i);
  }
  s.Init(p.window);
}

void Selector_Enable(tool_frame::Panel& p, Selects& s, bool on) {
  // The flag changes even on a hidden panel; only the drawing depends on visibility.
  if (on)
    s.Flags &= ~std::uint32_t(Tools_Disabled);
  else
    s.Flags |= Tools_Disabled;
  if (!p.Visible()) return;
  if (on)
    s.Draw();
  else
    s.Clear(p.title.Color);
}

bool Selector_Live(Selects& s) {
  return (s.Flags & Tools_Disabled) == 0 && s.Select(Mouse_Hit_Test) != 0;
}

int Selector_Step(Selects& s, int step) {
  // With five options, a step of 1 from 4 gives 5 and wraps to 0, while a step of -1 from 0 stays
  // at 0. The result is an index, not the number shown in the option.
  int next = s.Current + step;
  if (next < 0) next = 0;
  if (next >= s.Count) next = 0;
  s.Current = static_cast<short>(next);
  s.Adjust();
  return next;
}

}  // namespace mode_frame
