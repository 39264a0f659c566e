// "Read: geom": mesh files read through the real read and 3D database modules.
#include <fstream>
#include <string>

#include "core/geometry/tree_3d.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// One facet with three vertices, which the first test expects to be reported as 3 nodes and 1
// polygon. Other tests save this same text under .wrl, .dxf and .mov names, where the content does
// not match the name.
constexpr char Stl_Triangle[] =
    "solid tri\n"
    " facet normal 0 0 1\n"
    "  outer loop\n"
    "   vertex 0 0 0\n"
    "   vertex 1 0 0\n"
    "   vertex 0 1 0\n"
    "  endloop\n"
    " endfacet\n"
    "endsolid tri\n";

// The second object has no vertices of its own: face indices run over the whole file, so "2 4 3"
// reaches back into the shared list of four. The expected total is still 6 nodes, 3 for each
// object's face, not 4.
constexpr char Obj_Two_Objects[] =
    "o first\n"
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
    "f 1 2 3\n"
    "o second\n"
    "f 2 4 3\n";

class Geometry_Files : public plugin_test::Plugin_Test {
 protected:
  // No class level is added here, and the first test relies on that when it counts the children of
  // the root.
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_System, "system_load");
    Add(Category_System, "system_scene");
    Start();
  }

  // The name is joined straight to dir(), which therefore has to end in '/'. The unnamed stream is
  // destroyed at the end of its statement, so the text is flushed and closed before the path is
  // used.
  std::string Write(const std::string& name, const char* text) {
    const std::string path = files_.dir() + name;
    std::ofstream(path) << text;
    return path;
  }

  std::uint32_t Count() { return *Var<std::uint32_t>("$DB_3D_FILE_NB"); }
  // i must be below Count(). The table pointer is fetched again at each call, so the lookup holds
  // even if reading another file moved the table.
  Vorlan_3D_File* Listed(int i) { return (*Var<Vorlan_3D_File**>("$DB_3D_FILE_PT"))[i]; }

  testkit::Temp_Dir files_;
};

// The STL file is read first but sorts last, so finding the OBJ file at index 0 proves the order
// comes from the path and not from the reading. The upper-case .STL also has to be recognised.
TEST_F(Geometry_Files, StlAndObjFilesAreListedInPathOrder) {
  const std::string stl = Write("b_tri.STL", Stl_Triangle);
  const std::string obj = Write("a_two.obj", Obj_Two_Objects);
  EXPECT_EQ(Line("read: geom \"" + stl + "\""), 1);
  EXPECT_TRUE(Said(6, "Reading geometry: \x01"));
  EXPECT_TRUE(Said(6, stl));
  // The literal is split after \x01 because a hex escape takes in all hex digits that follow:
  // joined, "\x011" would be one character.
  EXPECT_TRUE(Said(4, "read:\x01" "1\x02 obj, 3 nodes 1 polygons"));
  EXPECT_EQ(Line("read: geom \"" + obj + "\""), 1);
  EXPECT_TRUE(Said(4, "read:\x01" "2\x02 obj, 6 nodes 2 polygons"));
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(std::string(Listed(0)->Path), obj);
  EXPECT_EQ(std::string(Listed(1)->Path), stl);
  EXPECT_EQ(Listed(0)->Object_Nb, 2);
  // Without class levels the three geometries hang under the root.
  Vorlan_3D* root = *Var<Vorlan_3D*>("$DB_3D_ROOT_PT");
  ASSERT_NE(root, nullptr);
  // One geometry from the STL file plus two objects from the OBJ file.
  EXPECT_EQ(root->Child_Get_Nb(), 3);
  EXPECT_STREQ(*Var<char*>("$DEFAULT_FILE_PATH"), files_.dir().c_str());
}

// A format geometry is not read from is no error: a report line says which
// formats are read, and the line is no syntax error.
TEST_F(Geometry_Files, OtherExtensionsAreNotReadAndSaySoWithoutAnError) {
  // Both files hold good STL text, so it is the extension that keeps them from being read.
  for (const char* name : {"scene.wrl", "plan.dxf"}) {
    SCOPED_TRACE(name);
    sink_.clear();
    Line(std::string("read: geom \"") + Write(name, Stl_Triangle) + "\"");
    EXPECT_EQ(Count(), 0u);
    for (const testkit::Message& m : sink_.messages()) {
      // Refusals in the other tests arrive at level 2; here all messages must be above 3, and the
      // report itself is looked for at 4.
      EXPECT_GT(m.level, 3) << m.text;
      EXPECT_EQ(m.text.find("Syntax error"), std::string::npos) << m.text;
    }
    EXPECT_FALSE(Said(4, "read:\x01"));
    EXPECT_TRUE(Said(4, "not read: geometry is read from .\x01mov\x02, .\x01stl\x02 and .\x01obj\x02 files"));
  }
}

// A well-formed line whose file its reader refuses: the file is named, the
// reader says why, and it is not a syntax error.
TEST_F(Geometry_Files, AFileItsReaderRefusesIsReportedWithWhyAndNoSyntaxError) {
  constexpr char Byu_Triangle[] = "1 3 1 3\n1 1\n0 0 0 1 0 0\n0 1 0\n1 2 -3\n";
  // Each case gives a known extension to text its reader cannot accept. The format field is the
  // name expected in the message; where no wording of the reason is fixed, why is just the file
  // name.
  const struct Case {
    const char* name;
    const char* text;
    const char* format;
    const char* why;  // a piece of the reader's reason
  } cases[] = {
      {"bones.stl", Byu_Triangle, "STL", "too short for an STL file"},  // BYU text under an STL name
      {"bones.obj", "f 1 2 3\n", "OBJ", "bones.obj"},    // a face of nodes never given
      {"bones.mov", Stl_Triangle, "MOVIE.BYU", "bones.mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.clear();
    const std::string path = Write(c.name, c.text);
    EXPECT_EQ(Line("read: geom \"" + path + "\""), 0);
    EXPECT_EQ(Count(), 0u);
    EXPECT_TRUE(Said(2, " Unable to read geometry file !"));
    EXPECT_TRUE(Said(2, c.name));
    EXPECT_TRUE(Said(2, std::string("it is not a readable ") + c.format + " file:"));
    // All messages with their levels, shown if the reason is not found, so a failure tells what
    // was reported instead.
    std::string said;
    for (const testkit::Message& m : sink_.messages()) said += std::to_string(m.level) + " " + m.text + "\n";
    EXPECT_TRUE(Said(2, c.why)) << said;
    for (const testkit::Message& m : sink_.messages())
      EXPECT_EQ(m.text.find("Syntax error"), std::string::npos) << m.text;
  }
}

TEST_F(Geometry_Files, MissingFileIsReported) {
  // The file is never written, so the reason looked for is the system's own text for a missing
  // file.
  Line("read: geom \"" + files_.dir() + "none.stl\"");
  EXPECT_EQ(Count(), 0u);
  EXPECT_TRUE(Said(2, " Unable to open file !"));
  EXPECT_TRUE(Said(2, "No such file or directory"));
}

TEST_F(Geometry_Files, OverlongPathsAreRefusedWholeOrByPart) {
  // The first path is 776 characters in all and refused as a whole. In the second the folder is
  // 260 characters with both slashes, one over the 259 allowed. The last two have short folders,
  // so the name and the extension are what is too long.
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {"/" + std::string(771, 'p') + ".stl", " path too long"},
      {"/" + std::string(258, 'f') + "/x.stl", " path too long (max=259 char)"},
      {"/d/" + std::string(256, 'n') + ".stl", " name too long (max=256 char)"},
      {"/d/x." + std::string(255, 'e'), " extension too long (max=256 char)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sink_.clear();
    Line("read: geom \"" + c.path + "\"");
    // A missing file gives this same line, and none of these paths exists, so the check of c.why
    // below is what proves the length was the cause.
    EXPECT_TRUE(Said(2, " Unable to open file !"));
    std::string said;
    for (const testkit::Message& m : sink_.messages()) said += std::to_string(m.level) + " " + m.text + "\n";
    EXPECT_TRUE(Said(2, c.why)) << said;
    EXPECT_EQ(Count(), 0u);
  }
}

}  // namespace
