// The first whole road of the program: "Read:" lines open image files, the
// 2D database groups them into studies, series and acquisitions, and every
// slice becomes a frame.
#include <gtest/gtest.h>

#include "read_road.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/samples.h"

namespace {

using read_road::Read_Road;

TEST_F(Read_Road, AFileOpensOnceAndASecondReadWarnsOfTheDuplicate) {
  VORLAN_SAMPLE(path, "python3-pydicom", "test_files/CT_small.dcm");
  Start();
  ASSERT_EQ(Line("read: image \"" + path + "\""), 1);
  EXPECT_EQ(Files(), 1);
  EXPECT_EQ(Frames(Root()), 1);
  EXPECT_FALSE(Said(Level_Warning, "Duplicate file!"));

  (void)Line("read: image \"" + path + "\"");
  EXPECT_TRUE(Said(Level_Warning, "Duplicate file!"));
  EXPECT_TRUE(Said(Level_Warning, "is already in the system."));
  EXPECT_EQ(Files(), 1);
  EXPECT_EQ(Frames(Root()), 1);
}

TEST_F(Read_Road, TheDemoSeriesOpensAsOneStudyOneSeriesAndAFrameASlice) {
  const phantom::Size size{32, 32, 96};
  const std::string folder = tree_.dir() + "demo";
  Write_Phantom(folder, size);
  Start();
  ASSERT_EQ(Line("read: script \"" + folder + "/" + phantom::Script_Name + "\""), 1);
  EXPECT_EQ(Files(), size.nz);
  Vorlan_2D* root = Root();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Child_Get_Nb(), 1) << "studies";
  Vorlan_2D* study = root->Child_At(0);
  ASSERT_EQ(study->Child_Get_Nb(), 1) << "series";
  Vorlan_2D* series = study->Child_At(0);
  EXPECT_EQ(series->Child_Get_Nb(), 1) << "acquisitions";
  EXPECT_EQ(Frames(root), size.nz);
}

}  // namespace
