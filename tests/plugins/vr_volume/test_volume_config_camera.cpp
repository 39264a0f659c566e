// The desktop Camera tab's folder line: a typed folder gets its '/', a
// missing one is made only on "Yes", and one that cannot be made is said
// and leaves the camera folder as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/model/model_ui.h"
#include "tests/testkit/answering_ui.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_config_camera.h"
#include "vr/modes/volume/volume_state.h"

namespace {

class Volume_Config_Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlan_camera_tab_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
    volume_vr::Set = volume_vr::Settings{};
    ASSERT_TRUE(volume_camera::Folder_Set(dir_.c_str()));
    Model_Ui_Install(&ui_);
  }
  void TearDown() override {
    Model_Ui_Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  testkit::Answering_Ui ui_;
  std::string dir_;
};

TEST_F(Volume_Config_Camera, AMissingFolderIsMadeOnlyOnYes) {
  const std::string wanted = dir_ + "shots";
  ui_.answers = {0};  // "No"
  volume_config_camera::Typed(wanted.c_str());
  ASSERT_EQ(ui_.asked.size(), 1u);
  EXPECT_EQ(ui_.asked[0].title, "Querry");
  EXPECT_EQ(ui_.asked[0].caption, "Invalid Directory");
  EXPECT_NE(ui_.asked[0].text.find("\"" + wanted + "/\""), std::string::npos) << ui_.asked[0].text;
  EXPECT_FALSE(std::filesystem::exists(wanted));
  EXPECT_EQ(volume_camera::Folder(), dir_);

  ui_.answers = {1};  // "Yes"
  volume_config_camera::Typed(wanted.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(wanted));
  EXPECT_EQ(volume_camera::Folder(), wanted + "/");

  // A folder that exists is taken without a question.
  volume_config_camera::Typed(dir_.c_str());
  EXPECT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(volume_camera::Folder(), dir_);
}

TEST_F(Volume_Config_Camera, AFolderThatCannotBeMadeIsSaidAndTheOldOneKept) {
  std::ofstream(dir_ + "plain") << "x";
  ui_.answers = {1, 0};
  volume_config_camera::Typed((dir_ + "plain/shots/").c_str());
  ASSERT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(ui_.asked[1].title, "ERROR!");
  EXPECT_EQ(ui_.asked[1].caption, "ERROR Creating Directory");
  EXPECT_EQ(volume_camera::Folder(), dir_);
}

}  // namespace
