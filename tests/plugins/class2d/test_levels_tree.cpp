// The three levels under the 2D database module: its default tree
// (study, series, acquisition, frames) built from open files, and the series
// icon decided by the frames below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/file_2d.h"
#include "imgconv/core/image_names.h"
#include "support/dicomlib/values.h"
#include "tests/core/model/model_world.h"
#include "tests/plugins/plugin_harness.h"

namespace {

class Levels_Tree : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_System, "system_planar");
    Add(Category_Class_2D, "class_studygroup");
    Add(Category_Class_2D, "class_seriesgroup");
    Add(Category_Class_2D, "class_acqgroup");
    Start();
  }

  // A record of `slices` slices of study "S1", patient `patient`, series
  // `series`.
  static Kest_Image* Record(int slices, const char* patient, int series, std::uint16_t type = 0) {
    Kest_Image* r = coretest::Make_Record(4, 4, slices);
    r->modality = 0x4D52;  // MR
    r->g1.study_ID = strdup("S1");
    r->g3.patient_ID = strdup(patient);
    r->g1.series_num = series;
    r->g1.acquisition_num = 1;
    r->image_type = type;
    return r;
  }

  // Lists the files as the read module would (the database module frees
  // them at Exit) and rebuilds the tree.
  Vorlan_2D* Build(std::vector<Kest_Image**> lists) {
    auto** files = static_cast<Vorlan_2D_File**>(std::calloc(lists.size(), sizeof(Vorlan_2D_File*)));
    for (std::size_t i = 0; i < lists.size(); ++i) files[i] = new Vorlan_2D_File("/data/mr.dcm", lists[i]);
    *Var<Vorlan_2D_File**>("$DB_2D_FILE_PT") = files;
    *Var<std::uint32_t>("$DB_2D_FILE_NB") = static_cast<std::uint32_t>(lists.size());
    EXPECT_EQ(Line("2D: update"), 1);
    return *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  }
};

TEST_F(Levels_Tree, DefaultTreeGroupsFilesIntoLevels) {
  ASSERT_EQ(*Var<std::uint32_t>("$DB_2D_TREE_NB"), 4u);
  Vorlan_2D* root = Build({coretest::Make_List({Record(3, "P1", 1), Record(1, "P1", 2)}),
                           coretest::Make_List({Record(1, "P1", 2, Image_Type_Scout)}),
                           coretest::Make_List({Record(1, "P2", 1)})});
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Child_Get_Nb(), 2) << "one study per patient";
  Vorlan_2D* study = root->Child_At(0);
  EXPECT_EQ(study->Class_A_Get(), CLASS_2D_STUDY);
  EXPECT_STREQ(study->Sort_Get(), "MR S1 (no date) P1 (no name)");
  EXPECT_STREQ(study->Icon_Name(), "modality mr.tga");

  // Series 1 (three slices), series 2 of type scout, series 2 (one slice):
  // the type text keeps the scout apart, and sorts it first. A series with
  // one acquisition below is never a volume or a loop.
  ASSERT_EQ(study->Child_Get_Nb(), 3);
  struct Expect {
    const char* name;
    const char* icon;
    int frames;
  } expect[] = {{"1", "icon image.tga", 3}, {"2 (SCOUT)", "icon oblique.tga", 1}, {"2", "icon image.tga", 1}};
  for (int i = 0; i < 3; ++i) {
    Vorlan_2D* series = study->Child_At(i);
    EXPECT_EQ(series->Class_A_Get(), CLASS_2D_SERIES);
    EXPECT_STREQ(series->Name_Get(), expect[i].name);
    EXPECT_STREQ(series->Icon_Name(), expect[i].icon) << expect[i].name;
    ASSERT_EQ(series->Child_Get_Nb(), 1);
    Vorlan_2D* acquisition = series->Child_At(0);
    EXPECT_EQ(acquisition->Class_A_Get(), CLASS_2D_ACQUISITION);
    EXPECT_STREQ(acquisition->Name_Get(), "1");
    ASSERT_EQ(acquisition->Child_Get_Nb(), expect[i].frames);
    EXPECT_EQ(acquisition->Child_At(0)->Class_A_Get(), CLASS_2D_FRAME);
  }
}

TEST_F(Levels_Tree, SeriesOfRegularFramesIsAVolume) {
  Vorlan_2D* root = Build({coretest::Make_List({Record(3, "P1", 1)})});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Line("2D: tree \"Series\""), 1);
  root = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  ASSERT_EQ(root->Child_Get_Nb(), 1);
  Vorlan_2D* series = root->Child_At(0);
  ASSERT_EQ(series->Child_Get_Nb(), 3);
  EXPECT_STREQ(series->Icon_Name(), "icon volume.tga");
}

}  // namespace
