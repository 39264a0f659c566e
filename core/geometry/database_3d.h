// The 3D database: the life cycle of the 3D tree (wipe, add one geometry
// file, rebuild from every open file, free), its update passes and its dump.
// The tree is built by the store's table of builders, one per level; the
// database calls the first with level 0 and each object index of a file.
// The root, the builders, both lists of files (NULL entries skipped) and the
// object counter (reset by a wipe) are read in the store (Model_3D_Store),
// never by variable name: the 3D database module hands the same storage out
// under the $DB_3D_* names.
//
// Threads: GUI thread. The rebuild holds "Critical_Region" and broadcasting
// for its whole run; File_Add relies on its caller for both.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/database_store.h"

class Vorlan_3D;
class Vorlan_3D_File;

// A tree builder of the 3D database: (parent, file, level, object index) ->
// 1 placed. Class_3D_Geom_Insert (tree_3d.h) is the usual last level.
using Class_3D_Insert_Fct = int (*)(Vorlan_3D* parent, Vorlan_3D_File* file, std::uint16_t level, int index);

// The 3D database's storage (root, table of tree levels, list of geometry
// files read from disk, node counter), owned by the model as the 2D one is:
// the 3D database module hands it out as $DB_3D_ROOT_PT, $DB_3D_TREE_*,
// $DB_3D_FILE_NB / $DB_3D_FILE_PT and $DB_3D_INDEX, and whoever reads a
// geometry file lists it with File_Insert, never growing the array itself.
//
// The store also owns the second list, the surfaces made from labels (added
// to the tree after the geometry files), handed out as $DB_3D_TAG_NB /
// $DB_3D_TAG_PT: its array is grown by Tag_Append, given up by Tags_Take
// and freed with its files by Tags_Free (the module's Exit), and nowhere
// else.
class Database_3D_Store : public Database_Store<Class_3D_Insert_Fct, Vorlan_3D, Vorlan_3D_File> {
 public:
  std::uint32_t tag_nb = 0;
  Vorlan_3D_File** tag_pt = nullptr;

  // [gui thread] Lists `file` last. 1; 0 without a file or when the array
  // cannot grow (reported with `label`): the list is then unchanged and the
  // file still the caller's.
  int Tag_Append(Vorlan_3D_File* file, const char* label);
  // [gui thread] Empties the list: its files (NULL entries left out) become
  // the caller's, the array is freed.
  std::vector<Vorlan_3D_File*> Tags_Take();
  // [gui thread] Deletes every listed file and frees the array.
  void Tags_Free();
  // [gui thread] Deletes the listed files whose path is `path`
  // (Files_Close_Path); how many.
  int Tags_Close(const char* path);
};
// [any thread] The 3D database's storage (one per process).
Database_3D_Store& Model_3D_Store();

// [gui thread] Wipes the tree and puts a fresh Vorlan_3D_Root in place. When
// the root carries the edited mark (0x10000000 in slot 0) the user is asked
// first (Database_Query); anything but "Go ahead" leaves everything as it was
// and answers 0. 1 done.
int Database_3D_Cleanup();

// [gui thread] Hands every open object of the file to the first builder and
// raises the 3D updates. 1 added; 0 without file, root or builders, or for a
// closed file.
int Database_3D_File_Add(Vorlan_3D_File* file);

// [gui thread] Rebuilds the tree from the store's geometry files, then its
// surfaces made from labels. 1 built; 0 when the region timed out, the wipe was
// refused (tree untouched) or a file failed (what was added before it stays).
int Database_3D_Tree_Generate();

// [gui thread] Destroys the tree and its root (the store's root NULL).
void Database_3D_Free();

// [gui thread] Update_A / Update_B of every node of the subtree (the whole
// tree for NULL), pre-order.
void Database_3D_Update_A(std::uint64_t mask, Vorlan_3D* object);
void Database_3D_Update_B(std::uint64_t mask, Vorlan_3D* object);

// [gui thread] Dumps the tree through the log at `level`.
void Database_3D_Stool(int level);
