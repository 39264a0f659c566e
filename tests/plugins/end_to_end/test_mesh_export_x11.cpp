// Save Geometry by hand: the real program on its own X server with the demo
// series thresholded to its bones. The File menu's "Save Geometry" opens the
// save dialog; the user types a name and may choose a format among the
// dialog's rows (the Down key, or a click). The file written is what its
// name says: a typed ".stl" gives an STL file although the dialog's first
// format is Movie BYU; a name without extension takes the chosen format and
// its extension; choosing a format renames a typed extension that was a
// format's. Each file is read back by the program's "read: geom" (for the
// formats it reads) and by VTK's readers, with the same number of
// triangles. Screenshots of each dialog before and after the choice are
// kept in the build folder (test-artefacts/mesh_export/).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/source_path.h"

namespace {

using x11_session::Picture;

// The background of the save dialog's chosen format row.
constexpr std::uint32_t Chosen_Row = 0xB8D0F0;

// The triangles VTK's reader of `kind` finds in `path` (the test script of
// the menu's export test); -1 when it refused the file.
int Vtk_Triangles(const char* kind, const std::string& path) {
  const std::string script = testkit::Source_Sibling(__FILE__, "../menu/mesh_triangles.py");
  const std::string command = "/usr/bin/python3 '" + script + "' " + kind + " '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !got) return -1;
  return std::atoi(line);
}

class Mesh_Export_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("mesh_export",
               "window: split 395 372\necho: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_BIG\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x11_session::Read_Metrics(Log_Path(), &space_, &big_)) << Log();
    const Picture body = Shown(inner_, "body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
    Line("main: module Threshold");
    Line("Filter: value 0");
    Line("Threshold: value 1424");
    Shown(
        inner_, "bones",
        [&](const Picture& p) {
          return Surface_Pixels(p) > 200 && Surface_Pixels(p) < Surface_Pixels(body) * 9 / 10;
        },
        0.8);
  }

  // Opens "Save Geometry" from the File menu and answers its dialog, shown
  // as `*shown`.
  Window Open_Save_Dialog(const std::string& name, Picture* shown) {
    const Window main = Top_Level(frame_);
    int mx = 0, my = 0, mw = 0, mh = 0;
    const Window menu = x11_session::Open_File_Menu(session_, main, 7 * big_, &mx, &my, &mw, &mh);
    if (menu == 0) return 0;
    int px = 0, py = 0;
    x11_session::Save_Entry_Point(space_, big_, 2, mx, my, mw, mh, &px, &py);
    session_.Click(px, py);
    const Window dialog = session_.Find("Save Geom File", 60);
    if (dialog == 0 || !x11_session::Wait_For([&] { return session_.Viewable(dialog); }, 30)) return 0;
    *shown = Shown(dialog, (name + "_dialog").c_str(),
                   [](const Picture& p) { return p.Count_Other_Than(0xE0E0E0) > 200; });
    return dialog;
  }

  // Empties the dialog's path (it proposes the folder and the surface's
  // name) and types `path`.
  void Type_Path(const std::string& path) {
    for (int i = 0; i < 400; ++i) {
      session_.Key("BackSpace", true);
      session_.Key("BackSpace", false);
    }
    session_.Type(path, false);
  }

  void Press(const char* key) {
    session_.Key(key, true);
    session_.Key(key, false);
  }

  // The polygons the program's "read: geom" of `path` reports; -1 when it
  // reported none.
  int Program_Triangles(const std::string& path) {
    const std::size_t from = Text().size();
    Line("read: geom \"" + path + "\"");
    int polygons = -1;
    const std::regex read_line("read:([0-9]+) obj, ([0-9]+) nodes ([0-9]+) polygons");
    (void)x11_session::Wait_For(
        [&] {
          const std::string text = Text();
          std::smatch m;
          const std::string after = text.size() > from ? text.substr(from) : "";
          if (std::regex_search(after, m, read_line)) polygons = std::stoi(m[3]);
          return polygons >= 0 || after.find("Unable to read geometry file") != std::string::npos;
        },
        60);
    return polygons;
  }

  int space_ = 0, big_ = 0;
};

TEST_F(Mesh_Export_X11, TheFileWrittenIsWhatItsNameSays) {
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string out = dir_.dir() + "meshes/";
  std::filesystem::create_directories(out);
  const struct Case {
    const char* name;
    const char* typed;
    const char* keys;  // pressed after typing: "Down" steps to the next format
    int click_row;     // a format's row clicked (1-based), 0 for none
    const char* file;
    const char* kind;
    bool ours;  // "read: geom" reads it
  } cases[] = {
      {"typed_stl", "typed.stl", "", 0, "typed.stl", "stl", true},
      {"chosen_obj", "chosen", "Down Down", 0, "chosen.obj", "obj", true},
      {"clicked_vrml", "clicked.stl", "", 4, "clicked.wrl", "wrl", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture opened;
    const Window dialog = Open_Save_Dialog(c.name, &opened);
    ASSERT_NE(dialog, Window{0}) << Log();
    Type_Path(out + c.typed);
    for (std::string keys = c.keys; !keys.empty();) {
      const std::size_t end = keys.find(' ');
      Press(keys.substr(0, end).c_str());
      keys = end == std::string::npos ? "" : keys.substr(end + 1);
    }
    if (c.click_row > 0) {
      // The chosen format's row is highlighted: the first one when the
      // dialog opens, which gives where the rows start and how tall they are.
      int top = -1, bottom = -1;
      for (int py = 0; py < opened.height; ++py) {
        if (opened.At(20, py) != Chosen_Row) continue;
        if (top < 0) top = py;
        bottom = py;
      }
      ASSERT_GE(top, 0) << "no format row is highlighted";
      const int row_h = bottom - top + 1;
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_TRUE(session_.Geometry(dialog, &x, &y, &w, &h));
      session_.Click(x + 60, y + top + (c.click_row - 1) * row_h + row_h / 2);
    }
    Shown(dialog, (std::string(c.name) + "_chosen").c_str(), [&](const Picture& p) { return !(p == opened); });
    Press("Return");
    const std::string path = out + c.file;
    ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("saving: ") && std::filesystem::exists(path); }, 60))
        << path << "\n"
        << Log();
    const int vtk = Vtk_Triangles(c.kind, path);
    EXPECT_GT(vtk, 0) << path;
    if (c.ours) {
      EXPECT_EQ(Program_Triangles(path), vtk) << path << "\n" << Log();
    }
    std::printf("%s: %d triangles\n", c.file, vtk);
  }
  // Only the files asked for were written, nothing else.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u);
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
