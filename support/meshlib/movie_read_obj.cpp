// OBJ (Wavefront): "v x y z [w]", "vt u v", "f a b c ..." with corners
// "v", "v/vt", "v//vn" or "v/vt/vn" (1-based; negative counts back from
// the last vertex read), and "o"/"g" starting a new object. Normals,
// materials, smoothing groups, lines, points and unknown statements are
// passed over: normals are computed again from the faces.
#include <cstdio>
#include <cstring>

#include "support/meshlib/movie_limits.h"
#include "support/meshlib/movie_read.h"
#include "support/meshlib/movie_source.h"

namespace {

constexpr const char* Who = "OBJ_Read_Merge";

// One corner token: vertex and texture vertex, 0-based (-1 when absent).
// Answers false for a malformed or out-of-range reference.
bool Corner(const std::string& t, int vertices, int texverts, int32_t* v, int32_t* vt) {
  auto index = [](const char* s, const char* e, int count, int32_t* out) {
    if (s == e) return false;
    long long n = 0;
    bool neg = *s == '-';
    if (neg) ++s;
    if (s == e) return false;
    for (; s < e; ++s) {
      if (*s < '0' || *s > '9') return false;
      n = n * 10 + (*s - '0');
      if (n > (1LL << 31)) return false;
    }
    if (n == 0) return false;
    long long i = neg ? count - n : n - 1;
    if (i < 0 || i >= count) return false;
    *out = static_cast<int32_t>(i);
    return true;
  };
  const char* s = t.c_str();
  const char* e = s + t.size();
  const char* slash = std::strchr(s, '/');
  *vt = -1;
  if (!index(s, slash ? slash : e, vertices, v)) return false;
  if (slash == nullptr) return true;
  const char* s2 = slash + 1;
  const char* slash2 = std::strchr(s2, '/');
  const char* e2 = slash2 ? slash2 : e;
  if (s2 != e2 && !index(s2, e2, texverts, vt)) return false;
  return true;
}

}  // namespace

int OBJ_Read_Merge(const char* folder, const char* name, Movie_Objs*** list) {
  if (list == nullptr) return 0;
  *list = nullptr;
  std::vector<uint8_t> bytes;
  std::string path;
  if (!movie_read::Load(Who, folder, name, ".obj", &bytes, &path)) return 0;
  movie_read::Text_Cursor c(bytes.data(), bytes.size());
  movie_read::Pool pool;
  std::vector<movie_read::Object> objects(1);
  auto fail = [&](const char* what) {
    movie_read::Bad_File(Who, path, c.Line(), what);
    return 0;
  };
  while (true) {
    c.Skip_Space();
    if (c.At_End()) break;
    int line = c.Line();
    std::string w = c.Word(false);
    if (w == "v") {
      float xyz[3];
      if (!c.Float(&xyz[0], false) || !c.Float(&xyz[1], false) || !c.Float(&xyz[2], false))
        return fail("vertex needs three numbers");
      if (pool.Count() >= movie_limits::Max_Nodes) return fail("too many vertices");
      pool.xyz.insert(pool.xyz.end(), xyz, xyz + 3);
    } else if (w == "vt") {
      float uv[2] = {0.0f, 0.0f};
      if (!c.Float(&uv[0], false)) return fail("texture vertex needs a number");
      if (!c.Float(&uv[1], false)) uv[1] = 0.0f;
      pool.uv.insert(pool.uv.end(), uv, uv + 2);
    } else if (w == "f") {
      movie_read::Object& o = objects.back();
      uint32_t n = 0;
      while (!c.At_Line_End()) {
        std::string t = c.Word(false);
        if (t.empty() || t[0] == '#') break;
        int32_t v = 0, vt = -1;
        if (!Corner(t, pool.Count(), static_cast<int>(pool.uv.size() / 2), &v, &vt))
          return fail("face corner outside the vertices read so far");
        o.corner.push_back(v);
        if (vt >= 0 || !o.tex.empty()) {  // texture slots follow the corners once one is given
          o.tex.resize(o.corner.size() - 1, -1);
          o.tex.push_back(vt);
        }
        ++n;
        c.Skip_Space(false);
      }
      if (n < 3) return fail("a face needs three corners");
      if (!o.tex.empty()) o.tex.resize(o.corner.size(), -1);
      if (o.size.size() >= static_cast<std::size_t>(movie_limits::Max_Polys)) return fail("too many faces");
      o.size.push_back(n);
    } else if (w == "o" || w == "g") {
      std::string label = c.Rest_Of_Line().substr(0, 255);
      if (!objects.back().size.empty()) objects.emplace_back();
      objects.back().name = label;
      continue;
    }  // other statements (normals, materials, curves, comments) carry nothing a mesh keeps
    if (c.Line() == line) c.Skip_Line();
  }
  return movie_read::Build_All(Who, path, pool, objects, list);
}
