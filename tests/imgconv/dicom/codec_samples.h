// Reads the pixel data of a DICOM sample file with the DICOM library's
// element reader, for the codec tests: the pixel element's value (native
// data) or its fragments (encapsulated data, the basic offset table first),
// and the few image attributes the tests need.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/dicomlib/element.h"

namespace testkit {

struct Pixel_Sample {
  bool ok = false;
  int rows = 0, columns = 0, bits = 0, samples = 1, frames = 1;
  std::vector<uint8_t> native;                  // defined-length pixel data
  std::vector<std::vector<uint8_t>> fragments;  // items of encapsulated data
};

inline Pixel_Sample Read_Pixel_Sample(const std::string& path) {
  Pixel_Sample out;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 132) return out;
  const int slot = File_Work_File_Open(static_cast<uint32_t>(bytes.size()));
  File_Work_File_Pos[slot] = 132;
  const char* input = bytes.data();
  int mode = 0x08;  // explicit little endian unless the meta group says implicit
  for (;;) {
    uint16_t g = 0, e = 0, vr = 0;
    int32_t len = 0;
    if (!NEMA_Get_Data_Element(nullptr, 2, slot, input, mode, &g, &e, &vr, &len, 0)) return out;
    if (g == 0x7FE0 && e == 0x0010) {
      if (len >= 0) {
        uint8_t* b = NEMA_Read_Buffer(nullptr, 2, slot, input, mode, len);
        if (b == nullptr) return out;
        out.native.assign(b, b + len);
        std::free(b);
        out.ok = true;
        return out;
      }
      for (;;) {
        if (!NEMA_Get_Data_Element(nullptr, 2, slot, input, mode, &g, &e, &vr, &len, 0)) return out;
        if (g != 0xFFFE || e != 0xE000 || len < 0) break;
        uint8_t* b = NEMA_Read_Buffer(nullptr, 2, slot, input, mode, len);
        if (b == nullptr) return out;
        out.fragments.emplace_back(b, b + len);
        std::free(b);
      }
      out.ok = true;
      return out;
    }
    if (len < 0 || g == 0xFFFE || vr == DICOM_VR_SQ) continue;  // descend into sequences and items
    if (g == 0x0002 && e == 0x0010) {
      char uid[72];
      if (!NEMA_Read_Str(nullptr, 2, slot, input, len, uid, sizeof uid)) return out;
      if (std::string(uid).rfind("1.2.840.10008.1.2", 0) == 0 && std::string(uid).size() <= 18) mode = 0;
      continue;
    }
    if (g == 0x0028 && (e == 0x0010 || e == 0x0011 || e == 0x0100 || e == 0x0002)) {
      uint16_t v = 0;
      if (!NEMA_Read_UShort(nullptr, 2, slot, input, mode, len, &v)) return out;
      (e == 0x0010 ? out.rows : e == 0x0011 ? out.columns : e == 0x0100 ? out.bits : out.samples) = v;
      continue;
    }
    if (g == 0x0028 && e == 0x0008) {
      char text[16];
      if (!NEMA_Read_Str(nullptr, 2, slot, input, len, text, sizeof text)) return out;
      out.frames = std::atoi(text);
      continue;
    }
    if (!NEMA_Skip(nullptr, 2, slot, input, len)) return out;
  }
}

// The fragments after the basic offset table, joined as one frame's data.
inline std::vector<uint8_t> Joined_Fragments(const Pixel_Sample& s) {
  std::vector<uint8_t> all;
  for (std::size_t i = 1; i < s.fragments.size(); ++i)
    all.insert(all.end(), s.fragments[i].begin(), s.fragments[i].end());
  return all;
}

}  // namespace testkit
