// The geometry writer: every format is read back with the same geometries,
// nodes and faces; bad input writes nothing; a failed write leaves the old
// file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_library.h"
#include "support/datawriter/data_writer.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"
#include "tests/support/meshlib/mesh_fixtures.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using Point = std::array<float, 3>;

// What a file gives back: per geometry, its distinct corners and its faces.
struct Shape {
  // A set, so corners that a format repeats for each face count once and their order does not
  // matter.
  std::set<Point> points;
  int faces = 0;
};

// A file that cannot be opened reads as empty text.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs one of the meshlib readers on the full path and copies each object into a Shape. The caller
// owns what the reader returns: each mesh goes back through Movie_Free, the array through free. A
// result of 0 or less gives an empty list.
std::vector<Shape> Via_Meshlib(int (*reader)(const char*, const char*, Movie_Objs***), const std::string& path) {
  Movie_Objs** list = nullptr;
  int n = reader("", path.c_str(), &list);
  std::vector<Shape> out;
  for (int i = 0; i < n; ++i) {
    Shape s;
    for (int k = 0; k < list[i]->nb_node; ++k) s.points.insert({list[i]->node[k].x, list[i]->node[k].y, list[i]->node[k].z});
    s.faces = list[i]->nb_poly;
    out.push_back(s);
    Movie_Free(list[i]);
  }
  std::free(list);
  return out;
}

// DXF: group code and value lines; 3DFACE corners 10..13/20..23/30..33, a
// triangle repeating its third corner; one geometry per layer (code 8).
std::vector<Shape> Via_DXF(const std::string& path) {
  std::istringstream in(Slurp(path));
  std::map<std::string, Shape> layers;
  // The map sorts layers by name; this keeps the order of first appearance, so entry i can be
  // compared with geometry i.
  std::vector<std::string> order;
  std::string code, value, layer;
  std::array<Point, 4> c{};
  bool in_face = false;
  // A face is complete only when the next code 0 arrives, so it is stored then, under the layer
  // read last. The last face relies on the entity that follows it.
  auto flush = [&] {
    if (!in_face) return;
    Shape& s = layers[layer];
    for (const Point& p : c) s.points.insert(p);
    ++s.faces;
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    int g = std::stoi(code);
    if (g == 0) {
      flush();
      in_face = value == "3DFACE";
    } else if (in_face && g == 8) {
      layer = value;
      if (!layers.count(layer)) order.push_back(layer);
      layers[layer];
    } else if (in_face && g >= 10 && g <= 33) {
      // The last digit picks the corner and the tens digit the axis: code 21 gives c[1][1], the y
      // of the second corner.
      c[g % 10][g / 10 - 1] = std::stof(value);
    }
  }
  std::vector<Shape> out;
  for (const auto& l : order) out.push_back(layers[l]);
  return out;
}

// VRML: each Shape's point list and its coordIndex faces (ended by -1).
std::vector<Shape> Via_VRML(const std::string& path) {
  std::string text = Slurp(path);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. rfind from position 0 matches at the very start only.
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n", 0), 0u);
  std::vector<Shape> out;
  std::size_t at = 0;
  while ((at = text.find("point [", at)) != std::string::npos) {
    Shape s;
    std::size_t end = text.find(']', at);
    // 7 is the length of "point [", as 12 below is that of "coordIndex [". Commas become spaces so
    // that the stream can read plain numbers.
    std::string pts = text.substr(at + 7, end - at - 7);
    for (char& ch : pts) ch = ch == ',' ? ' ' : ch;
    std::istringstream p(pts);
    Point q;
    while (p >> q[0] >> q[1] >> q[2]) s.points.insert(q);
    std::size_t idx = text.find("coordIndex [", end);
    std::size_t idx_end = text.find(']', idx);
    std::string ids = text.substr(idx + 12, idx_end - idx - 12);
    for (char& ch : ids) ch = ch == ',' ? ' ' : ch;
    std::istringstream f(ids);
    // Each -1 closes one face, so "0 1 2 -1 0 2 3 -1" counts two.
    int v;
    while (f >> v) s.faces += v == -1;
    out.push_back(s);
    // The search goes on behind this index list, which pairs each point list with the faces after
    // it.
    at = idx_end;
  }
  return out;
}

// Splitting quads changes only the face count; the corners stay the same, so the points need no
// second case.
Shape Expected(const Movie_Objs* m, bool split_quads) {
  Shape s;
  for (int i = 0; i < m->nb_node; ++i) s.points.insert({m->node[i].pos.x, m->node[i].pos.y, m->node[i].pos.z});
  s.faces = split_quads ? Movie_Triangle_Count(m) : m->nb_poly;
  return s;
}

// Owns the two meshes the tests write; tags and colors run parallel to m. Lists built from these
// pointers only borrow them.
struct Meshes {
  Movie_Objs* m[3] = {meshtest::Tetra(), meshtest::Cube(), nullptr};
  uint16_t tags[2] = {3, 7};
  // Red is in the low byte: 0x0000FF comes out in VRML as "diffuseColor 1 0 0".
  uint32_t colors[2] = {0x0000FF, 0x00FF00};
  ~Meshes() {
    Movie_Free(m[0]);
    Movie_Free(m[1]);
  }
};

// Writes the same two meshes in each format and compares what comes back with Expected. The
// writer's result is the number of geometries written, hence 2.
TEST(DataWriteGeom, EveryFormatReadsBackWithItsGeometriesNodesAndFaces) {
  struct Case {
    const char* format;
    const char* file;
    bool split_quads;  // STL holds triangles only
  };
  const Case cases[] = {{"mov", "out.byu", false}, {"obj", "out.obj", false},       {"stl", "out.stl", true},
                        {"stl_ascii", "a.stl", true}, {"dxf", "out.dxf", false}, {"wrl", "out.wrl", false}};
  testkit::Temp_Dir dir;
  Meshes g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string path = dir.dir() + c.file;
    ASSERT_EQ(Data_Write_Geom(c.format, path.c_str(), "liver", 2, g.m, g.tags, g.colors), 2);
    std::vector<Shape> back;
    std::string f = c.format;
    if (f == "mov") back = Via_Meshlib(Movie_Read_Merge, path);
    if (f == "obj") back = Via_Meshlib(OBJ_Read_Merge, path);
    if (f == "stl_ascii") back = Via_Meshlib(STL_Read_Merge, path);
    if (f == "dxf") back = Via_DXF(path);
    if (f == "wrl") back = Via_VRML(path);
    if (f == "stl") {  // one triangle list: both geometries in one object
      back = Via_Meshlib(STL_Read_Merge, path);
      ASSERT_EQ(back.size(), 1u);
      Shape a = Expected(g.m[0], true), b = Expected(g.m[1], true);
      EXPECT_EQ(back[0].faces, a.faces + b.faces);
      // The sum holds because the two meshes share no corner; the set would merge equal points and
      // give fewer.
      EXPECT_EQ(back[0].points.size(), a.points.size() + b.points.size());
      continue;
    }
    // Fatal, since the loop below indexes back[0] and back[1].
    ASSERT_EQ(back.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      Shape e = Expected(g.m[i], c.split_quads);
      EXPECT_EQ(back[i].faces, e.faces) << "geometry " << i;
      // Compares floats for equality, so the text formats must print enough digits to restore each
      // value exactly.
      EXPECT_EQ(back[i].points, e.points) << "geometry " << i << ": coordinates come back exactly";
    }
  }
}

TEST(DataWriteGeom, ColoursGoIntoVRMLAndNamesIntoOBJ) {
  testkit::Temp_Dir dir;
  Meshes g;
  const std::string path = dir.dir() + "c.wrl";
  ASSERT_EQ(Data_Write_Geom("wrl", path.c_str(), "vessels", 2, g.m, g.tags, g.colors), 2);
  std::string text = Slurp(path);
  EXPECT_NE(text.find("diffuseColor 1 0 0"), std::string::npos);
  EXPECT_NE(text.find("diffuseColor 0 1 0"), std::string::npos);
  EXPECT_NE(text.find("(TAG 7)"), std::string::npos);
  const std::string obj = dir.dir() + "one.obj";
  ASSERT_EQ(Data_Write_Geom("obj", obj.c_str(), "liver left", 1, g.m, g.tags, g.colors), 1);
  Movie_Objs** list = nullptr;
  ASSERT_EQ(OBJ_Read_Merge(dir.dir().c_str(), "one.obj", &list), 1);
  // The space in "liver left" has to come back as an underscore.
  EXPECT_STREQ(list[0]->name, "liver_left");
  Movie_Free(list[0]);
  std::free(list);
}

TEST(DataWriteGeom, OtherFormatWordsTakeTheFormatFromTheExtension) {
  testkit::Temp_Dir dir;
  Meshes g;
  testkit::Capture_Sink sink;
  const std::string stl = dir.dir() + "dialog.STL";
  // "---" names no format, so the extension decides, and its upper case must not matter.
  EXPECT_EQ(Data_Write_Geom("---", stl.c_str(), "x", 1, g.m, g.tags, g.colors), 1);
  EXPECT_EQ(Via_Meshlib(STL_Read_Merge, stl).size(), 1u);
  const std::string none = dir.dir() + "dialog.xyz";
  EXPECT_EQ(Data_Write_Geom("---", none.c_str(), "x", 1, g.m, g.tags, g.colors), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "unknown geometry format \"---\""));
  EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(DataWriteGeom, InvalidMeshesAreLeftOutAndBadArgumentsWriteNothing) {
  testkit::Temp_Dir dir;
  Meshes g;
  testkit::Capture_Sink sink;
  Movie_Objs* bad = meshtest::Tetra();
  // A negative corner index makes this mesh invalid while its other faces stay intact.
  bad->poly[2].vertex[1] = -1;
  Movie_Objs* list[4] = {g.m[0], bad, nullptr, nullptr};  // a NULL inside: a geometry without a mesh
  uint16_t tags[3] = {1, 2, 3};
  uint32_t colors[3] = {0, 0, 0};
  const std::string path = dir.dir() + "mixed.obj";
  // One geometry of three is written; the warnings below count from 0, so the broken mesh is 1 and
  // the NULL is 2.
  EXPECT_EQ(Data_Write_Geom("obj", path.c_str(), "m", 3, list, tags, colors), 1);
  EXPECT_TRUE(sink.contains(Level_Warning, "geometry 1 (m) is not a valid mesh"));
  EXPECT_TRUE(sink.contains(Level_Warning, "geometry 2 (m) is not a valid mesh"));
  EXPECT_EQ(Via_Meshlib(OBJ_Read_Merge, path).size(), 1u);
  // Only bad is freed here; list[0] belongs to g, whose destructor frees it.
  Movie_Free(bad);
  const std::string none = dir.dir() + "none.obj";
  Movie_Objs* only_null[2] = {nullptr, nullptr};
  EXPECT_EQ(Data_Write_Geom("obj", none.c_str(), "m", 1, only_null, tags, colors), 0);
  EXPECT_EQ(Data_Write_Geom("obj", none.c_str(), "m", 0, g.m, tags, colors), 0);
  EXPECT_EQ(Data_Write_Geom("obj", nullptr, "m", 1, g.m, tags, colors), 0);
  EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(DataWriteGeom, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  testkit::Temp_Dir dir;
  Meshes g;
  const std::string path = dir.write("keep.stl", "the old content");
  testkit::Capture_Sink sink;
  // The file system refuses every byte past 200: the write fails halfway.
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  struct rlimit small = old;
  small.rlim_cur = 200;
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
  // writer can handle. It has to be in place before the limit drops.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = Data_Write_Geom("stl_ascii", path.c_str(), "x", 2, g.m, g.tags, g.colors);
  // Restored before any check, so that the limit cannot cut off the test's own output, and before
  // the signal's old handling returns.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "the file was not replaced"));
  EXPECT_EQ(Slurp(path), "the old content");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  // Only keep.stl may remain; a left-over temporary would make it 2.
  EXPECT_EQ(files, 1);
  // The parent folder does not exist, so here the write already fails at creating its file, not
  // halfway through.
  const std::string nowhere = dir.dir() + "missing/folder/x.obj";
  EXPECT_EQ(Data_Write_Geom("obj", nowhere.c_str(), "x", 1, g.m, g.tags, g.colors), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "unable to create a file beside"));
}

// Looks the entry points up by their name constants in the opened library, so a renamed or
// unexported function shows up here.
TEST(DataWriteGeom, TheEntriesAreFoundByName) {
  Os_Library_Ptr library(Os_Library_Open(Data_Writer_Library));
  ASSERT_NE(library, nullptr) << Os_Library_Error();
  EXPECT_NE(Os_Library_Symbol_Own(library.get(), Data_Write_Geom_Entry), nullptr);
  EXPECT_NE(Os_Library_Symbol_Own(library.get(), Data_Write_Volume_Entry), nullptr);
}

}  // namespace
