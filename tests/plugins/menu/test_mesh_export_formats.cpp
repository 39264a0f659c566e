// Save Geometry through the real writer of saved data: the file written is
// what its name says. The typed extension chooses the format when it names
// one (whatever format the dialog had chosen), else the dialog's format does
// and gives the name its extension. Every file is read back with the
// program's own "read: geom" (for the formats it reads) and with readers
// that are not the program's (VTK's, and a small DXF parser of the test's):
// each holds the surface's twelve triangles.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "platform/device/device_runtime.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_platform.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/testkit/source_path.h"

namespace {

constexpr char Python[] = "/usr/bin/python3";

// The triangles `kind` (byu, stl, obj, wrl, dxf) finds in `path` by the
// readers of mesh_triangles.py; -1 when it refused the file.
int Other_Readers_Triangles(const char* kind, const std::string& path) {
  const std::string command = std::string(Python) + " '" +
                              testkit::Source_Sibling(__FILE__, "mesh_triangles.py") + "' " + kind + " '" + path +
                              "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !got) return -1;
  return std::atoi(line);
}

std::string Read_All(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Mesh_Export : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    ASSERT_EQ(Win_Init("headless"), 1);
    Add(Category_Menu, "menu_export_mesh");
    Add(Category_System, "system_load");
    Add(Category_System, "system_gpu");
    Add(Category_System, "system_scene");
    Start();
    Win_Dialog_Clear_Answers();
    // The writer is bound by name from the program's folder.
    const char* home = std::getenv("VORLAN_HOME");
    had_home_ = home != nullptr;
    if (had_home_) home_ = home;
    setenv("VORLAN_HOME", VORLAN_PLUGIN_BIN, 1);
    Give_Cube();
  }
  void TearDown() override {
    *Var<Vorlan_3D_Geom*>("$CUDA_GEOM") = nullptr;
    *Var<float*>("$CUDA_NODE_POS") = nullptr;
    *Var<std::uint32_t*>("$CUDA_POLY_IND") = nullptr;
    *Var<std::int32_t>("$CUDA_NODE_NB") = 0;
    *Var<std::uint32_t>("$CUDA_POLY_NB") = 0;
    *Var<float*>("$CUDA_WRK_ORG") = saved_org_;
    *Var<float*>("$CUDA_WRK_INC") = saved_inc_;
    (void)cudaFree(node_pos_);
    (void)cudaFree(poly_ind_);
    if (had_home_) setenv("VORLAN_HOME", home_.c_str(), 1); else unsetenv("VORLAN_HOME");
    Win_Dialog_Clear_Answers();
    Plugin_Test::TearDown();
    Win_Shutdown();
  }

  // A closed cube of twelve outward triangles as the GPU surface.
  void Give_Cube() {
    const std::vector<float> nodes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const std::vector<std::uint32_t> polys = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                              1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&node_pos_), nodes.size() * 4), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&poly_ind_), polys.size() * 4), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(node_pos_, nodes.data(), nodes.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(poly_ind_, polys.data(), polys.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
    *Var<Vorlan_3D_Geom*>("$CUDA_GEOM") = &surface_;
    *Var<float*>("$CUDA_NODE_POS") = node_pos_;
    *Var<std::uint32_t*>("$CUDA_POLY_IND") = poly_ind_;
    *Var<std::int32_t>("$CUDA_NODE_NB") = 8;
    *Var<std::uint32_t>("$CUDA_POLY_NB") = 12;
    saved_org_ = *Var<float*>("$CUDA_WRK_ORG");
    saved_inc_ = *Var<float*>("$CUDA_WRK_INC");
    *Var<float*>("$CUDA_WRK_ORG") = org_;
    *Var<float*>("$CUDA_WRK_INC") = inc_;
  }

  Module_Functions* Save_Geometry() {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Menu]; ++i)
      if (std::string(Module_Vorlan_Pt[Category_Menu][i]->Register(0)) == "Save Geometry")
        return Module_Vorlan_Pt[Category_Menu][i];
    return nullptr;
  }

  testkit::Temp_Dir files_;
  Vorlan_3D_File file_{"Module Cuda\\CT_001", 1, nullptr};
  Vorlan_3D_Geom surface_{nullptr, &file_, 0};
  float* node_pos_ = nullptr;
  std::uint32_t* poly_ind_ = nullptr;
  float org_[3] = {-5, 0, 5}, inc_[3] = {2, 2, 2};
  float *saved_org_ = nullptr, *saved_inc_ = nullptr;
  bool had_home_ = false;
  std::string home_;
};

TEST_F(Mesh_Export, EveryFormatIsWrittenAsItsNameSaysAndReadsBackWhole) {
  enum Stl { Not_Stl, Ascii, Binary };
  const struct Case {
    const char* typed;  // the name given in the dialog
    int filter;         // the format the dialog had chosen (1-based)
    const char* file;   // the file written
    const char* kind;   // what it must be
    Stl stl;
    bool ours;  // "read: geom" reads it
  } cases[] = {
      // The dialog's first format is Movie BYU: a typed extension wins.
      {"typed.stl", 1, "typed.stl", "stl", Ascii, true},
      {"typed.obj", 1, "typed.obj", "obj", Not_Stl, true},
      {"typed.wrl", 3, "typed.wrl", "wrl", Not_Stl, false},
      {"typed.dxf", 5, "typed.dxf", "dxf", Not_Stl, false},
      // A chosen format that lists the extension keeps its kind of STL.
      {"upper.STL", 6, "upper.STL", "stl", Binary, true},
      // Without an extension the chosen format decides and names the file.
      {"byu", 1, "byu.mov", "byu", Not_Stl, true},
      {"dxf", 2, "dxf.dxf", "dxf", Not_Stl, false},
      {"obj", 3, "obj.obj", "obj", Not_Stl, true},
      {"wrl", 4, "wrl.wrl", "wrl", Not_Stl, false},
      {"ascii", 5, "ascii.stl", "stl", Ascii, true},
      {"binary", 6, "binary.stl", "stl", Binary, true},
  };
  Module_Functions* save = Save_Geometry();
  ASSERT_NE(save, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Win_File_Answer answer;
    answer.chosen = true;
    answer.paths = {files_.dir() + c.typed};
    answer.filter_index = c.filter;
    Win_Dialog_Queue_File_Answer(answer);
    EXPECT_EQ(save->Ctrl_Open(0), 1);
    const std::string path = files_.dir() + c.file;
    const std::string bytes = Read_All(path);
    ASSERT_FALSE(bytes.empty()) << path << " was not written";
    if (c.stl == Ascii) {
      EXPECT_EQ(bytes.compare(0, 5, "solid"), 0);
    }
    if (c.stl == Binary) {
      EXPECT_EQ(bytes.size(), 84u + 50u * 12u);
    }
    EXPECT_EQ(Other_Readers_Triangles(c.kind, path), 12) << path;
    if (c.ours) {
      sink_.clear();
      EXPECT_EQ(Line("read: geom \"" + path + "\""), 1);
      EXPECT_TRUE(Said(Level_Report, " polygons")) << path;
      bool twelve = false;
      for (const testkit::Message& m : sink_.messages())
        twelve = twelve || (m.level == Level_Report && m.text.find("nodes 12 polygons") != std::string::npos);
      EXPECT_TRUE(twelve) << path;
    }
  }
}

}  // namespace
