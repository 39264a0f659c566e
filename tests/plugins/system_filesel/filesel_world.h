// What the file and selection tests share: the two modules with the 2D
// database (no class levels, so frames hang below the root), an optional
// stand-in for the window and colour-scheme variables with one window, and
// image files built by hand and listed as the read module lists them.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "imgconv/core/image_record.h"
#include "core/model/database_store.h"
#include "tests/plugins/plugin_harness.h"

namespace filesel_test {

// A 4 × 4 record of `slices` slices: axial, spacing 1 × 1 × 2, position
// (1, 2, 3), slope 2, intercept -10, grey range lo .. hi and, when width is
// not 0, a display window centre ± width.
inline Kest_Image* Record(float lo = 0, float hi = 100, int centre = 0, int width = 0, int slices = 1) {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->res_x = r->res_y = 4;
  r->res_z = std::uint16_t(slices);
  r->g1.dim = Vector_4(1.0f, 1.0f, 2.0f, 0.0f);
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
  r->g1.org = Vector_4(1.0f, 2.0f, 3.0f, 0.0f);
  r->g2.rescale_slope = 2.0f;
  r->g2.rescale_intercept = -10.0f;
  r->g2.float_min = lo;
  r->g2.float_max = hi;
  r->g2.window_center = centre;
  r->g2.window_width = width;
  return r;
}

class World : public plugin_test::Plugin_Test {
 protected:
  // Loads the 2D database, the file and selection modules and, with
  // `windows`, the stand-in holding one current window.
  void Start_World(bool windows) {
    Add(Category_System, "system_planar");
    Add(Category_System, "system_paths");
    Add(Category_System, "system_chooser");
    if (windows) {
      std::filesystem::copy_file(std::string(FILESEL_FIXTURE_DIR) + "fs_stand_in.so",
                                 tree_.path() / "Pomu_System" / "fs_stand_in.so");
    }
    Start();
    if (windows) {
      *Var<std::int32_t>("$WINDOW_NB") = 1;
      Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
      *Var<Vorlan_Window*>("$WINDOW_CUR") = &window_;
    }
  }

  // A file named `path` holding the records, listed in $DB_2D_FILE_PT.
  Vorlan_2D_File* Open(const char* path, std::vector<Kest_Image*> records) {
    auto** list = static_cast<Kest_Image**>(std::calloc(records.size() + 1, sizeof(Kest_Image*)));
    for (std::size_t i = 0; i < records.size(); ++i) list[i] = records[i];
    auto* file = new Vorlan_2D_File(path, list);
    EXPECT_EQ(Model_2D_Store().File_Insert(file, "*DB_2D_File_Pt"), 1);
    return file;
  }

  // Every frame of the tree, in tree order.
  std::vector<Vorlan_2D_Frame*> Frames() {
    std::vector<Vorlan_2D_Frame*> frames;
    const std::uint16_t slot = Iterator_Init("filesel test", nullptr);
    while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0))
      frames.push_back(static_cast<Vorlan_2D_Frame*>(node));
    Iterator_End(slot);
    return frames;
  }

  Vorlan_2D* Root() { return *Var<Vorlan_2D*>("$DB_2D_ROOT_PT"); }

  // The entry points of the loaded module registered as `name`.
  static Module_Functions* Module(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
      if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), name) == 0) return m;
    }
    return nullptr;
  }

  // The module's own answer to a script line's arguments.
  static int Parse(const char* name, std::vector<std::string> words) {
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    return Module(name)->Script_Parse(int(args.size()), args.data());
  }

  Vorlan_Window window_;
};

}  // namespace filesel_test
