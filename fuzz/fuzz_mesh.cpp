// The mesh readers (MOVIE.BYU, STL binary and ASCII, OBJ) over arbitrary
// bytes. Input: byte 0 modulo 3 picks the reader (0 MOVIE.BYU, 1 STL,
// 2 OBJ); the rest is the file, written to a private temporary file since
// the readers take a folder and a name. Every object read must have valid
// counts and vertex indices.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"

namespace {

const std::string& File_Name() {
  static const std::string name = [] {
    char path[] = "/tmp/fuzz_mesh_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(path);
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] { unlink(name.c_str()); });
    return true;
  }();
  (void)removed_at_exit;
  return name;
}

void Check(const Movie_Objs* m) {
  if (m == nullptr || m->nb_node <= 0 || m->nb_poly <= 0 || m->node == nullptr || m->poly == nullptr) std::abort();
  for (int i = 0; i < m->nb_poly; ++i) {
    const Movie_Poly& p = m->poly[i];
    if (p.nb_vertex != 3 && p.nb_vertex != 4) std::abort();
    for (uint32_t k = 0; k < p.nb_vertex; ++k) {
      if (p.vertex[k] < 0 || p.vertex[k] >= m->nb_node) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 1 || size > (1u << 20)) return 0;
  const std::string& path = File_Name();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);
  using Reader = int (*)(const char*, const char*, Movie_Objs***);
  static const Reader Readers[3] = {Movie_Read_Merge, STL_Read_Merge, OBJ_Read_Merge};
  Movie_Objs** list = nullptr;
  int n = Readers[data[0] % 3]("", path.c_str(), &list);
  if ((n == 0) != (list == nullptr)) std::abort();
  for (int i = 0; i < n; ++i) {
    Check(list[i]);
    Movie_Free(list[i]);
  }
  std::free(list);
  return 0;
}
