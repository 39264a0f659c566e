// The base node's part in the database view of a window (layout, drawing of
// its row, mouse and keys). Until the database view is built these answer
// "not handled" and draw nothing, so every level can already be placed in
// the tree and walked.
#include "core/model/tree_2d.h"

int Vorlan_2D::Resize(Vorlan_Window*, Region_2D*) { return 0; }
int Vorlan_2D::Interface_Click(Vorlan_Window*, int, Point_2D*) { return 0; }
int Vorlan_2D::Interface_Motion(Vorlan_Window*, int, Point_2D*) { return 0; }
int Vorlan_2D::Interface_Scroll(Vorlan_Window*, int, Point_2D*) { return 0; }
int Vorlan_2D::Interface_Key(Vorlan_Window*, int, Point_2D*) { return 0; }
int Vorlan_2D::Interface_Select(Vorlan_Window*, Region_2D*) { return 0; }

int Class_Class_Draw_Base(Vorlan_2D*, std::uint64_t, Vorlan_Window*) { return 1; }
