// Building, filling and freeing the DDA search grid of a geometry.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/geometry/dda_grid.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geom_internal.h"
#include "core/model/broadcast.h"
#include "support/meshlib/movie_objs.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kUnit = "fct_Arts_DDDA";
// Triangle boxes are widened by this share of a cell, so a hit found on a
// cell face (or inside the containment slack at an edge) is listed in every
// cell the walk may take there.
constexpr double kBoxSlack = 1e-6;

// Takes wide sizes and narrows them to int for the message. It returns nothing, so callers write
// "return Calloc_Failed(...), false" to report and fail in one statement.
void Calloc_Failed(int line, const char* var, long long dim1, long long dim2) {
  Error_Fct(hwnd, Level_Error, Msg_Memory_Calloc, line, kUnit, var, int(dim1), int(dim2));
}

// True for a list that still lies in the shared block, from Pool up to but not including Pool +
// Pool_Nb. Such a pointer must not reach free or realloc, since only the start of the block came
// from malloc.
bool In_Pool(const DDDAs* g, const int* list) {
  return list != nullptr && g->Pool != nullptr && list >= g->Pool && list < g->Pool + g->Pool_Nb;
}

// The cell tables are four blocks: the z tables, the y rows of every z (one
// block) and the cells of every row (one block), so a grid costs a handful
// of allocations however small its mesh. Row [z][y] starts at cell
// (z * ny + y) * nx of the cell block.
void Free_Grid(DDDAs* g) {
  // Also copes with a half-built grid from Allocate_Cells: each table is tested from the outside
  // in before its inner block is reached, and inner blocks are freed before the tables that lead
  // to them.
  if (g == nullptr) return;
  const std::size_t cells = std::size_t(g->N[0]) * g->N[1] * g->N[2];
  if (g->DDDA_Pt != nullptr && g->DDDA_Pt[0] != nullptr && g->DDDA_Pt[0][0] != nullptr) {
    int** lists = g->DDDA_Pt[0][0];
    // Lists that Append or Take moved out of the pool own their memory and are freed one by one.
    // Slices go with the pool further down, and an empty cell's null passes through free
    // harmlessly.
    for (std::size_t i = 0; i < cells; ++i) {
      if (!In_Pool(g, lists[i])) std::free(lists[i]);
    }
    std::free(lists);
  }
  if (g->DDDA_Pt != nullptr) std::free(g->DDDA_Pt[0]);
  if (g->DDDA_Nb != nullptr && g->DDDA_Nb[0] != nullptr) std::free(g->DDDA_Nb[0][0]);
  if (g->DDDA_Nb != nullptr) std::free(g->DDDA_Nb[0]);
  std::free(g->DDDA_Pt);
  std::free(g->DDDA_Nb);
  std::free(g->Outside_Pt);
  std::free(g->Pool);
  std::free(g);
}

// The [z][y][x] tables, zeroed; false after a report.
bool Allocate_Cells(DDDAs* g) {
  const std::size_t nx = std::size_t(g->N[0]), ny = std::size_t(g->N[1]), nz = std::size_t(g->N[2]);
  g->DDDA_Nb = static_cast<int***>(std::calloc(nz, sizeof(int**)));
  if (g->DDDA_Nb == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Nb", nz, 8), false;
  g->DDDA_Pt = static_cast<int****>(std::calloc(nz, sizeof(int***)));
  if (g->DDDA_Pt == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Pt", nz, 8), false;
  auto** nb_rows = static_cast<int**>(std::calloc(nz * ny, sizeof(int*)));
  if (nb_rows == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Nb[k]", nz * ny, 8), false;
  // Hooked into slot 0 at once, so that Free_Grid finds this block if a later calloc fails. The
  // other blocks below are hooked in the same way.
  g->DDDA_Nb[0] = nb_rows;
  auto*** pt_rows = static_cast<int***>(std::calloc(nz * ny, sizeof(int**)));
  if (pt_rows == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Pt[k]", nz * ny, 8), false;
  g->DDDA_Pt[0] = pt_rows;
  auto* counts = static_cast<int*>(std::calloc(nz * ny * nx, sizeof(int)));
  if (counts == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Nb[k][j]", nz * ny * nx, 4), false;
  nb_rows[0] = counts;
  auto** lists = static_cast<int**>(std::calloc(nz * ny * nx, sizeof(int*)));
  if (lists == nullptr) return Calloc_Failed(__LINE__, "arts->DDDA_Pt[k][j]", nz * ny * nx, 8), false;
  pt_rows[0] = lists;
  // Points every row into the shared blocks. With nx = 4 and ny = 3, row z = 1, y = 2 is row 5 and
  // owns cells 20 to 23.
  for (std::size_t z = 0; z < nz; ++z) {
    g->DDDA_Nb[z] = nb_rows + z * ny;
    g->DDDA_Pt[z] = pt_rows + z * ny;
    for (std::size_t y = 0; y < ny; ++y) {
      g->DDDA_Nb[z][y] = counts + (z * ny + y) * nx;
      g->DDDA_Pt[z][y] = lists + (z * ny + y) * nx;
    }
  }
  return true;
}

// Adds one entry at the end of a cell list or of the outside list. On failure both the list and
// its count stay as they were.
bool Append(const DDDAs* g, int** list, int* count, int value, const char* var) {
  void* grown = nullptr;
  // Pool slices lie end to end, so growing one in place would overwrite the next cell's entries.
  // The list is copied to its own block instead, and the old slice stays unused until Free_Grid.
  if (In_Pool(g, *list)) {
    grown = std::malloc(sizeof(int) * std::size_t(*count + 1));
    if (grown != nullptr) std::memcpy(grown, *list, sizeof(int) * std::size_t(*count));
  } else {
    // An empty list is null, which realloc treats as a plain malloc.
    grown = std::realloc(*list, sizeof(int) * std::size_t(*count + 1));
  }
  if (grown == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, kUnit, var, *count + 1, 4);
    return false;
  }
  *list = static_cast<int*>(grown);
  (*list)[(*count)++] = value;
  return true;
}

// Takes the first entry equal to `value` out; the list keeps its exact size.
bool Take(const DDDAs* g, int** list, int* count, int value) {
  int i = 0;
  while (i < *count && (*list)[i] != value) ++i;
  // Not listed here: the caller does not count this list as changed.
  if (i == *count) return false;
  if (In_Pool(g, *list)) {
    // A slice of the shared block is never resized: the rest moves out.
    int* own = *count > 1 ? static_cast<int*>(std::malloc(sizeof(int) * std::size_t(*count - 1))) : nullptr;
    // Without memory for a copy the gap is closed inside the slice. This needs no resize, as the
    // slice merely ends up with an unused last slot, so the removal still succeeds.
    if (*count > 1 && own == nullptr) {
      std::memmove(*list + i, *list + i + 1, sizeof(int) * std::size_t(*count - i - 1));
      --*count;
      return true;
    }
    // Copies what lies before and after the entry: taking 7 out of {4, 7, 9} copies one value from
    // each side. When the last entry goes, own is null and the cell becomes empty.
    if (own != nullptr) {
      std::memcpy(own, *list, sizeof(int) * std::size_t(i));
      std::memcpy(own + i, *list + i + 1, sizeof(int) * std::size_t(*count - i - 1));
    }
    *list = own;
    --*count;
    return true;
  }
  std::memmove(*list + i, *list + i + 1, sizeof(int) * std::size_t(*count - i - 1));
  // An emptied list is freed explicitly rather than through a realloc to size 0, whose result
  // varies between platforms. If shrinking fails, the old block stays valid and is kept.
  if (--*count == 0) {
    std::free(*list);
    *list = nullptr;
  } else if (void* shrunk = std::realloc(*list, sizeof(int) * std::size_t(*count))) {
    *list = static_cast<int*>(shrunk);
  }
  return true;
}

// Index of a coordinate on one axis, clamped into the grid.
int Cell_Of(double offset, double inverse, int cells) {
  const double c = offset * inverse;
  if (!(c >= 0.0)) return 0;  // also NaN
  // Compared as a double before the cast, because converting a value too large for int is
  // undefined. With 4 cells, an offset of 2.5 and an inverse of 2 give 5.0, which becomes cell 3.
  if (c >= double(cells - 1)) return cells - 1;
  return int(c);
}

// Box of one triangle along the three axes. The polygon index and vertex indices are checked
// before use, and on false lo and hi are left untouched.
bool Triangle_Box(const Movie_Objs* mesh, int index, Point_3D* lo, Point_3D* hi) {
  if (mesh == nullptr || mesh->poly == nullptr || mesh->node == nullptr || index < 0 || index >= mesh->nb_poly) {
    return false;
  }
  const Movie_Poly& p = mesh->poly[index];
  if (p.nb_vertex != 3) return false;
  for (int k = 0; k < 3; ++k) {
    if (p.vertex[k] < 0 || p.vertex[k] >= mesh->nb_node) return false;
  }
  float mn[3], mx[3];
  for (int a = 0; a < 3; ++a) {
    mn[a] = mx[a] = Vector_Axis(mesh->node[p.vertex[0]].pos, a);
    for (int k = 1; k < 3; ++k) {
      const float v = Vector_Axis(mesh->node[p.vertex[k]].pos, a);
      if (v < mn[a]) mn[a] = v;
      if (v > mx[a]) mx[a] = v;
    }
  }
  lo->Set(SPACE_PATIENT, mn[0], mn[1], mn[2]);
  hi->Set(SPACE_PATIENT, mx[0], mx[1], mx[2]);
  return true;
}

// Where triangle `index` goes: the Arts_3D_Find_Index answer (0 for a
// polygon that is not a triangle) and its cell range.
int Triangle_Range(const DDDAs* g, const Movie_Objs* mesh, int index, int range[6]) {
  Point_3D lo, hi;
  // An answer of 0 has neither the inside nor the border bit, so callers skip the polygon and must
  // not read range.
  if (!Triangle_Box(mesh, index, &lo, &hi)) return 0;
  for (int a = 0; a < 3; ++a) {
    const float slack = float(g->Size[a] * kBoxSlack);
    lo[a] -= slack;
    hi[a] += slack;
  }
  return Arts_3D_Find_Index(g, &lo, &hi, range);
}

// Insertion and removal share this walk so that both visit the same cells. The range is worked out
// anew from the vertices, so a triangle must be removed before its nodes move, or entries stay
// behind in its old cells. The answer is the number of lists changed: two cells plus the outside
// list give 3.
int Change(DDDAs* g, const Movie_Objs* mesh, int index, bool add) {
  if (g == nullptr) return 0;
  int range[6];
  const int where = Triangle_Range(g, mesh, index, range);
  int changed = 0;
  if ((where & DDDA_FIND_INSIDE) != 0) {
    for (int z = range[4]; z <= range[5]; ++z) {
      for (int y = range[2]; y <= range[3]; ++y) {
        for (int x = range[0]; x <= range[1]; ++x) {
          int& count = g->DDDA_Nb[z][y][x];
          int*& list = g->DDDA_Pt[z][y][x];
          if (add ? Append(g, &list, &count, index, "arts->DDDA_Pt[z][y][x]") : Take(g, &list, &count, index)) {
            ++changed;
          }
        }
      }
    }
  }
  // Not an alternative to the cells: a box that sticks out of the grid has both bits and is listed
  // in both places.
  if ((where & DDDA_FIND_BORDER) != 0) {
    if (add ? Append(g, &g->Outside_Pt, &g->Outside_Nb, index, "arts->Outside_Pt")
            : Take(g, &g->Outside_Pt, &g->Outside_Nb, index)) {
      ++changed;
    }
  }
  return changed;
}

// Fills the cells of every triangle of a fresh grid: the counts first, then
// one block cut into exact-size lists, then the entries, in polygon order
// as one insertion after the other would leave them. False (nothing
// changed) when the block cannot be had.
bool Fill_Cells(DDDAs* g, const Movie_Objs* mesh) {
  // First pass: DDDA_Nb serves as a tally of how many triangles each cell will hold, and total
  // becomes the sum of all tallies.
  std::size_t total = 0;
  int range[6];
  for (int i = 0; i < mesh->nb_poly; ++i) {
    if ((Triangle_Range(g, mesh, i, range) & DDDA_FIND_INSIDE) == 0) continue;
    for (int z = range[4]; z <= range[5]; ++z)
      for (int y = range[2]; y <= range[3]; ++y)
        for (int x = range[0]; x <= range[1]; ++x) ++g->DDDA_Nb[z][y][x];
    total += std::size_t(range[1] - range[0] + 1) * std::size_t(range[3] - range[2] + 1) *
             std::size_t(range[5] - range[4] + 1);
  }
  if (total > 0) {
    g->Pool = static_cast<int*>(std::malloc(sizeof(int) * total));
    if (g->Pool == nullptr) {
      Calloc_Failed(__LINE__, "arts->DDDA_Pt[z][y][x]", (long long)total, 4);
      // The tallies must return to 0, because the caller falls back to inserting one triangle at a
      // time and Append uses the count as its write position.
      std::memset(g->DDDA_Nb[0][0], 0, sizeof(int) * std::size_t(g->N[0]) * g->N[1] * g->N[2]);
      return false;
    }
    g->Pool_Nb = total;
  }
  // Second pass: each cell gets the start of its slice. Tallies of 2, 0 and 3 give starts 0, none
  // and 2, with next ending at 5. The count is then reset to act as the write position of the last
  // pass.
  std::size_t next = 0;
  for (int z = 0; z < g->N[2]; ++z)
    for (int y = 0; y < g->N[1]; ++y)
      for (int x = 0; x < g->N[0]; ++x) {
        int& count = g->DDDA_Nb[z][y][x];
        if (count == 0) continue;
        g->DDDA_Pt[z][y][x] = g->Pool + next;
        next += std::size_t(count);
        count = 0;
      }
  // Last pass: mesh and grid bounds have not changed since the first pass, so the ranges come out
  // the same and each count climbs back exactly to its tally, never past its slice.
  for (int i = 0; i < mesh->nb_poly; ++i) {
    const int where = Triangle_Range(g, mesh, i, range);
    if ((where & DDDA_FIND_INSIDE) != 0) {
      for (int z = range[4]; z <= range[5]; ++z)
        for (int y = range[2]; y <= range[3]; ++y)
          for (int x = range[0]; x <= range[1]; ++x) g->DDDA_Pt[z][y][x][g->DDDA_Nb[z][y][x]++] = i;
    }
    // The outside list is not part of the pool; it grows on its own, one entry at a time.
    if ((where & DDDA_FIND_BORDER) != 0) Append(g, &g->Outside_Pt, &g->Outside_Nb, i, "arts->Outside_Pt");
  }
  return true;
}

}  // namespace

// Fills index with first and last cell per axis, as x, x, y, y, z, z, both ends included. It is
// complete only when the answer has the inside bit.
int Arts_3D_Find_Index(const DDDAs* g, const Point_3D* box_min, const Point_3D* box_max, int index[6]) {
  const float bmin[3] = {box_min->x, box_min->y, box_min->z};
  const float bmax[3] = {box_max->x, box_max->y, box_max->z};
  const float gmin[3] = {g->Min.x, g->Min.y, g->Min.z};
  const float gmax[3] = {g->Max.x, g->Max.y, g->Max.z};
  for (int a = 0; a < 3; ++a) {
    // A box wholly off the grid on one axis belongs to the outside list alone. The faces differ:
    // for a grid from 0 to 10, a box from 10 to 12 is outside, while one from -2 to 0 still gets
    // cell 0 as well as the border bit.
    if (bmin[a] >= gmax[a] || gmin[a] > bmax[a]) return DDDA_FIND_BORDER;
  }
  int result = DDDA_FIND_INSIDE;
  // Ends beyond the grid are cut to its first or last cell and add the border bit. On an axis from
  // 0 to 8 with 4 cells (inverse 0.5), a box from 3 to 9 gives cells 1 to 3 plus border.
  for (int a = 0; a < 3; ++a) {
    const int n = g->N[a];
    if (bmin[a] <= gmin[a]) {
      index[2 * a] = 0;
      result |= DDDA_FIND_BORDER;
    } else {
      index[2 * a] = Cell_Of(double(bmin[a]) - gmin[a], g->Inverse[a], n);
    }
    if (bmax[a] >= gmax[a]) {
      index[2 * a + 1] = n - 1;
      result |= DDDA_FIND_BORDER;
    } else {
      index[2 * a + 1] = Cell_Of(double(bmax[a]) - gmin[a], g->Inverse[a], n);
    }
  }
  return result;
}

// Does not look for duplicates: a triangle inserted twice is listed twice, and one removal takes
// out one entry per list.
int Arts_3D_Insert(DDDAs* grid, const Movie_Objs* mesh, int index) { return Change(grid, mesh, index, true); }

int Arts_3D_Remove(DDDAs* grid, const Movie_Objs* mesh, int index) { return Change(grid, mesh, index, false); }

// Builds the grid and returns it without storing it in geometry->Grid, which is where Arts_3D_Size
// and Vuvu_3D_Evuv look for it. Null when there are no nodes or the tables cannot be allocated.
void* Arts_3D_Init(Vorlan_3D_Geom* geometry) {
  if (geometry == nullptr) return nullptr;
  const Movie_Objs* mesh = geometry->Mesh;
  if (mesh == nullptr || mesh->nb_node <= 0 || mesh->node == nullptr) return nullptr;
  auto* g = static_cast<DDDAs*>(std::calloc(1, sizeof(DDDAs)));
  if (g == nullptr) {
    Calloc_Failed(__LINE__, "arts", 1, int(sizeof(DDDAs)));
    return nullptr;
  }
  // Runs the initialisers of DDDAs over the zeroed block. It must come before Allocate_Cells,
  // which sizes the tables from N, and nothing else in this function sets N.
  new (g) DDDAs();
  if (!Allocate_Cells(g)) {
    Free_Grid(g);
    return nullptr;
  }
  float mn[3], mx[3];
  for (int a = 0; a < 3; ++a) mn[a] = mx[a] = Vector_Axis(mesh->node[0].pos, a);
  for (int i = 1; i < mesh->nb_node; ++i) {
    for (int a = 0; a < 3; ++a) {
      const float v = Vector_Axis(mesh->node[i].pos, a);
      if (v < mn[a]) mn[a] = v;
      if (v > mx[a]) mx[a] = v;
    }
  }
  for (int a = 0; a < 3; ++a) {
    // Adds a quarter of a cell on each side: 0 to 8 with 4 cells becomes -0.5 to 8.5, with cells
    // of 2.25. That margin exceeds the slack added to triangle boxes, so the mesh's own triangles
    // stay off the border. On a flat axis the margin is 0, Min equals Max, and Arts_3D_Find_Index
    // sends every triangle to the outside list.
    const float r = (mx[a] - mn[a]) / float(g->N[a]) * 0.25f;
    mn[a] -= r;
    mx[a] += r;
    g->Size[a] = (double(mx[a]) - mn[a]) / g->N[a];
    // A flat axis has no cells to walk; its inverse stays 0 and the walk
    // gives way to testing every polygon.
    g->Inverse[a] = g->Size[a] > 0.0 ? 1.0 / g->Size[a] : 0.0;
  }
  g->Min.Set(SPACE_PATIENT, mn[0], mn[1], mn[2]);
  g->Max.Set(SPACE_PATIENT, mx[0], mx[1], mx[2]);
  // Needs Min, Max, Size and Inverse in place, as the cell ranges are computed from them. Without
  // memory for the single block, each list is grown separately instead.
  if (!Fill_Cells(g, mesh)) {
    for (int i = 0; i < mesh->nb_poly; ++i) Arts_3D_Insert(g, mesh, i);
  }
  Fct_Update(UPDATE_MEMORY, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  return g;
}

std::uint64_t Arts_3D_Size(Vorlan_3D_Geom* geometry) {
  if (geometry == nullptr || geometry->Grid == nullptr) return 0;
  const DDDAs* g = geometry->Grid;
  const std::uint64_t nx = std::uint64_t(g->N[0]), ny = std::uint64_t(g->N[1]), nz = std::uint64_t(g->N[2]);
  std::uint64_t entries = 0;
  for (std::uint64_t z = 0; z < nz; ++z) {
    for (std::uint64_t y = 0; y < ny; ++y) {
      for (std::uint64_t x = 0; x < nx; ++x) entries += std::uint64_t(g->DDDA_Nb[z][y][x]);
    }
  }
  // Per z and per row two pointers (16 bytes), per cell a count and a pointer (12), per entry an
  // int (4). Entries are summed from the live counts, so pool slots left behind by moved lists are
  // not included.
  return 16 * (nz + 8) + nz * ny * 16 + nz * ny * nx * 12 + 4 * entries + 4 * (std::uint64_t(g->Outside_Nb) + 1);
}

// Frees the geometry's grid and returns its size, which has to be measured first. Grid is then
// cleared, so a second call returns 0.
std::uint64_t Vuvu_3D_Evuv(Vorlan_3D_Geom* geometry) {
  if (geometry == nullptr || geometry->Grid == nullptr) return 0;
  const std::uint64_t size = Arts_3D_Size(geometry);
  Free_Grid(geometry->Grid);
  geometry->Grid = nullptr;
  return size;
}

// Hands out the grid's own array, not a copy: a later insert or remove may move or free it.
// Outside the grid the count is 0 and the list null.
int Arts_3D_Get_Inside(const DDDAs* grid, int x, int y, int z, int** list) {
  if (list != nullptr) *list = nullptr;
  if (grid == nullptr || x < 0 || y < 0 || z < 0 || x >= grid->N[0] || y >= grid->N[1] || z >= grid->N[2]) return 0;
  if (list != nullptr) *list = grid->DDDA_Pt[z][y][x];
  return grid->DDDA_Nb[z][y][x];
}

// The same borrowed access to the triangles that reach the border or lie beyond it; a null grid
// gives 0 and a null list.
int Arts_3D_Get_Outside(const DDDAs* grid, int** list) {
  if (list != nullptr) *list = grid != nullptr ? grid->Outside_Pt : nullptr;
  return grid != nullptr ? grid->Outside_Nb : 0;
}
