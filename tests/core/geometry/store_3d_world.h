// The 3D database's storage is the model's: a test points the 3D store at its
// own arrays for its life, hands the same storage out under the $DB_3D_*
// names as the 3D database module does (for code that still reads them by
// name), and leaves the store empty.
#pragma once

#include <cstdint>

#include "core/geometry/database_3d.h"
#include "core/geometry/tree_3d.h"
#include "tests/core/model/fake_variables.h"

namespace geomtest {

class Store_3D_World {
 public:
  explicit Store_3D_World(coretest::Fake_Variables& vars) {
    Model_3D_Store() = Database_3D_Store{};
    store.tree.pt = builders;
    store.tree.nb = 1;
    store.file_pt = files;
    vars.Add("$DB_3D_ROOT_PT", &store.root);
    vars.Add("$DB_3D_TREE_PT", &store.tree.pt);
    vars.Add("$DB_3D_FILE_NB", &store.file_nb);
    vars.Add("$DB_3D_FILE_PT", &store.file_pt);
    vars.Add("$DB_3D_INDEX", &store.index);
  }
  ~Store_3D_World() { Model_3D_Store() = Database_3D_Store{}; }
  Store_3D_World(const Store_3D_World&) = delete;
  Store_3D_World& operator=(const Store_3D_World&) = delete;

  Database_3D_Store& store = Model_3D_Store();
  Class_3D_Insert_Fct builders[1] = {Class_3D_Geom_Insert};
  Vorlan_3D_File* files[8] = {};
};

}  // namespace geomtest
