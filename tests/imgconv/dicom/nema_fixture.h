// Small DICOM data sets for the header reader tests, written element by
// element in any of the encodings, and a record that reads them from memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_record.h"
#include "support/dicomlib/dictionary.h"
#include "tests/testkit/byte_writer.h"

namespace nema_fixture {

// Writes elements in one encoding: explicit or implicit VR, either byte order.
class Data_Set {
 public:
  Data_Set(bool explicit_vr, testkit::Order order) : explicit_(explicit_vr), w_(order) {}

  // A long-form VR (OB, OW, SQ, UN, UT...) gets two reserved bytes and a
  // 32-bit length in explicit VR.
  Data_Set& el(uint16_t group, uint16_t element, const char* vr, std::string_view value) {
    head(group, element, vr, static_cast<uint32_t>(value.size()));
    w_.text(value);
    return *this;
  }
  Data_Set& us(uint16_t group, uint16_t element, uint16_t value) {
    head(group, element, "US", 2);
    w_.u16(value);
    return *this;
  }
  // A header alone (for undefined lengths, items and delimiters).
  Data_Set& head(uint16_t group, uint16_t element, const char* vr, uint32_t length) {
    w_.u16(group).u16(element);
    if (group == 0xFFFE || !explicit_) {
      w_.u32(length);
      return *this;
    }
    w_.text(vr, 2);
    const std::string v(vr);
    if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT" || v == "OF") {
      w_.u16(0).u32(length);
    } else {
      w_.u16(static_cast<uint16_t>(length));
    }
    return *this;
  }
  Data_Set& raw(std::string_view bytes) {
    w_.text(bytes);
    return *this;
  }
  Data_Set& fill(std::size_t n, uint8_t value = 0) {
    w_.fill(n, value);
    return *this;
  }
  std::string str() const { return w_.str(); }
  std::size_t size() const { return w_.size(); }

 private:
  bool explicit_;
  testkit::Byte_Writer w_;
};

// The 128-byte preamble, "DICM" and a file meta group naming `syntax`.
inline std::string Part10(const std::string& syntax) {
  Data_Set meta(true, testkit::Order::Little);
  std::string uid = syntax;
  if (uid.size() % 2) uid.push_back('\0');
  meta.el(0x0002, 0x0010, "UI", uid);
  return std::string(128, '\0') + "DICM" + meta.str();
}

// Encapsulated pixel data (7FE0,0010): an empty offset table, then one item
// per stream, then the sequence delimiter.
inline std::string Encapsulated(const std::vector<std::string>& streams) {
  Data_Set e(true, testkit::Order::Little);
  e.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  e.head(0xFFFE, 0xE000, "", 0);
  for (const std::string& s : streams) e.head(0xFFFE, 0xE000, "", static_cast<uint32_t>(s.size())).raw(s);
  e.head(0xFFFE, 0xE0DD, "", 0);
  return e.str();
}

// A record reading `bytes` (which must outlive it) from memory as `format`.
inline Kest_Image** Stream_List(const std::string& bytes, Image_Format_Id format) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  Kest_Image* r = list[0];
  r->source = Image_Source_Stream;
  r->input = const_cast<char*>(bytes.data());
  r->file_size = static_cast<uint32_t>(bytes.size());
  r->format = format;
  return list;
}

// Releases a list whose records borrow their stream.
inline void Free_Stream_List(Kest_Image** list) {
  if (list == nullptr) return;
  for (Kest_Image** p = list; *p != nullptr; ++p) (*p)->input = nullptr;
  Kest_Image_Header_Free_List(nullptr, list);
}

}  // namespace nema_fixture
