// The vendor readers' kit: the lines of a text header, read one character
// at a time through a Reader_Input, so the position after the header is
// exactly where its pixels start.
//
// A line feed ends a line, a carriage return is dropped, a form feed ends the
// line and the header, and so does the end of the input. Characters that are
// not printable (other than tab and NUL) are reported and kept. A line longer
// than the limit is refused: the caller reports it (Reader_Report_Line_Too_Long
// for the formats that share those lines).
#pragma once

#include <cstddef>
#include <string>

#include "imgconv/readers/reader_input.h"

enum class Header_Line {
  Line,      // a line; more may follow
  Last,      // the header's last line (form feed or end of input)
  Too_Long,  // more characters than the limit before the end of the line
  Failed,    // the input failed (reported)
};

// Reads the next line into *line (without its end). `limit` is the most
// characters a line may hold. When `form_feed` is given it tells whether a
// Last line ended at a form feed (rather than at the end of the input).
[[nodiscard]] Header_Line Reader_Next_Line(Reader_Input& input, std::size_t limit, std::string* line,
                                           bool* form_feed = nullptr);

// The same for the formats that share the over-long line's lines: that line
// is reported here and answers Failed, like a failed input.
[[nodiscard]] Header_Line Reader_Header_Line(Reader_Input& input, std::size_t limit, std::string* line,
                                             bool* form_feed = nullptr);

// The lines of a line over `limit` characters: "line too long in header" and
// the text read so far with the limit plus one.
void Reader_Report_Line_Too_Long(Message_Owner window, std::size_t limit, const std::string& line);
