// The 3D geometry object: construction from a file object, colours and
// labels, the dump and the recomputation of the node positions.
#include "core/geometry/geom_3d.h"

#include <cstdio>
#include <new>

#include "core/geometry/dda_grid.h"
#include "core/geometry/geometry_texts.h"
#include "core/model/model_variables.h"
#include "core/model/tree_common.h"
#include "plugin_api/names/system_label_names.h"
#include "support/meshlib/movie_mesh.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/messages.h"

namespace {

// Builds the surface nodes of the 3D tree from the objects of a geometry file, keeps their colour
// and recomputes their vertex positions. Class_3D_Geom_Insert creates a node and hands it to its
// parent; the constructor takes label, source value and 2D link from the file, borrows its mesh
// and has a search grid made for it. The colour methods share the label tables, reached through
// Tag_Entry and Table, so a surface with a non-zero TAG shows the colour of its label. Update_A
// derives the current positions from the base ones, and the normals follow from those.
bool Tracing() { return Flag_Trace > 6; }

Model_Variable g_tag_max(var_names::TAG_MAX, Model_Variable::Read_Only{});
Model_Variable g_tag_red(var_names::TAG_RED);
Model_Variable g_tag_grn(var_names::TAG_GRN);
Model_Variable g_tag_blu(var_names::TAG_BLU);

// The elements of a label colour table: the module hands out the address
// of its array pointer. NULL while not registered or not allocated.
std::uint16_t* Table(Model_Variable& variable) {
  std::uint16_t** slot = variable.As<std::uint16_t*>();
  return slot != nullptr ? *slot : nullptr;
}

// Entry of the label colour tables for `tag`: limited to the last entry;
// -1 while the tables are not registered.
int Tag_Entry(std::uint16_t tag) {
  // Without a registered maximum the code assumes 256 entries, so the last index is 255 and tag
  // 300 gives 255 while tag 40 stays 40. A registered maximum of 0 makes last -1, the case that
  // returns -1.
  const auto* max = g_tag_max.As<std::uint16_t>();
  int last = (max != nullptr ? int(*max) : 256) - 1;
  if (last < 0) return -1;
  return tag > last ? last : int(tag);
}

}  // namespace

#define CHECK_GEOM(method) VORLAN_CHECK_CLASS(this, Vorlan_Family::Geom_3D, CLASS_3D_GEOM, method)

Vorlan_3D_Geom::Vorlan_3D_Geom(Vorlan_3D* parent, Vorlan_3D_File* file, int index) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Geom_Vorlan_3D_Geom);
  // The class word is set before Color_Set is called further down, because that method starts with
  // CHECK_GEOM, which is given CLASS_3D_GEOM to check against.
  Class_A = CLASS_3D_GEOM;
  Class_B = CLASS_B_3D_GEOM;
  Title_Set("%s", TITLE_GEOM);
  Parent_Set_Pt(parent);
  Object_Index = index;
  File = file;
  if (file != nullptr) {
    Source_Value = file->Source_Value;
    TAG = file->TAG;
    Link_2D = file->Link_2D;
    // The mesh stays the file's property, so the file has to outlive this node or the pointer
    // dangles.
    Mesh = file->Mesh_Get(index);
    char name[Generic_Name_Max], extension[Generic_Name_Max];
    Get_Generic_Name(file->Name_Get(), nullptr, name, extension);
    // A file with one object gives its plain name; object index 0 of a file with three gets " #1"
    // appended, which keeps sibling names distinct for a search by name.
    if (file->Object_Nb < 2) {
      Name_Set("%s%s", name, extension);
    } else {
      Name_Set("%s%s #%d", name, extension, index + 1);
    }
  }
  Color_Set(std::uint8_t(255), std::uint8_t(255), std::uint8_t(160));
  Model_Matrix.init();
  // Mesh must be assigned by now, since Arts_3D_Init receives only the geometry. Without a mesh
  // both Grid and the drawer in slot 0 stay null.
  if (Mesh != nullptr) {
    Grid = static_cast<DDDAs*>(Arts_3D_Init(this));
    Error_Fct(hwnd, Level_Trace, geometry_texts::Nodes_Polys, Mesh->nb_node, Mesh->nb_poly);
    Draw_Geom[0] = Class_Geom_Draw_Geom;
  }
}

Vorlan_3D_Geom::~Vorlan_3D_Geom() {
  // The check macro runs only when the magic or class word is already wrong. Its result is not
  // used, so destruction goes on either way.
  if (Class_Magic != MAGIC_3D || Class_A != CLASS_3D_GEOM) CHECK_GEOM("Vorlan_3D_Geom::Destructor");
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Geom_Destroy_Vorlan_3D_Geom, Name_Get());
  Vuvu_3D_Evuv(this);
}

std::uint32_t Vorlan_3D_Geom::Color_Get() {
  if (CHECK_GEOM("Vorlan_3D_Geom::Color_Get") == 0) return 0;
  if (TAG == 0) return Colour & 0xFFFFFF;
  const int i = Tag_Entry(TAG);
  const auto* red = Table(g_tag_red);
  const auto* grn = Table(g_tag_grn);
  const auto* blu = Table(g_tag_blu);
  // All three tables are needed to read a label colour; if one is absent the surface falls back to
  // its own colour.
  if (i < 0 || red == nullptr || grn == nullptr || blu == nullptr) return Colour & 0xFFFFFF;
  // Table entries are 16 bits wide with the colour in the high byte: red 0xFF00, green 0x8000 and
  // blue 0xA000 pack to 0xA080FF.
  return std::uint32_t(red[i] >> 8) | (std::uint32_t(grn[i] >> 8) << 8) | (std::uint32_t(blu[i] >> 8) << 16);
}

void Vorlan_3D_Geom::Color_Set(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (CHECK_GEOM("Vorlan_3D_Geom::Color_Set") == 0) return;
  Colour = std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}

// Writes the colour to every place it can be read from: the node's own word, the per-vertex and
// per-polygon words when the mesh carries colours, and the label tables. Nodes and polygons
// receive the packed value with its top byte intact, whereas Colour drops it.
void Vorlan_3D_Geom::Color_Set(std::uint32_t packed) {
  if (CHECK_GEOM("Vorlan_3D_Geom::Color_Set") == 0) return;
  Colour = packed & 0xFFFFFF;
  if (Mesh != nullptr && (Mesh->flags & MOVIE_FLAG_COLOR) != 0) {
    for (int i = 0; Mesh->node != nullptr && i < Mesh->nb_node; ++i) Mesh->node[i].color = packed;
    for (int i = 0; Mesh->poly != nullptr && i < Mesh->nb_poly; ++i) Mesh->poly[i].color = packed;
  }
  if (TAG == 0) return;
  // Tags past the end share the last entry, so recolouring one of them recolours the others too,
  // along with every surface showing that label.
  const int i = Tag_Entry(TAG);
  auto* red = Table(g_tag_red);
  auto* grn = Table(g_tag_grn);
  auto* blu = Table(g_tag_blu);
  if (i < 0) return;
  // Each channel moves to the high byte that Color_Get reads back: 0xA0 is stored as 0xA000 and
  // returns as 0xA0. Unlike reading, writing accepts a partial set of tables.
  if (red != nullptr) red[i] = std::uint16_t((packed & 0xFF) << 8);
  if (grn != nullptr) grn[i] = std::uint16_t(((packed >> 8) & 0xFF) << 8);
  if (blu != nullptr) blu[i] = std::uint16_t(((packed >> 16) & 0xFF) << 8);
}

std::uint16_t Vorlan_3D_Geom::TAG_Get() {
  if (CHECK_GEOM("Vorlan_3D_Geom::TAG_Get") == 0) return 0;
  return TAG;
}

void Vorlan_3D_Geom::TAG_Set(std::uint16_t tag) {
  if (CHECK_GEOM("Vorlan_3D_Geom::TAG_Set") == 0) return;
  TAG = tag;
}

void Vorlan_3D_Geom::Stool(int level, int depth, std::uint8_t) {
  if (CHECK_GEOM("Vorlan_3D_Geom::Stool") == 0) return;
  Stool_Line(level, depth);
  if (Mesh == nullptr) return;
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  Error_Fct(hwnd, level, geometry_texts::Named_Nodes_Polys, indent, Mesh->nb_node, Mesh->nb_poly);
}

int Vorlan_3D_Geom::Update_A(std::uint64_t mask) {
  if (CHECK_GEOM("Vorlan_3D_Geom::Update_A()") == 0) return 0;
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_Geom_Update_A_Flag, Name_Get(), (unsigned long long)mask);
  }
  // A mask without the geometry bit counts as success with nothing to do, while a requested update
  // without a mesh returns 0.
  if ((mask & UPDATE_GEOMETRY) == 0) return 1;
  if (Mesh == nullptr) return 0;
  Mesh->state = 2;
  const bool displaced = (Mesh->flags & MOVIE_FLAG_DISPLACE) != 0;
  for (int i = 0; Mesh->node != nullptr && i < Mesh->nb_node; ++i) {
    Movie_Node& n = Mesh->node[i];
    // Restarting x, y and z from the base coordinates keeps repeated updates from piling up
    // displacement or transform on these three.
    n.pos.x = n.x;
    n.pos.y = n.y;
    n.pos.z = n.z;
    if (displaced) {
      n.pos.x += n.disp.x;
      n.pos.y += n.disp.y;
      n.pos.z += n.disp.z;
      n.pos.w += n.disp.w;
    }
    // The displacement is added before the transform, so it is expressed in the same coordinates
    // as the base position.
    const Point_4D moved = Metrics_Transfo(1, Point_4D(SPACE_PATIENT, n.pos.x, n.pos.y, n.pos.z, n.pos.w));
    n.pos.x = moved.x;
    n.pos.y = moved.y;
    n.pos.z = moved.z;
  }
  // Has to follow the loop, because the normals depend on the positions just written.
  Movie_Init_Norm(Mesh);
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::Out_Vorlan_3D_Geom_Update_A, Name_Get());
  return 1;
}

int Class_3D_Geom_Insert(Vorlan_3D* parent, Vorlan_3D_File* file, std::uint16_t, int index) {
  if (parent == nullptr || file == nullptr) return 0;
  if (Flag_Trace > 6) {
    Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Class_3D_Geom_Insert_Parent_File, parent->Title_Get(), parent->Name_Get(),
              file->Name_Get());
  }
  auto* geometry = new (std::nothrow) Vorlan_3D_Geom(parent, file, index);
  if (geometry == nullptr) {
    Error_Fct(hwnd, Level_Error, geometry_texts::Line_Of_Memory_Error_In_New, __LINE__, "class_3D_geom");
    return 0;
  }
  // The constructor sets only the parent link, so the node belongs to this function until
  // Child_Add accepts it; on refusal it is deleted here to avoid a leak.
  if (parent->Child_Add(geometry) == 0) {
    delete geometry;
    return 0;
  }
  return 1;
}
