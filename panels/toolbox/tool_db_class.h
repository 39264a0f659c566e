// The two concrete database list panels.
//
// Tool_DB_Class lists a whole object database (1D, 2D or 3D, by the mode
// word) in the order of the data model and turns a selection of leaves into
// the objects' selection flags in the current window; in graph mode its list
// is the model of the tree editor. Tool_DB_File lists the opened image files
// of the 2D database grouped by folder, one item per image.
//
// Threads: the owner's window thread only.
#pragma once

#include "panels/toolbox/tool_db_list.h"

class Tool_DB_Class : public Tool_DB_List {
 public:
  explicit Tool_DB_Class(int mode_word = 2) : Tool_DB_List(std::uint32_t(mode_word)) {}
  std::uint16_t List_Create_From_DB(int* nb, DB_List** pt, int level, int parent, void* object) override;
  void List_Select_From_DB(int nb, DB_List* pt) override;
  void List_Select_To_DB(int nb, DB_List* pt) override;
};

class Tool_DB_File : public Tool_DB_List {
 public:
  explicit Tool_DB_File(int mode_word = 2) : Tool_DB_List(std::uint32_t(mode_word)) {}
  std::uint16_t List_Create_From_DB(int* nb, DB_List** pt, int level, int parent, void* object) override;
  void List_Select_From_DB(int nb, DB_List* pt) override;
  void List_Select_To_DB(int nb, DB_List* pt) override;
};
