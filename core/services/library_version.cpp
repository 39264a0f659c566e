// Version banner and row matrices.
#include "core/services/library_version.h"

#include <cstdlib>
#include <cstring>

#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char kVersion[] = "6.03d";
constexpr char kBanner[] = "vorlan_core.dll 6.0 (Rev-3d)";
// Reported under the row-matrix unit's own source name.
constexpr char kSource[] = "structure";

// Tests the dimensions before any allocation. Where char is signed, a size of 128 or more arrives
// negative and is refused by the size >= 1 test.
bool Dimensions_Ok(int n, int rows, char size) {
  if (n > 0 && rows > 0 && size >= 1) return true;
  Error_Fct(hwnd, Level_Error, services_texts::Row_Matrix_Of_Rows_Of_Elements, rows, n, int(size));
  return false;
}

}  // namespace

const char* Get_Version_Vorlan(const char* wanted) {
  if (wanted != nullptr && std::strcmp(wanted, kVersion) != 0) return nullptr;
  return kBanner;
}

void** Mat_Alloc(int n, int rows, char size) {
  if (!Dimensions_Ok(n, rows, size)) return nullptr;
  // The array of row pointers is not cleared, so an entry may be read or freed only after its row
  // has been allocated.
  void** pt = static_cast<void**>(std::malloc(std::size_t(rows) * sizeof(void*)));
  if (pt == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, kSource, "pt", rows, 8);
    return nullptr;
  }
  // Both factors are widened before the product, so a large n does not overflow int.
  const std::size_t row_bytes = std::size_t(n) * std::size_t(size);
  for (int j = 0; j < rows; ++j) {
    pt[j] = std::malloc(row_bytes);
    if (pt[j] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, kSource, "pt[j]", n, size);
      // The count passed is j, not rows: entries from j + 1 on are still unset and must not reach
      // free. With a failure at j = 2, rows 0 and 1 are freed, then the array.
      Mat_Free(j, pt);  // the rows made so far would otherwise be lost
      return nullptr;
    }
  }
  return pt;
}

void** Mat_Copy(int n, int rows, char size, void** source) {
  if (source == nullptr) {
    Error_Fct(hwnd, Level_Error, services_texts::Mat_Copy_No_Source_Matrix);
    return nullptr;
  }
  void** pt = Mat_Alloc(n, rows, size);
  if (pt == nullptr) return nullptr;
  const std::size_t row_bytes = std::size_t(n) * std::size_t(size);
  for (int j = 0; j < rows; ++j) {
    if (source[j] == nullptr) {
      Error_Fct(hwnd, Level_Error, services_texts::Mat_Copy_Source_Row_Missing, j);
      // Here the full count is right, because Mat_Alloc succeeded and each row exists even if not
      // yet filled.
      Mat_Free(rows, pt);
      return nullptr;
    }
    std::memcpy(pt[j], source[j], row_bytes);
  }
  return pt;
}

// rows must be the count the matrix was made with: a smaller one leaks rows, a larger one reads
// past the array.
void Mat_Free(int rows, void** matrix) {
  if (matrix == nullptr) return;
  for (int j = 0; j < rows; ++j) std::free(matrix[j]);
  std::free(matrix);
}

void DB_Free(char** p) {
  if (p == nullptr) return;
  std::free(*p);
  *p = nullptr;
}

void DB_Cleanup() {}
