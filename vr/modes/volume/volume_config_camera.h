// The "Camera" tab of the volume mode's desktop configuration window (its
// handlers: Edit_Config_Camera, the steps' config_camera_tab row), and what
// tests reach of it.
#pragma once

struct Edit_Config_Page;
class Buttons;
class Texts;
class Valuators;

// [any thread] The tab's handlers.
const Edit_Config_Page& Edit_Config_Camera();

namespace volume_config_camera {

// [gui thread] A folder typed into the tab's folder line and Enter: a
// trailing '/' added; a missing folder made when the user answers "Yes".
void Typed(const char* line);
// [gui thread] The tab's widgets after its first layout; NULL before.
struct View {
  Texts* folder_line = nullptr;
  Buttons* folder_button = nullptr;
  Buttons* format = nullptr;  // three
  Buttons* size = nullptr;    // four
  Buttons* show = nullptr;    // "Show Room", "Show Tools"
  Buttons* camera = nullptr;  // "Disable", "Enable"
  Valuators* zoom = nullptr;
};
View Now();

}  // namespace volume_config_camera
