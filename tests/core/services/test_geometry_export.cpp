// Geometry export front ends: what reaches the writer (500 matches, 501 mesh
// entries), quotes and defaults of the pattern, the messages, the binding
// failures (a failed release after a completed write keeps the count), and
// one export through the real writer library, which first removes what a
// killed export of the same file left.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/model/critical_region.h"
#include "core/model/iterators.h"
#include "core/services/geometry_export.h"
#include "support/datawriter/data_writer.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"
#include "tests/core/model/fake_variables.h"
#include "tests/support/meshlib/mesh_fixtures.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// ---- a writer that records the hand-over -----------------------------------
struct Handed {
  int calls = 0;
  std::string format, path, name;
  int n = -1;
  int entries = 0;  // mesh entries up to and including the null end
  std::vector<Movie_Objs*> meshes;
  std::vector<uint16_t> tags;
  std::vector<uint32_t> colors;
};
Handed Got;
int Writer_Result = 0;
int Close_Result = 1;
bool Open_Fails = false, Entry_Missing = false;
int Opened = 0, Closed = 0;

int Fake_Write(const char* format, const char* path, const char* name, int n, Movie_Objs** meshes,
               const uint16_t* tags, const uint32_t* colors) {
  ++Got.calls;
  Got.format = format;
  Got.path = path;
  Got.name = name;
  Got.n = n;
  Got.entries = 0;
  while (Got.entries <= n && Got.entries < 10000) {
    if (meshes[Got.entries++] == nullptr) break;
  }
  Got.meshes.assign(meshes, meshes + n);
  Got.tags.assign(tags, tags + n);
  Got.colors.assign(colors, colors + n);
  return Writer_Result;
}

Os_Library* Fake_Open() {
  ++Opened;
  return Open_Fails ? nullptr : reinterpret_cast<Os_Library*>(&Got);
}
void* Fake_Symbol(Os_Library*, const char* name) {
  return Entry_Missing || std::string(name) != Data_Write_Geom_Entry ? nullptr : reinterpret_cast<void*>(&Fake_Write);
}
int Fake_Close(Os_Library*) {
  ++Closed;
  return Close_Result;
}
const char* Fake_Error() { return "fake system error"; }
const Geom_Writer_Binding Fake = {Fake_Open, Fake_Symbol, Fake_Close, Fake_Error};

// `count` geometries of one file under the 3D root, each given its own
// mesh after it was made (a file without meshes builds no search grids,
// which the export does not use), TAG 0 and colour i. The matching walks
// the real tree from the 3D store's root.
struct World {
  explicit World(int count) {
    Access_Create();
    Iterator_Create();
    vars.Add("$DB_3D_ROOT_PT", &root);
    Model_3D_Store().root = root;
    file = std::make_unique<Vorlan_3D_File>("/data/vessels.obj", count, nullptr);
    for (int i = 0; i < count; ++i) {
      auto* g = new Vorlan_3D_Geom(root, file.get(), i);
      meshes.push_back(meshtest::Tetra());
      g->Mesh = meshes.back();
      g->TAG = 0;
      g->Colour = static_cast<uint32_t>(i);
      EXPECT_EQ(root->Child_Add(g), 1);
      geometries.push_back(g);
    }
  }
  ~World() {
    Model_3D_Store().root = nullptr;
    delete root;
    for (Movie_Objs* m : meshes) Movie_Free(m);
  }
  coretest::Fake_Variables vars;
  Vorlan_3D* root = new Vorlan_3D_Root();
  std::unique_ptr<Vorlan_3D_File> file;
  std::vector<Vorlan_3D_Geom*> geometries;
  std::vector<Movie_Objs*> meshes;
};

class GeometryExport : public ::testing::Test {
 protected:
  void SetUp() override {
    Got = Handed{};
    Writer_Result = 0;
    Close_Result = 1;
    Open_Fails = Entry_Missing = false;
    Opened = Closed = 0;
    Geom_Export_Binding_Set(&Fake);
  }
  void TearDown() override { Geom_Export_Binding_Set(nullptr); }
};

TEST_F(GeometryExport, FiveHundredMatchesReachTheWriterWith501MeshEntries) {
  World world(600);
  Writer_Result = 500;
  EXPECT_EQ(Fct_Geom_Write_Template("*", "obj", "/out/all.obj"), 500);
  ASSERT_EQ(Got.calls, 1);
  EXPECT_EQ(Got.n, 500);
  EXPECT_EQ(Got.entries, 501);  // the null end included
  EXPECT_EQ(Got.format, "obj");
  EXPECT_EQ(Got.path, "/out/all.obj");
  EXPECT_EQ(Got.name, "*");
  for (int i = 0; i < 500; ++i) {  // the first 500 in matching order, labels and colours unchanged
    EXPECT_EQ(Got.meshes[i], world.geometries[i]->Mesh);
    EXPECT_EQ(Got.tags[i], world.geometries[i]->TAG_Get());
    EXPECT_EQ(Got.colors[i], static_cast<uint32_t>(i));
  }
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(Closed, 1);
}

TEST_F(GeometryExport, TagsReachTheWriterUnchanged) {
  World world(3);
  for (int i = 0; i < 3; ++i) world.geometries[i]->TAG = static_cast<uint16_t>(1000 + i);
  Writer_Result = 3;
  EXPECT_EQ(Fct_Geom_Write_Template(nullptr, "stl", "/out/x.stl"), 3);
  EXPECT_EQ(Got.tags, (std::vector<uint16_t>{1000, 1001, 1002}));
}

TEST_F(GeometryExport, QuotesAroundThePatternAreRemoved) {
  World world(3);
  const std::string name = world.geometries[1]->Name_Get();
  Writer_Result = 1;
  const std::string quoted = "\"" + name + "\"";
  EXPECT_EQ(Fct_Geom_Write_Template(quoted.c_str(), "wrl", "/out/v.wrl"), 1);
  EXPECT_EQ(Got.name, name);
  ASSERT_EQ(Got.n, 1);
  EXPECT_EQ(Got.meshes[0], world.geometries[1]->Mesh);
}

TEST_F(GeometryExport, NoMatchWarnsAndBindsNothing) {
  World world(2);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Fct_Geom_Write_Template("liver*", "obj", "/out/x.obj"), 0);
  EXPECT_EQ(Fct_Geom_Write_Template("\"\"", "obj", "/out/x.obj"), 0);  // an empty name matches none
  EXPECT_TRUE(sink.contains(Level_Warning, "\xF1\x05WARNING:\x02 found 0 matching surfaces for liver*"));
  EXPECT_EQ(Opened, 0);
  EXPECT_EQ(Got.calls, 0);
}

TEST_F(GeometryExport, DirectExportsTheGivenMeshUnderTheGeometrysNameLabelAndColour) {
  World world(1);
  Vorlan_3D_Geom* g = world.geometries[0];
  g->Colour = 0x2040A0u;
  Movie_Objs* surface = meshtest::Cube();
  Writer_Result = 1;
  testkit::Capture_Sink sink;
  EXPECT_EQ(Fct_Geom_Write_Direct(g, surface, "---", "/out/surface.stl"), 1);
  ASSERT_EQ(Got.n, 1);
  EXPECT_EQ(Got.entries, 2);
  EXPECT_EQ(Got.meshes[0], surface);
  EXPECT_EQ(Got.name, g->Name_Get());
  EXPECT_EQ(Got.format, "---");
  EXPECT_EQ(Got.tags[0], g->TAG_Get());
  EXPECT_EQ(Got.colors[0], 0x2040A0u);
  EXPECT_TRUE(sink.contains(Level_Thread, "\x02saving: \x01" "1 \x02geometries"));
  Movie_Free(surface);
}

TEST_F(GeometryExport, AFailedReleaseAfterACompletedWriteKeepsTheCount) {
  World world(4);
  Writer_Result = 4;
  Close_Result = 0;
  testkit::Capture_Sink sink;
  EXPECT_EQ(Fct_Geom_Write_Template("*", "dxf", "/out/x.dxf"), 4);
  EXPECT_TRUE(sink.contains(Level_Error, "unable to release the geometry writer (fake system error)"));
}

TEST_F(GeometryExport, AWriterThatCannotBeBoundIsReportedAndGivesZero) {
  World world(1);
  testkit::Capture_Sink sink;
  Open_Fails = true;
  EXPECT_EQ(Fct_Geom_Write_Direct(world.geometries[0], world.geometries[0]->Mesh, "obj", "/x.obj"), 0);
  EXPECT_TRUE(sink.contains(Level_Error, "unable to load the geometry writer libdatawriter.so (fake system error)"));
  Open_Fails = false;
  Entry_Missing = true;
  EXPECT_EQ(Fct_Geom_Write_Direct(world.geometries[0], world.geometries[0]->Mesh, "obj", "/x.obj"), 0);
  EXPECT_TRUE(sink.contains(Level_Error, "has no entry Data_Write_Geom"));
  EXPECT_EQ(Closed, 1);  // the library is released after a missing entry
  EXPECT_EQ(Got.calls, 0);
  EXPECT_EQ(Fct_Geom_Write_Direct(nullptr, nullptr, "obj", "/x.obj"), 0);
}

// The real writer, bound by name from beside the core library. The
// temporary an earlier export of the same file left when it was killed goes;
// files that only look alike stay.
TEST(GeometryExportWriter, ExportsThroughTheWriterLibrary) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&Fct_Geom_Write_Template), &info), 0);
  const std::string bin = std::filesystem::path(info.dli_fname).parent_path().string();
  const char* old = std::getenv("VORLAN_HOME");
  const std::string saved = old ? old : "";
  setenv("VORLAN_HOME", bin.c_str(), 1);
  World world(2);
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "both.obj";
  const std::string killed = dir.write("both.obj.tmpK1ll3d", "v 0 0 0\n");
  const std::vector<std::string> kept = {dir.write("both.obj.tmpK1ll3", "a user's"),
                                         dir.write("other.obj.tmpK1ll3d", "another file's")};
  EXPECT_EQ(Fct_Geom_Write_Template("*", "obj", path.c_str()), 2);
  EXPECT_FALSE(std::filesystem::exists(killed));
  std::vector<std::string> now;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) now.push_back(entry.path().string());
  std::vector<std::string> expected = kept;
  expected.push_back(path);
  std::sort(now.begin(), now.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(now, expected);
  Movie_Objs** list = nullptr;
  ASSERT_EQ(OBJ_Read_Merge(dir.dir().c_str(), "both.obj", &list), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list[i]->nb_node, 4);
    EXPECT_EQ(list[i]->nb_poly, 4);
    Movie_Free(list[i]);
  }
  std::free(list);
  if (old) setenv("VORLAN_HOME", saved.c_str(), 1); else unsetenv("VORLAN_HOME");
}

}  // namespace
