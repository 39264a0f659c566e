// The console's input line: opening, editing keys, echo, and the pointer.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_text.h"
#include "platform/window/win_input.h"
#include "widgets/input_state.h"
#include "widgets/texts.h"
#include "widgets/texts_internal.h"

using texts_internal::Bevel;

namespace {

// What a filter of the console lets through.
bool Passes_Filters(std::uint32_t flags, unsigned char c) {
  const bool digit = c >= '0' && c <= '9';
  // Each character is judged alone and every filter set in flags must accept it, so with
  // Texts_Only_Int and Texts_Only_Hex together a '+' is refused. Order is not looked at: "1e-+"
  // gets through the float filter.
  if ((flags & Texts_Only_Float) != 0 && !(digit || c == '+' || c == '-' || c == '.' || c == 'e')) return false;
  if ((flags & Texts_Only_Int) != 0 && !(digit || c == '+' || c == '-')) return false;
  if ((flags & Texts_Only_Hex) != 0 && std::isxdigit(c) == 0) return false;
  return true;
}

// True when the whole line is a number equal to 0 ("0", "-00", "+0"); a
// lone sign is not a number yet, so "-" followed by "5" still gives "-5".
bool Reads_As_Zero(const char* line) {
  if (std::strpbrk(line, "0123456789") == nullptr) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so it is cleared first. The
  // end test below wants the whole line used up: "-00" counts as zero, "0x" does not.
  errno = 0;
  const long v = std::strtol(line, &end, 10);
  return errno == 0 && end != line && *end == '\0' && v == 0;
}

// Copies an entry into the input line, non-printable characters as blanks.
void Recall(char* line, const char* entry) {
  std::size_t i = 0;
  // The limit keeps line[Texts_Input_Chars] for the terminator, so line must hold
  // Texts_Input_Chars + 1 bytes and a longer entry is cut.
  for (; entry[i] != '\0' && i < static_cast<std::size_t>(Texts_Input_Chars); ++i) {
    const auto c = static_cast<unsigned char>(entry[i]);
    line[i] = c < 32 ? ' ' : static_cast<char>(c);
  }
  line[i] = '\0';
}

}  // namespace

int Texts::Read(const char* format, ...) {
  Check_Init("Text::Read");
  if (W <= 0 || H <= 0) return 0;
  const bool was_open = (Input_State & 1) != 0;
  // Formatted aside first: the arguments may point into the line itself.
  char text[sizeof Input_Line] = {};
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    va_end(args);
  }
  text[Texts_Input_Chars] = '\0';
  std::memcpy(Input_Line, text, sizeof Input_Line);
  History_Pos = 0;
  // A plain 1 also drops the marks 2 (entered) and 4 (edited), so a line Update has not fetched
  // yet is no longer reported.
  Input_State = 1;
  const auto length = static_cast<short>(std::strlen(Input_Line));
  // With Texts_Live_Input an open line can be refilled without the caret jumping: Cursor 2 stays 2
  // when the new text is "678", and Cursor 5 is pulled back to 3. Otherwise the caret goes to the
  // end.
  if ((Flags & Texts_Live_Input) == 0 || !was_open) {
    Cursor = length;
  } else if (Cursor > length) {
    // A kept insertion point never lies past the new text.
    Cursor = length;
  } else if (Cursor < 0) {
    Cursor = 0;
  }
  Draw();
  return 0;
}

void Texts::Input(int key) {
  Check_Init("Text::Input");
  if (W <= 0 || H <= 0) return;
  if (key == 0 || (Input_State & 1) == 0 || (Flags & (Tools_No_Frame | Tools_Disabled)) != 0) return;
  const bool live = (Flags & Texts_Live_Input) != 0;
  // The mark 4 makes Update hand out the text while the line stays open. Without Texts_Live_Input,
  // Update waits for the 2 set when the line is entered.
  auto edited = [&] {
    if (live) Input_State = static_cast<std::uint8_t>(Input_State | 4u);
  };
  int length = static_cast<int>(std::strlen(Input_Line));
  // The memmove calls below turn length - Cursor + 1 into an unsigned size, so a Cursor well past
  // the text would become a huge count.
  if (Cursor < 0) Cursor = 0;
  if (Cursor > length) Cursor = static_cast<short>(length);
  if (key == 0x106E) key = '.';

  switch (key) {
    case 8:
      if (Cursor > 0) {
        // The count includes the terminator: in "abc" with Cursor 2, the 2 bytes "c" and NUL move
        // to index 1, giving "ac" with Cursor 1.
        std::memmove(Input_Line + Cursor - 1, Input_Line + Cursor, static_cast<std::size_t>(length - Cursor + 1));
        --Cursor;
      }
      edited();
      Read_Echo();
      return;
    case 13:
    case 0x100D:
      if ((Flags & Texts_Single_Line) == 0) {
        // Store_Wrapped calls Scroll_1 only between the rows it stores, so the call for the first
        // row is made here.
        Scroll_1(1);
        Store_Wrapped(Input_Line, length);
      }
      Scroll_2(1);
      // Slot 0 holds the newest entry, as a copy of its own because the next Read overwrites
      // Input_Line.
      if (History != nullptr) History[0] = strdup(Input_Line);
      Input_State = static_cast<std::uint8_t>(Input_State | 2u);
      Bar_V.Value = 0;
      return;
    case 27:
      // With state 0 Update returns NULL and further keys are ignored until Read opens the line
      // again.
      Input_State = 0;
      if ((Flags & (Texts_Bar_V | Texts_Bar_H)) != 0) Rescale_Cursor();
      Draw();
      return;
    case 0x256: {
      std::string clip;
      if (Win_Clipboard_Get_Text(&clip)) {
        // Each byte goes through Input as if typed, so the filters and the length limit hold for
        // pasted text too. The cast keeps bytes from 0x80 up positive; as negative keys they would
        // be dropped.
        for (char c : clip) Input(static_cast<unsigned char>(c));
      }
      edited();
      return;
    }
    case 0x824:
    case 0x1067:
      Cursor = 0;
      Read_Echo();
      return;
    case 0x825:
    case 0x1064:
      if (Cursor > 0) --Cursor;
      Read_Echo();
      return;
    case 0x826:
    case 0x1068:
      edited();
      // History_Pos is the next older slot to show. It may reach Texts_History_Max after the last
      // one, which is why it is tested before it is used as an index. With nothing older the text
      // stays and the caret goes to its end.
      if (History != nullptr && History_Pos >= 0 && History_Pos < Texts_History_Max &&
          History[History_Pos] != nullptr) {
        Recall(Input_Line, History[History_Pos]);
        ++History_Pos;
      }
      Cursor = static_cast<short>(std::strlen(Input_Line));
      Read_Echo();
      return;
    case 0x823:
    case 0x1061:
      Cursor = static_cast<short>(length);
      Read_Echo();
      return;
    case 0x827:
    case 0x1066:
      if (Cursor < length) ++Cursor;
      Read_Echo();
      return;
    case 0x828:
    case 0x1062:
      edited();
      // Cleared first, so the line ends up empty when History_Pos is 0. The slot read here is
      // History_Pos - 1, hence the bound that admits Texts_History_Max itself.
      Input_Line[0] = '\0';
      if (History != nullptr && History_Pos > 0 && History_Pos <= Texts_History_Max &&
          History[History_Pos - 1] != nullptr) {
        --History_Pos;
        Recall(Input_Line, History[History_Pos]);
      }
      Cursor = static_cast<short>(std::strlen(Input_Line));
      Read_Echo();
      return;
    case 0x82E:
    case 0x102E:
      if (Cursor < length) {
        // The source starts one past the caret, so length - Cursor bytes already include the
        // terminator: "abc" with Cursor 1 moves 2 bytes and gives "ac".
        std::memmove(Input_Line + Cursor, Input_Line + Cursor + 1, static_cast<std::size_t>(length - Cursor));
      }
      edited();
      Read_Echo();
      return;
    default:
      break;
  }
  if (key < 32 || key > 255) return;
  const auto c = static_cast<unsigned char>(key);
  if (!Passes_Filters(Flags, c)) return;
  // A typed character replaces a zero instead of following it: "0" then "5" gives "5", not "05".
  // length must be reset as well, since the insertion below relies on it.
  if ((Flags & Texts_Only_Int) != 0 && Reads_As_Zero(Input_Line)) {
    Input_Line[0] = '\0';
    Cursor = 0;
    length = 0;
  }
  if (length >= Texts_Input_Chars) return;
  // Opens a gap by moving the tail with its terminator: for "ac" with Cursor 1, 2 bytes move to
  // index 2 and the new character lands at index 1. The length test above guarantees room for the
  // extra byte.
  std::memmove(Input_Line + Cursor + 1, Input_Line + Cursor, static_cast<std::size_t>(length - Cursor + 1));
  Input_Line[Cursor] = static_cast<char>(c);
  ++Cursor;
  edited();
  Read_Echo();
}

// Polled by the caller; each report is given once. An entered line (2) closes the input, even if 4
// is set too; an edited one goes from 5 back to 1 and stays open. The result is Input_Line itself,
// so later keys or a Read change it.
char* Texts::Update() {
  if (Input_State == 0 || Input_State == 1) return nullptr;
  if ((Input_State & 2) != 0) {
    Input_State = 0;
  } else {
    Input_State = static_cast<std::uint8_t>(Input_State & 1u);
  }
  return Input_Line;
}

void Texts::Read_Echo() {
  const int b = Bevel(*this);
  // Done before the bracket below is opened, because Fill_Select takes its own and brackets do not
  // nest.
  Fill_Select(Input_Hover == 1 ? 1 : 0, nullptr, Flags, static_cast<short>(b + 1), Input_X0, Input_X1, Input_Y0,
              Input_Y1);
  Z_Bracket bracket(Window);
  if (!bracket.ok()) return;
  if (!texts_internal::Clip_To(*this, Input_X0 + b, Input_Y0 + b, Input_X1 - Input_X0 - 2 * b,
                               Input_Y1 - Input_Y0 - 2 * b)) {
    return;
  }
  char shown[sizeof Input_Line];
  std::memcpy(shown, Input_Line, sizeof shown);
  shown[Texts_Input_Chars] = '\0';
  const int length = static_cast<int>(std::strlen(shown));
  // Masks the local copy; Input_Line keeps the real text for Update.
  if ((Flags & Texts_Masked) != 0) std::memset(shown, '#', static_cast<std::size_t>(length));
  const int cursor = Cursor < 0 ? 0 : (Cursor > length ? length : Cursor);

  // The first shown character keeps the part before the caret in the box.
  const int room = Input_X1 - Input_X0 - 4 * b;
  const int tail = texts_internal::Run_Width(Font_Bold, shown + cursor, length - cursor);
  int first = 0;
  // The width up to the caret is the width of the rest minus the tail behind it. With 10-pixel
  // characters, length 10, cursor 8 and room 50, tail is 20 and the loop stops at first = 3, where
  // 70 - 20 no longer exceeds 50.
  while (first < cursor &&
         texts_internal::Run_Width(Font_Bold, shown + first, length - first) - tail > room) {
    ++first;
  }
  if (Input_Hover == 1) {
    const int w = texts_internal::Run_Width(Font_Bold, shown + first, cursor - first);
    const int x = Input_X0 + b + w + 3;
    Current_Color = Tools_Color_Light_Yellow;
    Z_Line(x, Input_Y0 + b + 2, x, Input_Y1 - b - 2);
    Z_Line(x + 1, Input_Y0 + b + 2, x + 1, Input_Y1 - b - 2);
  }
  if (length > first) {
    Canvas_Text_Tabbed(Z_DC, Font_Bold, Input_X0 + b + 3, Input_Y0 + b + Z_Text_Height(Font_Bold), shown + first,
                       length - first, Tools_Color_Black);
  }
}

int Texts::Select(int event, short dx, short dy) {
  Check_Init("Text::Select");
  if (W <= 0 || H <= 0) return 0;
  const bool v_on = (Flags & Texts_Bar_V) != 0;
  const bool h_on = (Flags & Texts_Bar_H) != 0;
  if ((Flags & Tools_Disabled) != 0) {
    if ((Flags & (Tools_No_Frame | Tools_Transparent)) == 0) {
      if (v_on) Bar_V.Deselect();
      if ((Input_State & 1) != 0) Read_Echo();
    }
    return 0;
  }
  Sliders* hit = nullptr;
  if (v_on && Bar_V.Select(event & Mouse_Event_Mask)) {
    hit = &Bar_V;
  } else if (h_on && Bar_H.Select(event & Mouse_Event_Mask)) {
    hit = &Bar_H;
  }
  if (hit != nullptr) {
    // Merely pointing at a bar reports a hit; its value changes while a button is down. As
    // everywhere in the kit, the owner stores what Read returns and then calls Adjust.
    if (getbutton(1) || getbutton(2) || getbutton(4)) {
      hit->Value = hit->Read();
      hit->Adjust();
      Re_Write();
    }
    return 1;
  }
  int x = 0;
  int y = 0;
  // Qualified because the caret field Cursor hides the base method of that name.
  Tools::Cursor(&x, &y);
  if (!In_Rect(x, y)) {
    // The line is repainted only when the pointer crosses the edge, not on each move. Read_Echo
    // draws the caret for 1 and leaves it out for 2.
    if (Input_Hover != 2) {
      Input_Hover = 2;
      if ((Input_State & 1) != 0) Read_Echo();
    }
    return 0;
  }
  if (dx != 0 && h_on) {
    Bar_H.Value += dx;
    Bar_H.Adjust();
    Re_Write();
  }
  if (dy != 0 && v_on) {
    Bar_V.Value += dy;
    Bar_V.Adjust();
    Re_Write();
  }
  if (Input_Hover != 1) {
    Input_Hover = 1;
    if ((Input_State & 1) != 0) Read_Echo();
  }
  return 1;
}

void Texts::Scroll(int n) {
  Check_Init("Text::Select");
  if (W <= 0 || H <= 0 || (Flags & Tools_Disabled) != 0) return;
  Sliders* bar = nullptr;
  // The horizontal bar scrolls only while the pointer is on it; anywhere else the vertical one
  // does, if present.
  if ((Flags & Texts_Bar_H) != 0 && Bar_H.Select(Mouse_Hit_Test)) {
    bar = &Bar_H;
  } else if ((Flags & Texts_Bar_V) != 0) {
    bar = &Bar_V;
  }
  if (bar == nullptr) return;
  bar->Value = bar->Scroll(n);
  bar->Adjust();
  Re_Write();
}

void Texts::Deselect() {
  // State 0 means Init has not run; this returns quietly where the other methods would warn
  // through Check_Init.
  if (State == 0 || W <= 0 || H <= 0 || (Flags & (Tools_No_Frame | Tools_Transparent)) != 0) return;
  if (Bar_V.W > 0) Bar_V.Deselect();
  Input_Hover = 2;
  if ((Input_State & 1) != 0) Read_Echo();
}
