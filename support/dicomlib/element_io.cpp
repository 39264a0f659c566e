// Element input, every read checked against the bytes of its source. The
// reading itself is done on a Byte_Source; the (source, handle, input) calls
// only name one: a descriptor measured at the call and read from its own
// position, or a stream slot of the ring, whose position they hand back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

bool Slot_Valid(int handle) { return handle >= 0 && handle < File_Work_File_Slots; }

// Runs `read` on the source that (source, handle, input) names, then hands
// the position it reached back to the descriptor or the slot. `limit` (0:
// none) bounds a stream slot of unknown size. Answers `fail` when the triple
// names nothing readable.
template <typename T, typename Read>
T Through(int source, int handle, const char* input, uint32_t limit, T fail, Read read) {
  // Source 1 means `handle` is a file descriptor; with other values `handle` is a slot index and
  // `input` the bytes behind it.
  if (source == 1) {
    // Asking for the current position also weeds out descriptors that cannot seek, such as pipes,
    // where lseek gives -1.
    const off_t at = lseek(handle, 0, SEEK_CUR);
    struct stat st {};
    if (at < 0 || fstat(handle, &st) != 0) return fail;
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    Byte_Source bytes = Byte_Source::Borrow_Descriptor(handle, size, input);
    if (!bytes.Seek(static_cast<uint64_t>(at))) return fail;
    const T answer = read(bytes);
    // The reads name their own positions, so the descriptor has to be moved here for the caller's
    // next call to continue after this element. When nothing moved, the second lseek is spared.
    if (bytes.Tell() != static_cast<uint64_t>(at) && lseek(handle, static_cast<off_t>(bytes.Tell()), SEEK_SET) < 0)
      return fail;
    return answer;
  }
  if (input == nullptr || !Slot_Valid(handle)) return fail;
  const int32_t at = File_Work_File_Pos[handle];
  uint64_t size = File_Work_File_Size[handle];
  // Only the header readers pass a limit. The other calls pass 0, so for them a slot of unknown
  // size is refused by the next check.
  if (size == 0) size = limit;
  if (at < 0 || size == 0) return fail;
  Byte_Source bytes = Byte_Source::View(input, size);
  if (!bytes.Seek(static_cast<uint64_t>(at))) return fail;
  const T answer = read(bytes);
  // The cast cannot overflow: the position started as an int32_t, and the readers move only
  // through Advance, which refuses to go beyond INT32_MAX.
  File_Work_File_Pos[handle] = static_cast<int32_t>(bytes.Tell());
  return answer;
}

// The position the triple names, for a message when it names nothing
// readable (0 when there is none).
uint64_t Named_Pos(int source, int handle, const char* input) {
  // Repeats the checks of Through, because it is called after Through has refused the triple and
  // must not index the slot arrays with a bad handle.
  if (source == 1) {
    const off_t at = lseek(handle, 0, SEEK_CUR);
    return at > 0 ? static_cast<uint64_t>(at) : 0;
  }
  if (input == nullptr || !Slot_Valid(handle) || File_Work_File_Pos[handle] < 0 || File_Work_File_Size[handle] == 0)
    return 0;
  return static_cast<uint64_t>(File_Work_File_Pos[handle]);
}

// Moves the source by n bytes; false (nothing moved) when fewer remain or
// the position would leave the range a stream slot can hold.
bool Advance(Byte_Source& bytes, uint64_t n) {
  // At position 2147483640 a 12-byte header would lead to 2147483652, beyond INT32_MAX
  // (2147483647), so the move is refused even if the source is longer. The same bound holds for
  // descriptors.
  const uint64_t to = bytes.Tell() + n;
  if (to > static_cast<uint64_t>(INT32_MAX)) return false;
  return bytes.Seek(to);
}

// Reads up to 12 bytes at the current position, decodes them and only then steps over the header,
// leaving the source at the value. On 0 the position and the caller's outputs are unchanged.
int Read_Header(Message_Owner window, Byte_Source& bytes, int mode, uint16_t* group, uint16_t* element,
                uint16_t* vr, int32_t* length, uint32_t input_size, bool fuji) {
  const uint64_t pos = bytes.Tell();
  uint64_t end = bytes.size();
  // `input_size` is an end position counted from the start of the source, not from the current
  // position. With a size of 1000, an input_size of 500 and a position of 495, only 5 bytes count
  // and the header is refused.
  if (input_size != 0 && input_size < end) end = input_size;
  // Must come before the subtraction below, which is unsigned and would wrap to a huge count.
  if (pos > end) return 0;
  uint8_t head[12] = {};
  const std::size_t n = static_cast<std::size_t>(end - pos < 12 ? end - pos : 12);
  // 8 bytes are the shortest header and 12 the longest. With 8 to 11 bytes the decoder decides,
  // since only the long form needs the last four.
  if (n < 8 || !bytes.Read_At(pos, head, n, nullptr)) {
    // Standing exactly at the end is how a caller's loop normally finishes, so it gives 0 without
    // a message.
    if (end > pos && Flag_Error_Warning != 0)
      Error_Fct(window, Flag_Error_Warning,
                dicom_texts::Incomplete_Element_Header_At_Pos,
                static_cast<unsigned long long>(pos));
    return 0;
  }
  uint16_t g = 0, e = 0, v = 0;
  int32_t l = 0;
  // Passing `n` and not 12 lets the decoder refuse a long header whose length field is cut off,
  // instead of taking the zero fill of `head` for a length.
  const int size = NEMA_Decode_Data_Element(head, n, mode, fuji, &g, &e, &v, &l);
  if (size == 0 || !Advance(bytes, static_cast<uint64_t>(size))) return 0;
  if (group) *group = g;
  if (element) *element = e;
  if (vr) *vr = v;
  if (length) *length = l;
  return 1;
}

// The first n bytes of a value of `length` bytes, then past the whole value.
bool Value_Head(Byte_Source& bytes, int32_t length, void* out, std::size_t n) {
  // Read_At is given the position and the move is left to NEMA_Skip, so a value whose end lies
  // outside the source fails with the position still at its start.
  if (!bytes.Read_At(bytes.Tell(), out, n, nullptr)) return false;
  return NEMA_Skip(nullptr, bytes, length) != 0;
}

}  // namespace

int NEMA_Get_Data_Element(Message_Owner window, Byte_Source& bytes, int mode, uint16_t* group,
                          uint16_t* element, uint16_t* vr, int32_t* length, uint32_t input_size) {
  return Read_Header(window, bytes, mode, group, element, vr, length, input_size, false);
}

// The Fuji form ignores `mode`: it is read little endian, and each element with a known VR has a
// 12-byte header with a 32-bit length, even a VR such as US that normally has the 8-byte form.
int NEMA_Get_Data_Element_Fuji(Message_Owner window, Byte_Source& bytes, int mode, uint16_t* group,
                               uint16_t* element, uint16_t* vr, int32_t* length, uint32_t input_size) {
  return Read_Header(window, bytes, mode, group, element, vr, length, input_size, true);
}

int NEMA_Get_Data_Element(Message_Owner window, int source, int handle, const char* input, int mode,
                          uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length,
                          uint32_t input_size) {
  // `input_size` serves twice here: as the size of a slot whose own size is unknown, and as the
  // end position for the header.
  return Through(source, handle, input, input_size, 0, [&](Byte_Source& b) {
    return Read_Header(window, b, mode, group, element, vr, length, input_size, false);
  });
}

int NEMA_Get_Data_Element_Fuji(Message_Owner window, int source, int handle, const char* input,
                               int mode, uint16_t* group, uint16_t* element, uint16_t* vr,
                               int32_t* length, uint32_t input_size) {
  return Through(source, handle, input, input_size, 0, [&](Byte_Source& b) {
    return Read_Header(window, b, mode, group, element, vr, length, input_size, true);
  });
}

// Returns the header's size, 8 or 12, or 0 with the outputs untouched. An undefined length comes
// out as -1, and items and implicit VR elements have a `vr` of 0.
int NEMA_Decode_Data_Element(const uint8_t* bytes, std::size_t n, int mode, bool fuji,
                             uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length) {
  if (bytes == nullptr) return 0;
  const Dicom_Cursor c{bytes, n, 0};
  Dicom_Header h;
  if (!(fuji ? Dicom_Decode_Header_Fuji : Dicom_Decode_Header)(c, mode, &h)) return 0;
  if (group) *group = h.group;
  if (element) *element = h.element;
  if (vr) *vr = h.vr;
  if (length) *length = h.length;
  return static_cast<int>(h.size);
}

// The caller owns the result and releases it with std::free. The bytes are handed over in file
// order, not swapped for `mode`. A length of 0 gives a valid buffer holding just the two closing
// zeros.
uint8_t* NEMA_Read_Buffer(Message_Owner window, Byte_Source& bytes, int mode, int32_t length) {
  (void)mode;
  if (length < 0) return nullptr;
  const uint64_t pos = bytes.Tell();
  // Checked before the allocation, so that a damaged length, say 2000000000 with 50 bytes left,
  // costs a message and not two gigabytes.
  if (static_cast<uint64_t>(length) > bytes.size() - pos) {
    if (Flag_Error_Warning != 0)
      Error_Fct(window, Flag_Error_Warning,
                dicom_texts::End_Of_Data_While_Reading_Bytes,
                length, static_cast<unsigned long long>(pos));
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(length) + 2));
  if (out == nullptr) {
    MEMORY_ERROR_MALLOC("buffer", length + 2LL, 1);
    return nullptr;
  }
  if (!bytes.Read_At(pos, out, static_cast<std::size_t>(length), nullptr) ||
      !Advance(bytes, static_cast<uint64_t>(length))) {
    std::free(out);
    return nullptr;
  }
  // Two zeros end the value both as a byte string and as a string of 16-bit units.
  out[length] = 0;
  out[length + 1] = 0;
  return out;
}

uint8_t* NEMA_Read_Buffer(Message_Owner window, int source, int handle, const char* input, int mode,
                          int32_t length) {
  if (length < 0) return nullptr;
  uint8_t* out = nullptr;
  const bool named = Through(source, handle, input, 0, false, [&](Byte_Source& b) {
    out = NEMA_Read_Buffer(window, b, mode, length);
    return true;
  });
  // Reports only a triple that named nothing readable. When the inner call ran and failed, `named`
  // is true and a value that was too long has already been reported there.
  if (!named && Flag_Error_Warning != 0)
    Error_Fct(window, Flag_Error_Warning,
              dicom_texts::End_Of_Data_While_Reading_Bytes,
              length, static_cast<unsigned long long>(Named_Pos(source, handle, input)));
  return out;
}

int NEMA_Skip(Message_Owner window, Byte_Source& bytes, int32_t length) {
  (void)window;
  // An undefined length (-1) gives no distance to move, so it is refused rather than treated as 0.
  if (length < 0) return 0;
  return Advance(bytes, static_cast<uint64_t>(length)) ? 1 : 0;
}

int NEMA_Skip(Message_Owner window, int source, int handle, const char* input, int32_t length) {
  return Through(source, handle, input, 0, 0, [&](Byte_Source& b) { return NEMA_Skip(window, b, length); });
}

// Takes the first number of a value that may hold several and moves past all of it: with a length
// of 6, two bytes are read and the position advances by six.
int NEMA_Read_UShort(Message_Owner window, Byte_Source& bytes, int mode, int32_t length, uint16_t* value) {
  (void)window;
  if (length < 2) return 0;
  uint8_t b[2];
  if (!Value_Head(bytes, length, b, 2)) return 0;
  if (value) *value = Get_UShort(mode & 1, b);
  return 1;
}

int NEMA_Read_UShort(Message_Owner window, int source, int handle, const char* input, int mode,
                     int32_t length, uint16_t* value) {
  return Through(source, handle, input, 0, 0,
                 [&](Byte_Source& b) { return NEMA_Read_UShort(window, b, mode, length, value); });
}

int NEMA_Read_Int(Message_Owner window, Byte_Source& bytes, int mode, int32_t length, int32_t* value) {
  (void)window;
  if (length < 2) return 0;
  uint8_t b[4];
  // A length of 2 or 3 is read as an unsigned 16-bit number, so the bytes FF FF give 65535 and not
  // -1. From 4 on, the first four bytes are read as a signed number.
  const std::size_t n = length >= 4 ? 4 : 2;
  if (!Value_Head(bytes, length, b, n)) return 0;
  if (value) *value = n == 4 ? Get_Int(mode & 1, b) : Get_UShort(mode & 1, b);
  return 1;
}

int NEMA_Read_Int(Message_Owner window, int source, int handle, const char* input, int mode,
                  int32_t length, int32_t* value) {
  return Through(source, handle, input, 0, 0,
                 [&](Byte_Source& b) { return NEMA_Read_Int(window, b, mode, length, value); });
}

int NEMA_Read_Str(Message_Owner window, Byte_Source& bytes, int32_t length, char* text, std::size_t size) {
  (void)window;
  if (length < 0 || text == nullptr || size == 0) return 0;
  std::size_t n = static_cast<std::size_t>(length);
  // Text that does not fit is cut, yet the whole value is passed over. With a size of 5 and a
  // length of 8, four characters and the closing zero are stored and the position moves by 8.
  if (n > size - 1) n = size - 1;
  if (!Value_Head(bytes, length, text, n)) return 0;
  text[n] = 0;
  return 1;
}

int NEMA_Read_Str(Message_Owner window, int source, int handle, const char* input, int32_t length,
                  char* text, std::size_t size) {
  if (length < 0 || text == nullptr || size == 0) return 0;
  return Through(source, handle, input, 0, 0,
                 [&](Byte_Source& b) { return NEMA_Read_Str(window, b, length, text, size); });
}

// NULL gives 0, which a caller cannot tell from a stored 0. Only the byte order bit of `mode`
// matters.
int32_t NEMA_Convert_Int(int mode, const void* data) {
  return data ? Get_Int(mode & 1, data) : 0;
}

int16_t NEMA_Convert_Short(int mode, const void* data) {
  return data ? Get_Short(mode & 1, data) : 0;
}
