// The "GLI path selection" dialog of the GLI save: how many frames go, the
// choice between one sub-folder per database level and one folder for all,
// and the target folder, typed or picked with the folder button; Save or
// Cancel. Built with the widget kit, laid out with the interface metrics.
//
// A typed folder is taken when Enter is pressed and again on Save; one that
// does not exist is offered to be created (a question through Model_Ask),
// and the previous target comes back when the answer is No or the creation
// fails. Save ends the dialog only with an existing target.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/win_types.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/check_lists.h"
#include "widgets/texts.h"

namespace gli_dialog {

enum : int { Result_None = 0, Result_Save = 1, Result_Cancel = 2 };

// [gui thread] Shows the dialog modal to the active window for `count`
// frames. *option (0 one sub-folder per level, 1 all in one folder) and
// *target (a folder, '/' at its end) are its starting values and receive
// the chosen ones on Save. Answers 1 Save, 2 Cancel (or closed), 0 when the
// dialog cannot be made (no window layer, or not the GUI thread).
int Write_Dialog_GLI_Path(int count, std::uint8_t* option, std::string* target);

// The window class of the dialog.
inline constexpr char Class_Name[] = "Vorlan_GLI_Path";

// The dialog on screen: its window's user data, so tests find the widgets
// they click. Coordinates of the widgets are the kit's (y up from the
// client area's bottom).
struct Dialog {
  int count = 0;
  std::uint8_t option = 0;
  std::string target;   // the folder Save takes, '/' at its end
  std::string heading;  // " Saving %d frames as DICOM images."
  Boxs background;
  Boxs title;
  CheckLists options;
  Boxs path_box;
  Texts path;
  Boxs folder;  // the folder button: a box with the folder picture
  Buttons save;
  Buttons cancel;
  Tools* pressed = nullptr;  // the button pressed and not yet released
  int result = Result_Cancel;
  bool done = false;
  Win_Handle window = nullptr;
};

}  // namespace gli_dialog
