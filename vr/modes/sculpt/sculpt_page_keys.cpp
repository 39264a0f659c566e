// The headset menu's "Keys" page: for fourteen actions, the control and
// hand that trigger each; the user rebinds an action by resting the ray on
// its row while pressing the control to use. A button restores the
// default bindings. The rows' rules are vr_key_rows.h.
#include <cstdint>

#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "platform/headset/headset.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_key_rows.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_page_keys.h"
#include "vr/modes/sculpt/sculpt_pages.h"

namespace {

using vr_keys::Row_Nb;

constexpr char KP_Caption[] = "Keys";
// The bindings box starts at 40 and is 519 high, so it ends exactly here.
constexpr int KP_Page_Height = 559;
constexpr char KP_Face[] = "Arial";
constexpr char KP_Weight[] = "bold";
constexpr std::int16_t KP_Font = 16;

// The widgets of the page, usable once `laid` is set. For each row, `row` is the area the ray
// selects, `action` the name on the left and `binding` the control on the right.
struct KP_Keys_Page {
  bool laid = false;
  VR_Buttons restore;
  VR_Boxs bindings;
  VR_Boxs row[Row_Nb];
  VR_Labels action[Row_Nb];
  VR_Labels binding[Row_Nb];
};

// Being local to the function, the page is built on the first call rather than during static
// initialisation.
KP_Keys_Page& KP_K() {
  static KP_Keys_Page page;
  return page;
}

void Keys_Place(VR_Tools& t, int x, int y, int w, int h, std::int32_t style, std::int16_t bevel) {
  t.X = std::int16_t(x);
  t.Y = std::int16_t(y);
  t.W = std::int16_t(w);
  t.H = std::int16_t(h);
  t.Style = style;
  t.Bevel = bevel;
  t.Font_Face = KP_Face;
  t.Font_Weight = KP_Weight;
  t.Font_Size = KP_Font;
}

// The user's binding arrays; NULL while a variable or its array is missing.
std::uint8_t* KP_Dominant() { return vr_vars::hand_dominant.Value(); }
std::uint8_t* KP_Second() { return vr_vars::hand_second.Value(); }
bool KP_Arrays() { return KP_Dominant() != nullptr && KP_Second() != nullptr; }

// The room box builds its instruction panels again (and clears the bit).
void KP_Instructions_Due() {
  if (std::uint8_t* edit = vr_vars::edit.Get()) (void)Shared_Set_Bits(edit, vr_vars::Edit_Instructions);
}

// Rewrites one row's control text and colour from the binding arrays, and leaves the label alone
// while they are missing. Init gets no window here, so Keys_Layout stores it in the label's Window
// before the first call.
void KP_Label_Row(int r) {
  KP_Keys_Page& k = KP_K();
  if (!KP_Arrays()) return;
  const vr_keys::Row_Label l = vr_keys::Binding_Label(vr_keys::Row_Action(r), KP_Dominant(), KP_Second());
  (void)k.binding[r].Set_Name("%s", l.text);
  k.binding[r].Set_Color(l.colour);
  k.binding[r].Init(nullptr);
}

const char* Keys_Name() { return KP_Caption; }

// Places every widget for the given width. Without a window record or draw handle, or with a width
// below 1, it returns 0 before touching any widget.
int Keys_Layout(Vorlan_Window* window, int width) {
  KP_Keys_Page& k = KP_K();
  const Window_Record* record = Window_Record_Of(window);
  if (record == nullptr || record->Draw_Handle == nullptr || width < 1) return 0;
  const Win_Handle w = record->Draw_Handle;
  const int Wp = width;
  Keys_Place(k.restore, 0, 0, Wp, 30, 0x1100, 3);
  (void)k.restore.Set_Name("%s", "Restore default bindings");
  k.restore.Set_Color(230, 230, 150);
  k.restore.Value = 0;
  k.restore.Init(w);
  Keys_Place(k.bindings, 0, 40, Wp, 519, 0x1212, 2);
  (void)k.bindings.Set_Name("%s", "Oculus Touch Bindings");
  k.bindings.Init(w);
  for (int r = 0; r < Row_Nb; ++r) {
    const int a = vr_keys::Row_Action(r);
    const bool fixed = vr_keys::Action_Fixed(a);
    // Rows are 30 high with a gap of 5: row 0 starts at 47, and row 13 at 502 and ends at 532,
    // inside the bindings box.
    const int y = 47 + 35 * r;
    // Rows of fixed actions are drawn flat; Keys_Hit passes over them as well, so they cannot be
    // rebound.
    Keys_Place(k.row[r], 7, y, Wp - 14, 30, fixed ? TOOL_FLAT : 0, 2);
    k.row[r].Init(w);
    Keys_Place(k.action[r], 7, y, (Wp - 14) / 3 - 5, 30, 0x4100, 3);
    (void)k.action[r].Set_Name("%s :", vr_keys::Action_Names[a]);
    k.action[r].Set_Color(fixed ? vr_keys::Colour_Fixed : vr_keys::Colour_Action);
    k.action[r].Init(w);
    // The name takes a third of the row and the control two thirds. At width 314 the name runs
    // from 7 to 102 and the control from 107 to 307, the row's right edge.
    Keys_Place(k.binding[r], (Wp - 14) / 3 + 7, y, 2 * (Wp - 14) / 3, 30, 0x2100, 3);
    k.binding[r].Window = w;
    KP_Label_Row(r);
    // Without the arrays KP_Label_Row returned before its Init, so the label is initialised here.
    if (!KP_Arrays()) k.binding[r].Init(w);
  }
  // Set last, since drawing, hits and Now() take it to mean that every widget is placed.
  k.laid = true;
  return 1;
}

int Keys_Draw() {
  KP_Keys_Page& k = KP_K();
  if (!k.laid) return 0;
  k.restore.Draw();
  k.bindings.Draw();
  for (int r = 0; r < Row_Nb; ++r) {
    k.row[r].Draw();
    k.action[r].Draw();
    k.binding[r].Draw();
  }
  return 1;
}

// Covers just the restore button and the rows, the widgets Keys_Hit selects. A page not laid out
// yet counts as done.
int Keys_Deselect(int) {
  KP_Keys_Page& k = KP_K();
  if (!k.laid) return 1;
  for (VR_Boxs& b : k.row) b.Deselect();
  k.restore.Deselect();
  return 1;
}

float Keys_Distance(int, float, float) { return VR_Page_No_Hit; }

// The control pressed now, as vr_keys::Pressed_Code gives it.
int Keys_Pressed() {
  // Without a session the input stays zeroed and an error result goes to Pressed_Code in place of
  // a reading.
  Headset_Input input{};
  Headset_Session* session = vr_link::Session();
  const int result = session != nullptr ? ovr_GetInputState(session, HEADSET_CONTROLLER_TOUCH, &input)
                                        : HEADSET_ERROR_INVALID_SESSION;
  return vr_keys::Pressed_Code(result, input, vr_vars::handedness.Load(0));
}

// Returns 1 when the ray is on the restore button or on a row that can be rebound, even if no
// binding changes, and 0 otherwise.
int Keys_Hit(float u, float v, int flags, float, float) {
  KP_Keys_Page& k = KP_K();
  if (!k.laid || (flags & VR_Page_Flag_On_Frame) == 0) return 0;
  const int click = flags & VR_Page_Flag_Click;
  if (k.restore.Select(click, u, v) != 0) {
    if (click == 0 || !KP_Arrays()) return 1;
    if (vr_keys::VR_Keys_Default(KP_Dominant(), KP_Second()) == 0) return 1;
    // The defaults may touch any action, so every label is read again from the arrays.
    for (int r = 0; r < Row_Nb; ++r) KP_Label_Row(r);
    (void)vr_keys::VR_Keys_Apply();
    KP_Instructions_Due();
    return 1;
  }
  int pointed = -1;
  // Stops at the first row that accepts the ray, so at most one row is pointed at.
  for (int r = 0; r < Row_Nb && pointed < 0; ++r) {
    if (vr_keys::Action_Fixed(vr_keys::Row_Action(r))) continue;
    if (k.row[r].Select(click, u, v) != 0) pointed = r;
  }
  if (pointed < 0) return 0;
  // Rebinding does not wait for the click flag: whichever control is down while the ray rests on
  // the row is taken, and code 0 leaves the binding as it is.
  const int code = Keys_Pressed();
  if (code == 0 || !KP_Arrays()) return 1;
  const vr_keys::Rebind_Result done = vr_keys::Rebind(KP_Dominant(), KP_Second(), pointed, code);
  // Returning here keeps a call that changed nothing from applying the keys and requesting new
  // instruction panels.
  if (!done.changed) return 1;
  // The label of the action the control held before follows the arrays (it
  // reads "Un mapped" unless that action is bound elsewhere too).
  if (done.displaced_row >= 0) KP_Label_Row(done.displaced_row);
  KP_Label_Row(pointed);
  (void)vr_keys::VR_Keys_Apply();
  KP_Instructions_Due();
  return 1;
}

int Keys_Scene(int, float, float) { return 0; }

int Keys_Height() { return KP_Page_Height; }

// The slots are filled by position, so their order must follow VR_Page; the second and third are
// left empty.
const VR_Page KP_Keys{&Keys_Name, nullptr, nullptr, &Keys_Layout, &Keys_Draw, &Keys_Deselect, &Keys_Distance,
                   &Keys_Hit, &Keys_Scene, &Keys_Height};

}  // namespace

const VR_Page& VR_Page_Keys() { return KP_Keys; }

namespace sculpt_keys {

// The pointers lead into the static page, so they stay valid, and later relabelling shows through
// them.
View Now() {
  KP_Keys_Page& k = KP_K();
  if (!k.laid) return {nullptr, nullptr, nullptr, nullptr, nullptr};
  return {&k.restore, &k.bindings, k.row, k.action, k.binding};
}

}  // namespace sculpt_keys
