#include "vr/modes/common/vr_report.h"

#include "platform/headset/headset.h"
#include "support/utilcore/messages.h"

namespace vr_report {

void Runtime_Failed(const char* operation) {
  Headset_Error_Info info{};
  ovr_GetLastErrorInfo(&info);
  info.text[sizeof info.text - 1] = '\0';
  // The box says why as well, when the runtime knows: its text (a scene
  // line refused, a runtime not installed) is what the user can act on.
  if (info.text[0] != '\0') {
    Error_Fct(hwnd, Level_Error, STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Failed in %s\n%s", operation, info.text);
  } else {
    Error_Fct(hwnd, Level_Error, STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Failed in %s", operation);
  }
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Failed in %s", operation);
  Error_Fct(hwnd, Level_Warning, "%d: %s", info.result, info.text);
}

}  // namespace vr_report
