// Globals of the writing side: the UID root, the export switches, the pixel
// writers, the buffer growth and the UID check.
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/dicom_write.h"
#include "support/utilcore/memory_error.h"

// The extra byte holds the terminator of a root of full length.
char Kestrovane_UID[DICOM_UID_Max + 1] = "2.999.1";
int DICOM_Keep_UID = 0;
int DICOM_Keep_Overlay = 0;
int DICOM_Flag_Contibuting_Equip = 0;

// Per thread, not a cache (dicom_write.h).
thread_local DICOM_Pixel_Writer DICOM_Write_Image_Fct = nullptr;
thread_local DICOM_Pixel_Writer_B DICOM_Write_Image_B_Fct = nullptr;

// Checks length, digits and dots, and that a component is neither empty nor led by a zero unless
// it is "0" itself. The loop runs to i == n so that the end closes the last component like a dot:
// "1.02" fails there with length 2 and a leading 0.
int DICOM_UID_Is_Valid(const char* uid) {
  if (uid == nullptr) return 0;
  const std::size_t n = std::strlen(uid);
  if (n == 0 || n > DICOM_UID_Max) return 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || uid[i] == '.') {
      const std::size_t len = i - start;
      if (len == 0) return 0;
      if (len > 1 && uid[start] == '0') return 0;
      start = i + 1;
    } else if (uid[i] < '0' || uid[i] > '9') {
      return 0;
    }
  }
  return 1;
}

int DICOM_UID_Root_Set(const char* root) {
  // Keeps 20 characters free for what is appended to the root. A refused root leaves the old one
  // in force.
  if (!DICOM_UID_Is_Valid(root) || std::strlen(root) > DICOM_UID_Max - 20) return 0;
  std::memcpy(Kestrovane_UID, root, std::strlen(root) + 1);
  return 1;
}

int DICOM_Lib_Realloc(uint8_t** buffer, std::size_t size) {
  if (buffer == nullptr) return 0;
  // Size 0 asks for one byte, because realloc with 0 may free the block and return null, which
  // would look like a failure. On a real failure *buffer is unchanged and still the caller's.
  auto* grown = static_cast<uint8_t*>(std::realloc(*buffer, size ? size : 1));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("buffer", size, 1);
    return 0;
  }
  *buffer = grown;
  return 1;
}
