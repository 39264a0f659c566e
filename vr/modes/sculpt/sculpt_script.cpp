// The "VR:" command word, the key bindings written into the state script,
// and the 21 `$VR_` variables with their storage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/shared_word.h"
#include "core/services/script_checks.h"
#include "platform/headset/headset.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_texts.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace sculpt::vars {

// These initial values are repeated in Reset, so a changed default has to be changed in both
// places. anaglyph_offset has no row in kVars: it only remembers the value that "on" and "toggle"
// bring back.
std::uint16_t anaglyph = 0, anaglyph_offset = 250, menu_flag = 0;
std::uint8_t backface = 1, box = 1, edit = 2, frame = 0, handedness = 0, hand_model = 2, haptic = 5, hud = 0,
             menu_click = 0, menu_on = 0, motion_on = 0, mirror = 1, overlay = 0, test = 0;
float menu_scroll = 0.0f;
// Each points to an array of action numbers indexed by control, Control_Nb long. They start null,
// so Key and Script_Save test the two they use before indexing.
std::uint8_t* hand_right = nullptr;
std::uint8_t* hand_left = nullptr;
std::uint8_t* hand_dominant = nullptr;
std::uint8_t* hand_second = nullptr;

// Leaves the four hand pointers alone, and neither applies the keys nor sends an update; it only
// puts the values back.
void Reset() {
  anaglyph = 0;
  anaglyph_offset = 250;
  menu_flag = 0;
  backface = box = 1;
  edit = hand_model = 2;
  frame = handedness = hud = menu_click = menu_on = motion_on = overlay = test = 0;
  haptic = 5;
  mirror = 1;
  menu_scroll = 0.0f;
}

}  // namespace sculpt::vars

namespace {

namespace vars = sculpt::vars;
using module_words::Sub_Is;

// Each row gives a name, the address of its storage, a type code and an element count. The four
// hand rows give the address of the pointer and not of the array, so the table stays right when a
// pointer is set later.
const module_words::Var_Entry kVars[] = {
    {var_names::VR_ANAGLYPH, &vars::anaglyph, Var_Type(0x8020), 1},
    {var_names::VR_BACKFACE, &vars::backface, Var_Type(0x8010), 1},
    {var_names::VR_BOX, &vars::box, Var_Type(0x8010), 1},
    {var_names::VR_EDIT, &vars::edit, Var_Type(0x8010), 1},
    {var_names::VR_FRAME, &vars::frame, Var_Type(0x8010), 1},
    {var_names::VR_HANDEDNESS, &vars::handedness, Var_Type(0x8010), 1},
    {var_names::VR_HAND_MODEL, &vars::hand_model, Var_Type(0x8010), 1},
    {var_names::VR_HAND_RIGHT, &vars::hand_right, Var_Type(0xC010), vr_keys::Control_Nb},
    {var_names::VR_HAND_LEFT, &vars::hand_left, Var_Type(0xC010), vr_keys::Control_Nb},
    {var_names::VR_HAND_DOMINANT, &vars::hand_dominant, Var_Type(0xC010), vr_keys::Control_Nb},
    {var_names::VR_HAND_SECOND, &vars::hand_second, Var_Type(0xC010), vr_keys::Control_Nb},
    {var_names::VR_HAPTIC, &vars::haptic, Var_Type(0x8010), 1},
    {var_names::VR_HUD, &vars::hud, Var_Type(0x8010), 1},
    {var_names::VR_MENU_CLICK, &vars::menu_click, Var_Type(0x8010), 1},
    {var_names::VR_MENU_FLAG, &vars::menu_flag, Var_Type(0x8020), 1},
    {var_names::VR_MENU_ON, &vars::menu_on, Var_Type(0x8010), 1},
    {var_names::VR_MENU_SCROLL, &vars::menu_scroll, Var_Type(0x80), 1},
    {var_names::VR_MOTION_ON, &vars::motion_on, Var_Type(0x8010), 1},
    {var_names::VR_MIRROR, &vars::mirror, Var_Type(0x8010), 1},
    {var_names::VR_OVERLAY, &vars::overlay, Var_Type(0x8010), 1},
    {var_names::VR_TEST, &vars::test, Var_Type(0x8010), 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
// A new variable needs its row and this count changed together; Var_Names takes its size from the
// same constant.
static_assert(kVar_Nb == 21);
// What the other parts read through the typed table is this storage, of
// the type the table's row states.
#define VORLAN_VR_VARIABLE_OWNED(handle, name, type) \
  static_assert(std::is_same_v<decltype(vars::handle), type>, "$VR_ table row and storage differ: " #handle);
VORLAN_VR_VARIABLES(VORLAN_VR_VARIABLE_OWNED)
#undef VORLAN_VR_VARIABLE_OWNED
char* Var_Names[kVar_Nb];

// The value words of the sub-commands, on their first two letters.
enum class Word { On, Off, Toggle, Inc, Dec, Number };
// Whatever matches none of the words counts as Number, an empty or misspelt argument included. The
// callers then pass it to atoi, which gives 0 for text without leading digits.
Word Word_Of(const char* arg) {
  if (Sub_Is(arg, "on", 2)) return Word::On;
  if (Sub_Is(arg, "of", 2)) return Word::Off;
  if (Sub_Is(arg, "to", 2)) return Word::Toggle;
  if (Sub_Is(arg, "in", 2)) return Word::Inc;
  if (Sub_Is(arg, "de", 2)) return Word::Dec;
  return Word::Number;
}

// A switch: on 1, off 0, toggle, inc and dec wrapping between 0 and 1,
// a number read as 0 or 1 (or as a byte for "test").
struct Switch {
  const char* word;
  std::uint8_t* value;
  const char* usage;
  // Goes to Error_Fct without a null test, so each row must supply a format taking one int; in
  // Range the trace may be null.
  const char* trace;
  bool box_toggle;  // "box" toggles 0 to 1 and anything else to 0
  bool byte_number;
};
const Switch Switches[] = {
    {"test", &vars::test, sculpt_texts::Usage_Test, sculpt_texts::Test_Val, false, true},
    {"backface", &vars::backface, sculpt_texts::Usage_Backface, sculpt_texts::Backface_Val, false, false},
    {"frame", &vars::frame, sculpt_texts::Usage_Frame, sculpt_texts::Frame_Val, false, false},
    {"box", &vars::box, sculpt_texts::Usage_Box, sculpt_texts::Box_Val, true, false},
};

// Works out the new value without storing it. Only "test" can hold more than 1, and the wrap looks
// at 0 and 1 alone: from 7, inc gives 8, dec gives 6 and toggle gives 1. A number for "test" is
// cut to a byte, so 300 becomes 44, while for the others any nonzero number, even -1, becomes 1.
std::uint8_t Switch_Next(const Switch& s, const char* arg) {
  const std::uint8_t v = *s.value;
  switch (Word_Of(arg)) {
    case Word::On: return 1;
    case Word::Off: return 0;
    case Word::Toggle: return s.box_toggle ? std::uint8_t(v == 0 ? 1 : 0) : std::uint8_t(v == 1 ? 0 : 1);
    case Word::Inc: return v == 1 ? 0 : std::uint8_t(v + 1);
    case Word::Dec: return v == 0 ? 1 : std::uint8_t(v - 1);
    case Word::Number: break;
  }
  const int n = std::atoi(arg);
  return s.byte_number ? std::uint8_t(n) : std::uint8_t(n == 0 ? 0 : 1);
}

// A range 0 to max: inc and dec wrap, a number is held inside it, and the
// command's own words name values.
struct Range_Word {
  const char* text;
  std::uint8_t value;
};
struct Range {
  const char* word;
  std::uint8_t* value;
  std::uint8_t max;
  const char* usage;
  const char* trace;  // NULL: none
  // Unused slots have a null text, which Range_Next skips; a row with no words of its own can
  // leave the list empty.
  Range_Word words[3];
  bool off_word;  // "off" is 0
  bool on_word;   // "on" is 1 (a number rule would read it as 0)
};
const Range Ranges[] = {
    {"mirror", &vars::mirror, vr_vars::Mirror_Anaglyph, sculpt_texts::Usage_Mirror, sculpt_texts::Mirror_Val,
     {{"right", vr_vars::Mirror_Right}, {"left", vr_vars::Mirror_Left}, {"anaglyph", vr_vars::Mirror_Anaglyph}}, true,
     true},
    {"model", &vars::hand_model, 2, sculpt_texts::Usage_Model, nullptr, {{"none", 0}, {"cube", 1}, {"touch", 2}},
     false, false},
    {"haptic", &vars::haptic, 10, sculpt_texts::Usage_Haptic, nullptr, {}, true, false},
    {"hud", &vars::hud, 5, sculpt_texts::Usage_Hud, nullptr, {}, true, false},
};

// The row's own words are tried before the general ones, so for "model" the letters "to" mean
// touch and give 2. With haptic, whose max is 10, inc turns 10 into 0, dec turns 0 into 10, and
// the number 25 is held at 10.
std::uint8_t Range_Next(const Range& r, const char* arg) {
  const std::uint8_t v = *r.value;
  for (const Range_Word& w : r.words)
    if (w.text != nullptr && Sub_Is(arg, w.text, 2)) return w.value;
  const Word word = Word_Of(arg);
  if (word == Word::Inc) return v >= r.max ? 0 : std::uint8_t(v + 1);
  if (word == Word::Dec) return v == 0 ? r.max : std::uint8_t(v - 1);
  if (word == Word::Off && r.off_word) return 0;
  if (word == Word::On && r.on_word) return 1;
  const int n = std::atoi(arg);
  // The limit is applied to the int, before narrowing: 300 ends at max and is not first cut to 44.
  return n <= 0 ? 0 : std::uint8_t(n > r.max ? r.max : n);
}

// The value has three meanings: 0 is off and traced as "left", 1 is traced as "right", and
// anything above 1 is an offset traced as a number. Inc, dec and a typed number also update
// anaglyph_offset, so a later "on" returns to the last offset chosen.
int Anaglyph(const char* raw, const char* arg) {
  std::uint16_t& a = vars::anaglyph;
  switch (Word_Of(arg)) {
    case Word::On: a = vars::anaglyph_offset; break;
    case Word::Off: a = 0; break;
    // With the offset at 250 this goes from 0 to 1, then to 250, then back to 0.
    case Word::Toggle: a = a == 0 ? 1 : (a == 1 ? vars::anaglyph_offset : 0); break;
    case Word::Inc:
      a = std::uint16_t(a + 5);
      vars::anaglyph_offset = a;
      break;
    case Word::Dec:
      // Dec stops before reaching 0, which would mean off: 10 becomes 5, and 5 stays 5.
      if (a > 5) {
        a = std::uint16_t(a - 5);
        vars::anaglyph_offset = a;
      }
      break;
    case Word::Number:
      a = std::uint16_t(std::atoi(raw));
      vars::anaglyph_offset = a;
      break;
  }
  if (a > 1) {
    Error_Fct(hwnd, Level_Trace, sculpt_texts::Anaglyph_Dip, int(a));
  } else {
    Error_Fct(hwnd, Level_Trace, sculpt_texts::Anaglyph_Off, a == 1 ? "right" : "left");
  }
  return 1;
}

// The new hand, 0 for right and 1 for left, is worked out in a local and stored once, so the
// worker never sees a value in between. The store comes before VR_Keys_Apply and the update comes
// last, so listeners are told after the keys have been applied.
int Handedness(int nb_arg, const char* arg) {
  if (nb_arg >= 2) {
    std::uint8_t h = vars::handedness;
    if (Sub_Is(arg, "ri", 2)) {
      h = 0;
    } else if (Sub_Is(arg, "le", 2)) {
      h = 1;
    } else {
      switch (Word_Of(arg)) {
        case Word::Toggle: h = h == 1 ? 0 : 1; break;
        case Word::Inc: h = h == 1 ? 0 : std::uint8_t(h + 1); break;
        case Word::Dec: h = h == 0 ? 1 : std::uint8_t(h - 1); break;
        default: h = std::atoi(arg) == 0 ? 0 : 1; break;
      }
    }
    // The edit worker reads the hand while a session runs.
    Shared_Store(&vars::handedness, h);
  }
  (void)vr_keys::VR_Keys_Apply();
  if (nb_arg < 2) return 1;  // re-derived only: the line did what it says
  (void)Fct_Update(UPDATE_HANDEDNESS, nullptr, nullptr, nullptr);
  return 1;
}

// The number is cut to a byte before it is limited to 0 to 2, so 7 gives 2, -1 becomes 255 and
// also gives 2, and 256 gives 0.
int Edit(const char* arg) {
  const std::uint8_t n = std::uint8_t(std::atoi(arg));
  const std::uint8_t level = n >= 2 ? 2 : n;
  // The line also runs from a mode's opening, after its workers started:
  // they read these words.
  Shared_Store(&vars::edit, level);
  if (level == 1) {
    // Level 1 also sets the edit mode and shape to 1. Each is written only when Get returns an
    // address, so the command still works when those variables can't be reached.
    if (std::uint16_t* mode = cuda_vars::edit_mode.Get()) Shared_Store(mode, 1);
    if (std::uint8_t* shape = cuda_vars::edit_shape.Get()) Shared_Store(shape, 1);
  }
  (void)vr_keys::VR_Keys_Apply();
  (void)Fct_Update(UPDATE_HANDEDNESS, nullptr, nullptr, nullptr);
  return 1;
}

// Works on copies because Str_Strip_Quotes edits its buffer in place, and the caller's arguments
// should keep their quotes. The string's own size isn't updated by that, so dh is read through
// c_str. A hand of "1" selects the dominant array and any other text the second. An unknown
// control or action, or an array not yet set, returns 0 before anything is changed.
int Key(char** args) {
  std::string dh = args[1], control = args[2], action = args[3];
  const int c = vr_keys::Control_Find(Str_Strip_Quotes(control.data()));
  const int a = vr_keys::Action_Find(Str_Strip_Quotes(action.data()));
  Str_Strip_Quotes(dh.data());
  if (c < 0 || a < 0 || vars::hand_dominant == nullptr || vars::hand_second == nullptr) return 0;
  (dh.c_str()[0] == '1' ? vars::hand_dominant : vars::hand_second)[c] = std::uint8_t(a);
  (void)vr_keys::VR_Keys_Apply();
  return 1;
}

}  // namespace

// Matches the first word on three letters, trying the Switches and Ranges tables before the four
// commands with their own functions. Those three letters must stay unique: "haptic" and
// "handedness" already share two. Returns 1 when the command was carried out, and 0 after help, a
// failed argument check, an unknown word or a key that couldn't be bound.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(sculpt_texts::Help);
    return 0;
  }
  const char* sub = args[0];
  // The first argument without its quotes, for the value words.
  std::string first = nb_arg >= 2 && args[1] != nullptr ? args[1] : "";
  // arg can point into first, so first has to live until the handlers return. A missing argument
  // becomes an empty string, never null.
  const char* arg = Str_Strip_Quotes(first.data());
  for (const Switch& s : Switches) {
    if (!Sub_Is(sub, s.word, 3)) continue;
    if (Script_Arg_Check(s.usage, nb_arg, 2) == 0) return 0;
    *s.value = Switch_Next(s, arg);
    Error_Fct(hwnd, Level_Trace, s.trace, int(*s.value));
    return 1;
  }
  for (const Range& r : Ranges) {
    if (!Sub_Is(sub, r.word, 3)) continue;
    if (Script_Arg_Check(r.usage, nb_arg, 2) == 0) return 0;
    // The edit worker reads the haptic strength.
    Shared_Store(r.value, Range_Next(r, arg));
    if (r.trace != nullptr) Error_Fct(hwnd, Level_Trace, r.trace, int(*r.value));
    // The HUD is the one range also handed to the headset session. The result is dropped, so the
    // command returns 1 and keeps the stored value even if the call fails.
    if (r.value == &vars::hud) (void)ovr_SetInt(sculpt::S.session, sculpt_texts::Hud_Property, vars::hud);
    return 1;
  }
  if (Sub_Is(sub, "anaglyph", 3)) {
    if (Script_Arg_Check(sculpt_texts::Usage_Anaglyph, nb_arg, 2) == 0) return 0;
    return Anaglyph(args[1], arg);
  }
  if (Sub_Is(sub, "handedness", 3)) {
    // The count is checked only when an argument was given, because Handedness accepts the bare
    // word and then just applies the keys again.
    if (nb_arg >= 2 && Script_Arg_Check(sculpt_texts::Usage_Handedness, nb_arg, 2) == 0) return 0;
    return Handedness(nb_arg, arg);
  }
  if (Sub_Is(sub, "edit", 3)) {
    if (Script_Arg_Check(sculpt_texts::Usage_Edit, nb_arg, 2) == 0) return 0;
    return Edit(arg);
  }
  if (Sub_Is(sub, "key", 3)) {
    // Four means the word itself plus hand, control and action; Key reads args[1] to args[3]
    // without checking them again.
    if (Script_Arg_Check(sculpt_texts::Usage_Key, nb_arg, 4) == 0) return 0;
    return Key(args);
  }
  return 0;
}

// Writes only the bindings that differ from the defaults of the current handedness. Returns -1
// when the arrays aren't set or nothing differs, and 1 otherwise. With a null file it only answers
// whether there is something to save.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  std::uint8_t dominant[vr_keys::Control_Nb], second[vr_keys::Control_Nb];
  vr_keys::Defaults(vars::handedness, dominant, second);
  if (vars::hand_dominant == nullptr || vars::hand_second == nullptr) return -1;
  if (std::memcmp(dominant, vars::hand_dominant, sizeof dominant) == 0 &&
      std::memcmp(second, vars::hand_second, sizeof second) == 0)
    return -1;
  if (file == nullptr) return 1;
  std::fputs(sculpt_texts::Save_Head, file);
  std::fputs(sculpt_texts::Save_Usage, file);
  // Shared by both names below, so each is printed by its own fprintf before the next one is
  // fetched.
  char buffer[8];
  for (int i = 0; i < vr_keys::Control_Nb; ++i) {
    if (vars::hand_dominant[i] != dominant[i])
      std::fprintf(file, sculpt_texts::Save_Dominant, vr_keys::Control_Names[i],
                   vr_keys::Action_Save_Name(vars::hand_dominant[i], buffer));
    if (vars::hand_second[i] != second[i])
      std::fprintf(file, sculpt_texts::Save_Second, vr_keys::Control_Names[i],
                   vr_keys::Action_Save_Name(vars::hand_second[i], buffer));
  }
  std::fputs("\n", file);
  return 1;
}

// Var_Names has static storage, so what Register places there outlasts this call.
VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

// Looks at the frame times first and at kVars only if that finds nothing. As the times entry isn't
// in kVars, Variable_Register doesn't pass it on.
VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace >= 8) Error_Fct(hwnd, Level_Trace_7, sculpt_texts::Trace_Variable, name);
  // The frame's times, unregistered: only a caller holding the module asks.
  static const vr_frame_clock::Frame_Times* times = &sculpt::S.times;
  // The entry holds the address of the pointer times, as the hand rows do, so both must be static:
  // a local's address would be dead once the caller used it.
  static const module_words::Var_Entry Times_Entry{vr_frame_clock::Variable_Name, &times,
                                                   Var_Type(Var_Pointer | Var_Read_Only), 1};
  if (void* found = module_words::Get(&Times_Entry, 1, name, count, type, callback)) return found;
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
