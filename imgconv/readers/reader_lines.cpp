// Lines of the text headers of the vendor readers.
#include "imgconv/readers/reader_lines.h"

#include "imgconv/readers/reader_texts.h"
#include "support/utilcore/messages.h"

namespace {

// Bytes 0x7F to 0x9F and the control codes other than tab and NUL fail; 0xA0 and up pass as 8-bit
// characters.
bool Printable(int c) { return (c >= 0x20 && c < 0x7F) || c >= 0xA0 || c == '\t' || c == '\0'; }

}  // namespace

Header_Line Reader_Next_Line(Reader_Input& input, std::size_t limit, std::string* line, bool* form_feed) {
  line->clear();
  if (form_feed != nullptr) *form_feed = false;
  for (;;) {
    const int c = input.Get_Char();
    // A negative value means either the end or a failure, and Failed() tells them apart. Text read
    // before the end stays in *line, so a Last line may hold characters.
    if (c < 0) return input.Failed() ? Header_Line::Failed : Header_Line::Last;
    if (c == '\n') return Header_Line::Line;
    if (c == '\f') {
      if (form_feed != nullptr) *form_feed = true;
      return Header_Line::Last;
    }
    if (c == '\r') continue;
    if (!Printable(c))
      Error_Fct(input.window(), Level_Warning, reader_text::Bad_Character, static_cast<unsigned>(c));
    // Tested after the line ends and before storing: with a limit of 3, "abc" and a line feed
    // pass, while "abcd" leaves "abc" in *line with the "d" already consumed.
    if (line->size() >= limit) return Header_Line::Too_Long;
    line->push_back(static_cast<char>(c));
  }
}

Header_Line Reader_Header_Line(Reader_Input& input, std::size_t limit, std::string* line, bool* form_feed) {
  const Header_Line got = Reader_Next_Line(input, limit, line, form_feed);
  if (got != Header_Line::Too_Long) return got;
  Reader_Report_Line_Too_Long(input.window(), limit, *line);
  return Header_Line::Failed;
}

void Reader_Report_Line_Too_Long(Message_Owner window, std::size_t limit, const std::string& line) {
  Error_Fct(window, Level_Warning, reader_text::Line_Too_Long);
  Error_Fct(window, Level_Warning, reader_text::Line_Too_Long_Text, static_cast<int>(limit + 1),
            line.c_str());
}
