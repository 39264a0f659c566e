// The private-group handlers of the DICOM header reader, and the Kretz entry
// walk they hand Kretz data to.
//
// Input layout: byte 0 picks the reading, the rest is the data.
//   bit 0x01 clear  the data is a data set (explicit VR little endian) read
//                   after a fixed meta group and a small 8-bit image, so
//                   the fuzzer spends its time in the private blocks
//   bit 0x01 set    the data is Kretz data, walked into a fresh record
//   bit 0x02        the trace level is 1 while reading (the handlers' trace
//                   lines and their diagnostic copies, which go to a scratch
//                   folder of the fuzzer's own)
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_setup.h"
#include "fuzz/fuzz_stream_list.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/readers/kretz_walk.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }

void Element(std::string& s, uint16_t group, uint16_t element, const char* vr, const std::string& v) {
  Put16(s, group);
  Put16(s, element);
  s.append(vr, 2);
  Put16(s, static_cast<uint16_t>(v.size()));
  s += v;
}

std::string Us(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

// The fixed part of every file: preamble, meta group, a 4 × 4 8-bit image.
std::string Prefix() {
  std::string s(128, '\0');
  s += "DICM";
  Element(s, 0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0');
  Element(s, 0x0008, 0x0060, "CS", "US");
  Element(s, 0x0020, 0x0011, "IS", "7 ");
  Element(s, 0x0028, 0x0002, "US", Us(1));
  Element(s, 0x0028, 0x0010, "US", Us(4));
  Element(s, 0x0028, 0x0011, "US", Us(4));
  Element(s, 0x0028, 0x0100, "US", Us(8));
  Element(s, 0x0028, 0x0101, "US", Us(8));
  return s;
}

// Diagnostic copies go to a folder of this process, removed with its files
// when the program ends (replays write a few at most).
void Scratch() {
  static bool done = false;
  if (done) return;
  done = true;
  char folder[] = "/tmp/fuzz_private_XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  (void)Kest_Scratch_Dir_Set((std::string(folder) + "/").c_str());
  static const std::string path = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  Scratch();
  if (size < 1 || size > (1u << 22)) return 0;
  const uint8_t pick = data[0];
  const int8_t trace = Flag_Trace;
  Flag_Trace = (pick & 0x02) != 0 ? 1 : 0;
  if ((pick & 0x01) != 0) {
    Kest_Image* r = Kest_Image_Header_New(nullptr);
    if (r != nullptr) {
      // The data in a buffer of its own exact size, so that any read past it shows.
      const std::size_t n = size - 1;
      auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
      if (copy != nullptr) {
        std::memcpy(copy, data + 1, n);
        if (KretzFile_Read_Header_2(nullptr, r, copy, n, 1000) > 0) (void)Kretz_Region(r);
        std::free(copy);
      }
      Kest_Image_Header_Free(nullptr, r);
    }
  } else {
    const std::string prefix = Prefix();
    const std::size_t n = prefix.size() + size - 1;
    auto* file = static_cast<char*>(std::malloc(n));
    if (file != nullptr) {
      std::memcpy(file, prefix.data(), prefix.size());
      std::memcpy(file + prefix.size(), data + 1, size - 1);
      if (Kest_Image** list = Fuzz_Stream_List(file, n, Image_Format_Id::Dicom_File))
        Kest_Image_Header_Free_List(nullptr, NEMA_Read_Header(nullptr, list));
      std::free(file);
    }
  }
  Flag_Trace = trace;
  return 0;
}
