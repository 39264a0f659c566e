// Inside the mesh readers: file loading, the text cursor and record building.
#include "support/meshlib/movie_source.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "support/meshlib/movie_limits.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_texts.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"

namespace movie_read {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A line feed counts as space only when `lines` is set; that is how the cursor can be held to one
// line.
bool Space(uint8_t c, bool lines) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || (lines && c == '\n'); }

}  // namespace

// Finds the size by seeking to the end, checks it against the limit before allocating, then reads
// all bytes at once. An empty file is a success with empty `bytes`, so callers must check the
// length themselves.
bool Load(const char* who, const char* folder, const char* name, const char* ext, std::vector<uint8_t>* bytes,
          std::string* path) {
  bytes->clear();
  std::string p = folder ? folder : "";
  if (!p.empty() && p.back() != '/') p += '/';
  p += name ? name : "";
  if (p.size() > 4095) {
    Error_Fct(hwnd, Level_Warning, movie_text::Path_Too_Long, who);
    return false;
  }
  if (!Is_File(p.c_str())) {
    const char* base = std::strrchr(p.c_str(), '/');
    base = base ? base + 1 : p.c_str();
    // Only the part after the last slash is searched for a dot: with ".stl", "a.b/cube" may become
    // "a.b/cube.stl", while "cube.old" stays as it is. If neither file exists, the name as given
    // goes on to fopen, which then reports it.
    if (std::strchr(base, '.') == nullptr && Is_File((p + ext).c_str())) p += ext;
  }
  *path = p;
  std::unique_ptr<std::FILE, File_Closer> f(std::fopen(p.c_str(), "rb"));
  if (!f) {
    Error_Fct(hwnd, Level_Warning, movie_text::Open_Failed, who, p.c_str(), std::strerror(errno));
    return false;
  }
  if (std::fseek(f.get(), 0, SEEK_END) != 0) {
    Error_Fct(hwnd, Level_Warning, movie_text::Read_Failed, who, p.c_str());
    return false;
  }
  long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) {
    Error_Fct(hwnd, Level_Warning, movie_text::Read_Failed, who, p.c_str());
    return false;
  }
  if (static_cast<unsigned long>(size) > movie_limits::Max_File_Bytes) {
    Error_Fct(hwnd, Level_Warning, movie_text::File_Too_Large, who, p.c_str());
    return false;
  }
  // resize throws when memory runs out; the exception is turned into a report here so that callers
  // only have to test the answer.
  try {
    bytes->resize(static_cast<std::size_t>(size));
  } catch (...) {
    Error_Fct(hwnd, Level_Warning, movie_text::File_Too_Large, who, p.c_str());
    return false;
  }
  // A short read clears the buffer, so no half-filled data is left for the caller.
  if (size > 0 && std::fread(bytes->data(), 1, bytes->size(), f.get()) != bytes->size()) {
    Error_Fct(hwnd, Level_Warning, movie_text::Read_Failed, who, p.c_str());
    bytes->clear();
    return false;
  }
  return true;
}

void Text_Cursor::Skip_Space(bool lines) {
  while (p_ < end_ && Space(*p_, lines)) {
    if (*p_ == '\n') ++line_;
    ++p_;
  }
}

// The word ends at a line feed whatever `lines` says. With `lines` false and the cursor at the end
// of a line, the answer is empty and the cursor stays there.
std::string Text_Cursor::Word(bool lines) {
  Skip_Space(lines);
  const uint8_t* s = p_;
  while (p_ < end_ && !Space(*p_, true)) ++p_;
  return std::string(reinterpret_cast<const char*>(s), static_cast<std::size_t>(p_ - s));
}

// On failure *value is untouched and the cursor has moved over spaces only, so the caller can
// still read the same text as a word. On success it stops right after the number: "1.5/2" leaves
// it at the slash.
bool Text_Cursor::Float(float* value, bool lines) {
  Skip_Space(lines);
  const char* s = reinterpret_cast<const char*>(p_);
  const char* e = reinterpret_cast<const char*>(end_);
  // from_chars does not take a leading plus sign, so it is stepped over first.
  if (s < e && *s == '+') ++s;
  float v = 0.0f;
  auto r = std::from_chars(s, e, v);
  if (r.ec == std::errc::result_out_of_range) return false;
  if (r.ec != std::errc() || r.ptr == s || !std::isfinite(v)) return false;  // no "nan" or "inf" coordinates
  p_ = reinterpret_cast<const uint8_t*>(r.ptr);
  *value = v;
  return true;
}

// Works like Float; a number too large for long long is refused and the cursor stays in front of
// it.
bool Text_Cursor::Int(long long* value, bool lines) {
  Skip_Space(lines);
  const char* s = reinterpret_cast<const char*>(p_);
  const char* e = reinterpret_cast<const char*>(end_);
  if (s < e && *s == '+') ++s;
  long long v = 0;
  auto r = std::from_chars(s, e, v);
  if (r.ec != std::errc() || r.ptr == s) return false;
  p_ = reinterpret_cast<const uint8_t*>(r.ptr);
  *value = v;
  return true;
}

// The end is trimmed before the line feed is consumed, so the carriage return of a CRLF file is
// dropped too. The cursor is then on the next line, and calling Skip_Line afterwards would lose
// that line.
std::string Text_Cursor::Rest_Of_Line() {
  Skip_Space(false);
  const uint8_t* s = p_;
  while (p_ < end_ && *p_ != '\n') ++p_;
  const uint8_t* e = p_;
  while (e > s && Space(e[-1], true)) --e;
  if (p_ < end_) {
    ++p_;
    ++line_;
  }
  return std::string(reinterpret_cast<const char*>(s), static_cast<std::size_t>(e - s));
}

void Text_Cursor::Skip_Line() {
  while (p_ < end_ && *p_ != '\n') ++p_;
  // A last line without a line feed leaves the cursor at the end and the line number unchanged.
  if (p_ < end_) {
    ++p_;
    ++line_;
  }
}

// Renumbers the pool vertices the object uses to nodes from 0, then fills nodes, texture
// coordinates and polygons. It relies on object.size adding up to the length of object.corner and,
// when tex is not empty, on tex being just as long.
Movie_Objs* Build(const char* who, const Pool& pool, const Object& object) {
  std::unordered_map<int32_t, int32_t> local;
  std::vector<int32_t> order;
  std::size_t polys = 0;
  // Must match the splitting below, which writes one polygon for up to 4 corners and s - 2
  // triangles for more: a face of 6 corners counts as 4.
  for (uint32_t s : object.size) polys += s <= 4 ? 1 : s - 2;
  for (int32_t v : object.corner) {
    // Corners 7, 2, 7, 5 give order = 7, 2, 5 and local = 7 to 0, 2 to 1, 5 to 2; emplace refuses
    // the second 7, so it adds no node.
    if (local.emplace(v, static_cast<int32_t>(order.size())).second) order.push_back(v);
  }
  if (order.size() > static_cast<std::size_t>(movie_limits::Max_Nodes) ||
      polys > static_cast<std::size_t>(movie_limits::Max_Polys)) {
    Error_Fct(hwnd, Level_Warning, movie_text::Too_Large, who, static_cast<int>(order.size() & 0x7FFFFFFF),
              static_cast<int>(polys & 0x7FFFFFFF));
    return nullptr;
  }
  Movie_Objs* m = Movie_New(static_cast<int>(order.size()), static_cast<int>(polys));
  if (m == nullptr) return nullptr;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Movie_Node& n = m->node[i];
    const float* p = &pool.xyz[static_cast<std::size_t>(order[i]) * 3];
    n.x = p[0];
    n.y = p[1];
    n.z = p[2];
    n.pos.set(p[0], p[1], p[2], 1.0f);
  }
  bool textured = !object.tex.empty();
  if (textured) {
    m->flags |= MOVIE_FLAG_TEXTURE;
    std::vector<uint8_t> done(order.size(), 0);
    for (std::size_t c = 0; c < object.corner.size(); ++c) {
      int32_t t = object.tex[c];
      int32_t n = local[object.corner[c]];
      // A node has room for one u, v pair, so the first corner that brings one wins. A corner
      // without one does not mark the node, and a later corner can still supply it.
      if (t < 0 || done[n]) continue;
      done[n] = 1;
      m->node[n].u = pool.uv[static_cast<std::size_t>(t) * 2];
      m->node[n].v = pool.uv[static_cast<std::size_t>(t) * 2 + 1];
    }
  }
  std::size_t at = 0, out = 0;
  for (uint32_t s : object.size) {
    const int32_t* c = &object.corner[at];
    if (s <= 4) {
      Movie_Poly& p = m->poly[out++];
      p.nb_vertex = s;
      for (uint32_t k = 0; k < s; ++k) p.vertex[k] = local[c[k]];
    } else {
      // Corners a b c d e become the triangles abc, acd and ade, which keeps the winding of the
      // face.
      for (uint32_t k = 1; k + 1 < s; ++k) {
        Movie_Poly& p = m->poly[out++];
        p.nb_vertex = 3;
        p.vertex[0] = local[c[0]];
        p.vertex[1] = local[c[k]];
        p.vertex[2] = local[c[k + 1]];
      }
    }
    at += s;
  }
  if (!object.name.empty()) m->name = strndup(object.name.c_str(), 255);
  // Comes last, when node positions and polygon corners are in place.
  Movie_Init_Norm(m);
  return m;
}

// On success the records belong to the receiver of *list and the array comes from malloc. The
// vector still holds the same pointers, so they must not be freed through it.
int Hand_Out(const char* who, std::vector<Movie_Objs*>* objects, Movie_Objs*** list) {
  *list = nullptr;
  if (objects->empty()) return 0;
  auto** array = static_cast<Movie_Objs**>(std::malloc(objects->size() * sizeof(Movie_Objs*)));
  if (array == nullptr) {
    Error_Fct(hwnd, Level_Warning, movie_text::No_Memory, who, 0, static_cast<int>(objects->size()));
    for (Movie_Objs* m : *objects) Movie_Free(m);
    objects->clear();
    return 0;
  }
  for (std::size_t i = 0; i < objects->size(); ++i) array[i] = (*objects)[i];
  *list = array;
  return static_cast<int>(objects->size());
}

// All or nothing: if the third object fails, the two already built are freed and the answer is 0.
int Build_All(const char* who, const std::string& path, const Pool& pool, const std::vector<Object>& objects,
              Movie_Objs*** list) {
  *list = nullptr;
  std::vector<Movie_Objs*> built;
  bool any = false;
  for (const Object& o : objects) any = any || !o.size.empty();
  if (!any) {
    Bad_File(who, path, 0, "no polygons");
    return 0;
  }
  for (const Object& o : objects) {
    // Objects without faces are normal here, such as an empty solid, and are left out of the
    // result.
    if (o.size.empty()) continue;
    Movie_Objs* m = Build(who, pool, o);
    if (m == nullptr) {
      for (Movie_Objs* b : built) Movie_Free(b);
      *list = nullptr;
      return 0;
    }
    built.push_back(m);
  }
  return Hand_Out(who, &built, list);
}

void Bad_File(const char* who, const std::string& path, int line, const char* what) {
  if (line > 0) {
    Error_Fct(hwnd, Level_Warning, movie_text::Bad_File_At, who, path.c_str(), line, what);
  } else {
    Error_Fct(hwnd, Level_Warning, movie_text::Bad_File, who, path.c_str(), what);
  }
}

}  // namespace movie_read
