// Inside the mesh readers: loading the file, a bounded text cursor, and the
// building of records from a shared vertex pool. Not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/meshlib/movie_objs.h"

namespace movie_read {

// Loads folder/name (or folder/name + `ext` when that does not exist and the
// name has no extension) into `bytes`; `path` receives the name used.
// Reports naming `who` and answers false on failure.
bool Load(const char* who, const char* folder, const char* name, const char* ext, std::vector<uint8_t>* bytes,
          std::string* path);

// A cursor over text that never reads past its end. Line numbers count from 1.
class Text_Cursor {
 public:
  Text_Cursor(const uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  // Skips blanks, tabs, carriage returns and, when `lines` is true, line feeds.
  void Skip_Space(bool lines = true);
  bool At_End() const { return p_ >= end_; }
  bool At_Line_End() const { return p_ >= end_ || *p_ == '\n'; }
  // The next run of non-space characters (after Skip_Space); empty at the end.
  std::string Word(bool lines = true);
  // A number at the cursor (after Skip_Space); false when none is there.
  bool Float(float* value, bool lines = true);
  bool Int(long long* value, bool lines = true);
  // The rest of the line, trimmed, the line feed passed over.
  std::string Rest_Of_Line();
  void Skip_Line();
  int Line() const { return line_; }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  int line_ = 1;
};

// Vertices shared by the objects of one file.
struct Pool {
  std::vector<float> xyz;  // 3 per vertex
  std::vector<float> uv;   // 2 per texture vertex
  int Count() const { return static_cast<int>(xyz.size() / 3); }
};

// The polygons of one object: `corner` holds pool vertex indices (0-based),
// `size` the number of corners of each face, `tex` the texture vertex of each
// corner (-1 for none) when any corner has one.
struct Object {
  std::string name;
  std::vector<int32_t> corner;
  std::vector<uint32_t> size;
  std::vector<int32_t> tex;
};

// The record of one object: the pool vertices it uses, in first-use order;
// faces of more than 4 corners split into triangles (fan). NULL after a
// report (memory, size).
Movie_Objs* Build(const char* who, const Pool& pool, const Object& object);

// Hands the built objects over as a new C array in *list; answers the count
// (0, objects freed and *list NULL, when none or memory runs out).
int Hand_Out(const char* who, std::vector<Movie_Objs*>* objects, Movie_Objs*** list);

// Builds each object that has faces and hands them out; answers the count
// (0 after a report when no object has a face).
int Build_All(const char* who, const std::string& path, const Pool& pool, const std::vector<Object>& objects,
              Movie_Objs*** list);

// "<who>: "<path>" line <n>: <what>" (or without the line when `line` is 0),
// level 2.
void Bad_File(const char* who, const std::string& path, int line, const char* what);

}  // namespace movie_read
