// The cleanup mode ("Cleanup"): the pipeline numbers the connected surfaces
// of the work labels, the user picks in a 3D window the ones to keep (left
// button) or drops them again (right button), and one button deletes every
// other surface from the GPU label volume as one undo step. Picked surfaces
// are drawn in the selection colour, the others in a hue of their number or
// plainly.
//
// `$CUDA_FLAG` is shared with the GPU steps of worker threads, so the
// selection-colour bit is set and cleared under the GPU lock
// (Cuda_Flag_Change), never by a plain read and write on this thread.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/model/undo_ring.h"
#include "core/services/help_pages.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_tidy/tidy_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "widgets/input_state.h"
#include "widgets/popup.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace {

// Marks an update word as this mode's own. The bits on the next line count only in a word that
// carries it, since Ctrl_Update returns before testing them otherwise.
constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
constexpr std::uint64_t Find = 0x80, Caption = 0x40, Colours = 0x20, Hue = 0x10;
constexpr Update_Word Label_Colours = UPDATE_TAG_COLOURS;
constexpr Update_Word Update_Listens = UPDATE_PIPELINE_DONE | UPDATE_TAG_COLOURS | UPDATE_TREE | UPDATE_SELECTION;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;
constexpr Dispatch_Word Find_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_CLEANUP_SET;
constexpr Dispatch_Word Delete_Code = CUDA_UPDATE_CARRIED | CUDA_UPDATE_CLEANUP_DEL;
constexpr Dispatch_Word Rebuild_Code = CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Plain_Colours_Code = CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR;
// Keeps the low 24 bits of a colour and drops the top byte: 0x80FF2010 becomes 0xFF2010.
constexpr std::uint32_t Rgb = 0xFFFFFF;
constexpr std::uint32_t Hue_Flags = 0x8000040;

struct Widgets {
  Buttons erase;
  Buttons colouring;
  Hue_Edit hue;
};

std::uint32_t open_state = 0;
std::uint8_t open_id = 0;
std::uint8_t colouring = 1;
tool_frame::Panel P;
std::unique_ptr<Widgets> W;

// The variables this mode owns; the pipeline reads the selection and
// writes the surface numbers.
std::uint32_t sel_nb = 0;
// A heap array owned here, null while nothing is picked. Its first sel_nb entries are distinct
// surface numbers; the room can be larger after a shrink that failed.
std::uint32_t* sel_list = nullptr;
std::uint8_t sel_mode = 0;
std::uint32_t srf_nb = 0;
// This pointer and the next are published through kVars but neither allocated nor freed in this
// module.
std::uint32_t* srf_work = nullptr;
std::uint32_t* srf_poly = nullptr;

constexpr Var_Type U32 = Var_Type(Var_Unsigned | Var_Int);
constexpr Var_Type U32_Array = Var_Type(Var_Unsigned | Var_Pointer | Var_Int);
// The entries hold the addresses of the variables themselves. For the list that is the address of
// the pointer, so a realloc that moves the array needs no new registration.
const module_words::Var_Entry kVars[] = {
    {var_names::CUDA_CLEANUP_SEL_NB, &sel_nb, U32, 1},
    {var_names::CUDA_CLEANUP_SEL_LIST, &sel_list, U32_Array, 1},
    {var_names::CUDA_CLEANUP_SEL_MODE, &sel_mode, Var_Type(Var_Unsigned | Var_Char), 1},
    {var_names::CUDA_CLEANUP_SRF_NB, &srf_nb, U32, 1},
    {var_names::CUDA_CLEANUP_SRF_WORK, &srf_work, U32_Array, 1},
    {var_names::CUDA_CLEANUP_SRF_POLY, &srf_poly, U32_Array, 1},
};
// Must equal the number of entries in kVars, and it also sizes Var_Names; change it together with
// the table.
constexpr int kVar_Nb = 6;
char* Var_Names[kVar_Nb];


// The widgets and the window can both be absent, so code that touches W tests this first.
bool Ready() { return W != nullptr && P.window != nullptr; }
bool Visible() { return open_state != 0 && Ready() && P.Visible(); }

void Redraw_3D() { (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr); }

// May be called on an empty list, as when Exit follows Ctrl_Close, because free accepts null.
// Pointer and count are reset together so that no reader finds a count without a list.
void Empty_Selection() {
  std::free(sel_list);
  sel_list = nullptr;
  sel_nb = 0;
}

// The selection list is grown and shrunk to its count; a failed realloc
// leaves it as it was.
bool Resize_Selection(std::uint32_t count) {
  // Zero is handled apart because realloc with size 0 may return null, which would be taken for a
  // failure below.
  if (count == 0) {
    Empty_Selection();
    return true;
  }
  // The result goes to its own pointer first: on failure the old block is still valid and sel_list
  // must keep it.
  void* grown = std::realloc(sel_list, std::size_t(count) * sizeof(std::uint32_t));
  if (grown == nullptr) {
    Error_Memory(Memory_Call::Realloc, __LINE__, tidy_texts::Source, tidy_texts::List_Name, count,
                 (long long)sizeof(std::uint32_t));
    return false;
  }
  sel_list = static_cast<std::uint32_t*>(grown);
  return true;
}

// Adds a surface once; a number already in the list is ignored, which keeps the count in the
// delete caption right.
void Pick(std::uint32_t id) {
  for (std::uint32_t i = 0; i < sel_nb; ++i)
    if (sel_list[i] == id) return;
  // Room first, count second: if growing fails, sel_nb still matches the ids that are stored.
  if (!Resize_Selection(sel_nb + 1)) return;
  sel_list[sel_nb++] = id;
}

// Removes a number and keeps the order of the others; one that is not in the list changes nothing.
void Unpick(std::uint32_t id) {
  for (std::uint32_t i = 0; i < sel_nb; ++i) {
    if (sel_list[i] != id) continue;
    // Closes the gap. Taking 7 out of 4, 7, 9 copies 9 down to give 4, 9, 9, and the count then
    // drops from 3 to 2.
    for (std::uint32_t k = i + 1; k < sel_nb; ++k) sel_list[k - 1] = sel_list[k];
    // The last id needs its own way out: Empty_Selection already sets the count to 0, and the
    // decrement below would wrap it to 4294967295.
    if (sel_nb == 1) {
      Empty_Selection();
      return;
    }
    // A shrink that fails keeps its larger room; the ids have moved down.
    (void)Resize_Selection(sel_nb - 1);
    --sel_nb;
    return;
  }
}

// The caption counts the surfaces that would go: 12 found and 3 picked gives 9. The name is set
// even while the panel is hidden, so the next draw has it.
void Show_Caption() {
  if (!Ready()) return;
  (void)W->erase.Set_Name(tidy_texts::Delete_Caption, int(srf_nb) - int(sel_nb));
  if (Visible()) W->erase.Draw();
}

void Show_Colouring() {
  if (!Ready()) return;
  (void)W->colouring.Set_Name("%s", colouring != 0 ? tidy_texts::Colour_On : tidy_texts::Colour_Off);
  W->colouring.Light = colouring != 0 ? 1 : 0;
  if (Visible()) W->colouring.Draw();
}

// Handles broadcasts and the mode's own calls alike. The steps run from top to bottom, and an
// early step can add bits to the word that a later one tests, so their order matters. A closed
// mode ignores every word.
int Ctrl_Update(std::uint64_t word) {
  if (open_state == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, tidy_texts::Trace_Update, static_cast<unsigned long long>(word));
  // A tree or selection change counts only together with the 2D bit. The group and the GPU data
  // are renewed before the surfaces are searched again, and adding Own and Find carries the word
  // past the test for Own below.
  if ((word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
    word |= Own | Find;
  }
  // Stands before the test for Own because other modules broadcast this bit without it.
  if ((word & Label_Colours) != 0) {
    (void)Cleanup_Update_Color(colouring);
    Redraw_3D();
  }
  if ((word & Own) == 0) return 1;
  if ((word & Find) != 0) {
    Vorlan_2D** group = cuda_vars::group.Get();
    // Without a group there is nothing to number. The return also skips the caption, colour and
    // hue steps, even if the word asked for them.
    if (group == nullptr || *group == nullptr) {
      Redraw_3D();
      return 1;
    }
    (void)Fct_Cuda_Dispatch(Find_Code);
    // A new search can change the number of surfaces, so the caption and the colours follow it.
    word |= Caption | Colours;
  }
  if ((word & Caption) != 0) {
    Show_Caption();
    (void)Cleanup_Update_Color(colouring);
    Redraw_3D();
  }
  if ((word & Colours) != 0) {
    Show_Colouring();
    (void)Cleanup_Update_Color(colouring);
    Redraw_3D();
  }
  // Loads the shared selection colour into the editor. Take_Colour leaves this bit out, so the
  // editor is not initialised again while the user drags in it.
  if ((word & Hue) != 0 && Ready()) {
    if (const std::uint32_t* c = cuda_vars::select_color.Get()) W->hue.Value = *c & Rgb;
    W->hue.Init(nullptr);
    if (Visible()) W->hue.Draw();
  }
  if (Visible()) mode_frame::Show_Drawn(P);
  return 1;
}

// Stores the colour in the shared variable, if it exists, and recolours the surfaces. The hue
// editor's clicks, drags and wheel all end here.
void Take_Colour(std::uint32_t colour) {
  if (std::uint32_t* c = cuda_vars::select_color.Get()) *c = colour & Rgb;
  (void)Ctrl_Update(Own | Colours);
}

// Deletes every surface that is not picked, as one undo step.
void Delete_Unpicked() {
  // The button stays lit for the whole operation, the warning included, and goes dark at the end
  // on either path.
  W->erase.Light = 1;
  W->erase.Adjust();
  // With nothing picked, every surface would count as unselected, so the request is refused with a
  // message.
  if (sel_nb == 0) {
    (void)PopUp_Message(tidy_texts::Warning_Title, tidy_texts::Warning_Caption, tidy_texts::Warning_Text, 0, 0);
  } else {
    (void)Undo_Voxel_Start_TAG();
    (void)Fct_Cuda_Dispatch(Delete_Code);
    // The delete runs between the start and the stop of the recording, so the record covers just
    // its changes. A null record skips the saving, while the clearing and rebuilding below still
    // run.
    if (Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG()) {
      // The index in element 0 is that of the last element: an index of 99 means 100 elements to
      // count.
      const long long bytes = (long long)(record[0].index + 1) * (long long)sizeof(Undo_Cuda_TAG);
      // A result of 1 hands the record over to the undo ring; with any other result it is still
      // ours and is freed here.
      if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, tidy_texts::Undo_Text, Int_2_Byte(bytes)) != 1)
        std::free(record);
    }
    // Emptied after the delete, which needs the picks, and before the new search, which numbers
    // the surfaces afresh.
    Empty_Selection();
    (void)Fct_Cuda_Dispatch(Rebuild_Code);
    (void)Ctrl_Update(Own | Find);
  }
  W->erase.Light = 0;
  W->erase.Adjust();
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(tidy_texts)
VORLAN_MODULE_SORT_ENTRY(tidy_texts)

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", tidy_texts::Trace_Exit);
  W.reset();
  Empty_Selection();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  // The height adds up the rows that Ctrl_Resize lays out: title, big button and one value row,
  // with a gap before and after the button. With 20, 4, 24 and 30 for val_mid, space, title_big
  // and button_big it is 20 + 8 + 24 + 30 + 2 = 84.
  const tool_frame::Metrics m = interface_metrics::Read();
  return m.val_mid + 2 * m.space + m.title_big + m.button_big + 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return mode_frame::Create_Panel(W, P, window, width, height, tidy_texts::Title, mode_frame::Title_Colour, tidy_texts::Source);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr || !P.Resize_Title(window, width, height, tidy_texts::Title, mode_frame::Title_Colour, 0)) return 0;
  const tool_frame::Metrics& m = P.metrics;
  const mode_frame::Row row = mode_frame::Inner_Row(P);
  int y = P.title.Y + m.space;
  mode_frame::Light_Button(P, W->erase, row, y, m.button_big, "");
  y += m.button_big + m.space;
  // The shared colour is read before the row is built, because the row takes the editor's value as
  // its starting colour.
  if (const std::uint32_t* c = cuda_vars::select_color.Get()) W->hue.Value = *c & Rgb;
  tool_frame::Switch_Row(P, W->colouring, W->hue, row, y, m.val_mid, tidy_texts::Colour_On,
                         tidy_texts::Selection_Colour, Hue_Flags, W->hue.Value);
  (void)W->erase.Set_Name(tidy_texts::Delete_Caption, int(srf_nb) - int(sel_nb));
  (void)W->colouring.Set_Name("%s", colouring != 0 ? tidy_texts::Colour_On : tidy_texts::Colour_Off);
  W->colouring.Light = colouring != 0 ? 1 : 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Visible()) return 1;
  P.title.Draw();
  W->erase.Draw();
  W->colouring.Draw();
  W->hue.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (flags == 0) {
    // The release ends a drag the editor latched at the press.
    if (Ready()) (void)W->hue.Select(Mouse_Move);
    return 1;
  }
  // Past the release, the controls are asked in turn and the first to accept the press ends the
  // search; 0 means that none did.
  if (!Ready()) return 0;
  if (W->erase.Select(flags)) {
    Delete_Unpicked();
    return 1;
  }
  if (W->colouring.Select(flags)) {
    colouring = colouring != 0 ? 0 : 1;
    (void)Ctrl_Update(Own | Colours);
    return 1;
  }
  if (W->hue.Select(flags)) {
    Take_Colour(std::uint32_t(W->hue.Read()));
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, tidy_texts::Trace_Motion, unsigned(flags), x, y);
  if (!Ready()) return 0;
  // Arms Ctrl_Leave, which does nothing until a motion has been seen in the panel.
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->erase.Select(event);
  (void)W->colouring.Select(event);
  // Select stands first so that the editor gets every motion event, not just drags. A drag it
  // accepts changes the colour at once.
  if (W->hue.Select(event) && event == Mouse_Drag) {
    Take_Colour(std::uint32_t(W->hue.Read()));
    return 1;
  }
  return 0;
}

// The wheel over the editor writes its colour again; it does not step the hue.
VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int, int, int) {
  if (!Ready() || !W->hue.Select(Mouse_Hit_Test)) return 0;
  Take_Colour(W->hue.Value);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the cursor is on none of the controls, and the topic is then asked for without
  // an anchor.
  const char* anchor = nullptr;
  if (Ready()) {
    if (W->erase.Select(Mouse_Hit_Test)) anchor = tidy_texts::Anchor_Compute;
    if (W->colouring.Select(Mouse_Hit_Test) || W->hue.Select(Mouse_Hit_Test)) anchor = tidy_texts::Anchor_Color;
  }
  (void)Fct_Help(tidy_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Visible() || P.inside == 0) return 1;
  // Cleared so that the controls are deselected once per visit, not on each further call.
  P.inside = 0;
  W->erase.Deselect();
  W->colouring.Deselect();
  W->hue.Deselect();
  mode_frame::Show_Drawn(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int id) {
  // Must be set before the Ctrl_Update below, which returns at once while the mode is closed.
  open_state = 1;
  open_id = std::uint8_t(id);
  P.open = 1;
  Error_Fct(hwnd, Level_Trace, "%s", tidy_texts::Enter);
  (void)Cuda_Flag_Change("Cleanup Ctrl_Open", CUDA_FLAG_SELECT_COLOR, 0);
  (void)Ctrl_Update(Own | Find | Hue);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  (void)Cuda_Flag_Change("Cleanup Ctrl_Close", 0, CUDA_FLAG_SELECT_COLOR);
  // The selection-colour bit is already cleared here, so the dispatch below computes the colours
  // without it. The picks are dropped as well, and the next opening starts with none.
  open_state = 0;
  P.open = 0;
  (void)Fct_Cuda_Dispatch(Plain_Colours_Code);
  Empty_Selection();
  Redraw_3D();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  Error_Fct(hwnd, Level_Trace, "%s", tidy_texts::Trace_Destroy);
  return 1;
}

VORLAN_MODE_PANEL_ENTRIES(open_state, P)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

// A pick: left adds the surface under the cursor, right takes it away. A
// click with Control held is left to the tools (the 3D rotation).
VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle, Vorlan_Window* window, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, tidy_texts::Trace_Click, unsigned(flags), x, y);
  // Null and window codes are ruled out before the window is dereferenced, so the order of these
  // tests matters.
  if (open_state == 0 || window == nullptr || Window_Is_Code(window) || (window->Class_A_Get() & 4) == 0) return 0;
  if (getkey(0x11) != 0 || flags == 0) return 0;
  const std::uint32_t id = Cleanup_Locate(window);
  // Number 0 means no surface under the cursor. It never enters the list, and the click goes on to
  // others.
  if (id == 0) return 0;
  // The left button wins if both bits are set: flags 0x50 picks.
  if ((flags & 0x10) != 0) {
    Pick(id);
  } else if ((flags & 0x40) != 0) {
    Unpick(id);
  }
  (void)Ctrl_Update(Own | Caption);
  // A click on a surface counts as taken even when the selection did not change, as for one
  // already picked.
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int, int, int) {
  Error_Fct(hwnd, Level_Trace, "%s", tidy_texts::Trace_Help);
  return 0;
}

VORLAN_MODE_VARIABLE_ENTRIES(kVars, kVar_Nb, Var_Names, "Mode Cleanup")
