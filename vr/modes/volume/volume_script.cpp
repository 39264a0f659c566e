// The "VR:" command words of the volume mode (the measuring tools and the
// virtual camera) and the state lines it writes. A line of its own words
// answers 1: the host reports a line nobody took as a mistake. The help and
// every other line answer 0, so the sculpting mode, which shares the word,
// sees them too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_texts.h"

namespace {

using module_words::Sub_Is;
using volume_vr::Set;

// An argument without its quotes ("" when missing).
std::string Volume_Script_Arg(int nb_arg, char** args, int i) {
  std::string text = i < nb_arg && args[i] != nullptr ? args[i] : "";
  return Str_Strip_Quotes(text.data());
}

void Volume_Script_Flag(std::uint16_t* word, std::uint16_t bit, bool on) {
  *word = std::uint16_t(on ? *word | bit : *word & ~bit);
}

// A text setting; one that does not fit is refused (a cut path would name
// another folder).
void Volume_Script_Text(char* field, int size, const std::string& value, const char* too_long) {
  if (value.size() >= std::size_t(size)) {
    Error_Fct(hwnd, Level_Warning, too_long, size - 1);
    return;
  }
  std::memcpy(field, value.c_str(), value.size() + 1);
}

// 1 when the line named a camera setting (taken, or refused with its own
// warning); 0 for any other word.
int Volume_Script_Camera(int nb_arg, char** args) {
  const std::string a = Volume_Script_Arg(nb_arg, args, 1);
  const char* arg = a.c_str();
  if (Sub_Is(arg, "on", 2)) {
    Volume_Script_Flag(&Set.camera_flags, volume_vr::Camera_On, true);
  } else if (Sub_Is(arg, "off", 2)) {
    Volume_Script_Flag(&Set.camera_flags, volume_vr::Camera_On, false);
  } else if (Sub_Is(arg, "path", 2)) {
    // The pictures' names are appended to the folder: it gets its '/'.
    if (!volume_camera::Folder_Set(Volume_Script_Arg(nb_arg, args, 2).c_str()))
      Error_Fct(hwnd, Level_Warning, volume_texts::Camera_Dir_Long, volume_vr::Camera_Dir_Size - 1);
  } else if (Sub_Is(arg, "name", 2)) {
    Volume_Script_Text(Set.camera_name, volume_vr::Camera_Name_Size, Volume_Script_Arg(nb_arg, args, 2),
                       volume_texts::Camera_Name_Long);
  } else if (Sub_Is(arg, "fov", 2)) {
    Set.camera_fov = float(std::atof(Volume_Script_Arg(nb_arg, args, 2).c_str()));
  } else if (Sub_Is(arg, "res", 2)) {
    // Both numbers or nothing: a missing height is not made up.
    if (nb_arg < 4 || args[2] == nullptr || args[3] == nullptr) {
      Error_Fct(hwnd, Level_Warning, volume_texts::Camera_Res_Short);
      return 1;
    }
    Set.camera_width = std::uint16_t(std::atoi(args[2]));
    Set.camera_height = std::uint16_t(std::atoi(args[3]));
  } else if (Sub_Is(arg, "room", 2)) {
    Volume_Script_Flag(&Set.camera_flags, volume_vr::Camera_Room,
                       Sub_Is(Volume_Script_Arg(nb_arg, args, 2).c_str(), "on", 2));
  } else if (Sub_Is(arg, "tools", 2)) {
    Volume_Script_Flag(&Set.camera_flags, volume_vr::Camera_Tools,
                       Sub_Is(Volume_Script_Arg(nb_arg, args, 2).c_str(), "on", 2));
  } else {
    return 0;
  }
  return 1;
}

const char* On_Off(bool on) { return on ? "on" : "off"; }

}  // namespace

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(volume_texts::Help);
    return 0;
  }
  const char* word = args[0];
  if (Sub_Is(word, "measure", 3)) {
    const std::string a = Volume_Script_Arg(nb_arg, args, 1);
    const bool on = Sub_Is(a.c_str(), "on", 2), off = Sub_Is(a.c_str(), "off", 2);
    if (on || off) Volume_Script_Flag(&Set.measure_flags, volume_vr::Measure_On, on);
    return on || off ? 1 : 0;
  }
  if (Sub_Is(word, "camera", 3)) return Volume_Script_Camera(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const bool measure = (Set.measure_flags & volume_vr::Measure_On) == 0;
  const bool camera = (Set.camera_flags & volume_vr::Camera_On) == 0;
  const bool fov = Set.camera_fov != 45.0f;
  // Either size saved: a height alone would otherwise be lost.
  const bool res = Set.camera_width != 1536 || Set.camera_height != 1024;
  const bool dir = std::strcmp(Set.camera_dir, Kest_Scratch_Dir) != 0;
  const bool name = std::strcmp(Set.camera_name, volume_texts::Camera_Name) != 0;
  const bool room = (Set.camera_flags & volume_vr::Camera_Room) == 0;
  const bool tools = (Set.camera_flags & volume_vr::Camera_Tools) == 0;
  if (!(measure || camera || fov || res || dir || name || room || tools)) return -1;
  if (file == nullptr) return 1;
  if (measure)
    std::fprintf(file, "; --- Enable/disable measurement tools ---\n; VR: measure (on|off) \nVR: measure %s\n\n",
                 On_Off((Set.measure_flags & volume_vr::Measure_On) != 0));
  if (camera)
    std::fprintf(file, "; --- Enable/disable camera ---\n; VR: camera (on|off) \nVR: camera %s\n\n",
                 On_Off((Set.camera_flags & volume_vr::Camera_On) != 0));
  if (fov)
    std::fprintf(file, "; --- The camera FoV ---\n; VR: Camera FoV value (10 < value < 120)\nVR: Camera FoV %.0f\n\n",
                 double(Set.camera_fov));
  if (res)
    std::fprintf(file, "; --- The camera Res ---\n; VR: Camera resolution x y\nVR: Camera resolution %d %d\n\n",
                 int(Set.camera_width), int(Set.camera_height));
  if (dir)
    std::fprintf(file, "; --- The camera Path ---\n; VR: Camera path dir\nVR: Camera path \"%s\"\n\n", Set.camera_dir);
  if (name)
    std::fprintf(file, "; --- The camera file name ---\n; VR: Camera name file_name\nVR: Camera name \"%s\"\n\n",
                 Set.camera_name);
  if (room)
    std::fprintf(file, "; --- The camera room display option ---\n; VR: camera room (on|off) \nVR: camera room %s\n\n",
                 On_Off(false));
  if (tools)
    std::fprintf(file,
                 "; --- The camera tools display option ---\n; VR: camera tools (on|off) \nVR: camera tools %s\n\n",
                 On_Off(false));
  return 1;
}
