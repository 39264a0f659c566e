// The "Light" tab of the desktop configuration window: the desktop copy of
// the headset Light page (vr_page_light.cpp) over the same variables and the
// same selected light (vr_light_rules.h).
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "plugins/common/interface_metrics.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/edit_config_light.h"
#include "vr/modes/common/vr_light_rules.h"
#include "vr/modes/common/vr_mode_link.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/color_edit.h"
#include "widgets/valuators.h"

namespace {

using vr_light::Vars;

constexpr std::uint32_t EL_Flags_Box = 0x1212, EL_Flags_Editor = 0x8001100, EL_Flags_Button = 0x1100;
constexpr std::uint32_t EL_Flags_Light = 0x101100, EL_Flags_Preset = 0;
constexpr std::uint32_t EL_Flags_Inactive = 0x23;
constexpr short EL_Small_Font = 8;
constexpr int EL_On_Off_W = 80;

// The button arrays are as long as preset_nb and light_nb say, and both counts are 0 while the
// arrays are null.
struct EL_Tab {
  interface_metrics::Metrics m;
  Vars v;
  Colors background;
  Boxs box_specular, box_diffuse, box_ambient, box_presets, box_lights;
  Color_Edit specular, diffuse, ambient, light_colour;
  Valuators shininess, azimuth, elevation;
  Buttons on_off;
  std::unique_ptr<Buttons[]> presets, lights;
  int preset_nb = 0, light_nb = 0;
  // The direction the two sliders were last set from; EL_Draw compares it with the selected
  // light's direction to see whether they are out of date.
  Point_3D shown_dir{2, 0.0f, 0.0f, 0.0f};
};

// Made at the layout, dropped when the window goes (the widgets are laid
// out again in the next one).
EL_Tab* T = nullptr;

// T is tested before T->v is touched, and the variables are bound anew for each draw, click or
// move, so a failed Bind stops the handler too.
bool EL_Ready() { return T != nullptr && vr_light::Bind(T->v) != 0; }

void EL_Place(Tools& w, int x, int y, int width, int height, std::uint32_t flags, bool small_font) {
  w.X = short(x);
  w.Y = short(y);
  w.W = short(width);
  w.H = short(height);
  w.Flags = flags;
  w.Font_Name = T->m.tool_font.c_str();
  w.Font_Weight = T->m.tool_weight.c_str();
  w.Font_Size = short(small_font ? EL_Small_Font : T->m.tool_scale);
  w.Border = short(T->m.border);
}

// With flags 0x1100, off gives 0x1123 and on gives 0x1100 again; bits outside the mask stay as
// they were.
void EL_Active(Tools& w, bool on) { w.Flags = on ? (w.Flags & ~EL_Flags_Inactive) : (w.Flags | EL_Flags_Inactive); }
bool EL_Inactive(const Tools& w) { return (w.Flags & 0x2) != 0; }

// Sets the flags from the selected light. Light 0 counts as not on whatever its state says, and a
// negative selection is handled as light 0. Callers that change the selection or a light's state
// must do so first, since both are read here.
void EL_Enable_Rule() {
  const int s = vr_light::Selected(T->v);
  const bool on = s > 0 && T->v.light_state[s] != 0;
  const vr_light::Enables e = vr_light::Enable_Rule(s < 0 ? 0 : s, on);
  EL_Active(T->on_off, e.on_off);
  EL_Active(T->azimuth, e.direction);
  EL_Active(T->elevation, e.direction);
  EL_Active(T->light_colour, e.colour);
  T->light_colour.Init(nullptr);
}

void EL_Light_Changed() { vr_link::Request(vr_link::Request_Light); }

void EL_On_Off_Show(bool on) {
  T->on_off.Value = short(on ? 1 : 0);
  (void)T->on_off.Set_Name("%s", on ? "On" : "Off");
  T->on_off.Init(nullptr);
}

// Moves the sliders to light s. The direction is noted before the ok test, so one that yields no
// angles leaves the sliders alone and is not tried again at each draw until it changes.
void EL_Show_Direction(int s) {
  Point_3D& d = T->v.light_dir[s];
  bool ok = false;
  const vr_light::Angles a = vr_light::Show_Direction(d, &ok);
  T->shown_dir = d;
  if (!ok) return;
  T->azimuth.Value = a.azimuth;
  T->elevation.Value = a.elevation;
  T->azimuth.Adjust();
  T->elevation.Adjust();
}

void EL_Light_Buttons_Show(int s) {
  for (int i = 0; i < T->light_nb; ++i) {
    const short v = short(i == s ? 1 : 0);
    if (T->lights[i].Value == v) continue;
    T->lights[i].Value = v;
    T->lights[i].Adjust();
  }
}

// Refuses an index beyond the buttons laid out or beyond the present light count, which may differ
// since the layout. Selected_Light is stored before EL_Enable_Rule because the rule asks for the
// selection. Light 0 shows as On and leaves the direction sliders where they were.
void EL_Select_Light(int j) {
  if (j < 0 || j >= T->light_nb || j >= int(*T->v.light_nb)) return;
  EL_Light_Buttons_Show(j);
  vr_light::Selected_Light = std::uint8_t(j);
  EL_Enable_Rule();
  T->light_colour.Value = T->v.light_color[j];
  T->light_colour.Adjust();
  if (j != 0) {
    EL_On_Off_Show(T->v.light_state[j] != 0);
    EL_Show_Direction(j);
  } else {
    EL_On_Off_Show(true);
  }
}

void EL_Toggle_Light() {
  const int s = vr_light::Selected(T->v);
  if (s < 0) return;
  // The new state is the opposite of the one shown: a button with Value 1 gives on = false, and
  // EL_On_Off_Show then sets Value 0 and the caption Off.
  const bool on = T->on_off.Value == 0;
  vr_light::Set_Light_State(T->v, on);
  EL_On_Off_Show(on);
  if (s < T->light_nb) {
    T->lights[s].Light = short(on ? 1 : 0);
    T->lights[s].Init(nullptr);
  }
  EL_Enable_Rule();
  EL_Light_Changed();
}

void EL_Press_Preset(int i) {
  for (int k = 0; k < T->preset_nb; ++k) {
    T->presets[k].Value = short(k == i ? 1 : 0);
    T->presets[k].Adjust();
  }
  vr_light::Set_Preset(T->v, i);
  EL_Light_Changed();
}

// Step 1 of a click or a move: the material editors and the shininess.
bool EL_Material(int event) {
  struct Editor {
    Color_Edit* edit;
    void (*set)(const Vars&, std::uint32_t);
    bool light;
  };
  const Editor editors[] = {{&T->ambient, vr_light::Set_Ambient, false},
                            {&T->diffuse, vr_light::Set_Diffuse, true},
                            {&T->specular, vr_light::Set_Specular, false}};
  // The first editor that answers takes the event, and the rest, shininess included, do not see
  // it. The setter gets the low 24 bits only: 0xFF204060 is passed on as 0x204060.
  for (const Editor& e : editors) {
    if (e.edit->Select(event) == 0) continue;
    e.edit->Value = std::uint32_t(e.edit->Read());
    e.edit->Adjust();
    e.set(T->v, e.edit->Value & 0xFFFFFFu);
    if (e.light) EL_Light_Changed();
    return true;
  }
  if (T->shininess.Select(event) != 0) {
    T->shininess.Value = T->shininess.Read();
    T->shininess.Adjust();
    vr_light::Set_Shininess(T->v, T->shininess.Value);
    return true;
  }
  return false;
}

// Steps 5 and 6: the direction sliders and the light colour editor.
bool EL_Light_Editors(int event) {
  // An inactive slider still takes the event, but changes nothing. Both sliders' values go into
  // the direction, so moving one keeps the other's angle. shown_dir is left alone, so EL_Draw sets
  // the sliders again from the new direction.
  for (Valuators* s : {&T->elevation, &T->azimuth}) {
    if (s->Select(event) == 0) continue;
    if (EL_Inactive(*s)) return true;
    s->Value = s->Read();
    s->Adjust();
    const int sel = vr_light::Selected(T->v);
    if (sel >= 0) vr_light::From_Angles(T->elevation.Value, T->azimuth.Value, T->v.light_dir[sel]);
    EL_Light_Changed();
    return true;
  }
  if (T->light_colour.Select(event) != 0) {
    if (EL_Inactive(T->light_colour)) return true;
    T->light_colour.Value = std::uint32_t(T->light_colour.Read());
    T->light_colour.Adjust();
    vr_light::Set_Light_Color(T->v, T->light_colour.Value & 0xFFFFFFu);
    EL_Light_Changed();
    return true;
  }
  return false;
}

int EL_Enter() { return 1; }

int EL_Layout(Win_Handle window, int x, int, int wp, int, const Colors& colour) {
  if (T == nullptr) {
    T = new (std::nothrow) EL_Tab;
    if (T == nullptr) return 0;
  }
  T->background = colour;
  if (vr_light::Bind(T->v) == 0) return 0;
  T->m = interface_metrics::Read();
  const interface_metrics::Metrics& m = T->m;
  // The interface keeps its title heights at 0 until a size is chosen; the
  // boxes' captions then take the kit's height, as the window's strip does.
  const int Ts = m.title_sml > 0 ? m.title_sml : interface_metrics::Metrics{}.title_sml;
  const int S = m.space, Bd = m.border, Vs = m.val_sml, Bs = m.button_sml;
  // With Vs = 20, Bd = 2, S = 4 and Ts = 25, an editor is Tc = 72 high, U = 12, V = 20, a plain
  // box Hb = 104, and the specular box, which also holds the shininess slider, Hs = 128.
  const int Tc = 3 * Vs + 2 * Bd + 8, U = 2 * Bd + 2 * S, V = Ts - 5;
  const int Hb = Tc + U + V, Hs = Hb + Vs + S, Xi = x + Bd + S, Wi = wp - U;
  const int t = vr_light::Current_Tag(T->v);

  const auto box = [&](Boxs& b, const char* caption, int y, int h) {
    EL_Place(b, x, y, wp, h, EL_Flags_Box, false);
    (void)b.Set_Name("%s", caption);
    b.Init(window);
  };
  const auto editor = [&](Color_Edit& e, int y, std::uint32_t value) {
    EL_Place(e, Xi, y, Wi, Tc, EL_Flags_Editor, true);
    e.Value = value;
    e.Init(window);
  };
  const auto slider = [&](Valuators& s, const char* caption, int sx, int y, int w, float lo, float hi, float value) {
    EL_Place(s, sx, y, w, Vs, EL_Flags_Editor, true);
    (void)s.Set_Name("%s", caption);
    s.Range_Start = lo;
    s.Range_End = hi;
    s.Value = value;
    s.Init(window);
  };

  // The left edge x serves as the vertical start as well; each later box begins S past the end of
  // the one before.
  const int Y0 = x;
  box(T->box_specular, "Material Properties: Specular", Y0, Hs);
  editor(T->specular, Y0 + Bd + S, t >= 0 ? T->v.specular[t] : 0);
  slider(T->shininess, "Shininess Factor", Xi, Y0 + Bd + 2 * S + Tc, Wi, 0.0f, 128.0f,
         t >= 0 ? float(T->v.shininess[t]) : 0.0f);
  const int Y1 = Y0 + Hs + S;
  box(T->box_diffuse, "Material Properties: Diffuse", Y1, Hb);
  editor(T->diffuse, Y1 + Bd + S, t >= 0 ? T->v.diffuse[t] : 0);
  const int Y2 = Y1 + Hb + S;
  box(T->box_ambient, "Material Properties: Ambient", Y2, Hb);
  editor(T->ambient, Y2 + Bd + S, t >= 0 ? T->v.ambient[t] : 0);
  const int Y3 = Y2 + Hb + S;
  box(T->box_presets, "Material Presets", Y3, U + V + Bs);

  const int n = *T->v.tag_nb;
  // The buttons are made again only when the count changed. If the allocation fails, preset_nb
  // becomes 0, so the loops skip the presets and the next layout tries again.
  if (n != T->preset_nb) {
    T->presets = n > 0 ? std::unique_ptr<Buttons[]>(new (std::nothrow) Buttons[std::size_t(n)]) : nullptr;
    T->preset_nb = T->presets != nullptr ? n : 0;
  }
  const int room = wp - 2 * Bd - 11 * S;
  for (int i = 0; i < T->preset_nb; ++i) {
    Buttons& b = T->presets[i];
    // The step keeps its fraction so that rounding does not add up: with room = 205, n = 10 and S
    // = 4 the step is 24.5, the buttons start 0, 24, 49 and 73 past Xi, and each is 20 wide. n
    // cannot be 0 here, since preset_nb would be 0 too.
    const double P = double(room) / n;
    EL_Place(b, int(std::floor(Xi + i * (S + P))), Y3 + Bd + S, room / n, Bs, EL_Flags_Preset, false);
    b.Set_Color(static_cast<unsigned int>(T->v.diffuse[i]));
    b.Value = short(i == *T->v.tag_cur ? 1 : 0);
    b.Init(window);
  }

  const int Y4 = Y3 + U + V + Bs + S;
  box(T->box_lights, "Light Sources", Y4, 2 * (2 * S + Vs + Bd + 1) + Tc + V + Bs);
  const int Y5 = Y4 + Bd + S;
  editor(T->light_colour, Y5, T->v.light_color[0]);
  const int Y6 = Y5 + Tc + S;
  const int s = vr_light::Selected(T->v);
  EL_Place(T->on_off, Xi, Y6, EL_On_Off_W, 2 * Vs + 2, EL_Flags_Button, false);
  (void)T->on_off.Set_Name("%s", "On");
  T->on_off.Value = short(s >= 0 && T->v.light_state[s] != 0 ? 1 : 0);
  T->on_off.Init(window);
  const int sw = wp - 3 * S - 2 * Bd - EL_On_Off_W;
  slider(T->azimuth, "Light dir Azimuth", Xi + S + EL_On_Off_W, Y6, sw, -180.0f, 180.0f, 0.0f);
  slider(T->elevation, "Light dir Elevation", Xi + S + EL_On_Off_W, Y6 + Vs + 2, sw, 0.0f, 180.0f, 0.0f);

  const int lm = *T->v.light_nb;
  if (lm != T->light_nb) {
    T->lights = lm > 0 ? std::unique_ptr<Buttons[]>(new (std::nothrow) Buttons[std::size_t(lm)]) : nullptr;
    T->light_nb = T->lights != nullptr ? lm : 0;
  }
  // Shares the inner width less a gap of 2 between neighbours: wp = 400, Bd = 2, S = 4 and 8
  // lights give 374 / 8 = 46.75, so the buttons are 46 wide and the first three start 0, 48 and 97
  // past Xi.
  const double Q = double(wp - 2 * Bd - 2 * lm - 2 * S + 2) / (lm > 0 ? lm : 1);
  for (int i = 0; i < T->light_nb; ++i) {
    Buttons& b = T->lights[i];
    EL_Place(b, int(std::floor(Xi + i * (Q + 2.0))), Y6 + 2 * Vs + 2 + S, int(std::floor(Q)), Bs,
             i == 0 ? EL_Flags_Button : EL_Flags_Light, false);
    if (i == 0)
      (void)b.Set_Name("%s", "Ambient");
    else
      (void)b.Set_Name("%d", i);
    b.Light = short(i == 0 ? 0 : (T->v.light_state[i] != 0 ? 1 : 0));
    b.Value = short(i == 0 ? 1 : 0);
    b.Init(window);
  }
  // The sliders were just laid out at 0, so the shown direction is cleared for EL_Draw to see a
  // difference and set them.
  T->shown_dir = Point_3D(2, 0.0f, 0.0f, 0.0f);
  // Comes after the placing, because EL_Place overwrites the inactive bits.
  EL_Enable_Rule();
  return 1;
}

int EL_Draw(Win_Handle) {
  if (!EL_Ready()) return 0;
  Vars& v = T->v;
  int s = vr_light::Selected(v);
  if (s < 0) s = 0;
  EL_Light_Buttons_Show(s);
  if (s != 0) {
    EL_On_Off_Show(v.light_state[s] != 0);
    if (T->light_colour.Value != v.light_color[s]) {
      T->light_colour.Value = v.light_color[s];
      T->light_colour.Adjust();
    }
  }
  if (s < int(*v.light_nb) && v.light_dir[s] != T->shown_dir) EL_Show_Direction(s);
  EL_Enable_Rule();
  // The tag count may have changed since the layout, so both counts bound the loop.
  for (int i = 0; i < T->preset_nb && i < int(*v.tag_nb); ++i) {
    Buttons& b = T->presets[i];
    const short pressed = short(i == int(*v.tag_cur) ? 1 : 0);
    if (b.Value != pressed) {
      b.Value = pressed;
      b.Adjust();
    }
    if ((b.Color.get() & 0xFFFFFFu) != (v.diffuse[i] & 0xFFFFFFu)) {
      b.Set_Color(static_cast<unsigned int>(v.diffuse[i]));
      b.Init(nullptr);
    }
  }
  const auto follow = [](Color_Edit& e, std::uint32_t value) {
    // Compares colours without their high byte, so that a difference there alone does not set the
    // editor up again on each draw.
    if ((e.Value & 0xFFFFFFu) == (value & 0xFFFFFFu)) return;
    e.Value = value;
    e.Init(nullptr);
  };
  int t = vr_light::Current_Tag(v);
  if (t >= 0) follow(T->ambient, v.ambient[t]);
  (void)vr_light::Geometry_Colour_Rule(v);
  // The tag is asked again after the rule has run, so diffuse, specular and shininess are read as
  // the rule left them.
  t = vr_light::Current_Tag(v);
  if (t >= 0) {
    follow(T->diffuse, v.diffuse[t]);
    follow(T->specular, v.specular[t]);
    if (T->shininess.Value != float(v.shininess[t])) {
      T->shininess.Value = float(v.shininess[t]);
      T->shininess.Adjust();
    }
  }

  T->box_ambient.Draw();
  T->ambient.Draw();
  T->box_diffuse.Draw();
  T->diffuse.Draw();
  T->box_specular.Draw();
  T->specular.Draw();
  T->shininess.Draw();
  T->box_presets.Draw();
  for (int i = 0; i < T->preset_nb; ++i) T->presets[i].Draw();
  T->box_lights.Draw();
  T->on_off.Clear(T->background);
  T->azimuth.Clear(T->background);
  T->elevation.Clear(T->background);
  T->on_off.Draw();
  for (int i = 0; i < T->light_nb; ++i) T->lights[i].Draw();
  T->elevation.Draw();
  T->azimuth.Draw();
  T->light_colour.Draw();
  return 1;
}

// Offers the click to one widget after another and stops at the first that takes it; a click that
// hits none still answers 1. An inactive on/off button takes the click without switching the
// light.
int EL_Click(Win_Handle, int event, int, int) {
  if (!EL_Ready()) return 0;
  if (EL_Material(event)) return 1;
  for (int i = 0; i < T->preset_nb; ++i)
    if (T->presets[i].Select(event) != 0) {
      EL_Press_Preset(i);
      return 1;
    }
  if (T->on_off.Select(event) != 0) {
    if (!EL_Inactive(T->on_off)) EL_Toggle_Light();
    return 1;
  }
  for (int j = 0; j < T->light_nb; ++j)
    if (T->lights[j].Select(event) != 0) {
      EL_Select_Light(j);
      return 1;
    }
  (void)EL_Light_Editors(event);
  return 1;
}

int EL_Key(Win_Handle, int, int, int) { return 0; }

int EL_Scroll(Win_Handle, int, int, int) { return 1; }

// Answers from the buttons are dropped, so moving over one does not press it, while the editors
// and sliders apply their values and so can be dragged.
int EL_Motion(Win_Handle, int event, int, int) {
  if (!EL_Ready()) return 0;
  (void)EL_Material(event);
  for (int i = 0; i < T->preset_nb; ++i) (void)T->presets[i].Select(event);
  (void)T->on_off.Select(event);
  for (int j = 0; j < T->light_nb; ++j) (void)T->lights[j].Select(event);
  (void)EL_Light_Editors(event);
  return 1;
}

void EL_Release() {
  delete T;
  T = nullptr;
}

}  // namespace

const Edit_Config_Page& Edit_Config_Light() {
  static const Edit_Config_Page page{EL_Enter, EL_Draw,   EL_Layout, EL_Click,
                                     EL_Key,   EL_Scroll, EL_Motion, EL_Release};
  return page;
}

namespace edit_config_light {

View Now() {
  if (T == nullptr) return {};
  return {&T->specular, &T->diffuse,    &T->ambient,       &T->light_colour, &T->shininess,
          &T->azimuth,  &T->elevation,  &T->on_off,        T->presets.get(), T->preset_nb,
          T->lights.get(), T->light_nb};
}

}  // namespace edit_config_light
