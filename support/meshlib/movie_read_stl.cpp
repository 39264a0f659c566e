// STL, binary and ASCII. A binary file is an 80-byte header, a 32-bit
// little-endian triangle count and 50 bytes a triangle (normal, three
// corners, attribute word); its size must hold every counted triangle. An
// ASCII file is one or more "solid" blocks of facets. STL repeats each
// corner in every triangle; corners with identical coordinates are joined
// into one node, so a mesh written from nodes reads back with its nodes.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "support/meshlib/movie_limits.h"
#include "support/meshlib/movie_read.h"
#include "support/meshlib/movie_source.h"
#include "support/utilcore/fields.h"

namespace {

constexpr const char* Who = "STL_Read_Merge";

// Hashes the raw bits of the three floats. The arithmetic is unsigned, so it wraps harmlessly, and
// a collision costs only time, because the map still compares the whole key.
struct Key_Hash {
  std::size_t operator()(const std::array<uint32_t, 3>& k) const {
    return (k[0] * 0x9E3779B1u) ^ (k[1] * 0x85EBCA77u + (k[0] >> 7)) ^ (k[2] * 0xC2B2AE3Du + (k[1] >> 3));
  }
};

// Joins corners of identical coordinates (-0 and +0 count as one).
class Corner_Pool {
 public:
  // The pool is borrowed and must outlive this object. Vertices put into it by other means than
  // Add are not in the index, so Add would not join corners with them.
  explicit Corner_Pool(movie_read::Pool* pool) : pool_(pool) {}
  int32_t Add(const float v[3]) {
    std::array<uint32_t, 3> key;
    for (int k = 0; k < 3; ++k) {
      // Keys are compared as bits, and the two zeros differ in the sign bit (0x80000000 against
      // 0), so both are keyed as +0. The pool still gets the value as first read.
      float f = v[k] == 0.0f ? 0.0f : v[k];
      std::memcpy(&key[k], &f, 4);
    }
    // Count() is taken before the coordinates go in, so it is the index the new vertex is about to
    // get: with 4 vertices in the pool the entry maps to 4 and the floats land at xyz[12] to
    // xyz[14]. A known key keeps its old index and the pool does not grow.
    auto [it, fresh] = index_.emplace(key, pool_->Count());
    if (fresh) pool_->xyz.insert(pool_->xyz.end(), v, v + 3);
    return it->second;
  }

 private:
  movie_read::Pool* pool_;
  std::unordered_map<std::array<uint32_t, 3>, int32_t, Key_Hash> index_;
};

bool Starts_Solid(const std::vector<uint8_t>& b) {
  std::size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  // The size test comes first, so the comparison stays inside the buffer even when the file is
  // empty or all blanks.
  return b.size() - i >= 5 && std::memcmp(&b[i], "solid", 5) == 0;
}

// Needs at least 84 bytes, which STL_Read_Merge checks, since the count is read at offset 80.
int Read_Binary(const std::vector<uint8_t>& b, const std::string& path, Movie_Objs*** list) {
  uint32_t count = Get_UInt(0, &b[80]);
  // Worked out in 64 bits because 50 * count passes 32 bits from 85,899,346 triangles on. Two
  // triangles need 84 + 100 = 184 bytes; extra bytes at the end are accepted.
  unsigned long long need = 84ULL + 50ULL * count;
  if (need > b.size()) {
    char what[128];
    std::snprintf(what, sizeof what, "truncated: %u triangles need %llu bytes, the file has %zu", count, need,
                  b.size());
    movie_read::Bad_File(Who, path, 0, what);
    return 0;
  }
  if (count == 0 || count > static_cast<uint32_t>(movie_limits::Max_Polys)) {
    movie_read::Bad_File(Who, path, 0, count ? "too many triangles" : "no triangles");
    return 0;
  }
  movie_read::Pool pool;
  Corner_Pool corners(&pool);
  std::vector<movie_read::Object> objects(1);
  movie_read::Object& o = objects[0];
  // The name is the header's leading run of printable ASCII, ended by the first zero or control
  // byte, with trailing spaces dropped.
  std::size_t name_end = 0;
  while (name_end < 80 && b[name_end] >= 32 && b[name_end] < 127) ++name_end;
  o.name.assign(reinterpret_cast<const char*>(b.data()), name_end);
  while (!o.name.empty() && o.name.back() == ' ') o.name.pop_back();
  o.corner.reserve(3ULL * count);
  o.size.assign(count, 3);
  for (uint32_t t = 0; t < count; ++t) {
    // Steps over the 12-byte normal: triangle 1 starts at 134 and its first corner at 146.
    const uint8_t* r = &b[84 + 50ULL * t + 12];
    for (int k = 0; k < 3; ++k) {
      float v[3] = {Get_Float(0, r), Get_Float(0, r + 4), Get_Float(0, r + 8)};
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        movie_read::Bad_File(Who, path, 0, "a corner is not a finite number");
        return 0;
      }
      o.corner.push_back(corners.Add(v));
      r += 12;
    }
  }
  return movie_read::Build_All(Who, path, pool, objects, list);
}

int Read_Ascii(const std::vector<uint8_t>& b, const std::string& path, Movie_Objs*** list) {
  movie_read::Text_Cursor c(b.data(), b.size());
  movie_read::Pool pool;
  // One pool serves all solids of the file; Build later gives each object its own nodes.
  Corner_Pool corners(&pool);
  std::vector<movie_read::Object> objects;
  auto fail = [&](const char* what) {
    movie_read::Bad_File(Who, path, c.Line(), what);
    return 0;
  };
  // A loop opens only inside a solid, and neither "solid" nor "endsolid" is accepted while it is
  // open, so the sizes add up to the number of corners, as Build needs. The nesting of "facet" and
  // "outer" is not checked.
  bool in_solid = false, in_loop = false;
  uint32_t loop_size = 0;
  while (true) {
    std::string w = c.Word();
    if (w.empty()) break;
    if (w == "solid") {
      if (in_solid) return fail("\"solid\" inside a solid");
      in_solid = true;
      objects.emplace_back();
      objects.back().name = c.Rest_Of_Line().substr(0, 255);
    } else if (!in_solid) {
      // This branch comes before the ones below, so objects.back() there has an object to refer
      // to.
      return fail("text outside a solid");
    } else if (w == "endsolid") {
      if (in_loop) return fail("\"endsolid\" inside a loop");
      in_solid = false;
      c.Skip_Line();
    } else if (w == "facet" || w == "endfacet" || w == "outer") {
      // The rest of the "facet" line has to go, or its "normal" would be refused as an unexpected
      // word. "outer" leaves the line alone because "loop" follows on it.
      if (w == "facet") c.Skip_Line();  // the normal is computed again
    } else if (w == "loop") {
      if (in_loop) return fail("\"loop\" inside a loop");
      in_loop = true;
      loop_size = 0;
    } else if (w == "vertex") {
      if (!in_loop) return fail("\"vertex\" outside a loop");
      float v[3];
      if (!c.Float(&v[0], false) || !c.Float(&v[1], false) || !c.Float(&v[2], false))
        return fail("vertex needs three numbers");
      objects.back().corner.push_back(corners.Add(v));
      ++loop_size;
    } else if (w == "endloop") {
      if (!in_loop) return fail("\"endloop\" outside a loop");
      if (loop_size < 3) return fail("a facet needs three vertices");
      in_loop = false;
      objects.back().size.push_back(loop_size);
    } else {
      return fail("unexpected word");
    }
  }
  // Also catches a file that ends in the middle of a loop, since the solid is then still open.
  if (in_solid) return fail("missing \"endsolid\"");
  int n = movie_read::Build_All(Who, path, pool, objects, list);
  return n;
}

}  // namespace

int STL_Read_Merge(const char* folder, const char* name, Movie_Objs*** list) {
  if (list == nullptr) return 0;
  *list = nullptr;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!movie_read::Load(Who, folder, name, ".stl", &bytes, &path)) return 0;
  // A binary header may itself begin with "solid": the exact size decides.
  bool binary_size = bytes.size() >= 84 && 84ULL + 50ULL * Get_UInt(0, &bytes[80]) == bytes.size();
  int n = 0;
  if (binary_size || !Starts_Solid(bytes)) {
    // Keeps the count field at offset 80 readable for Read_Binary.
    if (bytes.size() < 84) {
      movie_read::Bad_File(Who, path, 0, "too short for an STL file");
      return 0;
    }
    n = Read_Binary(bytes, path, list);
  } else {
    n = Read_Ascii(bytes, path, list);
  }
  return n;
}
