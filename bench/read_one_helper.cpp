// Helper process of bench_dicom_read: reads each DICOM file named on the
// command line (header and pixels) and writes its decoded pixels to
// <output folder>/<n>.raw, so that a whole process of ours can be timed
// against a whole `gdcmconv --raw`.
//
// Usage: read_one_helper <output folder> <file>...
// Exit status 0 when every file was read, 1 otherwise.
#include <cstdio>
#include <string>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "support/dicomlib/dictionary.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <file>...\n", argv[0]);
    return 1;
  }
  if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return 1;
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, argv[i], Image_Format_Id::None);
    if (list == nullptr) {
      ++failed;
      continue;
    }
    const std::string out = std::string(argv[1]) + "/" + std::to_string(i - 2) + ".raw";
    for (int k = 0; list[k] != nullptr; ++k) {
      Kest_Image* r = list[k];
      if (Kest_Image_Image_Read(nullptr, r) != 1 || r->data == nullptr) {
        ++failed;
        continue;
      }
      const std::size_t n = std::size_t{r->res_x} * r->res_y * r->res_z * r->res_t * r->g2.pix_samples *
                            ((r->g2.pix_store + 7) / 8);
      if (std::FILE* f = std::fopen(out.c_str(), k == 0 ? "wb" : "ab")) {
        if (std::fwrite(r->data, 1, n, f) != n) ++failed;
        if (std::fclose(f) != 0) ++failed;
      } else {
        ++failed;
      }
    }
    Kest_Image_Header_Free_List(nullptr, list);
  }
  return failed == 0 ? 0 : 1;
}
