// The window with its widgets: construction and destruction.
#include "core/view/vorlan_window.h"

#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr int kTraceLevel = 17;
bool Tracing() { return Flag_Trace >= 7; }

Window_Record* Record_Of(Vorlan_Window* window) { return window; }

}  // namespace

Vorlan_Window::Vorlan_Window() {
  Window_Record_Install(&Record_Of);
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, view_texts::In_Vorlan_Window_Vorlan_Window);
}

Vorlan_Window::~Vorlan_Window() {
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, view_texts::In_Vorlan_Window_Destroy_Vorlan_Window, Name_Get());
  VORLAN_CHECK(this, Vorlan_Family::Window, "Vorlan_Window::Destructor");
  // The widgets go with the members, last declared first: image box,
  // vertical scroll, horizontal scroll, frame box; then the record.
}
