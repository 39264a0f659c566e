// The console's wrapping of long lines: with Texts_Wrap a written line wider
// than the text area is stored as several lines, each as wide as the area
// at most, so that a long message is read whole instead of being cut at the
// window's edge. A line is broken after its last blank that fits, or where
// the area ends when no blank does (a long path), never inside a UTF-8
// character; a continued line starts in the colour and font the broken one
// had reached.
#include <string>

#include "widgets/texts.h"
#include "widgets/texts_internal.h"

namespace {

// The least room worth wrapping for: narrower than this the line is stored
// whole (the horizontal bar still reaches it).
constexpr int Wrap_Least_Chars = 8;

bool Continuation_Byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int Texts::Line_Width(const char* text, int length) const {
  const Canvas_Font* fonts[3] = {Font, Font_Bold, Font_Oblique};
  const Canvas_Font* font = Font;
  int width = 0;
  const char* run = text;
  for (int i = 0; i <= length; ++i) {
    const auto byte = i < length ? static_cast<unsigned char>(text[i]) : 0;
    const long c = i < length ? texts_internal::Style_Color(byte) : -1;
    const int f = i < length ? texts_internal::Style_Font(byte) : -1;
    if (i < length && c < 0 && f < 0) continue;
    width += texts_internal::Run_Width(font, run, static_cast<int>(text + i - run));
    if (f >= 0) font = fonts[f];
    run = text + i + 1;
  }
  return width;
}

int Texts::Wrap_Room() const {
  int left = 0, bottom = 0, width = 0, height = 0;
  Text_Rect(&left, &bottom, &width, &height);
  // Lines are drawn 2 pixels in; as much again keeps the last letter clear
  // of the frame.
  return width - 4;
}

void Texts::Store_Wrapped(const char* text, int length) {
  Wrapped_Rows = 0;
  const int room = Wrap_Room();
  if ((Flags & Texts_Wrap) == 0 || Char_W <= 0 || room < Wrap_Least_Chars * Char_W ||
      Line_Width(text, length) <= room) {
    Store_Line(text, length < Texts_Line_Chars ? length : Texts_Line_Chars);
    return;
  }
  std::string carried;  // the styling bytes a continued line starts with
  for (;;) {
    // The longest start of the rest that fits: widths grow with the length.
    int lo = 1, hi = length;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (static_cast<int>(carried.size()) + mid <= Texts_Line_Chars &&
          Line_Width((carried + std::string(text, static_cast<std::size_t>(mid))).c_str(),
                     static_cast<int>(carried.size()) + mid) <= room)
        lo = mid;
      else
        hi = mid - 1;
    }
    int cut = lo;
    if (cut < length) {
      int blank = cut;
      while (blank > cut / 3 && text[blank] != ' ') --blank;
      if (text[blank] == ' ' && blank > cut / 3) {
        cut = blank;
      } else {
        while (cut > 1 && Continuation_Byte(text[cut])) --cut;
      }
    }
    const std::string row = carried + std::string(text, static_cast<std::size_t>(cut));
    Store_Line(row.c_str(), static_cast<int>(row.size()));
    if (cut >= length) return;
    // The colour and font reached at the cut go on with the next line.
    long colour = -1;
    int font = -1;
    for (const char& c : row) {
      const auto byte = static_cast<unsigned char>(c);
      if (texts_internal::Style_Color(byte) >= 0) colour = byte;
      if (texts_internal::Style_Font(byte) >= 0) font = byte;
    }
    carried.clear();
    if (colour >= 0) carried += static_cast<char>(colour);
    if (font >= 0) carried += static_cast<char>(font);
    Scroll_1(1);
    ++Wrapped_Rows;
    text += cut;
    length -= cut;
    if (length > 0 && *text == ' ') {
      ++text;
      --length;
    }
    if (length <= 0) return;
  }
}
