// The "Camera" page of the volume mode's headset menu: where pictures go,
// their format and size, what they show, the zoom, and the camera itself.
//
// Threads: the drawing thread, with the headset's GL context current.
#include <cmath>
#include <cstdint>
#include <string>

#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_camera_texts.h"
#include "vr/modes/volume/volume_tool_pages.h"
#include "vr/modes/volume/volume_state.h"

namespace {

namespace texts = volume_camera_texts;
constexpr int Cam_Page_Height = 315;
constexpr float Cam_Scroll_Dead = 0.05f;
constexpr float Cam_Drag_Off_Panel = 4.0f;
constexpr std::int32_t Cam_Style_Box = 0x1212, Cam_Style_Button = 0x1100, Cam_Style_Slider = 0x1100;

// The page's widgets, the zoom drag and the window handle. The choices themselves live in
// volume_vr::Set: Cam_Hit writes only there, and Cam_Draw brings the widgets into line with it.
struct Cam_Page_State {
  VR_Boxs path_box, format_box, size_box, display_box, camera_box;
  VR_Labels path_label;
  VR_Buttons format[3], size[4], room, tools, off, on;
  VR_Valuators zoom;
  bool drag = false;
  Win_Handle window = nullptr;
};

// Made at the first call and kept until the process ends, so references and pointers to its
// widgets stay valid between sessions.
Cam_Page_State& Cam() {
  static Cam_Page_State state;
  return state;
}

void Cam_Place(VR_Tools& t, int x, int y, int w, int h, std::int32_t style, int font) {
  VR_Page_Place(&t, x, y, w, h, 2, style, font);
}

void Cam_Set(VR_Buttons& b, bool on) {
  const std::int16_t v = on ? 1 : 0;
  // Cam_Show_Settings runs in each frame; without this test each button would be adjusted each
  // time.
  if (b.Value == v) return;
  b.Value = v;
  b.Adjust();
}

// The buttons as the settings are (scripts and the desktop tab change them).
void Cam_Show_Settings() {
  Cam_Page_State& st = Cam();
  const volume_vr::Settings& set = volume_vr::Set;
  for (int i = 0; i < 3; ++i) Cam_Set(st.format[i], volume_camera::Format_Index() == i);
  // Sizes are told apart by width alone. A width set elsewhere that is not in the table leaves all
  // four buttons up.
  for (int i = 0; i < 4; ++i) Cam_Set(st.size[i], set.camera_width == volume_camera::Sizes[i].width);
  Cam_Set(st.room, (set.camera_flags & volume_vr::Camera_Room) != 0);
  Cam_Set(st.tools, (set.camera_flags & volume_vr::Camera_Tools) != 0);
  // On and off are read from the same bit, so exactly one of the two is pressed.
  Cam_Set(st.on, (set.camera_flags & volume_vr::Camera_On) != 0);
  Cam_Set(st.off, (set.camera_flags & volume_vr::Camera_On) == 0);
}

// Writes folder and base name into the label. Cam_Draw does not repeat this, so the text is
// renewed at a layout and whenever the page is entered.
void Cam_Path_Label() {
  Cam_Page_State& st = Cam();
  (void)st.path_label.Set_Name(texts::Path_Label, volume_camera::Folder().c_str(),
                               volume_camera::Base_Name().c_str());
  st.path_label.Init(st.window);
}

const char* Cam_Name() { return texts::Page_Name; }
int Cam_Enter(int) {
  Cam_Path_Label();
  return 1;
}
int Cam_Leave(int) { return 1; }

int Cam_Layout(Vorlan_Window* window, int width) {
  Cam_Page_State& st = Cam();
  // The handle is stored first because the helpers below and Cam_Path_Label initialise their
  // widgets with it.
  st.window = VR_Board_Handle(window);
  auto box = [&](VR_Boxs& b, const char* caption, int y, int h) {
    Cam_Place(b, 0, y, width, h, Cam_Style_Box, 16);
    (void)b.Set_Name("%s", caption);
    b.Init(st.window);
  };
  auto button = [&](VR_Buttons& b, const char* caption, int x, int y, int w) {
    Cam_Place(b, x, y, w, 30, Cam_Style_Button, 16);
    (void)b.Set_Name("%s", caption);
    b.Init(st.window);
  };
  box(st.path_box, texts::File_Path, 265, 50);
  Cam_Place(st.path_label, 7, 272, width - 14, 20, 0, 16);
  Cam_Path_Label();
  box(st.format_box, texts::File_Format_Box, 205, 55);
  // Two outer margins and two gaps of 7 make the 28. At width 580 a button is 552 / 3 = 184 wide,
  // and the three start at 7, 198 and 389.
  const int third = (width - 28) / 3;
  for (int i = 0; i < 3; ++i) button(st.format[i], volume_camera::Formats[i].label, 7 + i * (third + 7), 212, third);
  box(st.size_box, texts::File_Resolution, 145, 55);
  // Here there are three gaps, hence 35: at width 580 each button is 545 / 4 = 136 wide and the
  // last ends at 572.
  const int quarter = (width - 35) / 4;
  for (int i = 0; i < 4; ++i) button(st.size[i], volume_camera::Sizes[i].label, 7 + i * (quarter + 7), 152, quarter);
  box(st.display_box, texts::Display_Options, 85, 55);
  const int half = (width - 21) / 2;
  button(st.room, texts::Show_Room, 7, 92, half);
  button(st.tools, texts::Show_Tools, 14 + half, 92, half);
  Cam_Place(st.zoom, 7, 55, width - 14, 15, Cam_Style_Slider, 16);
  (void)st.zoom.Set_Name("%s", texts::Zoom);
  st.zoom.Min = volume_camera::Fov_Min;
  st.zoom.Max = volume_camera::Fov_Max;
  st.zoom.Format = texts::Zoom_Format;
  // Range, format and value are all in place before Init, so the slider starts out showing the
  // current zoom.
  st.zoom.Value = volume_vr::Set.camera_fov;
  st.zoom.Init(st.window);
  box(st.camera_box, texts::Camera_Box, 0, 45);
  button(st.off, texts::Disable, 7, 7, half);
  button(st.on, texts::On, 14 + half, 7, half);
  Cam_Show_Settings();
  return 1;
}

int Cam_Draw() {
  Cam_Page_State& st = Cam();
  // Cam_Zoom_To changes only the setting. This is where the slider takes over the limited value,
  // and also one set by a script.
  if (st.zoom.Value != volume_vr::Set.camera_fov) {
    st.zoom.Value = volume_vr::Set.camera_fov;
    st.zoom.Adjust();
  }
  Cam_Show_Settings();
  for (VR_Boxs* b : {&st.path_box, &st.format_box, &st.size_box, &st.display_box, &st.camera_box}) b->Draw();
  st.path_label.Draw();
  for (VR_Buttons& b : st.format) b.Draw();
  for (VR_Buttons& b : st.size) b.Draw();
  for (VR_Buttons* b : {&st.room, &st.tools, &st.off, &st.on}) b->Draw();
  st.zoom.Draw();
  return 1;
}

void Cam_Deselect_All() {
  Cam_Page_State& st = Cam();
  for (VR_Buttons& b : st.format) b.Deselect();
  for (VR_Buttons& b : st.size) b.Deselect();
  for (VR_Buttons* b : {&st.room, &st.tools, &st.off, &st.on}) b->Deselect();
  st.zoom.Deselect();
}

int Cam_Deselect(int) {
  Cam_Deselect_All();
  return 1;
}

float Cam_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

void Cam_Zoom_To(float value) {
  // The lower limit is applied first. As fmax ignores a NaN, a value that is not a number becomes
  // Fov_Min instead of reaching the setting.
  volume_vr::Set.camera_fov = std::fmin(volume_camera::Fov_Max, std::fmax(volume_camera::Fov_Min, value));
}

// Handles one frame of the ray at (u, v). The answer is 1 when a control is under the ray or a
// zoom drag is running, and 0 off the page or between the controls.
int Cam_Hit(float u, float v, int flags, float held, float scroll) {
  Cam_Page_State& st = Cam();
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  // A drag ends only when the trigger is fully released and the stick rests. The selection is
  // cleared just at that moment, not in each idle frame.
  if (held == 0.0f && std::fabs(scroll) < Cam_Scroll_Dead) {
    if (st.drag) Cam_Deselect_All();
    st.drag = false;
  }
  if (st.drag) {
    if (!on_panel) VR_Ray_Set_Distance(Cam_Drag_Off_Panel);
    // Only u counts during a drag, so the zoom goes on following the ray above or below the
    // slider.
    if (st.zoom.Is_Select(u) != 0) {
      // A trigger held at half travel or less keeps the drag without moving the zoom; the stick
      // can still move it.
      if (held > 0.5f)
        Cam_Zoom_To(st.zoom.Read());
      else if (std::fabs(scroll) >= Cam_Scroll_Dead)
        Cam_Zoom_To(st.zoom.Scroll(scroll));
    }
    return 1;
  }
  if (!on_panel) return 0;
  // Hovering also ends the call here with 1. A trigger that was already held when the ray arrived
  // does not grab the slider; that takes a click or the stick.
  if (st.zoom.Select(click, u, v) != 0) {
    if (click != 0) {
      st.drag = true;
      Cam_Zoom_To(st.zoom.Read());
    } else if (std::fabs(scroll) > Cam_Scroll_Dead) {
      st.drag = true;
      Cam_Zoom_To(st.zoom.Scroll(scroll));
    }
    return 1;
  }
  volume_vr::Settings& set = volume_vr::Set;
  for (int i = 0; i < 3; ++i)
    if (st.format[i].Select(click, u, v) != 0) {
      // The index into volume_camera::Formats is what gets stored. The button itself changes at
      // the next Cam_Draw.
      if (click != 0) set.camera_format = std::uint8_t(i);
      return 1;
    }
  for (int i = 0; i < 4; ++i)
    if (st.size[i].Select(click, u, v) != 0) {
      if (click != 0) {
        // Width and height are set as a pair from one table row, since the page recognises the
        // chosen size by its width only.
        set.camera_width = volume_camera::Sizes[i].width;
        set.camera_height = volume_camera::Sizes[i].height;
      }
      return 1;
    }
  struct Cam_Toggle {
    VR_Buttons* button;
    std::uint16_t bit;
  };
  for (const Cam_Toggle& t : {Cam_Toggle{&st.room, volume_vr::Camera_Room}, Cam_Toggle{&st.tools, volume_vr::Camera_Tools}})
    if (t.button->Select(click, u, v) != 0) {
      // Each click flips the one bit and leaves the others alone: a second click on the same
      // button restores the first state.
      if (click != 0) set.camera_flags = std::uint16_t(set.camera_flags ^ t.bit);
      return 1;
    }
  if (st.on.Select(click, u, v) != 0) {
    if (click != 0) set.camera_flags = std::uint16_t(set.camera_flags | volume_vr::Camera_On);
    return 1;
  }
  if (st.off.Select(click, u, v) != 0) {
    if (click != 0) {
      set.camera_flags = std::uint16_t(set.camera_flags & ~volume_vr::Camera_On);
      // Switching off also calls Put_Down, and does so again when the camera was off already.
      volume_camera::Put_Down();
    }
    return 1;
  }
  return 0;
}

int Cam_Scene_Action(int, float, float) { return 0; }
int Cam_Height() { return Cam_Page_Height; }

}  // namespace

const VR_Page& VR_Page_Camera() {
  // The list stops before the release entry that the "Volume" page fills, as the widgets here are
  // static and not deleted.
  static const VR_Page page{Cam_Name,   Cam_Enter, Cam_Leave, Cam_Layout,       Cam_Draw,
                            Cam_Deselect, Cam_Ray_Distance, Cam_Hit, Cam_Scene_Action, Cam_Height};
  return page;
}

namespace volume_pages {
// Hands out pointers to the live widgets. They are never NULL, but before the first layout the
// widgets have no place or text.
Camera_Page_View Camera_Now() {
  Cam_Page_State& st = Cam();
  Camera_Page_View v;
  v.format = st.format;
  v.size = st.size;
  v.room = &st.room;
  v.tools = &st.tools;
  v.off = &st.off;
  v.on = &st.on;
  v.zoom = &st.zoom;
  v.path = &st.path_label;
  return v;
}
}  // namespace volume_pages
