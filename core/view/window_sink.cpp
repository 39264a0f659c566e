/*
 * Supplies the sink that posts change masks to the main window and tells whether the calling
 * thread counts as the GUI thread.
 */
#include "core/view/window_sink.h"

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "support/utilcore/messages.h"

namespace {

int Post_To_Main_Window(Change_Channel channel, std::uint64_t mask) {
  // Without a main window a post would become a thread message nobody reads.
  if (hwnd == nullptr) return 0;
  const unsigned message = channel == Change_Channel::Update ? WM_VORLAN_UPDATE : WM_VORLAN_REDRAW;
  // The mask 0x100000002 travels as wparam 1 and lparam 2. Only a post answering 1 counts as
  // delivered.
  return Win_Post_Message(hwnd, message, Win_WParam(mask >> 32), Win_LParam(mask & 0xFFFFFFFFull)) == 1 ? 1 : 0;
}

bool On_Gui_Thread() { return Win_Backend_Name()[0] == '\0' || Win_Is_Gui_Thread() == 1; }

}  // namespace

Change_Sink Window_Change_Sink() { return Change_Sink{Post_To_Main_Window, On_Gui_Thread}; }
