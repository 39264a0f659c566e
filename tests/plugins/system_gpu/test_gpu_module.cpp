// The GPU module as the host loads it: its variable table, the device face
// table it publishes, its colour lines and their state-script form.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/model/module_tables.h"
#include "gpu/access/shell_face.h"
#include "platform/device/device_runtime.h"
#include "plugin_api/plugin_contract.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/plugins/plugin_harness.h"

namespace {

// Fixture that loads the GPU module alone, so it is entry 0 of the system category. The name check
// in SetUp guards that assumption: a fatal failure there keeps GoogleTest from running the test
// body. Messages from start-up stay in the sink, which the device report test relies on.
class Gpu_Module : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_System, "system_gpu");
    // Runs the module's Init, so the plug-in must have been added before.
    Start();
    module_ = Module_Vorlan_Pt[Category_System][0];
    ASSERT_STREQ(module_->Register(0), "Cuda");
  }

  std::string Saved(int* result) { return Saved_Text(module_, result); }

  Module_Functions* module_ = nullptr;
};

TEST_F(Gpu_Module, RegistersItsVariablesInOrderWithTypesAndCounts) {
  // Order matters, since row i is compared with name i. The number 69 stands in both the assertion
  // and the loop below, and a new variable needs a new row and both numbers raised.
  const struct {
    const char* name;
    Var_Type type;
    int count;
  } table[] = {
      {"$CUDA_FPS", 0x8020, 1},           {"$CUDA_FLAG", 0x8040, 1},          {"$CUDA_COUNT", 0x8020, 1},
      {"$CUDA_DISPLAY", 0x8020, 1},       {"$CUDA_DIR", 0x6000, 10},          {"$CUDA_GROUP", 0x2000, 1},
      {"$CUDA_GEOM", 0x2000, 1},          {"$CUDA_VIEW", 0x2000, 1},          {"$CUDA_TRANSFORM", 0x2000, 1},
      {"$CUDA_CLIP_DIR", 0x2000, 1},      {"$CUDA_CLIP_SIZE", 0x0080, 1},     {"$CUDA_EDIT_MODE", 0x8020, 1},
      {"$CUDA_EDIT_DIR", 0x2000, 1},      {"$CUDA_EDIT_RADIUS", 0x0080, 1},   {"$CUDA_EDIT_SPEED", 0x0080, 1},
      {"$CUDA_EDIT_PRESSURE", 0x0080, 1}, {"$CUDA_EDIT_SHAPE", 0x8010, 1},    {"$CUDA_REFRESH_CAR", 0x2000, 1},
      {"$CUDA_SELECT_COLOR", 0x8040, 1},  {"$CUDA_SELECT_MODE", 0x8010, 1},   {"$CUDA_PREVIEW_COLOR", 0x8040, 1},
      {"$CUDA_PREVIEW_MODE", 0x8010, 1},  {"$CUDA_PROJECT_COLOR", 0x8040, 1}, {"$CUDA_PROJECT_MODE", 0x8010, 1},
      {"$CUDA_PROJECT_DIR", 0x2000, 1},   {"$CUDA_DELETE_COLOR", 0x8040, 1},  {"$CUDA_FILL_COLOR", 0x8040, 1},
      {"$CUDA_HOLE_COLOR", 0x8040, 1},    {"$CUDA_OUTSIDE_COLOR", 0x8040, 1}, {"$CUDA_OPTIMIZE_COLOR", 0x8040, 1},
      {"$CUDA_LOC_SAV", 0x2080, 1},       {"$CUDA_ORG_DATA", 0x2020, 1},      {"$CUDA_ORG_RES", 0xA020, 1},
      {"$CUDA_CAR_RES", 0xC020, 3},       {"$CUDA_CAR_GLI", 0x2080, 1},       {"$CUDA_CAR_TAG", 0xA010, 1},
      {"$CUDA_CAR_SAV", 0x2080, 1},       {"$CUDA_CAR_INC", 0x4080, 1},       {"$CUDA_CAR_ORG", 0x4080, 1},
      {"$CUDA_FLT_GLI", 0x2080, 1},       {"$CUDA_WRK_RES", 0xC020, 3},       {"$CUDA_WRK_GLI", 0x2080, 1},
      {"$CUDA_WRK_TAG", 0xA010, 1},       {"$CUDA_WRK_INC", 0x4080, 1},       {"$CUDA_WRK_ORG", 0x4080, 1},
      {"$CUDA_WRK_MIN", 0x0080, 1},       {"$CUDA_WRK_MAX", 0x0080, 1},       {"$CUDA_GRD_AMP", 0xA020, 1},
      {"$CUDA_GRD_DIR", 0x2020, 1},       {"$CUDA_GRD_MIN", 0x8020, 1},       {"$CUDA_GRD_MAX", 0x8020, 1},
      {"$CUDA_ROI_MIN", 0xC020, 1},       {"$CUDA_ROI_MAX", 0xC020, 1},       {"$CUDA_ROI_SAMPLING", 0x8010, 1},
      {"$CUDA_NODE_NB", 0x0040, 1},       {"$CUDA_NODE_POS", 0x2080, 1},      {"$CUDA_POLY_NB", 0x0040, 1},
      {"$CUDA_POLY_IND", 0xA040, 1},      {"$CUDA_POLY_COL", 0xA010, 1},      {"$CUDA_MASK_NODE_NB", 0x2000, 1},
      {"$CUDA_MASK_NODE_POS", 0x2000, 1}, {"$CUDA_MASK_POLY_NB", 0x2000, 1},  {"$CUDA_MASK_POLY_IND", 0x2000, 1},
      {"$CUDA_VOXEL_NB", 0x8040, 1},      {"$CUDA_VOXEL_ID", 0xA040, 1},      {"$CUDA_VOXEL_COL", 0xA040, 1},
      {"$CUDA_VOXEL_FLAG", 0xA010, 1},    {"$CUDA_SHELL_VOX", 0x2000, 1},     {"$CUDA_SHELL_FACE", 0xA020, 1},
  };
  char** names = nullptr;
  // Stops the test on a different count, because the loop would otherwise read past the end of the
  // name list.
  ASSERT_EQ(module_->Variable_Register(&names), 69);
  for (int i = 0; i < 69; ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_STREQ(names[i], table[i].name);
    int count = 0;
    Var_Type type = 0;
    // What comes back is the address of the variable, not its value. It is therefore non-null even
    // for a pointer variable that holds null, such as $CUDA_LOC_SAV after start-up.
    EXPECT_NE(module_->Variable_Get(table[i].name, &count, &type, nullptr), nullptr);
    EXPECT_EQ(type, table[i].type);
    EXPECT_EQ(count, table[i].count);
  }
}

TEST_F(Gpu_Module, StartValues) {
  EXPECT_EQ(*Var<std::uint16_t>("$CUDA_DISPLAY"), 256);
  EXPECT_EQ(*Var<std::uint16_t>("$CUDA_EDIT_MODE"), 1);
  EXPECT_EQ(*Var<std::uint8_t>("$CUDA_ROI_SAMPLING"), 1);
  EXPECT_FLOAT_EQ(*Var<float>("$CUDA_EDIT_RADIUS"), 15.0f);
  EXPECT_FLOAT_EQ(*Var<float>("$CUDA_EDIT_PRESSURE"), 0.5f);
  EXPECT_FLOAT_EQ(*Var<float>("$CUDA_CLIP_SIZE"), 0.35f);
  EXPECT_FLOAT_EQ(*Var<float>("$CUDA_WRK_MAX"), 255.0f);
  // The variable holds a pointer to the limits, so it is read once to get the array and then
  // indexed by axis.
  const std::uint16_t* roi_max = *Var<std::uint16_t*>("$CUDA_ROI_MAX");
  EXPECT_EQ(roi_max[0], 2048);
  EXPECT_EQ(roi_max[2], 2048);
  // Arrays made at Init: ten frame database slots, five clip planes.
  Vorlan_2D** dir = *Var<Vorlan_2D**>("$CUDA_DIR");
  ASSERT_NE(dir, nullptr);
  // Slot 9 is the last of the ten that the variable reports, and it starts out null.
  EXPECT_EQ(dir[9], nullptr);
  EXPECT_NE(*Var<float*>("$CUDA_CAR_INC"), nullptr);
  EXPECT_NE(*Var<std::uint16_t*>("$CUDA_ORG_RES"), nullptr);
  // The region to refresh starts out empty, so nothing is marked for refreshing before the first
  // edit.
  const Region_3D* refresh = Var<Region_3D>("$CUDA_REFRESH_CAR");
  EXPECT_EQ(refresh->x_min, REGION_EMPTY_MIN);
  EXPECT_EQ(refresh->x_max, REGION_EMPTY_MAX);
  // The projection direction starts along x, and its tag says that it is given in patient space.
  const Point_3D* project = Var<Point_3D>("$CUDA_PROJECT_DIR");
  EXPECT_EQ(project->x, 1.0f);
  EXPECT_EQ(project->tag, SPACE_PATIENT);
}

TEST_F(Gpu_Module, PublishesTheOneDeviceFaceTable) {
  const std::uint16_t* published = *Var<std::uint16_t*>("$CUDA_SHELL_FACE");
  ASSERT_NE(published, nullptr);
  // The surface stage reads the same copy.
  EXPECT_EQ(published, Shell_Face_Device());
  std::uint16_t back[Shell_Face_Cases][4];
  // The published pointer is a device address that the host must not dereference, so the table is
  // copied back before it is compared.
  ASSERT_EQ(cudaMemcpy(back, published, sizeof back, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(std::memcmp(back, Shell_Face_Table, sizeof back), 0);
  // Case 254 holds case 1's triangle wound the other way.
  EXPECT_EQ(back[1][0], 0x148C);
  // 254 is 255 - 1, the eight-bit complement of case 1. The two entries differ only in their last
  // two hex digits, which change places: 8C becomes C8.
  EXPECT_EQ(back[254][0], 0x14C8);
}

// Runs colour lines in sequence, saves the state, then replays a saved line over a changed value.
// A colour is packed with red in the lowest byte, so 1 2 3 is stored as 0x030201.
TEST_F(Gpu_Module, ColourLinesAndTheirStateScript) {
  const struct {
    const char* line;
    int result;
    const char* variable;
    std::uint32_t value;
  } table[] = {
      {"Cuda: color delete 255 0 0", 1, "$CUDA_DELETE_COLOR", 0x0000FF},  // its start value
      {"cuda: color fill 1 2 3", 1, "$CUDA_FILL_COLOR", 0x030201},
      {"CUDA: COL OPTIMIZE 256 257 -1", 1, "$CUDA_OPTIMIZE_COLOR", 0xFF0100},  // low 8 bits each
      {"cuda: color fill 9 9", 1, "$CUDA_FILL_COLOR", 0x030201},            // usage, nothing changes
      {"cuda: color fill 9 x 9", 1, "$CUDA_FILL_COLOR", 0x030201},          // not a number
      {"cuda: color purple 9 9 9", 1, "$CUDA_FILL_COLOR", 0x030201},        // no such colour
      {"cuda: help", 0, "$CUDA_FILL_COLOR", 0x030201},
      {"cuda: other", 0, "$CUDA_FILL_COLOR", 0x030201},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Line(row.line), row.result) << row.line;
    EXPECT_EQ(*Var<std::uint32_t>(row.variable), row.value) << row.line;
  }
  EXPECT_TRUE(Said(6, "with name = preview, select, project, delete, hole, fill, outside or optimize"));
  int result = 0;
  // Only colours that differ from their start value are written. The delete colour was set to its
  // start value above, so it does not appear.
  const std::string saved = Saved(&result);
  EXPECT_EQ(result, 1);
  // The optimize line is written from the stored bytes, 0 1 255, not from the 256 257 -1 that was
  // typed.
  EXPECT_EQ(saved,
            "; --- Define the Fill color ---\n; cuda: color fill red grn blu\ncuda: color fill 1 2 3\n\n"
            "; --- Define the Optimize color ---\n; cuda: color optimize red grn blu\ncuda: color optimize 0 1 255\n\n");
  // The lines read back to the same values.
  EXPECT_EQ(Line("cuda: color fill 0 255 0"), 1);
  // Overwrites the colour first, so that the saved line replayed below has something to restore.
  EXPECT_EQ(Line("cuda: color optimize 255 255 255"), 1);
  // Without a file to write to, the answer is -1, distinct from the 1 of a successful save.
  EXPECT_EQ(module_->Script_Save(nullptr), -1);
  EXPECT_EQ(Line("cuda: color optimize 0 1 255"), 1);
  EXPECT_EQ(*Var<std::uint32_t>("$CUDA_OPTIMIZE_COLOR"), 0xFF0100u);
}

TEST_F(Gpu_Module, InitReportsTheDeviceItRunsOn) {
  // Start() ran Init; the report went through the sink.
  EXPECT_TRUE(Said(Level_Report, "    CUDA: \x01" "1\x02 devices"));
  EXPECT_TRUE(Said(Level_Report, "...Done"));
}

// The host save copy of the grey levels lives as long as the modules; a
// later start-up of the modules (a new road, a test) must not find the old
// one lost.
TEST_F(Gpu_Module, ExitReleasesTheHostSaveCopy) {
  // 8 MiB, or 8388608 bytes.
  constexpr std::size_t bytes = std::size_t{8} << 20;
  float** sav = Var<float*>("$CUDA_LOC_SAV");
  // The variable must start out null, or the assignment below would drop a block that the module
  // still owned.
  ASSERT_EQ(*sav, nullptr);
  *sav = static_cast<float*>(Pixel_Alloc(bytes));
  ASSERT_NE(*sav, nullptr);
  // Taken after the allocation, so the figure includes the 8 MiB block.
  const std::size_t held = Pixel_Memory_Get_Figures().in_use;
  // sav points to storage of the module, so it is not used after this.
  runtime_.reset();  // every Exit
  // At least the block must be gone; other modules' memory may be released as well, hence the
  // inequality. Adding on the left avoids an unsigned subtraction that could wrap round.
  EXPECT_LE(Pixel_Memory_Get_Figures().in_use + bytes, held);
}

}  // namespace
