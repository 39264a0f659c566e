// The object databases: the life cycle of the 1D and 2D trees (wipe, add one
// file, rebuild from every open file, free), the update passes over the 2D
// tree and the dumps.
//
// The trees are built by the tree builders the database modules register,
// one per level; the database calls the first with level 0 and every builder
// hands on to the next. Storage of the module variables read here:
//   $DB_2D_ROOT_PT / $DB_1D_ROOT_PT   the root pointer itself
//   $DB_2D_TREE_PT / $DB_1D_TREE_PT   a pointer to the table of builders
//   $DB_2D_FILE_PT / $DB_1D_FILE_PT   a pointer to the array of files
//                                     ($DB_2D_FILE_NB / $DB_1D_FILE_NB entries, int32; NULL entries skipped)
//   $FRAME_CUR                        a pointer to the array of ten frame pointers
//
// Threads: GUI thread. The rebuilds hold "Critical_Region" and broadcasting
// for their whole run; File_Add relies on its caller for both.
#pragma once

#include <cstdint>

#include "core/model/window_record.h"

class Vorlan_2D;
class Vorlan_2D_File;
class Vorlan_1D;
class Vorlan_1D_File;

// A tree builder of the 2D database: (parent, file, level, record index,
// slice index) -> 1 placed. The last level is Class_Frame_Insert.
using Class_2D_Insert_Fct = int (*)(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch,
                                    int slice);
// A tree builder of the 1D database: (parent, file, level, item index).
using Class_1D_Insert_Fct = int (*)(Vorlan_1D* parent, Vorlan_1D_File* file, std::uint16_t level, int item);

// The confirmation asked before an edited tree is wiped: the index of the
// pressed button (0 "Go ahead", 1 "Cancel", -1 closed or not shown).
// Model_Ask (the injected Model_Ui) by default; a test or a scripted run may
// install its own.
using Database_Query_Fct = int (*)(const char* title, const char* caption, const char* text,
                                   const char* const* choices);
extern Database_Query_Fct Database_Query;

// Work on another thread that reads the 2D tree, its frames and its files
// (the load module's build of the 3D volume) must end before they are
// freed. The 2D wipe and rebuild call the installed wait first, before their
// question and before entering any region, whoever asked for them (a script
// line, a panel, a setting's callback): it returns once that work is done.
// NULL for none; the owner installs it on the GUI thread and takes it back
// before it goes. Answers the previous one.
using Database_Wait_Fct = void (*)();
Database_Wait_Fct Database_2D_Wait_Install(Database_Wait_Fct wait);

// [gui thread] Wipes the tree and puts a fresh root in place. When the root
// carries the edited mark (0x10000000 in slot 0) the user is asked first;
// anything but "Go ahead" leaves everything as it was and answers 0. 1 done.
int Database_1D_Cleanup();
int Database_2D_Cleanup();

// [gui thread] Hands every open record (2D) or curve (1D) of the file to the
// first tree builder, sorts, and (2D) shows the newest file's first frame in
// every window. 1 added; 0 without root or builders, for a closed 1D file,
// or (2D) when no frame could be chosen.
int Database_1D_File_Add(Vorlan_1D_File* file);
int Database_2D_File_Add(Vorlan_2D_File* file);

// [gui thread] Rebuilds the tree from every open file. 1 built; 0 when the
// region timed out, the wipe was refused (tree untouched) or a file failed
// (what was added before it stays).
int Database_1D_Tree_Generate();
int Database_2D_Tree_Generate();

// [gui thread] Destroys the tree and its root (root variable NULL). The 2D
// form first cuts the links into the tree, then clears $FLAG_REDRAW and keeps
// only bits 0x10202 of $FLAG_UPDATE.
void Database_1D_Free();
void Database_2D_Free();

// [thread freeing the node] `node` is being freed: a window whose current
// frame it is ($FRAME_CUR) shows none from then on, and it is no longer the
// frame under the pointer ($FRAME_OVR). Every 2D node calls it as it goes,
// whoever frees it (a closed file, a wipe, the GPU volume's slice frames
// made again): nothing else clears those two between a file's close and the
// next rebuild, which the user may refuse.
void Database_2D_Node_Freed(const Vorlan_2D* node);

// [gui thread] Update_A / Update_B of every object of the subtree (the whole
// tree for NULL), pre-order.
void Database_2D_Update_A(std::uint64_t mask, Vorlan_2D* object);
void Database_2D_Update_B(std::uint64_t mask, Vorlan_2D* object);

// [gui thread] Dumps the tree through the log at `level`.
void Database_1D_Stool(int level);
void Database_2D_Stool(int level);

// [gui thread] Cuts the links from geometries and user points into the 2D
// tree before it is freed.
void Database_Geom_Cleanup();
