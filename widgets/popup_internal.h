// The pop-up dialog's own state and its window; not part of the kit's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/win_types.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/popup.h"
#include "widgets/texts.h"

namespace popup_internal {

// One pop-up: its texts (copied at the call) and its widgets.
struct Dialog {
  std::string title;
  std::string caption;
  std::string text;
  std::vector<std::string> choices;  // at most PopUp_Choices_Max
  std::uint32_t kind_color = 0;      // packed 0x00BBGGRR
  Boxs background;
  Texts area;
  Buttons buttons[PopUp_Choices_Max];
  int wheel = 0;       // wheel units not used yet
  int result = -1;
  bool done = false;
  Win_Handle window = nullptr;
};

// [any thread] The kind colour of a title: yellow for "warni...", red for
// "error..." (any case), else grey.
std::uint32_t Kind_Color(const char* title);

// [any thread] The button colour of a choice: khaki (200, 200, 100) for
// "cance..." (any case), else (0, 0, 0), the buttons' default grey.
Colors Choice_Color(const char* choice);

// [gui thread] Creates the dialog's window with a client area of about
// width × height pixels (0 or less: 300 × 150), runs its modal loop and
// answers the pressed index or -1.
int Run(Dialog& dialog, int width, int height);

// [gui thread] The window of the innermost pop-up on screen, or NULL.
Win_Handle Shown_Window();
// [gui thread] The innermost pop-up on screen (NULL when none) and how
// many are on screen, nested ones included: for tests.
Dialog* Shown_Dialog();
int Shown_Count();

}  // namespace popup_internal
