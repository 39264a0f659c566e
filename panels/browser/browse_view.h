// What the preview and the script content windows show, apart from the
// windows: which frame of the selected files a slider step stands for, the
// pixels of one frame fitted into the preview area, and how a script line
// is split into its coloured pieces.
//
// Threads: the user-interface thread (the preview reads with its own
// scratch record, never the icon thread's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_icon.h"

// Where global frame k of the selected files lies.
struct Browse_Frame_Place {
  int file = -1;    // index in the list; -1 when k is out of range
  int header = -1;  // index in that file's headers
  int frame = 0;    // frame index within the header
};
[[nodiscard]] int Browse_Frames_Total(const std::vector<Browse_File*>& files);
[[nodiscard]] Browse_Frame_Place Browse_Frame_Find(const std::vector<Browse_File*>& files, int k);
// The global frame of a slider value (1 to the total).
[[nodiscard]] inline int Browse_Frame_Of_Value(float v) { return static_cast<int>(v - 0.5f); }

// Fills `pixels` (width × height words, top row first, blue in the low
// byte) with grey (170, 170, 170) and draws frame `frame` of `image` into
// it, 2 pixels in from the corner, scaled to fit with its proportions.
// Grey images run from the image's minimum to its maximum, labels tint them
// with `colours`; colour images show their own colours.
void Browse_Frame_Render(const Kest_Image* image, int frame, int width, int height,
                         const Browse_Label_Colours& colours, std::vector<uint32_t>* pixels);

// Pieces of a script line as the content window colours them.
enum class Browse_Script_Style : uint8_t { Command, Argument, Comment, Bad };
struct Browse_Script_Piece {
  Browse_Script_Style style;
  std::string text;
};
// [any thread] A byte a script may hold as text: printable, tab or line feed.
[[nodiscard]] bool Browse_Script_Printable(unsigned char c);
// [any thread] `line` with carriage returns and line feeds dropped, tabs
// expanded to the next multiple of 8 columns, split into the command part
// (up to and including the last colon before the first semicolon), the
// arguments (up to the first semicolon) and the comment (from it on), empty
// pieces left out. Each non-printable byte becomes a "*" piece of the Bad
// style between the pieces of its part.
[[nodiscard]] std::vector<Browse_Script_Piece> Browse_Script_Pieces(std::string_view line);
// [any thread] Line feeds and non-printable bytes of the first `size` bytes.
struct Browse_Script_Count {
  int lines = 0;
  int bad = 0;
};
[[nodiscard]] Browse_Script_Count Browse_Script_Counts(const char* data, std::size_t size);

// [any thread] The read button's caption for `count` selected files in a
// browser with `flags` (script, DICOM or image kind).
[[nodiscard]] std::string Browse_Menu_Caption(int count, uint32_t flags);
