// Element input from a file descriptor or a stream slot, every read checked
// against the bytes available.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Where a source stands and how many bytes it has from there.
struct Place {
  bool ok = false;
  uint64_t pos = 0;
  uint64_t end = 0;  // one past the last byte that may be read
};

bool Slot_Valid(int handle) { return handle >= 0 && handle < File_Work_File_Slots; }

Place Where(int source, int handle, const char* input, uint32_t limit) {
  Place p;
  if (source == 1) {
    const off_t at = lseek(handle, 0, SEEK_CUR);
    struct stat st {};
    if (at < 0 || fstat(handle, &st) != 0) return p;
    p.pos = static_cast<uint64_t>(at);
    p.end = static_cast<uint64_t>(st.st_size);
    if (limit != 0 && limit < p.end) p.end = limit;
  } else {
    if (input == nullptr || !Slot_Valid(handle)) return p;
    const int32_t at = File_Work_File_Pos[handle];
    uint64_t end = File_Work_File_Size[handle];
    if (limit != 0 && (end == 0 || limit < end)) end = limit;
    if (at < 0 || end == 0) return p;
    p.pos = static_cast<uint64_t>(at);
    p.end = end;
  }
  p.ok = p.pos <= p.end;
  return p;
}

bool Move_To(int source, int handle, uint64_t pos) {
  if (pos > static_cast<uint64_t>(INT32_MAX)) return false;
  if (source == 1) return lseek(handle, static_cast<off_t>(pos), SEEK_SET) >= 0;
  File_Work_File_Pos[handle] = static_cast<int32_t>(pos);
  return true;
}

// Copies n bytes at p into out; false when they are not all there.
bool Fetch(int source, int handle, const char* input, const Place& p, void* out, std::size_t n) {
  if (!p.ok || n > p.end - p.pos) return false;
  if (source != 1) {
    std::memcpy(out, input + p.pos, n);
    return true;
  }
  std::size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(out);
  while (done < n) {
    const ssize_t r = pread(handle, bytes + done, n - done, static_cast<off_t>(p.pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

int Read_Header(Message_Owner window, int source, int handle, const char* input, int mode,
                uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length,
                uint32_t input_size, bool fuji) {
  const Place p = Where(source, handle, input, input_size);
  if (!p.ok) return 0;
  uint8_t head[12] = {};
  const std::size_t n = static_cast<std::size_t>(p.end - p.pos < 12 ? p.end - p.pos : 12);
  if (n < 8 || !Fetch(source, handle, input, p, head, n)) {
    if (p.end > p.pos && Flag_Error_Warning != 0)
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Incomplete element header at pos=" STYLE_BLUE "%llu",
                static_cast<unsigned long long>(p.pos));
    return 0;
  }
  uint16_t g = 0, e = 0, v = 0;
  int32_t l = 0;
  const int size = NEMA_Decode_Data_Element(head, n, mode, fuji, &g, &e, &v, &l);
  if (size == 0 || !Move_To(source, handle, p.pos + static_cast<uint64_t>(size))) return 0;
  if (group) *group = g;
  if (element) *element = e;
  if (vr) *vr = v;
  if (length) *length = l;
  return 1;
}

}  // namespace

int NEMA_Get_Data_Element(Message_Owner window, int source, int handle, const char* input, int mode,
                          uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length,
                          uint32_t input_size) {
  return Read_Header(window, source, handle, input, mode, group, element, vr, length, input_size,
                     false);
}

int NEMA_Get_Data_Element_Fuji(Message_Owner window, int source, int handle, const char* input,
                               int mode, uint16_t* group, uint16_t* element, uint16_t* vr,
                               int32_t* length, uint32_t input_size) {
  return Read_Header(window, source, handle, input, mode, group, element, vr, length, input_size,
                     true);
}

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

uint8_t* NEMA_Read_Buffer(Message_Owner window, int source, int handle, const char* input, int mode,
                          int32_t length) {
  (void)mode;
  if (length < 0) return nullptr;
  const Place p = Where(source, handle, input, 0);
  if (!p.ok || static_cast<uint64_t>(length) > p.end - p.pos) {
    if (Flag_Error_Warning != 0)
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " End of data while reading " STYLE_BLUE "%d" STYLE_BLACK " bytes at pos=" STYLE_BLUE "%llu",
                length, static_cast<unsigned long long>(p.pos));
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(length) + 2));
  if (out == nullptr) {
    MEMORY_ERROR_MALLOC("buffer", length + 2LL, 1);
    return nullptr;
  }
  if (!Fetch(source, handle, input, p, out, static_cast<std::size_t>(length)) ||
      !Move_To(source, handle, p.pos + static_cast<uint64_t>(length))) {
    std::free(out);
    return nullptr;
  }
  out[length] = 0;
  out[length + 1] = 0;
  return out;
}

int NEMA_Skip(Message_Owner window, int source, int handle, const char* input, int32_t length) {
  (void)window;
  if (length < 0) return 0;
  const Place p = Where(source, handle, input, 0);
  if (!p.ok || static_cast<uint64_t>(length) > p.end - p.pos) return 0;
  return Move_To(source, handle, p.pos + static_cast<uint64_t>(length)) ? 1 : 0;
}

int NEMA_Read_UShort(Message_Owner window, int source, int handle, const char* input, int mode,
                     int32_t length, uint16_t* value) {
  if (length < 2) return 0;
  const Place p = Where(source, handle, input, 0);
  uint8_t b[2];
  if (!Fetch(source, handle, input, p, b, 2)) return 0;
  if (!NEMA_Skip(window, source, handle, input, length)) return 0;
  if (value) *value = Get_UShort(mode & 1, b);
  return 1;
}

int NEMA_Read_Int(Message_Owner window, int source, int handle, const char* input, int mode,
                  int32_t length, int32_t* value) {
  if (length < 2) return 0;
  const Place p = Where(source, handle, input, 0);
  uint8_t b[4];
  const std::size_t n = length >= 4 ? 4 : 2;
  if (!Fetch(source, handle, input, p, b, n)) return 0;
  if (!NEMA_Skip(window, source, handle, input, length)) return 0;
  if (value) *value = n == 4 ? Get_Int(mode & 1, b) : Get_UShort(mode & 1, b);
  return 1;
}

int NEMA_Read_Str(Message_Owner window, int source, int handle, const char* input, int32_t length,
                  char* text, std::size_t size) {
  if (length < 0 || text == nullptr || size == 0) return 0;
  const Place p = Where(source, handle, input, 0);
  std::size_t n = static_cast<std::size_t>(length);
  if (n > size - 1) n = size - 1;
  if (!Fetch(source, handle, input, p, text, n)) return 0;
  if (!NEMA_Skip(window, source, handle, input, length)) return 0;
  text[n] = 0;
  return 1;
}

int32_t NEMA_Convert_Int(int mode, const void* data) {
  return data ? Get_Int(mode & 1, data) : 0;
}

int16_t NEMA_Convert_Short(int mode, const void* data) {
  return data ? Get_Short(mode & 1, data) : 0;
}
