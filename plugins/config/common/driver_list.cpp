/*
 * Collects the pixel formats offered for the main window, marks the ones the program can draw
 * with, and holds the number the layer suggests beside the number the user ticked. Enumerate has
 * to run first: it fills the list through the two functions of a Source, and the row, cell and
 * report texts are built from what it leaves. Applying compares the tick with the format in use,
 * while saving compares it with the suggested one.
 */
#include "plugins/config/common/driver_list.h"


#include "core/model/model_ui.h"
#include "core/services/progress_strip.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_window.h"
#include "plugins/config/common/config_texts.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace config_driver {

namespace {

const char* const Ok[] = {"OK", nullptr};

void Box(const std::string& text) {
  Fct_Progress_Clear(3);
  (void)Model_Ask("ERROR!", "ERROR in pixel format", text.c_str(), Ok);
  Fct_Progress_Clear(1);
}

bool Layer_List(std::vector<Gl_Format_Info>* out, std::string* why) {
  Gl_Target t;
  if (!Gl_Window_Target(hwnd, &t)) {
    *why = Gl_Error_Text();
    return false;
  }
  // The null buffer asks for the count alone; the second call below fills a vector of that size.
  const int n = Gl_Format_List(t, nullptr, 0);
  if (n < 0) {
    *why = Gl_Error_Text();
    return false;
  }
  out->assign(std::size_t(n), Gl_Format_Info{});
  const int got = Gl_Format_List(t, out->data(), n);
  // The second call may give another count than the first. With n = 120, a result of 118 keeps 118
  // entries, 125 keeps the 120 there was room for, and -1 leaves an empty list, which Enumerate
  // reports.
  out->resize(std::size_t(got > 0 ? (got < n ? got : n) : 0));
  return true;
}

int Layer_Choose(const Gl_Format_Request& request, std::string* why) {
  Gl_Target t;
  // 0 means no choice, whether the window gave no target or the layer found no match.
  const int number = Gl_Window_Target(hwnd, &t) ? Gl_Format_Choose(t, request) : 0;
  if (number == 0) *why = Gl_Error_Text();
  return number;
}

// A number between the console's blue and black colour bytes.
std::string Blue(int n) { return "\x01" + std::to_string(n) + "\x02"; }

}  // namespace

Source Main_Window_Source() { return Source{Layer_List, Layer_Choose}; }

Gl_Format_Request Request() {
  return Gl_Format_Request{.double_buffer = 1, .color_bits = 24, .alpha_bits = 8, .depth_bits = 32, .stencil_bits = 8};
}

bool Usable(const Gl_Format_Info& f) {
  // Alpha does not count towards the 16 bits: 5 + 6 + 5 passes, 5 + 5 + 5 does not.
  return f.opengl != 0 && f.rgba != 0 && f.red_bits + f.green_bits + f.blue_bits >= 16 && f.stencil_bits >= 1;
}

bool List::Enumerate(const Source& source) {
  std::string why;
  std::vector<Gl_Format_Info> found;
  if (source.list == nullptr || !source.list(&found, &why)) {
    Error_Fct(hwnd, Level_Errlog, "file:%s line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Errlog, "ERROR: in GetDC()");
    Error_Fct(hwnd, Level_Errlog, "%s", why.c_str());
    return false;
  }
  if (found.empty()) {
    Box("DescribePixelFormat failed");
    return false;
  }
  // The source lists in increasing number, so the cut keeps the lowest numbers.
  if (int(found.size()) > Formats_Max) found.resize(Formats_Max);
  formats = std::move(found);
  usable.assign(formats.size(), false);
  usable_count = 0;
  suggested = source.choose != nullptr ? source.choose(Request(), &why) : 0;
  // The marks are all false and usable_count is 0 here. Returning true keeps the list, and Rows
  // then gives every format.
  if (suggested == 0) {
    Box("ChoosePixelFormat failed\n" + why);
    return true;
  }
  for (std::size_t i = 0; i < formats.size(); ++i) {
    usable[i] = Usable(formats[i]);
    if (usable[i]) ++usable_count;
  }
  // A number that was already selected, such as one read from the variable, is kept.
  if (selected == 0) selected = suggested;
  return true;
}

std::vector<int> List::Rows() const {
  std::vector<int> rows;
  // Without the layer's choice nothing was tested: every format has a row.
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (usable[i] || suggested == 0) rows.push_back(formats[i].number);
  return rows;
}

// The pointer leads into formats and holds only until the list is filled again; null for an
// unknown number.
const Gl_Format_Info* List::Find(int number) const {
  for (const Gl_Format_Info& f : formats)
    if (f.number == number) return &f;
  return nullptr;
}

std::vector<std::string> List::Cells(const Gl_Format_Info& f) const {
  char bits[64];
  // Left-aligned in two places, so 8, 8, 8, 8 and 32 give "8  8  8  8  (32)".
  std::snprintf(bits, sizeof bits, "%-2d %-2d %-2d %-2d (%d)", f.red_bits, f.green_bits, f.blue_bits, f.alpha_bits,
                f.color_bits);
  return {std::to_string(f.number) + (f.number == suggested ? "*" : ""),
          bits,
          f.double_buffer != 0 ? "yes" : "no ",
          std::to_string(f.depth_bits),
          std::to_string(f.stencil_bits),
          f.stereo != 0 ? "yes" : "no ",
          std::to_string(f.overlay)};
}

std::vector<std::string> List::Report() const {
  return {"Your driver repport " + Blue(Format_Count()) + " graphic contexts.  " + Blue(usable_count) + " of these",
          " can be used by the program",
          "",
          "Windows suggest using context ID " + Blue(suggested) + ".  However, if you",
          "have graphic problems, you may want to use a different one.",
          "",
          "Note: The new graphic context will be used the next time",
          "      you start the program."};
}

void List::Apply(int in_use) const {
  // An in_use of 0 differs from every ticked format, so the warning is given then too.
  if (selected == in_use) return;
  Error_Fct(hwnd, Level_Warning, "%s", config_texts::Driver_Next_Start_1);
  Error_Fct(hwnd, Level_Warning, "%s", config_texts::Driver_Next_Start_2);
}

void List::Save(FILE* file) const {
  // With nothing enumerated or read both numbers are 0, and nothing is written.
  if (selected == suggested) return;
  std::fprintf(file, "\n\n");
  std::fprintf(file, "; ---------------------------------------------------------------------\n");
  std::fprintf(file, "; --- Drivers Module:                                                --\n");
  std::fprintf(file, "; ---------------------------------------------------------------------\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "OpenGL: context %d \n", selected);
}

}  // namespace config_driver
