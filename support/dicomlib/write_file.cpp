// The Part 10 writer: preamble, file meta group and data set in explicit VR
// little endian, pixel data from the registered pixel writers.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"

namespace {

// Written as (0002,0010) whatever the list holds there: Encode_Meta passes over the list's own
// value, since the elements are encoded anew in this syntax.
constexpr char TS_Explicit_LE[] = "1.2.840.10008.1.2.1";
constexpr uint8_t Explicit_LE = 0x08;

// Appends the low 16 bits with the low byte first, whatever the host's byte order: 0x7FE0 becomes
// E0 7F. Higher bits are dropped, so a caller with a wider value must check its range first.
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Bytes of one binary unit to swap for a big-endian source (1: none).
int Unit(uint16_t vr) {
  // AT counts as 2 because a tag is two 16-bit numbers, group and element, that swap separately.
  // Text and UN fall to 1 and keep their bytes in order.
  switch (vr) {
    case DICOM_VR_US: case DICOM_VR_SS: case DICOM_VR_OW: case DICOM_VR_AT: return 2;
    case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_FL: case DICOM_VR_OF: case DICOM_VR_OL: return 4;
    case DICOM_VR_FD: case DICOM_VR_OD: case DICOM_VR_SV: case DICOM_VR_UV: case DICOM_VR_OV: return 8;
    default: return 1;
  }
}

// The VR a node is written with: a real VR, pseudo-VRs resolved, UN when unknown.
uint16_t Write_VR(const DICOM_List* n) {
  // The node's own VR has priority; the dictionary is asked when that gives 0. Its entry may be a
  // lower-case pseudo-VR, which the next lines turn into one that may stand in a file.
  uint16_t vr = DICOM_VR_Effective(n);
  if (vr == 0 && n->dict) vr = DICOM_VR_Code(n->dict->vr[0], n->dict->vr[1]);
  if (vr == DICOM_VR_Code('o', 'x') || vr == DICOM_VR_Code('x', 'w')) return DICOM_VR_OW;
  if (vr == DICOM_VR_Code('x', 's') || vr == DICOM_VR_Code('u', 'w')) return DICOM_VR_US;
  // The high byte is the first letter and the low byte the second. Both must be capitals, so a
  // pseudo-VR not resolved above ends as UN.
  if (vr == 0 || (vr >> 8) < 'A' || (vr >> 8) > 'Z' || (vr & 0xFF) < 'A' || (vr & 0xFF) > 'Z') return DICOM_VR_UN;
  return vr;
}

// Writes tag, VR and length in one of two layouts. Long VRs take two zero bytes and a 32-bit
// length, 12 bytes in total; the others take a 16-bit length, 8 bytes in total, and cannot express
// more than 65535, which gives false.
bool Header(std::string& b, uint16_t group, uint16_t element, uint16_t vr, uint32_t length) {
  Put16(b, group);
  Put16(b, element);
  b.push_back(static_cast<char>(vr >> 8));
  b.push_back(static_cast<char>(vr & 0xFF));
  if (Dicom_VR_Long(vr)) {
    Put16(b, 0);
    Put32(b, length);
    return true;
  }
  if (length > 0xFFFF) return false;
  Put16(b, length);
  return true;
}

bool Encode_List(Message_Owner window, std::string& b, const DICOM_List* list, int depth);

// Appends one element. A sequence recurses through Encode_List for its items, with depth counting
// the nesting; another node is written as header, value bytes, byte swap if needed, and padding to
// an even length.
bool Encode_Node(Message_Owner window, std::string& b, const DICOM_List* n, int depth) {
  const uint16_t vr = DICOM_Is_Sequence(n) ? uint16_t{DICOM_VR_SQ} : Write_VR(n);
  if (vr == DICOM_VR_SQ) {
    // Undefined length lets the sequence be appended in one pass, with no need to know the size of
    // its items beforehand. The price is that the items and the sequence must be closed by
    // delimiters.
    Header(b, n->group, n->element, DICOM_VR_SQ, 0xFFFFFFFF);
    for (uint32_t i = 0; i < n->nb_items && n->items; ++i) {
      // An item starts with (FFFE,E000), also of undefined length, and ends with (FFFE,E00D) of
      // length 0. These tags carry no VR, so they bypass Header.
      Put16(b, 0xFFFE);
      Put16(b, 0xE000);
      Put32(b, 0xFFFFFFFF);
      // The depth test bounds the recursion. An item at the limit still gets its start and end
      // tags, which keeps the nesting well formed.
      if (depth + 1 < DICOM_Seq_Depth_Max && !Encode_List(window, b, n->items[i], depth + 1)) return false;
      Put16(b, 0xFFFE);
      Put16(b, 0xE00D);
      Put32(b, 0);
    }
    // (FFFE,E0DD) closes the sequence. It is written for a sequence without items too, because the
    // undefined length above requires it.
    Put16(b, 0xFFFE);
    Put16(b, 0xE0DD);
    Put32(b, 0);
    return true;
  }
  // A missing value or a length of zero or below, such as the -1 used for sequences, is written as
  // an empty element.
  const uint32_t length = n->data && n->length > 0 ? static_cast<uint32_t>(n->length) : 0;
  // DICOM values have an even length, and the header must count the pad byte: 5 bytes are
  // announced as 6.
  const uint32_t padded = length + (length & 1);
  if (!Header(b, n->group, n->element, vr, padded)) {
    Error_Fct(window, Flag_Error_Warning,
              dicom_texts::Value_Of_Bytes_Too_Long_For_Unsigned,
              n->group, n->element, length, DICOM_VR_Str(vr));
    b.resize(b.size() - 8);
    return true;
  }
  const std::size_t at = b.size();
  if (length) b.append(reinterpret_cast<const char*>(n->data), length);
  const int unit = Unit(vr);
  // Swaps in the output copy, so the list's own data stays as it is. Whole units are reversed in
  // place: an OW value 01 02 03 04 becomes 02 01 04 03. The pad byte is added afterwards and takes
  // no part.
  if ((n->mode & 0x01) && unit > 1) {
    for (std::size_t p = at; p + unit <= at + length; p += unit)
      for (int i = 0; i < unit / 2; ++i) std::swap(b[p + i], b[p + unit - 1 - i]);
  }
  // Text is padded with a space, but UI and binary values with a zero byte, as the standard asks.
  if (length & 1) b.push_back(Dicom_VR_Is_Text(vr) && vr != DICOM_VR_UI ? ' ' : '\0');
  return true;
}

bool Encode_List(Message_Owner window, std::string& b, const DICOM_List* list, int depth) {
  for (const DICOM_List* n = list; n; n = n->next) {
    // Group lengths are left out because the new encoding can change the sizes they state;
    // delimiters in group FFFE are left out because Encode_Node writes its own.
    if (n->group == 0xFFFE || n->element == 0x0000) continue;
    if (!Encode_Node(window, b, n, depth)) return false;
  }
  return true;
}

// Searches this level without entering sequences and returns the first match, still owned by the
// list.
const DICOM_List* Find(const DICOM_List* list, uint16_t group, uint16_t element) {
  for (const DICOM_List* n = list; n; n = n->next)
    if (n->group == group && n->element == element) return n;
  return nullptr;
}

void Add_Text(std::string& b, uint16_t group, uint16_t element, uint16_t vr, const char* text, char pad) {
  std::string v(text);
  // The pad goes in before the length is taken, so the header counts it: the 19 characters of
  // TS_Explicit_LE are written as 20 bytes.
  if (v.size() & 1) v.push_back(pad);
  Header(b, group, element, vr, static_cast<uint32_t>(v.size()));
  b += v;
}

// (0002,0002) and (0002,0003) from (0008,0016) and (0008,0018) when the
// list has no file meta value of its own.
void Fill_Class_Instance(Message_Owner window, std::string& meta, const DICOM_List* list, bool have[]) {
  for (int i = 0; i < 2; ++i) {
    if (have[i]) continue;
    const DICOM_List* c = Find(list, 0x0008, i == 0 ? 0x0016 : 0x0018);
    if (c == nullptr) continue;
    // A shallow copy is enough to change the tag: the value still belongs to the list, and next is
    // cleared to cut the copy off from its neighbours. The copy must not be freed as a node.
    DICOM_List copy = *c;
    copy.group = 0x0002, copy.element = i == 0 ? 0x0002 : 0x0003, copy.next = nullptr, copy.nb_items = 0;
    Encode_Node(window, meta, &copy, 0);
    have[i] = true;
  }
}

// Preamble, "DICM" and the file meta group.
bool Encode_Meta(Message_Owner window, std::string& out, const DICOM_List* list) {
  std::string meta;
  // The file meta version, bytes 00 01, is supplied here when the list brings none.
  if (!Find(list, 0x0002, 0x0001)) {
    Header(meta, 0x0002, 0x0001, DICOM_VR_OB, 2);
    meta.push_back('\0');
    meta.push_back('\1');
  }
  // Slots 0 and 1 record that the SOP class and instance UIDs are written, slot 2 the transfer
  // syntax. They keep the calls after the loop from writing an element twice.
  bool have[4] = {};
  for (const DICOM_List* n = list; n; n = n->next) {
    if (n->group != 0x0002 || n->element == 0x0000 || n->element == 0x0010) continue;
    const uint16_t e = n->element;
    if (e == 0x0002) have[0] = true;
    if (e == 0x0003) have[1] = true;
    if (e > 0x0010 && !have[2]) {
      Add_Text(meta, 0x0002, 0x0010, DICOM_VR_UI, TS_Explicit_LE, '\0');
      have[2] = true;
    }
    if (e > 0x0003) Fill_Class_Instance(window, meta, list, have);
    Encode_Node(window, meta, n, 0);
  }
  Fill_Class_Instance(window, meta, list, have);
  if (!have[2]) Add_Text(meta, 0x0002, 0x0010, DICOM_VR_UI, TS_Explicit_LE, '\0');
  // A Part 10 file must name its SOP class and instance. Failing here leaves out untouched, since
  // the group is built in meta first.
  if (!have[0] || !have[1]) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::No_SOP_Class_Or_SOP_Instance);
    return false;
  }
  out.assign(128, '\0');
  out += "DICM";
  // The group length counts the bytes after its own element, so it can be written once meta is
  // complete. Preamble, "DICM" and this element are not part of it.
  Header(out, 0x0002, 0x0000, DICOM_VR_UL, 4);
  Put32(out, static_cast<uint32_t>(meta.size()));
  out += meta;
  return true;
}

// Meta group and the data set before the pixel data; *rest the nodes after it.
bool Encode_Head(Message_Owner window, std::string& out, const DICOM_List* list, void* record,
                 const DICOM_List** rest) {
  if (!Encode_Meta(window, out, list)) return false;
  const bool pixels = record != nullptr;
  *rest = nullptr;
  for (const DICOM_List* n = list; n; n = n->next) {
    if (n->group == 0x0002 || n->group == 0xFFFE || n->element == 0x0000) continue;
    // Assumes a list sorted by tag: the first node at or past (7FE0,0010) ends the head, and the
    // pixel writer's output goes in its place. Without a record the loop runs on and writes pixel
    // data held by the list like another element.
    if (pixels && (n->group > 0x7FE0 || (n->group == 0x7FE0 && n->element >= 0x0010))) {
      *rest = n;
      break;
    }
    if (!Encode_Node(window, out, n, 0)) return false;
  }
  return true;
}

// Encodes what follows the pixel data. A null rest gives an empty tail and success.
bool Encode_Tail(Message_Owner window, std::string& out, const DICOM_List* rest) {
  for (const DICOM_List* n = rest; n; n = n->next) {
    if (n->group == 0x7FE0 && n->element == 0x0010) continue;  // written from the record
    if (!Encode_Node(window, out, n, 0)) return false;
  }
  return true;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated; a return of 0 counts as failure, which avoids looping forever.
bool Write_All(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Builds the file image in one malloc block: head, then pixels added by the registered writer,
// then tail. On success the caller owns *out and releases it with free; on failure *out is null
// and *size 0.
int DICOM_Write_Memory(Message_Owner window, const DICOM_List* list, void* record, uint8_t** out,
                       std::size_t* size) {
  if (out == nullptr || size == nullptr) return 0;
  *out = nullptr;
  *size = 0;
  std::string head;
  const DICOM_List* rest = nullptr;
  // With no writer registered on this thread the record is ignored, and the list is written with
  // the pixel data it holds.
  const bool pixels = record != nullptr && DICOM_Write_Image_Fct != nullptr;
  if (!Encode_Head(window, head, list, pixels ? record : nullptr, &rest)) return 0;
  uint8_t* buffer = nullptr;
  if (!DICOM_Lib_Realloc(&buffer, head.size())) return 0;
  std::memcpy(buffer, head.data(), head.size());
  std::size_t used = head.size();
  if (pixels) {
    // The writer takes its start offset as 32 bits, so a longer head would be cut by the cast.
    if (used > UINT32_MAX) {
      std::free(buffer);
      return 0;
    }
    // The writer gets the address of the buffer because it may have to grow, and thus move, the
    // block. Its result is the number of bytes added, not the new total.
    const int n = DICOM_Write_Image_Fct(window, Explicit_LE, static_cast<uint32_t>(used), &buffer, record);
    if (n <= 0) {
      Error_Fct(window, Flag_Error_Error, dicom_texts::Pixel_Data_Not_Written);
      std::free(buffer);
      return 0;
    }
    used += static_cast<std::size_t>(n);
  }
  std::string tail;
  // A failed growth leaves the old block in place, so buffer is still valid to free here.
  if (!Encode_Tail(window, tail, rest) || !DICOM_Lib_Realloc(&buffer, used + tail.size())) {
    std::free(buffer);
    return 0;
  }
  if (!tail.empty()) std::memcpy(buffer + used, tail.data(), tail.size());
  *out = buffer;
  *size = used + tail.size();
  return 1;
}

// Encodes head and tail before touching the disk, then writes to a temporary and renames it over
// path. Until the rename succeeds, an existing file at path keeps its content.
int DICOM_Write_File(Message_Owner window, const DICOM_List* list, const char* path, void* record,
                     int frames, int slices) {
  if (path == nullptr || *path == 0) return 0;
  if (record != nullptr && (frames < 1 || slices < 1)) return 0;
  std::string head;
  const DICOM_List* rest = nullptr;
  const bool pixels = record != nullptr && DICOM_Write_Image_B_Fct != nullptr;
  if (!Encode_Head(window, head, list, pixels ? record : nullptr, &rest)) return 0;
  std::string tail;
  if (!Encode_Tail(window, tail, rest)) return 0;

  // Writes of this file killed before their rename left their temporaries.
  (void)Aside_Remove_Leftovers(path);
  // mkstemp replaces the template's ending in place, so temp afterwards holds the real name needed
  // for the rename and the removal.
  std::string temp = Aside_Temp_Template(path);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Unable_To_Create, temp.c_str(), Error_Perror(errno));
    return 0;
  }
  bool ok = Write_All(fd, head.data(), head.size());
  if (ok && pixels) {
    // Plane by plane, so a large volume is never held twice.
    uint8_t* chunk = nullptr;
    for (int t = 0; ok && t < frames; ++t)
      for (int z = 0; ok && z < slices; ++z) {
        // The same chunk pointer goes into each call, so the writer can reuse or grow the block;
        // it is freed once after the loops. Planes go out with slices running fastest within a
        // frame.
        const int n = DICOM_Write_Image_B_Fct(window, Explicit_LE, &chunk, t, z, record);
        ok = n > 0 && Write_All(fd, chunk, static_cast<std::size_t>(n));
      }
    std::free(chunk);
  }
  if (ok) ok = Write_All(fd, tail.data(), tail.size());
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (ok) ok = ::fsync(fd) == 0;
  const int error = errno;
  // close can report a late write error, so its result counts too, and the rename is skipped when
  // it fails.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path) != 0) ok = false;
  if (!ok) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Unable_To_Write, path, Error_Perror(errno ? errno : error));
    std::remove(temp.c_str());
    return 0;
  }
  return 1;
}
