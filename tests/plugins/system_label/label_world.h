// What the label and marker tests share: the key, label and marker modules
// with the stand-in owner of the other modules' variables, helpers to run a
// module's own parser and its state-script writer, and, on demand, the 2D
// database with one current window and a labelled record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/file_2d.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "imgconv/core/image_record.h"
#include "core/model/database_store.h"
#include "tests/plugins/plugin_harness.h"

namespace label_test {

class World : public plugin_test::Plugin_Test {
 protected:
  // The key, label and marker modules with the stand-in; with `database`
  // also the 2D database and a current window.
  void Start_World(bool database = false) {
    Add(Category_System, "system_hotkeys");
    Add(Category_System, "system_label");
    Add(Category_System, "system_pin");
    if (database) Add(Category_System, "system_planar");
    Add_From(LABEL_FIXTURE_DIR, Category_System, "label_stand_in");
    Start();
    if (database) {
      *Var<std::uint32_t>("$WINDOW_NB") = 1;
      Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
      *Var<Vorlan_Window*>("$WINDOW_CUR") = &window_;
    }
    sink_.clear();
  }

  static Module_Functions* Module(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
      if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), name) == 0) return m;
    }
    return nullptr;
  }

  // The module's own answer to a line's arguments (dispatch would go on to
  // the built-ins after a 0).
  static int Parse(const char* name, std::vector<std::string> words) {
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    return Module(name)->Script_Parse(int(args.size()), args.data());
  }

  // What Script_Save writes, and its answer.
  static int Saved(const char* name, std::string* text) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return -99;
    const int result = Module(name)->Script_Save(file);
    std::rewind(file);
    text->clear();
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
    std::fclose(file);
    return result;
  }

  // The element count a variable reports.
  static int Count(const char* name) {
    int count = -1;
    (void)Fct_Variable_Get(name, &count, nullptr, nullptr, 1);
    return count;
  }
  // The elements of an array variable.
  template <class T>
  T* Array(const char* name) {
    T** slot = Var<T*>(name);
    return slot != nullptr ? *slot : nullptr;
  }

  // A 4 × 3 record of `slices` labelled slices (labels all 0), listed as an
  // open file, and the 2D tree built from it.
  std::vector<Vorlan_2D_Frame*> Open_Frames(int slices) {
    Kest_Image* r = Kest_Image_Header_New(nullptr);
    r->res_x = 4;
    r->res_y = 3;
    r->res_z = std::uint16_t(slices);
    r->res_t = 1;
    r->g2.pix_type = 4;
    const std::size_t n = std::size_t(4) * 3 * slices;
    r->data = std::calloc(n, 2);
    r->data_TAG = static_cast<std::uint8_t*>(std::calloc(n, 1));
    r->g1.matrix.init();
    r->g1.matrix_inv.init();
    r->g1.dim = Vector_4(1.0f, 1.0f, 1.0f, 0.0f);
    r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
    r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
    r->g1.normal = Vector_4(0.0f, 0.0f, 1.0f, 0.0f);
    record_ = r;
    auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    list[0] = r;
    auto* file = new Vorlan_2D_File("/data/labels.dcm", list);
    EXPECT_EQ(Model_2D_Store().File_Insert(file, "*DB_2D_File_Pt"), 1);
    EXPECT_EQ(Database_2D_Tree_Generate(), 1);
    std::vector<Vorlan_2D_Frame*> frames;
    const std::uint16_t slot = Iterator_Init("label test", nullptr);
    while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0))
      frames.push_back(static_cast<Vorlan_2D_Frame*>(node));
    Iterator_End(slot);
    return frames;
  }
  // The label byte of voxel (x, y, z) of the record.
  std::uint8_t& Label(int x, int y, int z) { return record_->data_TAG[(z * 3 + y) * 4 + x]; }

  Vorlan_Window window_;
  Kest_Image* record_ = nullptr;
};

}  // namespace label_test
