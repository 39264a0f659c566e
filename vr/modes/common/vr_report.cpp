#include "vr/modes/common/vr_report.h"

#include "platform/headset/headset.h"
#include "support/utilcore/messages.h"

namespace vr_report {

void Runtime_Failed(const char* operation) {
  Headset_Error_Info info{};
  ovr_GetLastErrorInfo(&info);
  Error_Fct(hwnd, Level_Error, STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Failed in %s", operation);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Failed in %s", operation);
  Error_Fct(hwnd, Level_Warning, "%d: %s", info.result, info.text);
}

}  // namespace vr_report
