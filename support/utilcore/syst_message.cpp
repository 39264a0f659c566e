/*
 * Turns window message numbers into readable trace lines. A constant table maps known numbers to
 * names, and Syst_Message_Name searches it without touching any shared state. SystMessage_Stool
 * asks for the name first and, when there is none, sorts the number into the application range,
 * the user range or the rest. Each outcome picks its own text, and Error_Fct receives the
 * arguments that go with it.
 */
#include "support/utilcore/syst_message.h"

#include <cstdio>

#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace {

struct Message_Name {
  unsigned number;
  const char* name;
};

// Start of the user range, which runs up to WM_App - 1; the names in the table all lie below it,
// so a lookup never hides a private number.
constexpr unsigned WM_User = 0x0400;
// Start of the application range, which ends at 0xBFFF.
constexpr unsigned WM_App = 0x8000;

// Sorted by number.
constexpr Message_Name Names[] = {
    {0x0000, "WM_NULL"},
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},
    {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},
    {0x0008, "WM_KILLFOCUS"},
    {0x000A, "WM_ENABLE"},
    {0x000B, "WM_SETREDRAW"},
    {0x000C, "WM_SETTEXT"},
    {0x000D, "WM_GETTEXT"},
    {0x000E, "WM_GETTEXTLENGTH"},
    {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"},
    {0x0011, "WM_QUERYENDSESSION"},
    {0x0012, "WM_QUIT"},
    {0x0014, "WM_ERASEBKGND"},
    {0x0015, "WM_SYSCOLORCHANGE"},
    {0x0018, "WM_SHOWWINDOW"},
    {0x001C, "WM_ACTIVATEAPP"},
    {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"},
    {0x0024, "WM_GETMINMAXINFO"},
    {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"},
    {0x004E, "WM_NOTIFY"},
    {0x007F, "WM_GETICON"},
    {0x0080, "WM_SETICON"},
    {0x0081, "WM_NCCREATE"},
    {0x0082, "WM_NCDESTROY"},
    {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"},
    {0x0086, "WM_NCACTIVATE"},
    {0x0087, "WM_GETDLGCODE"},
    {0x00A0, "WM_NCMOUSEMOVE"},
    {0x00A1, "WM_NCLBUTTONDOWN"},
    {0x00A2, "WM_NCLBUTTONUP"},
    {0x00A3, "WM_NCLBUTTONDBLCLK"},
    {0x0100, "WM_KEYDOWN"},
    {0x0101, "WM_KEYUP"},
    {0x0102, "WM_CHAR"},
    {0x0103, "WM_DEADCHAR"},
    {0x0104, "WM_SYSKEYDOWN"},
    {0x0105, "WM_SYSKEYUP"},
    {0x0106, "WM_SYSCHAR"},
    {0x0110, "WM_INITDIALOG"},
    {0x0111, "WM_COMMAND"},
    {0x0112, "WM_SYSCOMMAND"},
    {0x0113, "WM_TIMER"},
    {0x0114, "WM_HSCROLL"},
    {0x0115, "WM_VSCROLL"},
    {0x0116, "WM_INITMENU"},
    {0x0117, "WM_INITMENUPOPUP"},
    {0x011F, "WM_MENUSELECT"},
    {0x0121, "WM_ENTERIDLE"},
    {0x0200, "WM_MOUSEMOVE"},
    {0x0201, "WM_LBUTTONDOWN"},
    {0x0202, "WM_LBUTTONUP"},
    {0x0203, "WM_LBUTTONDBLCLK"},
    {0x0204, "WM_RBUTTONDOWN"},
    {0x0205, "WM_RBUTTONUP"},
    {0x0206, "WM_RBUTTONDBLCLK"},
    {0x0207, "WM_MBUTTONDOWN"},
    {0x0208, "WM_MBUTTONUP"},
    {0x0209, "WM_MBUTTONDBLCLK"},
    {0x020A, "WM_MOUSEWHEEL"},
    {0x020E, "WM_MOUSEHWHEEL"},
    {0x0210, "WM_PARENTNOTIFY"},
    {0x0211, "WM_ENTERMENULOOP"},
    {0x0212, "WM_EXITMENULOOP"},
    {0x0214, "WM_SIZING"},
    {0x0215, "WM_CAPTURECHANGED"},
    {0x0216, "WM_MOVING"},
    {0x0231, "WM_ENTERSIZEMOVE"},
    {0x0232, "WM_EXITSIZEMOVE"},
    {0x0233, "WM_DROPFILES"},
    {0x0240, "WM_TOUCH"},
    {0x0245, "WM_POINTERUPDATE"},
    {0x0246, "WM_POINTERDOWN"},
    {0x0247, "WM_POINTERUP"},
    {0x0281, "WM_IME_SETCONTEXT"},
    {0x0282, "WM_IME_NOTIFY"},
    {0x02A1, "WM_MOUSEHOVER"},
    {0x02A3, "WM_MOUSELEAVE"},
};

}  // namespace

// Walks the table from the front and stops at the first equal number. The search does not depend
// on the sort order, but a number entered twice would only ever show its first name.
const char* Syst_Message_Name(unsigned message) {
  for (const Message_Name& n : Names)
    if (n.number == message) return n.name;
  return nullptr;
}

void SystMessage_Stool(int level, const char* label, Win_Handle window, unsigned message) {
  if (label == nullptr) label = "";
  const void* handle = window;
  // The raw number is passed along with the name, so the trace line can show both.
  if (const char* name = Syst_Message_Name(message)) {
    Error_Fct(window, level, utilcore_texts::Message_Named, label, name, message, handle);
  } else if (message >= WM_App && message <= 0xBFFF) {
    // The offset from the start of the range is what gets shown: 0x8003 is passed as 3, followed
    // by the full number.
    Error_Fct(window, level, utilcore_texts::Message_WM_App, label, message - WM_App, message, handle);
  } else if (message >= WM_User && message < WM_App) {
    // The upper bound matters here: numbers above 0xBFFF fail the previous test and would
    // otherwise be shown as large user offsets. 0x0405 gives offset 5.
    Error_Fct(window, level, utilcore_texts::Message_WM_User, label, message - WM_User, message, handle);
  } else {
    // Reached by unnamed numbers below 0x0400 and by those above 0xBFFF. This text takes one
    // argument fewer than the others, as there is neither a name nor an offset.
    Error_Fct(window, level, utilcore_texts::Message_Other, label, message, handle);
  }
}
