/*
 * Turns pen and touch messages into one shared pen state and one shared two-finger gesture. The
 * first call that needs the system binds its entry points by name, and a decoder whose entry
 * points are missing returns 0. Touch frames first update four contact slots, which persist
 * between messages; the gesture then comes from comparing the previous and current positions of
 * slot 0 and one other occupied slot. Installing another pointer system clears the binding and the
 * slots, but not the last pen state or gesture.
 */
#include "core/model/pen_touch.h"

#include <cmath>
#include <cstring>

#include "core/model/model_texts.h"
#include "support/utilcore/messages.h"

namespace {

std::uint32_t No_Digitizer() { return 0; }

// The zero metric makes Fct_Pointer_Bind stop before it needs the two null entries.
const Pointer_System Default_System = {No_Digitizer, nullptr, nullptr};
const Pointer_System* System = &Default_System;

bool Bound = false;
Get_Pointer_Type_Fct Get_Pointer_Type = nullptr;
Get_Pointer_Info_Fct Get_Pointer_Info = nullptr;
Get_Pointer_Pen_Info_Fct Get_Pointer_Pen_Info = nullptr;
Register_Touch_Window_Fct Register_Touch_Window = nullptr;
Get_Touch_Input_Info_Fct Get_Touch_Input_Info = nullptr;
Close_Touch_Input_Handle_Fct Close_Touch_Input_Handle = nullptr;

Pen_State Pen;
Touch_Slot Slots[4];
Touch_Gesture Gesture;

constexpr int kMaxInputs = 64;

void* Find(const char* name) {
  void* f = System->Symbol != nullptr ? System->Symbol(name) : nullptr;
  if (f != nullptr)
    Error_Fct(hwnd, Level_Report, model_texts::Found_Function, Style_Blue, name);
  else
    Error_Fct(hwnd, Level_Report, model_texts::Failed_To_Register, name);
  return f;
}

// Copies the bits of an object pointer into a function pointer, since standard C++ does not
// guarantee a direct cast between the two; the assertion requires equal sizes.
template <typename F>
F As(void* p) {
  F f;
  static_assert(sizeof f == sizeof p);
  std::memcpy(&f, &p, sizeof f);
  return f;
}

void Bind_Once() {
  if (!Bound) Fct_Pointer_Bind();
}

// Previous and current start out equal, so a contact that has just landed adds no movement of its
// own.
void Slot_Fill(Touch_Slot& s, const Touch_Input& in) {
  s.state = 1;
  s.id = in.id;
  s.prev_x = s.cur_x = in.x;
  s.prev_y = s.cur_y = in.y;
}

}  // namespace

void Fct_Pointer_System_Set(const Pointer_System* system) {
  // Only the pointer is kept, so the caller's Pointer_System must stay alive for as long as it is
  // installed.
  System = system != nullptr ? system : &Default_System;
  Bound = false;
  Get_Pointer_Type = nullptr;
  Get_Pointer_Info = nullptr;
  Get_Pointer_Pen_Info = nullptr;
  Register_Touch_Window = nullptr;
  Get_Touch_Input_Info = nullptr;
  Close_Touch_Input_Handle = nullptr;
  for (Touch_Slot& s : Slots) s = Touch_Slot{};
}

void Fct_Pointer_Bind() {
  // Set before any check, so a failed bind is not retried at each message; only
  // Fct_Pointer_System_Set allows another attempt through Bind_Once.
  Bound = true;
  Error_Fct(hwnd, Level_Report, "%s", "");
  Error_Fct(hwnd, Level_Report, model_texts::Looking_Touch_Input_Devices, Style_Bold, Style_Black);
  const std::uint32_t metric = System->Digitizer_Metric != nullptr ? System->Digitizer_Metric() : 0;
  Error_Fct(hwnd, Level_Report, model_texts::System_Metrics_DIGITIZER, metric);
  if ((metric & DIGITIZER_READY) == 0) {
    Error_Fct(hwnd, Level_Report, model_texts::System_Does_Not_Support_Pen_Or);
  } else if (System->Module_Open == nullptr || System->Module_Open() == 0) {
    Error_Fct(hwnd, Level_Report, model_texts::GetModuleHandleEx_Failed);
  } else {
    Get_Pointer_Type = As<Get_Pointer_Type_Fct>(Find("GetPointerType"));
    Get_Pointer_Info = As<Get_Pointer_Info_Fct>(Find("GetPointerInfo"));
    Get_Pointer_Pen_Info = As<Get_Pointer_Pen_Info_Fct>(Find("GetPointerPenInfo"));
    Register_Touch_Window = As<Register_Touch_Window_Fct>(Find("RegisterTouchWindow"));
    Get_Touch_Input_Info = As<Get_Touch_Input_Info_Fct>(Find("GetTouchInputInfo"));
    Close_Touch_Input_Handle = As<Close_Touch_Input_Handle_Fct>(Find("CloseTouchInputHandle"));
  }
  Error_Fct(hwnd, Level_Report, model_texts::Done, Style_Bold, Style_Black);
  Error_Fct(hwnd, Level_Report, "%s", "");
}

void Fct_RegisterTouchWindow(Win_Handle window) {
  Bind_Once();
  if (Register_Touch_Window != nullptr) (void)Register_Touch_Window(window, 0);
}

int Fct_Pointer_Pen(Win_Handle, unsigned, std::uintptr_t wparam, std::intptr_t lparam, void** out) {
  Bind_Once();
  if (Get_Pointer_Type == nullptr || Get_Pointer_Info == nullptr || Get_Pointer_Pen_Info == nullptr) return 0;
  const std::uint32_t id = std::uint32_t(wparam & 0xFFFF);
  std::uint32_t type = 0;
  if (Get_Pointer_Type(id, &type) == 0 || type != POINTER_TYPE_PEN) return 0;
  Pointer_Info info;
  Pointer_Pen_Info pen;
  if (Get_Pointer_Info(id, &info) == 0 || Get_Pointer_Pen_Info(id, &pen) == 0) return 0;
  // Either sign of contact is enough: the in-contact flag or a nonzero pressure.
  const bool pressed = (info.pointer_flags & POINTER_FLAG_INCONTACT) != 0 || pen.pressure != 0;
  Pen.state = pressed ? ((pen.pen_flags & PEN_FLAG_INVERTED) != 0 ? 0x41u : 0x11u) : 0u;
  Pen.pressure = pen.pressure;
  // The position is packed as two unsigned 16-bit halves, x low and y high: 0x00C80064 gives x =
  // 100 and y = 200.
  Pen.x = std::uint32_t(lparam) & 0xFFFF;
  Pen.y = (std::uint32_t(lparam) >> 16) & 0xFFFF;
  if (out != nullptr) *out = &Pen;
  return 1;
}

int Fct_Pointer_Touch(Win_Handle, unsigned, std::uintptr_t wparam, std::intptr_t lparam, void** out) {
  Bind_Once();
  if (Get_Touch_Input_Info == nullptr || Close_Touch_Input_Handle == nullptr) return 0;
  unsigned n = unsigned(wparam & 0xFFFF);
  // A frame never carries more contacts than a hand has fingers; a larger
  // count is read only as far as the buffer goes.
  if (n > kMaxInputs) n = kMaxInputs;
  Touch_Input inputs[kMaxInputs];
  if (Get_Touch_Input_Info(lparam, n, inputs, int(sizeof(Touch_Input))) == 0) return 0;
  (void)Close_Touch_Input_Handle(lparam);

  for (unsigned k = 0; k < n; ++k) {
    const Touch_Input& in = inputs[k];
    const bool primary = (in.flags & TOUCH_EVENT_PRIMARY) != 0;
    if ((in.flags & TOUCH_EVENT_UP) != 0) {
      if (primary) {
        // Lifting the primary contact ends the whole sequence. Fingers still down lose their
        // slots, and their later moves match nothing until they go down again.
        for (Touch_Slot& s : Slots) s = Touch_Slot{};
        if (out != nullptr) *out = nullptr;
      } else {
        for (int i = 1; i < 4; ++i)
          if (Slots[i].state != 0 && Slots[i].id == in.id) Slots[i] = Touch_Slot{};
      }
    } else if ((in.flags & TOUCH_EVENT_DOWN) != 0) {
      if (primary) {
        Slot_Fill(Slots[0], in);
        if (out != nullptr) *out = nullptr;
      } else {
        // Slot 0 is reserved for the primary contact, so at most three others are tracked; a
        // further one is dropped and its moves are ignored.
        for (int i = 1; i < 4; ++i) {
          if (Slots[i].state == 0) {
            Slot_Fill(Slots[i], in);
            break;
          }
        }
      }
    } else if ((in.flags & TOUCH_EVENT_MOVE) != 0) {
      for (Touch_Slot& s : Slots) {
        if (s.state != 0 && s.id == in.id) {
          s.state = 2;
          // The old position must be saved before the new one overwrites it, because the gesture
          // is measured between the two.
          s.prev_x = s.cur_x;
          s.prev_y = s.cur_y;
          s.cur_x = in.x;
          s.cur_y = in.y;
          break;
        }
      }
    }
  }

  // The slots are updated even for a single input, but a gesture needs at least two in the same
  // frame.
  if (n <= 1) return 0;
  int second = 0;
  // Takes the lowest occupied slot from 1 to 3; 0 can mean "none" because slot 0 is the primary
  // contact.
  for (int i = 1; i < 4 && second == 0; ++i)
    if (Slots[i].state != 0) second = i;
  if (second == 0) return 0;

  const Touch_Slot& a = Slots[0];
  const Touch_Slot& b = Slots[second];
  // Vectors from the primary to the second contact, now and before, converted from hundredths to
  // whole pixels.
  const double cx = (b.cur_x - a.cur_x) / 100.0, cy = (b.cur_y - a.cur_y) / 100.0;
  const double px = (b.prev_x - a.prev_x) / 100.0, py = (b.prev_y - a.prev_y) / 100.0;
  const double previous = std::sqrt(px * px + py * py);
  // Two contacts at one previous position give no direction to compare
  // against: no gesture rather than infinite or undefined values.
  if (!(previous > 0.0)) return 0;
  Gesture.scale = float(std::sqrt(cx * cx + cy * cy) / previous);
  // With x as the first argument, the angle is measured from the y axis. A vector going from (100,
  // 0) to (0, 200) gives scale 2 and rotation 0 - 90 = -90 degrees.
  Gesture.rotation = float((std::atan2(cx, cy) - std::atan2(px, py)) * 57.295776);
  // Dividing by 200 averages the two contacts and converts to pixels at once: 10000 and 30000 give
  // 200.
  const double centre_x = (a.cur_x + b.cur_x) / 200.0, centre_y = (a.cur_y + b.cur_y) / 200.0;
  Gesture.centre_x = float(centre_x);
  Gesture.centre_y = float(centre_y);
  Gesture.shift_x = float(centre_x - (a.prev_x + b.prev_x) / 200.0);
  Gesture.shift_y = float(centre_y - (a.prev_y + b.prev_y) / 200.0);
  // An axis the previous vector did not extend along has no measurable
  // stretch: ratio 1 there.
  Gesture.ratio_h = px != 0.0 ? float(cx / px) : 1.0f;
  // The ratios keep their sign: py = 100 and cy = -50 give -0.5, meaning the contacts swapped
  // sides on that axis.
  Gesture.ratio_v = py != 0.0 ? float(cy / py) : 1.0f;
  if (out != nullptr) *out = &Gesture;
  return 1;
}

const Touch_Slot* Fct_Pointer_Touch_Slot(int i) { return i >= 0 && i < 4 ? &Slots[i] : nullptr; }
