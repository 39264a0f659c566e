// The pixel formats ("graphic contexts") the drivers page lists: taken once
// from the OpenGL layer for the program's main window, each marked usable
// or not, with the one the layer would choose for the program's request,
// the one the user ticked, the report above the list and the line the
// page saves. Kept apart from the page's widgets so that a list of any
// shape can be handed in.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gl/gl_types.h"

namespace config_driver {

// Where the formats come from: every format of the target (the layer's
// list) and the layer's choice for a request. The page's own source asks
// the OpenGL layer for the main window.
struct Source {
  // Fills `out` with every format, in increasing number; false (with the
  // layer's reason in *why) when the display cannot be asked.
  bool (*list)(std::vector<Gl_Format_Info>* out, std::string* why) = nullptr;
  // The layer's choice for the request, 0 for none (*why says why).
  int (*choose)(const Gl_Format_Request& request, std::string* why) = nullptr;
};

// The program's own source: the OpenGL layer on the main window (hwnd).
Source Main_Window_Source();

// What the program asks for: double-buffered RGBA, 24 colour and 8 alpha
// bits, 32 depth and 8 stencil bits.
Gl_Format_Request Request();

// A format the program can draw with: OpenGL, RGBA, at least 16 colour
// bits (red, green and blue) and a stencil.
bool Usable(const Gl_Format_Info& f);

// At most this many formats are listed.
inline constexpr int Formats_Max = 1000;

struct List {
  std::vector<Gl_Format_Info> formats;  // every format, increasing number
  std::vector<bool> usable;             // parallel to formats
  int usable_count = 0;
  int suggested = 0;
  int selected = 0;  // ticked; 0 none

  // The enumeration, once: the formats, their marks and the layer's
  // choice. False, with the failure's message box shown, when the display
  // cannot be asked or offers nothing (the next layout tries again); a
  // missing choice is shown too but keeps the list (no new enumeration).
  bool Enumerate(const Source& source);
  bool Enumerated() const { return !formats.empty(); }
  int Format_Count() const { return int(formats.size()); }
  // The numbers of the usable formats, increasing: one row each.
  std::vector<int> Rows() const;
  const Gl_Format_Info* Find(int number) const;
  // The seven cells of a format's row: ID ("%d", "%d*" for the suggested
  // one), "R G B A (total)", Double, Depth, Stencil, Stereo, Overlay.
  std::vector<std::string> Cells(const Gl_Format_Info& f) const;
  // The report above the list, one text per line (colour bytes around the
  // numbers).
  std::vector<std::string> Report() const;
  // "Apply": the two warning lines when the ticked format is not the one
  // in use (`in_use`, $OPENGL_CONTEXT); nothing changes now.
  void Apply(int in_use) const;
  // "Apply & Save": the drivers block and "OpenGL: context %d \n" when the
  // ticked format is not the suggested one; nothing otherwise.
  void Save(FILE* file) const;
};

}  // namespace config_driver
