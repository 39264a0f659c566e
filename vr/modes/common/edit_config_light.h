// The configuration window's "Light" tab (its handlers: Edit_Config_Light,
// one entry of Edit_Config_Page_Table). What tests reach of it.
#pragma once

struct Edit_Config_Page;
class Buttons;
class Color_Edit;
class Valuators;

// [any thread] The tab's handlers.
const Edit_Config_Page& Edit_Config_Light();

namespace edit_config_light {

// [gui thread] The tab's widgets after its first layout; NULL before.
struct View {
  Color_Edit* specular = nullptr;
  Color_Edit* diffuse = nullptr;
  Color_Edit* ambient = nullptr;
  Color_Edit* light_colour = nullptr;
  Valuators* shininess = nullptr;
  Valuators* azimuth = nullptr;
  Valuators* elevation = nullptr;
  Buttons* on_off = nullptr;
  Buttons* presets = nullptr;  // `preset_nb` of them
  int preset_nb = 0;
  Buttons* lights = nullptr;   // `light_nb` of them
  int light_nb = 0;
};
View Now();

}  // namespace edit_config_light
