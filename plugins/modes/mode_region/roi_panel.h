// The region-of-interest mode's panel: title, preview plane in a child
// window framed by four handles, three direction buttons, the slice slider
// and four step buttons; the preview's pictures (a GPU step, then the grey
// and label colours) and their drawing with the box over them; the plane
// in the 3D windows. Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/modes/mode_region/logic/roi_logic.h"
#include "plugins/tools/common/tool_frame.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"
#include "widgets/valuators.h"

class Vorlan_2D;

namespace roi_panel {

struct State {
  tool_frame::Panel P;
  std::uint8_t direction = 0;     // 0 "dir X-Y", 1 "dir X-Z", 2 "dir Z-Y"
  std::uint16_t slice = 0;        // the preview's index along the depth axis
  float slider_value = 0.0f;      // the slice slider, kept apart from its widget
  float slider_end = 0.0f;
  bool slider_on = false;
  roi::Handles handles;           // in units of the volume's largest dimension
  Buttons steps[4], directions[3];
  Sliders slider;
  Boxs frame;
  Valuators handle[4];            // horizontal min and max, vertical min and max
  Win_Handle preview = nullptr;   // the preview window, a child of the panel
  int preview_w = 0, preview_h = 0;
  bool created = false;
  std::vector<float> pre_gli;
  std::vector<std::uint8_t> pre_tag;
  std::vector<std::uint32_t> gli, tag;
};
State& Get();

// Defined by the mode: its update function and its open state.
int Update(std::uint64_t word);
bool Open();

int Height();
int Create(Win_Handle window, int width, int height);
int Resize(Win_Handle window, int width, int height);
bool Shown();
void Draw();
void Release();

void Show_Direction();
void Show_Step(int step);
void Show_Handles();
void Slider_Off();
void Slider_Range(int depth);
void Draw_Slider();

// The preview's pictures for the current plane; 1 when built.
int Build_Preview(Vorlan_2D* group);
// The preview with the box over it and its voxel count, in the preview window.
void Draw_Preview(const roi::Box& box);
// The preview plane in a 3D window (draw pass open).
void Draw_Plane(const roi::Box& box);

int Click(int flags);
int Motion(int flags);
int Scroll(int clicks);
int Key(int key);
const char* Help_Anchor();
void Leave();

}  // namespace roi_panel
