// The mesh readers: a table of tiny named fixtures per format, malformed
// files that must fail with a message, and every truncation of each valid
// fixture read without a crash or a read past the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using Reader = int (*)(const char*, const char*, Movie_Objs***);

// Runs the readers of three mesh formats on tiny files written to a temporary folder. Read makes
// one reader call, copies the counts and names and releases the objects, so most tests compare a
// plain Read_Result. Valid_Fixtures feeds both the direct comparison and the truncation and damage
// test, so a fixture added there is covered by both. A failed read gives zero objects, and the
// malformed cases also look for its warning in the capture sink.
struct Read_Result {
  int objects = 0;
  std::vector<int> nodes, polys;
  std::vector<std::string> names;
};

Read_Result Read(Reader reader, const std::string& folder, const std::string& name) {
  Movie_Objs** list = nullptr;
  Read_Result r;
  r.objects = reader(folder.c_str(), name.c_str(), &list);
  // A reader that fails must leave the list null, so the caller has nothing to release.
  if (r.objects == 0) {
    EXPECT_EQ(list, nullptr);
    return r;
  }
  for (int i = 0; i < r.objects; ++i) {
    r.nodes.push_back(list[i]->nb_node);
    r.polys.push_back(list[i]->nb_poly);
    r.names.push_back(list[i]->name ? list[i]->name : "");
    // The objects and the array that holds them are released separately, so the names have to be
    // copied before this.
    Movie_Free(list[i]);
  }
  std::free(list);
  return r;
}

// Lays out an 80-byte header, a 4-byte count and 50 bytes per triangle: 12 for the normal, 36 for
// the corners and 2 at the end. extra_count makes the count promise more triangles than follow:
// two triangles and one extra need 84 + 3 * 50 = 234 bytes, but only 184 are there.
std::string Binary_STL(const std::vector<std::array<float, 9>>& triangles, const char* header = "binary test",
                       int extra_count = 0) {
  testkit::Byte_Writer w;
  w.text(header, 80, ' ').u32(static_cast<uint32_t>(triangles.size() + extra_count));
  for (const auto& t : triangles) {
    w.f32(0).f32(0).f32(0);
    for (float v : t) w.f32(v);
    w.u16(0);
  }
  return w.str();
}

// Two triangles sharing an edge: a square of 4 nodes.
const std::vector<std::array<float, 9>> Square = {{0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 1, 0}};

// nodes and polys hold one number per expected object, so their length is also the expected object
// count.
struct Fixture {
  const char* name;  // file name; its extension chooses nothing, the reader does
  Reader reader;
  std::string content;
  std::vector<int> nodes;  // per object
  std::vector<int> polys;
  const char* why;
};

// In a .byu file the first line counts parts, nodes, polygons and corner entries, then comes each
// part's first and last polygon, and a negative index ends a polygon. In two_parts.byu the 11
// entries are 3 + 3 + 5: part 1 has two triangles on 4 nodes, and part 2 is a pentagon on 5 nodes,
// cut into 5 - 2 = 3 triangles.
std::vector<Fixture> Valid_Fixtures() {
  // In cube_quads.obj eight vertices are known when "f -6 -5 -1 -2" is read, and -1 means the last
  // of them, so the face is 3 4 8 7. Each object there has three faces that together touch all 8
  // corners. In two_solids.stl the second solid has 6 corners at 4 different places, hence 4
  // nodes.
  return {
      {"two_parts.byu", Movie_Read_Merge,
       "2 5 3 11\n1 2 3 3\n0 0 0 1 0 0 1 1 0\n0 1 0 0.5 0.5 1\n1 2 -3\n1 3 -4\n1 2 3 4 -5\n",
       {4, 5}, {2, 3}, "parts share the node list; each part keeps only the nodes it uses; a pentagon gives 3 triangles"},
      {"fortran.byu", Movie_Read_Merge,
       "    1    4    1    4\n    1    1\n 0.00000E+00 0.00000E+00-0.10000E+01 0.10000E+01 0.00000E+00-0.10000E+01\n"
       " 0.10000E+01 0.10000E+01-0.10000E+01 0.00000E+00 0.10000E+01-0.10000E+01\n     1     2     3    -4\n",
       {4}, {1}, "fixed-width numbers run together at a minus sign"},
      {"line_part.byu", Movie_Read_Merge, "1 4 2 5\n1 2\n0 0 0 1 0 0 0 1 0 5 5 5\n1 -4\n1 2 -3\n", {3}, {1},
       "a two-node polygon (a line) has no surface and is left out"},
      {"square.stl", STL_Read_Merge, Binary_STL(Square), {4}, {2},
       "binary: corners with the same coordinates become one node"},
      {"solid_header.stl", STL_Read_Merge, Binary_STL(Square, "solid but binary"), {4}, {2},
       "a binary header starting with \"solid\": the exact size decides"},
      {"two_solids.stl", STL_Read_Merge,
       "solid a\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 1 1 0\n"
       "  endloop\n endfacet\nendsolid a\nsolid b\n facet normal 0 0 0\n  outer loop\n   vertex 0 0 1\n"
       "   vertex 1 0 1\n   vertex 0 1 1\n  endloop\n endfacet\n facet normal 0 0 0\n  outer loop\n"
       "   vertex 1 0 1\n   vertex 1 1 1\n   vertex 0 1 1\n  endloop\n endfacet\nendsolid b\n",
       {3, 4}, {1, 2}, "ASCII: one object per solid"},
      {"cube_quads.obj", OBJ_Read_Merge,
       "# cube\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvt 0 0\nvt 1 0\n"
       "vn 0 0 1\no cube\nf 1/1 4/2 3/1 2/1\nf 5//1 6//1 7//1 8//1\nf 1 2 6 5\ng top\nf -6 -5 -1 -2\n"
       "usemtl red\ns off\nf 2 3 7 6 # side\nf 1 5 8 4\n",
       {8, 8}, {3, 3}, "quadrilaterals kept; negative indices; \"g\" starts a second object; comments"},
      {"hexagon.obj", OBJ_Read_Merge, "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 2 0\nv -1 1 0\nf 1 2 3 4 5 6\n",
       {6}, {4}, "a face of six corners becomes four triangles"},
      {"crlf.obj", OBJ_Read_Merge, "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", {3}, {1},
       "carriage returns are blanks"},
  };
}

TEST(MeshReaders, ValidFixturesGiveTheirObjectsNodesAndPolygons) {
  testkit::Temp_Dir dir;
  for (const Fixture& f : Valid_Fixtures()) {
    SCOPED_TRACE(std::string(f.name) + ": " + f.why);
    dir.write(f.name, f.content);
    Read_Result r = Read(f.reader, dir.dir(), f.name);
    // Fatal, so a wrong object count ends the test before the per-object lists are compared.
    ASSERT_EQ(r.objects, static_cast<int>(f.nodes.size()));
    EXPECT_EQ(r.nodes, f.nodes);
    EXPECT_EQ(r.polys, f.polys);
  }
}

TEST(MeshReaders, NamesComeFromTheFileAndTheExtensionMayBeLeftOut) {
  testkit::Temp_Dir dir;
  dir.write("model.obj", "o Left Grip\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  Read_Result r = Read(OBJ_Read_Merge, dir.path().string(), "model");  // folder without '/', name without ".obj"
  ASSERT_EQ(r.objects, 1);
  // The whole rest of the "o" line is the name, including its blank.
  EXPECT_EQ(r.names[0], "Left Grip");
  dir.write("two_parts.byu", "2 5 3 11\n1 2 3 3\n0 0 0 1 0 0 1 1 0\n0 1 0 0.5 0.5 1\n1 2 -3\n1 3 -4\n1 2 3 4 -5\n");
  r = Read(Movie_Read_Merge, dir.dir(), "two_parts");
  ASSERT_EQ(r.objects, 2);
  // These parts carry no names, so they are numbered from 1, and index 1 is "part 2".
  EXPECT_EQ(r.names[1], "part 2");
}

TEST(MeshReaders, ReadObjectHasNormalsBoundsAndTextureCoordinates) {
  testkit::Temp_Dir dir;
  dir.write("t.obj", "v 0 0 5\nv 2 0 5\nv 0 3 5\nvt 0.25 0.75\nvt 1 0\nf 1/1 2/2 3/1\n");
  Movie_Objs** list = nullptr;
  ASSERT_EQ(OBJ_Read_Merge(dir.dir().c_str(), "t.obj", &list), 1);
  Movie_Objs* m = list[0];
  EXPECT_EQ(m->flags & MOVIE_FLAG_TEXTURE, MOVIE_FLAG_TEXTURE);
  EXPECT_EQ(m->node[0].u, 0.25f);
  EXPECT_EQ(m->node[0].v, 0.75f);
  EXPECT_EQ(m->node[1].u, 1.0f);
  EXPECT_EQ(m->poly[0].normal[2], 1.0f);
  // The corners lie in the plane z = 5 with the normal along +z. The normal times a point plus d
  // must be 0, so d is -5, and z is the dominant axis.
  EXPECT_EQ(m->poly[0].d, -5.0f);
  EXPECT_EQ(m->poly[0].axis, 2);
  EXPECT_EQ(m->bbox_max[1], 3.0f);
  EXPECT_EQ(m->node[2].x, m->node[2].pos.x);  // base equals current
  EXPECT_EQ(m->node[2].pos.w, 1.0f);
  Movie_Free(m);
  std::free(list);
}

// message is a fragment that has to appear in a warning, not the whole text.
struct Bad {
  const char* name;
  Reader reader;
  std::string content;
  const char* message;
};

TEST(MeshReaders, MalformedFilesFailWithAMessage) {
  // Indices must point to what has already been read: in forward.obj vertex 3 comes after the face
  // that uses it, and in behind.obj -4 reaches back past the first of three vertices.
  const std::vector<Bad> cases = {
      {"huge.byu", Movie_Read_Merge, "1 60000000 1 3\n1 1\n0 0 0\n", "counts larger than the file can hold"},
      {"negative.byu", Movie_Read_Merge, "1 -3 1 3\n1 1\n", "invalid counts"},
      {"range.byu", Movie_Read_Merge, "1 3 1 3\n1 2\n0 0 0 1 0 0 0 1 0\n1 2 -3\n", "part range outside"},
      {"index.byu", Movie_Read_Merge, "1 3 1 3\n1 1\n0 0 0 1 0 0 0 1 0\n1 2 -4\n", "outside the nodes"},
      {"short.byu", Movie_Read_Merge, "1 3 1 3\n1 1\n0 0 0 1 0 0 0 1\n", "node coordinate"},
      {"open.byu", Movie_Read_Merge, "1 3 1 3\n1 1\n0 0 0 1 0 0 0 1 0\n1 2 3\n", "counted polygons"},
      {"cut.stl", STL_Read_Merge, Binary_STL(Square, "x", 1), "truncated: 3 triangles need 234 bytes"},
      {"tiny.stl", STL_Read_Merge, "abc", "too short"},
      {"zero.stl", STL_Read_Merge, Binary_STL({}), "no triangles"},
      {"two.stl", STL_Read_Merge, "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n",
       "three vertices"},
      {"unended.stl", STL_Read_Merge, "solid a\n", "missing \"endsolid\""},
      {"word.stl", STL_Read_Merge, "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 zero\n", "three numbers"},
      {"forward.obj", OBJ_Read_Merge, "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n", "outside the vertices"},
      {"zero_index.obj", OBJ_Read_Merge, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "outside the vertices"},
      {"behind.obj", OBJ_Read_Merge, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", "outside the vertices"},
      {"two_corners.obj", OBJ_Read_Merge, "v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"},
      {"no_faces.obj", OBJ_Read_Merge, "v 0 0 0\n", "no polygons"},
      {"nan.obj", OBJ_Read_Merge, "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "vertex needs three numbers"},
      {"inf.stl", STL_Read_Merge, Binary_STL({{0, 0, 0, 1, 0, 0, 1, 1, INFINITY}}), "not a finite number"},
      {"missing.obj", OBJ_Read_Merge, "", "unable to open"},
  };
  testkit::Temp_Dir dir;
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.name);
    // This one file is never written, so the reader fails on opening it.
    if (std::string(b.name) != "missing.obj") dir.write(b.name, b.content);
    // A fresh sink for each case, so a warning from an earlier file cannot satisfy this one.
    testkit::Capture_Sink sink;
    EXPECT_EQ(Read(b.reader, dir.dir(), b.name).objects, 0);
    EXPECT_TRUE(sink.contains(Level_Warning, b.message)) << (sink.messages().empty() ? "" : sink.messages()[0].text);
  }
}

// Every prefix of every valid fixture, and seeded byte changes: the readers
// answer a count or 0 and never read outside what they loaded (the ASan
// build checks that part).
TEST(MeshReaders, TruncatedAndDamagedFilesNeverCrash) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 random(1234);
  for (const Fixture& f : Valid_Fixtures()) {
    SCOPED_TRACE(f.name);
    // Covers each proper prefix, from the empty file up to one byte short of the whole.
    for (std::size_t n = 0; n < f.content.size(); ++n) {
      dir.write(f.name, f.content.substr(0, n));
      Read_Result r = Read(f.reader, dir.dir(), f.name);
      // A shortened file may still be readable, so the count has only an upper limit, one above
      // that of the whole fixture.
      EXPECT_LE(r.objects, static_cast<int>(f.nodes.size()) + 1);
    }
    for (int trial = 0; trial < 200; ++trial) {
      std::string damaged = f.content;
      // Up to three bytes change per trial. The literal has 11 characters, so index 11 picks its
      // terminating zero and a null byte is among the replacements. The modulo needs fixtures that
      // are not empty.
      for (int k = 0; k < 3; ++k)
        damaged[random() % damaged.size()] = static_cast<char>("0-9 \n/E.+x\xff"[random() % 12]);
      dir.write(f.name, damaged);
      // The result is ignored because damaged text may still be a valid mesh. Read itself still
      // checks that a failure leaves no list, and releases whatever was read.
      Read(f.reader, dir.dir(), f.name);
    }
  }
}

}  // namespace
