// MOVIE.BYU: a line of counts (parts, nodes, polygons, connectivity
// entries), the first and last polygon of each part (1-based), the node
// coordinates, then the connectivity: 1-based node numbers, the last of
// each polygon negated. Numbers are free format; Fortran-written files may
// run numbers together ("0.5E+01-0.2E+01"), which the number scan handles.
#include <cstdio>

#include "support/meshlib/movie_limits.h"
#include "support/meshlib/movie_read.h"
#include "support/meshlib/movie_source.h"

namespace {

constexpr const char* Who = "Movie_Read_Merge";

bool Count(movie_read::Text_Cursor* c, long long limit, long long* value) {
  return c->Int(value) && *value >= 0 && *value <= limit;
}

}  // namespace

int Movie_Read_Merge(const char* folder, const char* name, Movie_Objs*** list) {
  if (list == nullptr) return 0;
  *list = nullptr;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!movie_read::Load(Who, folder, name, ".byu", &bytes, &path)) return 0;
  movie_read::Text_Cursor c(bytes.data(), bytes.size());
  auto fail = [&](const char* what) {
    movie_read::Bad_File(Who, path, c.Line(), what);
    return 0;
  };
  // Every number takes at least one byte, so no count can exceed the bytes
  // left; this bounds every allocation below by the file's size.
  long long parts = 0, nodes = 0, polys = 0, edges = 0;
  if (!Count(&c, movie_limits::Max_Polys, &parts) || !Count(&c, movie_limits::Max_Nodes, &nodes) ||
      !Count(&c, movie_limits::Max_Polys, &polys) || !Count(&c, 1LL << 30, &edges))
    return fail("missing or invalid counts (parts, nodes, polygons, connectivity)");
  if (parts == 0 || nodes == 0 || polys == 0) return fail("empty mesh");
  if (static_cast<unsigned long long>(2 * parts + 3 * nodes + edges) > c.Left())
    return fail("counts larger than the file can hold");
  std::vector<long long> range(static_cast<std::size_t>(2 * parts));
  for (long long& r : range) {
    if (!c.Int(&r)) return fail("missing part range");
  }
  for (long long p = 0; p < parts; ++p) {
    long long a = range[2 * p], b = range[2 * p + 1];
    if (a < 1 || b < a || b > polys) return fail("part range outside the polygons");
  }
  movie_read::Pool pool;
  pool.xyz.resize(static_cast<std::size_t>(3 * nodes));
  for (float& v : pool.xyz) {
    if (!c.Float(&v)) return fail("missing or invalid node coordinate");
  }
  // Connectivity: polygon i's corners, 0-based.
  std::vector<int32_t> corner;
  std::vector<uint32_t> size;
  corner.reserve(static_cast<std::size_t>(edges));
  size.reserve(static_cast<std::size_t>(polys));
  uint32_t open = 0;
  for (long long e = 0; e < edges; ++e) {
    long long v = 0;
    if (!c.Int(&v)) return fail("missing connectivity entry");
    bool last = v < 0;
    if (last) v = -v;
    if (v < 1 || v > nodes) return fail("connectivity entry outside the nodes");
    corner.push_back(static_cast<int32_t>(v - 1));
    ++open;
    if (last) {
      if (static_cast<long long>(size.size()) >= polys) return fail("more polygons than counted");
      size.push_back(open);
      open = 0;
    }
  }
  if (open != 0 || static_cast<long long>(size.size()) != polys)
    return fail("connectivity does not give the counted polygons");
  std::vector<std::size_t> first(size.size() + 1, 0);
  for (std::size_t i = 0; i < size.size(); ++i) first[i + 1] = first[i] + size[i];
  std::vector<movie_read::Object> objects(static_cast<std::size_t>(parts));
  for (long long p = 0; p < parts; ++p) {
    movie_read::Object& o = objects[static_cast<std::size_t>(p)];
    char label[32];
    std::snprintf(label, sizeof label, "part %lld", p + 1);
    o.name = label;
    for (long long i = range[2 * p] - 1; i < range[2 * p + 1]; ++i) {
      uint32_t s = size[static_cast<std::size_t>(i)];
      if (s < 3) continue;  // points and lines have no surface
      o.size.push_back(s);
      o.corner.insert(o.corner.end(), corner.begin() + static_cast<std::ptrdiff_t>(first[i]),
                      corner.begin() + static_cast<std::ptrdiff_t>(first[i] + s));
    }
  }
  return movie_read::Build_All(Who, path, pool, objects, list);
}
