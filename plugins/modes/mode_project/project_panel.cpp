// The projection mode's panel: the "Clear all Projections" button, the
// preview row and the "Brush Size" valuator, from the top; the wheel and
// the help over them. The brush size is the mode's (project_thread), the
// preview settings the GPU module's.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/broadcast.h"
#include "core/model/undo_ring.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/edit_project.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_project/project_mode.h"
#include "plugins/modes/mode_project/project_texts.h"
#include "plugins/modes/mode_project/project_thread.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/buttons.h"
#include "widgets/valuators.h"

namespace project {

namespace {

// Lays out the panel and turns clicks, drags and wheel steps into changes of the brush size or the
// preview settings. A change is stored first, then announced through Ctrl_Update with the mode's
// own bits, which calls back Panel_Size or Panel_Preview to reload the widgets from the stored
// value. Ctrl_Create makes the widgets and Ctrl_Resize places them; until both have run, Ready is
// false and the handlers leave the widgets alone.
struct Widgets {
  Buttons clear;
  mode_frame::Preview_Row preview;
  Valuators size;
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
// Kept apart from W because the widgets exist from Ctrl_Create on but have no place before the
// first Ctrl_Resize.
bool laid_out = false;

bool Ready() { return W != nullptr && laid_out && P.window != nullptr; }
bool Painting() { return Ready() && P.Visible(); }

// Works upwards, each row adding its height and a gap. With val_mid 20 and space 4 the rows start
// 4, 28 and 52 above P.title.Y. Ctrl_Register adds up the same rows, so a new row must be added in
// both.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  // From the bottom: "Brush Size", the preview row, the clear button.
  int y = P.title.Y + m.space;
  mode_frame::Valuator(P, W->size, row, y, m.val_mid, texts::Size, PROJECTION_SIZE_MIN, PROJECTION_SIZE_MAX, 1.0f,
                       texts::Size_Format);
  y += m.val_mid + m.space;
  W->preview.Layout(P, row, y, m.val_mid);
  y += m.val_mid + m.space;
  tool_frame::Place(W->clear, row.x, y, row.w, m.button_sml);
  tool_frame::Tool_Font(W->clear, m);
  (void)W->clear.Set_Name("%s", texts::Clear);
  W->clear.Init(P.window);
  laid_out = true;
}

// Stores before announcing, since Panel_Size reads the value back through Size().
void Take_Size(float value) {
  Size_Set(value);
  (void)Ctrl_Update(Own | Own_Size);
}

void Take_Colour(std::uint32_t colour) {
  mode_frame::Preview_Row::Colour_Set(colour);
  (void)Ctrl_Update(Own | Own_Preview);
}

}  // namespace

void Panel_Open(int open) { P.open = open; }

// Does not call Ctrl_Update, which calls it, so the two cannot loop.
void Panel_Size() {
  // Comes before the Ready test, because the 2D cursor needs the size even when the panel has no
  // widgets.
  Cursor_Size_Follow();
  if (!Ready()) return;
  W->size.Value = Size();
  // Limits only the value shown; the mode's own size is not written back.
  W->size.Clamp();
  if (Painting()) {
    W->size.Adjust();
    mode_frame::Show_Drawn(P);
  }
}

void Panel_Preview() {
  if (!Ready()) return;
  W->preview.Refresh(P);
  if (Painting()) mode_frame::Show_Drawn(P);
}

void Panel_Free() {
  W.reset();
  // Makes widgets created later wait for their own Layout.
  laid_out = false;
}

int Clear_All() {
  // Asked once, so that the start and the stop of the recording stay paired. The marks are cleared
  // either way.
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_TAG();
  (void)Projection_Cuda_Reset();
  if (undo) {
    if (Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG()) {
      char bytes[32];
      (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), bytes);
      // A result of 0 means the record was not taken over, so it is freed here; otherwise it must
      // not be touched again.
      if (Undo_Save_Command(3, record, texts::Undo_Clear, bytes) == 0) std::free(record);
    }
  }
  (void)Fct_Update(UPDATE_FRAME_TAGS, nullptr, nullptr, nullptr);
  (void)Ctrl_Update(Own | Own_Rebuild);
  return 1;
}

}  // namespace project

using project::P;
using project::W;

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  // With val_mid 20, space 4, title_big 24 and button_sml 18 this is 40 + 12 + 24 + 18 + 2 = 96.
  return 2 * m.val_mid + 3 * m.space + m.title_big + m.button_sml + 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return mode_frame::Create_Panel(W, P, window, width, height, project::texts::Title, mode_frame::Title_Colour,
                                  "project_panel");
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  if (!P.Resize_Title(window, width, height, project::texts::Title, mode_frame::Title_Colour, 0)) return 0;
  project::Layout();
  // Called directly, after Layout has made Ready true: Ctrl_Update returns early while the mode is
  // closed, and the widgets would stay unfilled.
  project::Panel_Size();
  project::Panel_Preview();
  return 1;
}

VORLAN_MODE_PANEL_ENTRIES(project::Open_State(), P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!project::Painting()) return 1;
  P.title.Draw();
  W->clear.Draw();
  W->size.Draw();
  W->preview.Draw(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Ctrl_Click);
  // A release changes nothing but counts as handled.
  if (flags == 0) return 1;
  if (!project::Ready()) return 0;
  if (W->size.Select(flags)) {
    project::Take_Size(W->size.Read());
    return 1;
  }
  if (W->preview.toggle.Select(flags)) {
    mode_frame::Preview_Row::Toggle();
    (void)project::Ctrl_Update(project::Own | project::Own_Preview);
    return 1;
  }
  if (W->preview.hue.Select(flags)) {
    project::Take_Colour(std::uint32_t(W->preview.hue.Read()));
    return 1;
  }
  if (W->clear.Select(flags)) return project::Clear_All();
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!project::Ready()) return 1;
  // Arms Ctrl_Leave, which does nothing without it.
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->clear.Select(event);
  (void)W->preview.toggle.Select(event);
  // Each widget is offered the event so that it can follow the mouse, but a value is taken only on
  // a drag. While the hue is dragged the size valuator is not asked, so one drag cannot change
  // both.
  if (W->preview.hue.Select(event) && event == Mouse_Drag) {
    project::Take_Colour(std::uint32_t(W->preview.hue.Read()));
  } else if (W->size.Select(event) && event == Mouse_Drag) {
    project::Take_Size(W->size.Read());
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Ctrl_Scroll, clicks);
  if (project::Ready()) {
    if (W->size.Select(Mouse_Hit_Test)) {
      project::Take_Size(W->size.Scroll(-clicks));
      return 1;
    }
    if (W->preview.hue.Select(Mouse_Hit_Test)) {
      project::Take_Colour(std::uint32_t(W->preview.hue.Scroll(-clicks)));
      return 0;
    }
  }
  // Away from both valuators a click is one unit, so size 10 and 2 clicks give 12. The 3D windows
  // are redrawn as well, since their brush disc is scaled by the size.
  project::Size_Set(project::Size() + float(clicks));
  (void)project::Ctrl_Update(project::Own | project::Own_Size | project::Own_Redraw);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window*, int clicks, int x, int y) {
  return Ctrl_Scroll(wnd, clicks, x, y);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Ctrl_Key, unsigned(key));
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when no widget is under the mouse, and the topic is then asked for without an
  // anchor.
  const char* anchor = nullptr;
  if (project::Ready()) {
    if (W->size.Select(Mouse_Hit_Test)) anchor = project::texts::Anchor_Size;
    if (W->preview.toggle.Select(Mouse_Hit_Test) || W->preview.hue.Select(Mouse_Hit_Test))
      anchor = project::texts::Anchor_Preview;
    if (W->clear.Select(Mouse_Hit_Test)) anchor = project::texts::Anchor_Clear;
  }
  (void)Fct_Help(project::texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // Clearing the flag below makes repeated leaves cost no further repaint.
  if (!project::Painting() || P.inside == 0) return 1;
  P.inside = 0;
  W->clear.Deselect();
  W->size.Deselect();
  W->preview.toggle.Deselect();
  W->preview.hue.Deselect();
  mode_frame::Show_Drawn(P);
  return 1;
}
