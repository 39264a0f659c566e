// Texts of the messages of the core's geometry area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace geometry_texts {

// database_3d.cpp
inline constexpr char Failed_In_Setup_For_File[] = STYLE_ERROR " Failed in setup for file %s";
// These constants are printf-style formats, so the placeholders are a contract with the call
// sites: changing the number, order or type of them means changing each call that passes the text.
// Being inline constexpr, they can sit in a header included by several sources without duplicate
// definitions.
inline constexpr char In_Database_3D_Cleanup[] = "in Database_3D_Cleanup()";
inline constexpr char In_Database_3D_File_Add[] = "in Database_3D_File_Add(%s)";
inline constexpr char Database_3D_File_Add_No_3D[] = "Database_3D_File_Add: no 3D %s";
inline constexpr char Database_3D_File_Add_Object[] = "-> Database_3D_File_Add(object:%d)";
inline constexpr char Out_Database_3D_File_Add[] = "out Database_3D_File_Add()";
inline constexpr char In_Database_3D_Tree_Generate[] = "in Database_3D_Tree_Generate()";
inline constexpr char In_Database_3D_Free[] = "in Database_3D_Free()";

// tree_3d.cpp
inline constexpr char In_Vorlan_3D_Vorlan_3D[] = "in Vorlan_3D::Vorlan_3D()";
inline constexpr char In_Vorlan_3D_Destroy_Vorlan_3D[] = "in Vorlan_3D::~Vorlan_3D(%s)";
inline constexpr char In_Vorlan_3D_Child_Add_Child[] = "in Vorlan_3D::Child_Add(%s, child=%s)";
inline constexpr char In_Vorlan_3D_Child_Insert_Child[] = "in Vorlan_3D::Child_Insert(%s, child=%s)";
// Removal has two texts, one with the position as an integer and one with the child's name as a
// string; mixing them up would pass an int where %s expects a pointer.
inline constexpr char In_Vorlan_3D_Child_Remove_Pos[] = "in Vorlan_3D::Child_Remove(%s, pos=%d)";
inline constexpr char In_Vorlan_3D_Child_Remove_Child[] = "in Vorlan_3D::Child_Remove(%s, child=%s)";
inline constexpr char In_Vorlan_3D_Child_Delete_Child[] = "in Vorlan_3D::Child_Delete(%s, child=%s)";
inline constexpr char In_Vorlan_3D_Child_Delete[] = "in Vorlan_3D::Child_Delete(%s:%s)";
inline constexpr char In_Vorlan_3D_Parent_Set_Pt_Parent[] = "in Vorlan_3D::Parent_Set_Pt(%s, parent=%s)";
inline constexpr char In_Vorlan_3D_Sort[] = "in Vorlan_3D::Sort(%s:%s)";
// Takes three strings and then an integer. The STYLE_ pieces are joined to the text as adjacent
// string literals at compile time, so they use up no arguments.
inline constexpr char Class_Name_Nb_child[] =
    "%s --> Class:" STYLE_BOLD "%s" STYLE_NORMAL " name:" STYLE_BOLD STYLE_BLUE "%s" STYLE_BLACK STYLE_NORMAL " (nb_child=" STYLE_BLUE "%d" STYLE_BLACK ")";
inline constexpr char In_Vorlan_3D_Update_A[] = "in Vorlan_3D::Update_A(%s:%s)";
inline constexpr char In_Vorlan_3D_Update_B[] = "in Vorlan_3D::Update_B(%s:%s)";
inline constexpr char In_Metrics_Transfo[] = "in Metrics_Transfo(%s:%s)";

// geom_3d.cpp
inline constexpr char In_Vorlan_3D_Geom_Vorlan_3D_Geom[] = "in Vorlan_3D_Geom::Vorlan_3D_Geom()";
// Takes the node count and then the polygon count, both int. The constructor sends it only when
// there is a mesh.
inline constexpr char Nodes_Polys[] = "\t\t" STYLE_BLUE "%d" STYLE_BLACK " nodes " STYLE_BLUE "%d" STYLE_BLACK " polys";
inline constexpr char In_Vorlan_3D_Geom_Destroy_Vorlan_3D_Geom[] = "in Vorlan_3D_Geom::~Vorlan_3D_Geom(%s)";
// Same counts as above, but preceded by a string: Stool passes the tree indent there, so the line
// is aligned under its node.
inline constexpr char Named_Nodes_Polys[] =
    "%s --> " STYLE_BLUE "%d" STYLE_BLACK " nodes " STYLE_BLUE "%d" STYLE_BLACK " polys";
// The %016llx needs an unsigned long long, which is why Update_A casts its 64-bit mask. It prints
// 16 hex digits with leading zeros, so 0x20 shows as 0000000000000020.
inline constexpr char In_Vorlan_3D_Geom_Update_A_Flag[] = "in Vorlan_3D_Geom::Update_A(%s, flag=%016llx)";
// Sent only after a full recomputation; the early returns of Update_A leave an "in" line without
// this partner.
inline constexpr char Out_Vorlan_3D_Geom_Update_A[] = "out Vorlan_3D_Geom::Update_A(%s)";
// Three strings in this order: the parent's title, the parent's name and the file's name. The
// caller checks both pointers before it uses them.
inline constexpr char In_Class_3D_Geom_Insert_Parent_File[] = "in Class_3D_Geom_Insert(parent:%s:%s, file:%s)";
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";

// tree_3d_user.cpp
inline constexpr char Class_3D_Mutex_Deadlock_Class[] = "Class 3D Mutex Deadlock (%s, class:%s)";
// Two strings, name and class, in the same order as in the deadlock text above.
inline constexpr char Class_3D_Mutex_Released_While_Not[] =
    "ERROR: Class 3D Mutex released while not held (%s, class:%s)";
inline constexpr char In_Vorlan_3D_User_Set_ID[] = "in Vorlan_3D::User_Set(%s:%s, ID=%d)";
inline constexpr char In_Vorlan_3D_User_Get_ID[] = "in Vorlan_3D::User_Get(%s:%s, ID=%d)";
inline constexpr char In_Vorlan_3D_User_Delete_ID[] = "in Vorlan_3D::User_Delete(%s:%s, ID=%d)";
inline constexpr char In_Vorlan_3D_User_Cleanup_Level[] = "in Vorlan_3D::User_Cleanup(%s:%s, level=%d)";

// point_list.cpp
inline constexpr char Point_Create_Point_At[] =
    "Point: create point " STYLE_BLUE "%s" STYLE_BLACK " at %7.2f %7.2f %7.2f";

// gems_tessellate.cpp
inline constexpr char Warning_In_Work_2D_geom_polygon_Unable_To[] =
    "Warning: in Work_2D_geom_polygon, unable to tessellate polygon (step 1, cpt=%d)";
// The integer is the number of ear-trimming passes made, which never exceeds the polygon's point
// count. It is sent at trace level when more than three corners remain; the triangles cut so far
// are still returned.
inline constexpr char Warning_Unable_To_Tessellate_Polygon_Step[] =
    "Warning: Unable to tessellate polygon (step 4, cpt=%d)";

// file_3d.cpp
inline constexpr char In_Vorlan_3D_File_Vorlan_3D_File[] = "in Vorlan_3D_File::Vorlan_3D_File(%s)";
inline constexpr char In_Vorlan_3D_File_Destroy_Vorlan_3D_File[] = "in Vorlan_3D_File::~Vorlan_3D_File(%s)";
inline constexpr char In_Vorlan_3D_File_Assign[] = "in Vorlan_3D_File::assign()";
// One string followed by two integers: the file name, the number of objects assigned and the
// number the file was made with.
inline constexpr char Vorlan_3D_File_Assign_Objects_For_A_File[] =
    "Vorlan_3D_File::assign(%s): %d objects for a file made with %d";

// geom_services.cpp
inline constexpr char In_Fct_Geom_Intersect[] = "in Fct_Geom_Intersect()";
// The caller substitutes the word "null" for a missing name, because passing a null pointer to %s
// is undefined in printf-style formatting.
inline constexpr char In_Fct_Geom_Match_Name[] = "in Fct_Geom_Match_Name(%s)";
// Follows the same rule: a null pattern, which means the selected surfaces, is logged as "null".
inline constexpr char In_BurnIn_Compute[] = "in BurnIn_Compute(%s)";

// point_3d.cpp
inline constexpr char In_Fct_Point_3D_Create_Flag_Group[] = "in Fct_Point_3D_Create(flag:%d, group:%s)";
// All three values are integers, so the compiler can't notice swapped arguments; keep the order
// flag, window, id.
inline constexpr char In_Fct_Point_3D_Insert_Flag_Window_Id[] = "in Fct_Point_3D_Insert(flag:%d, window:%d, id:%d)";
inline constexpr char In_Fct_Point_3D_Capture_Flag_Window[] = "in Fct_Point_3D_Capture(flag:%d, window:%d)";
inline constexpr char In_Fct_Point_3D_Delete_Flag_Window[] = "in Fct_Point_3D_Delete(flag:%d, window:%d)";

// point_2d.cpp
inline constexpr char In_Fct_Point_2D_Create_Flag_Frame[] = "in Fct_Point_2D_Create(flag:%d, frame:%s)";
// Uses the same argument order as its 3D counterpart, flag, window and id.
inline constexpr char In_Fct_Point_2D_Insert_Flag_Window_Id[] = "in Fct_Point_2D_Insert(flag:%d, window:%d, id:%d)";
inline constexpr char In_Fct_Point_2D_Capture_Flag_Window[] = "in Fct_Point_2D_Capture(flag:%d, window:%d)";
inline constexpr char Point_Drag_Point[] = "Point: Drag point " STYLE_BLUE "%s" STYLE_BLUE;
inline constexpr char In_Fct_Point_2D_Delete_Flag_Window[] = "in Fct_Point_2D_Delete(flag:%d, window:%d)";
inline constexpr char Point_Delete_Point[] = "Point: delete point " STYLE_BLUE "%s" STYLE_BLUE;

// user_point.cpp
inline constexpr char In_Vorlan_Point_Vorlan_Point[] = "in Vorlan_Point::Vorlan_Point()";
// The destructor text carries a name while the constructor text takes no argument.
inline constexpr char In_Vorlan_Point_Destroy_Vorlan_Point[] = "in Vorlan_Point::~Vorlan_Point(%s)";
inline constexpr char In_Vorlan_Point_Erase[] = "in Vorlan_Point::Erase(%s)";

// geom_3d_draw.cpp
inline constexpr char In_Class_Geom_Draw_Geom[] = "in Class_Geom_Draw_Geom(%s)";

}  // namespace geometry_texts
