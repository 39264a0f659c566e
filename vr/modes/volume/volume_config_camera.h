// The "Camera" tab of the volume mode's desktop configuration window (its
// handlers: Edit_Config_Camera, the steps' config_camera_tab row), and what
// tests reach of it.
#pragma once

struct Edit_Config_Page;
class Texts;

// [any thread] The tab's handlers.
const Edit_Config_Page& Edit_Config_Camera();

namespace volume_config_camera {

// [gui thread] A folder typed into the tab's folder line and Enter: a
// trailing '/' added; a missing folder made when the user answers "Yes".
void Typed(const char* line);
// [gui thread] The folder line after the tab's first layout; NULL before.
const Texts* Folder_Line();

}  // namespace volume_config_camera
