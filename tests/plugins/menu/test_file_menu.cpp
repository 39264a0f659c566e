// The File menu's entries as the host shows and clicks them: captions, sort
// keys and states, and each click driving its command.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/model_ui.h"
#include "core/model/module_tables.h"
#include "core/services/geometry_export.h"
#include "panels/settings/config_window.h"
#include "platform/device/device_runtime.h"
#include "support/datawriter/data_writer.h"
#include "support/meshlib/movie_objs.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_dialogs.h"
#include "panels/browser/browse_work.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_window.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// Runs the menu modules on a headless window layer. A test finds an entry by its caption, calls
// its Ctrl_Create and Ctrl_Open as the host would, feeds dialogs from a queue of prepared answers
// and reads the outcome from messages, windows and dialog history.
class File_Menu : public plugin_test::Plugin_Test {
 protected:
  // The window layer comes up before the modules are added and started. Clearing the messages last
  // keeps those logged during the start from satisfying a later Said.
  void SetUp() override {
    Plugin_Test::SetUp();
    ASSERT_EQ(Win_Init("headless"), 1);
    for (const char* name :
         {"menu_browse", "menu_open", "menu_gpu_snapshot", "menu_gli_save", "menu_export_mesh", "menu_settings",
          "menu_exit"})
      Add(Category_Menu, name);
    Add(Category_System, "system_load");
    Add(Category_System, "system_gpu");
    Start();
    Win_Dialog_Clear_Answers();
    sink_.clear();
  }
  // The modules go down while the window layer is still up, the reverse of SetUp. Answers left
  // unused are dropped so that they cannot reach the next test's dialogs.
  void TearDown() override {
    (void)Config_Exit();
    Win_Dialog_Clear_Answers();
    Plugin_Test::TearDown();
    Win_Shutdown();
  }

  // Asks the menu modules in turn for their caption through Register(0) and compares the whole
  // string; nullptr when none matches.
  Module_Functions* Entry(const char* caption) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Menu]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_Menu][i]->Register(0), caption) == 0)
        return Module_Vorlan_Pt[Category_Menu][i];
    return nullptr;
  }

  testkit::Temp_Dir files_;
};

// Each row is really clicked, so this test also opens the browser and the configuration window;
// file dialogs have no queued answer and act as cancelled. Save Geometry is disabled without a
// surface, yet its click still answers 1: of these entries Quit alone answers 0.
TEST_F(File_Menu, EntriesHaveTheirCaptionsKeysAndStates) {
  const struct {
    const char* caption;
    const char* sort;
    int state;  // Ctrl_Create: 1 enabled, 0 disabled, 2 the quit colour
    int click;  // Ctrl_Open
  } table[] = {
      {"Quilo Browser", "101", 1, 1}, {"File Open", "102", 1, 1},  {"Save Data Files", "200", 1, 1},
      {"Save GLI Files", "201", 1, 1}, {"Save Geometry", "203", 0, 1},  // no GPU surface
      {"Config", "400", 1, 1},         {"Quit", "499", 2, 0},
  };
  for (const auto& row : table) {
    Module_Functions* m = Entry(row.caption);
    ASSERT_NE(m, nullptr) << row.caption;
    EXPECT_STREQ(m->Sort(), row.sort);
    EXPECT_STREQ(m->Version(), "1.0 Rev-3d  (Jan 24 2018)");
    EXPECT_EQ(m->Ctrl_Create(nullptr, 0, 0), row.state) << row.caption;
    EXPECT_EQ(m->Ctrl_Open(0), row.click) << row.caption;
  }
}

TEST_F(File_Menu, ConfigOpensTheConfigurationWindow) {
  EXPECT_EQ(Entry("Config")->Ctrl_Open(0), 1);
  ASSERT_NE(Config_Window(), nullptr);
  EXPECT_EQ(Win_Get_Text(Config_Window()), "Vorlanworks Configuration");
  EXPECT_FALSE(Said(Level_Warning, "The configuration window\x02 is not part of this build yet."));
}

TEST_F(File_Menu, QuiloBrowserOpensTheImageBrowserOnce) {
  EXPECT_EQ(Entry("Quilo Browser")->Ctrl_Open(0), 1);
  const Win_Handle browser = Browser_Window();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(Win_Get_Text(browser), "Vorlanworks Medical Image Browser");
  ASSERT_NE(Browse_Lib(), nullptr);
  // BROWSE_ANONYMOUS is masked out, so the test holds with that flag set or clear; the remaining
  // bits must be exactly BROWSE_ICONS.
  EXPECT_EQ(Browse_Lib()->flags & ~BROWSE_ANONYMOUS, BROWSE_ICONS);
  // Open again: the same window is raised.
  EXPECT_EQ(Entry("Quilo Browser")->Ctrl_Open(0), 1);
  EXPECT_EQ(Browser_Window(), browser);
  // Destroying the window has to reset both getters, the one for the window and the one for its
  // library.
  EXPECT_EQ(Win_Destroy_Window(browser), 1);
  EXPECT_EQ(Browser_Window(), nullptr);
  EXPECT_EQ(Browse_Lib(), nullptr);
}

// A browser window that cannot be opened (here: no window layer) is said,
// and the click still answers 1: a 0 would make the host close the main
// window and ask whether to quit.
TEST_F(File_Menu, QuiloBrowserThatCannotOpenSaysSoAndKeepsTheMainWindow) {
  // The layer that SetUp started is taken away on purpose; TearDown then calls Win_Shutdown a
  // second time.
  Win_Shutdown();
  EXPECT_EQ(Entry("Quilo Browser")->Ctrl_Open(0), 1);
  EXPECT_EQ(Browser_Window(), nullptr);
  EXPECT_TRUE(Said(Level_Error, "The file browser window could not be opened."));
}

TEST_F(File_Menu, OpenReadsEachChosenNameAsPlainText) {
  // Names a script line would otherwise take apart: blanks, a variable, a
  // macro, an operator; and one the language cannot carry at all.
  const std::string tricky = files_.dir() + "scan $DEFAULT_FILE_PATH @m ; x=1.dcm";
  const std::string quote = files_.dir() + "say \"hi\".dcm";
  // Of the two names just this one exists on disk. Its content is no image, so the read module is
  // expected to complain and quote the name, which shows how much of it arrived.
  std::ofstream(tricky) << "not an image";
  Win_File_Answer answer;
  answer.chosen = true;
  answer.paths = {tricky, quote};
  // One queued answer serves one dialog, so the second click below finds none and counts as
  // cancelled.
  Win_Dialog_Queue_File_Answer(answer);
  EXPECT_EQ(Entry("File Open")->Ctrl_Open(0), 1);
  const auto history = Win_Dialog_History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().text, "Read Image Files");
  // The first name reached the read module whole; the second was refused.
  EXPECT_TRUE(Said(Level_Warning, "\x01scan $DEFAULT_FILE_PATH @m ; x=1.dcm"));
  EXPECT_TRUE(Said(Level_Warning, " This file name can not be read by a script line:"));
  EXPECT_TRUE(Said(Level_Warning, quote));

  // Cancelled: nothing read.
  sink_.clear();
  EXPECT_EQ(Entry("File Open")->Ctrl_Open(0), 1);
  EXPECT_FALSE(Said(Level_Warning, " This file name"));
}

TEST_F(File_Menu, SaveDataFilesRunsTheWriteLineAndGeomSetsCentring) {
  for (const char* entry : {"Save Data Files", "Save GLI Files"}) {
    sink_.clear();
    EXPECT_EQ(Entry(entry)->Ctrl_Open(0), 1);
    bool ran = false;
    for (const auto& m : sink_.messages()) ran = ran || m.text.find("write") != std::string::npos;
    EXPECT_TRUE(ran) << entry;
  }

  // The rows run in order on one variable. 258 is read back from a byte as 258 - 256 = 2, and the
  // later rows expect that 2 to stay: a missing or unreadable number still answers 1, while help
  // and an unknown word answer 0.
  const struct {
    const char* line;
    int result;
    int center;
  } table[] = {
      {"geom: center 1", 1, 1}, {"Geom: CEN 258", 1, 2}, {"geom: center", 1, 2},
      {"geom: center x", 1, 2}, {"geom: help", 0, 2},    {"geom: other 1", 0, 2},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Line(row.line), row.result) << row.line;
    EXPECT_EQ(*Var<std::uint8_t>("$GEOM_FLAG_CENTER"), row.center) << row.line;
  }
}

// Save Geometry hands the GPU surface, copied into a mesh, to the writer in
// the format of the chosen filter, under the chosen name with the filter's
// extension added; a sub-sampled surface is saved only when asked to.
struct Written {
  // Counts the writer's calls, so that a cancelled or refused save shows as an unchanged number.
  int calls = 0;
  std::string format, path, name;
  int nodes = 0, polys = 0;
  float first_x = 0.0f;
};
// Global because the writer's signature has no context pointer to carry it. It outlives a test, so
// a test resets it before use.
Written written;
int Record_Write(const char* format, const char* path, const char* name, int n, Movie_Objs** meshes,
                 const uint16_t*, const uint32_t*) {
  // Strings and numbers are copied out during the call, so the checks do not depend on the mesh or
  // the names living on afterwards.
  ++written.calls;
  written.format = format, written.path = path, written.name = name;
  if (n == 1 && meshes[0] != nullptr) {
    written.nodes = meshes[0]->nb_node, written.polys = meshes[0]->nb_poly;
    if (meshes[0]->nb_node > 0) written.first_x = meshes[0]->node[0].x;
  }
  return 1;
}
// Plays a loaded writer library. The handle is just a non-null pointer that the lambdas leave
// unused; the lookup gives Record_Write for the one expected entry name and null for others.
const Geom_Writer_Binding Record_Binding = {
    [] { return reinterpret_cast<Os_Library*>(&written); },
    [](Os_Library*, const char* name) {
      return std::string(name) == Data_Write_Geom_Entry ? reinterpret_cast<void*>(&Record_Write) : nullptr;
    },
    [](Os_Library*) { return 1; }, [] { return "none"; }};

// Answers every question with one button and keeps the questions asked.
class Answering_Ui : public Model_Ui {
 public:
  explicit Answering_Ui(int answer) : answer_(answer) {}
  // The tests use answer 0 to go on and 1 to refuse. Title and caption are joined with " / ", the
  // form in which they are compared later.
  int Ask(const char* title, const char* caption, const char*, const char* const*) override {
    asked.push_back(std::string(title) + " / " + caption);
    return answer_;
  }
  int Ask_Undo_Overflow() override { return 1; }
  void Progress_Start(int) override {}
  void Progress_Inc(int) override {}
  void Progress_Stop() override {}
  bool Progress_Aborted(void*) override { return false; }
  void Progress_End(void*) override {}
  void Wait_Begin() override {}
  void Wait_End() override {}
  std::vector<std::string> asked;

 private:
  int answer_;
};

TEST_F(File_Menu, SaveGeometryWritesTheGpuSurfaceInTheChosenFormat) {
  Vorlan_3D_File file("Module Cuda\\CT_001", 1, nullptr);
  Vorlan_3D_Geom surface(nullptr, &file, 0);
  const std::vector<float> nodes = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<std::uint32_t> polys = {0, 1, 2};
  float *node_pos = nullptr, wrk_org[3] = {10, 20, 30}, wrk_inc[3] = {2, 2, 2};
  std::uint32_t* poly_ind = nullptr;
  // 36 bytes are 3 nodes of 3 floats, 12 bytes the 3 indices of one triangle, at 4 bytes each.
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&node_pos), 36), cudaSuccess);
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&poly_ind), 12), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(node_pos, nodes.data(), 36, cudaMemcpyHostToDevice), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(poly_ind, polys.data(), 12, cudaMemcpyHostToDevice), cudaSuccess);
  *Var<Vorlan_3D_Geom*>("$CUDA_GEOM") = &surface;
  *Var<float*>("$CUDA_NODE_POS") = node_pos;
  *Var<std::uint32_t*>("$CUDA_POLY_IND") = poly_ind;
  *Var<std::int32_t>("$CUDA_NODE_NB") = 3;
  *Var<std::uint32_t>("$CUDA_POLY_NB") = 1;
  float** org = Var<float*>("$CUDA_WRK_ORG");
  float** inc = Var<float*>("$CUDA_WRK_INC");
  // These variables hold pointers, and the test aims them at its own stack arrays. The old
  // pointers must go back before it returns, or the variables would dangle.
  float* saved_org = *org;
  float* saved_inc = *inc;
  *org = wrk_org, *inc = wrk_inc;
  Geom_Export_Binding_Set(&Record_Binding);
  written = Written{};

  // With a surface in place, the entry that is disabled in the captions test must be enabled.
  EXPECT_EQ(Entry("Save Geometry")->Ctrl_Create(nullptr, 0, 0), 1);
  Win_File_Answer answer;
  answer.chosen = true;
  answer.paths = {files_.dir() + "skull"};
  // Filter 3 decides both the format name obj and the extension, which is why the chosen path has
  // none.
  answer.filter_index = 3;
  Win_Dialog_Queue_File_Answer(answer);
  EXPECT_EQ(Entry("Save Geometry")->Ctrl_Open(0), 1);
  const auto history = Win_Dialog_History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().text, "Save Geom File");
  ASSERT_EQ(written.calls, 1);
  EXPECT_EQ(written.format, "obj");
  EXPECT_EQ(written.path, files_.dir() + "skull.obj");
  EXPECT_EQ(written.nodes, 3);
  EXPECT_EQ(written.polys, 1);
  EXPECT_FLOAT_EQ(written.first_x, 11.0f);  // (0 + 0.5) × 2 + 10

  // Cancelled: nothing written.
  EXPECT_EQ(Entry("Save Geometry")->Ctrl_Open(0), 1);
  EXPECT_EQ(written.calls, 1);

  // Sub-sampled: asked first; "Do not save" saves nothing and shows no
  // save dialog, "Save sub-sampled" goes on.
  Model_Ui* program_ui = Model_Ui_Get();
  *Var<std::uint8_t>("$CUDA_ROI_SAMPLING") = 2;
  const std::size_t shown = Win_Dialog_History().size();
  Answering_Ui refuse(1);
  Model_Ui_Install(&refuse);
  sink_.clear();
  EXPECT_EQ(Entry("Save Geometry")->Ctrl_Open(0), 1);
  ASSERT_EQ(refuse.asked.size(), 1u);
  EXPECT_EQ(refuse.asked[0], "WARNING! / Volume is sub-sampled.");
  EXPECT_TRUE(Said(Level_Report, "\t Not saving"));
  EXPECT_EQ(Win_Dialog_History().size(), shown);
  EXPECT_EQ(written.calls, 1);
  Answering_Ui accept(0);
  Model_Ui_Install(&accept);
  Win_Dialog_Queue_File_Answer(answer);
  EXPECT_EQ(Entry("Save Geometry")->Ctrl_Open(0), 1);
  EXPECT_EQ(written.calls, 2);
  // refuse and accept are local objects, so the program's own interface must be installed again
  // before they go out of scope.
  Model_Ui_Install(program_ui);
  *Var<std::uint8_t>("$CUDA_ROI_SAMPLING") = 1;

  // The variables are cleared before the device memory is freed, so none of them is left pointing
  // at released memory or at locals of this test.
  Geom_Export_Binding_Set(nullptr);
  *org = saved_org, *inc = saved_inc;
  *Var<Vorlan_3D_Geom*>("$CUDA_GEOM") = nullptr;
  *Var<float*>("$CUDA_NODE_POS") = nullptr;
  *Var<std::uint32_t*>("$CUDA_POLY_IND") = nullptr;
  *Var<std::int32_t>("$CUDA_NODE_NB") = 0;
  *Var<std::uint32_t>("$CUDA_POLY_NB") = 0;
  (void)cudaFree(node_pos);
  (void)cudaFree(poly_ind);
}

}  // namespace
