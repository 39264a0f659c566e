// The element reader over arbitrary bytes, in every transfer mode and from
// both kinds of source.
//
// Input layout: byte 0 picks the reading, byte 1 how values are consumed,
// the rest is the data.
//   byte 0  bit 0x01 big endian, 0x02 tag halves swapped, 0x04 explicit VR,
//           0x08 the Fuji layout, 0x10 read through a file descriptor
//           instead of a memory slot, 0x20 headers bounded by half the data,
//           0x40 read through a byte source (a memory source, or with 0x10
//           a file source) instead of a descriptor or slot
//   byte 1  turns the choice of value read for each element (buffer, skip,
//           16-bit, 32-bit, text into a large or a one-byte area)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"

namespace {

// A memory file holding the data, positioned at its start; -1 when none.
int Memory_File(const uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz_dicom_element", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t w = write(fd, data + done, size - done);
    if (w <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(w);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Source {
  int kind;           // 1: file descriptor, 2: memory slot
  int handle;
  const char* input;  // the bytes of a memory source
  Byte_Source* bytes = nullptr;  // when set, read through it instead
};

// The element calls through either kind of source.
uint8_t* Read_Buffer(const Source& s, int mode, int32_t length) {
  return s.bytes ? NEMA_Read_Buffer(nullptr, *s.bytes, mode, length)
                 : NEMA_Read_Buffer(nullptr, s.kind, s.handle, s.input, mode, length);
}
bool Skip(const Source& s, int32_t length) {
  return (s.bytes ? NEMA_Skip(nullptr, *s.bytes, length) : NEMA_Skip(nullptr, s.kind, s.handle, s.input, length)) != 0;
}

// Consumes the value of one element; false when it could not be.
bool Consume(const Source& s, int mode, int32_t length, int how) {
  switch (how) {
    case 0: {
      uint8_t* b = Read_Buffer(s, mode, length);
      if (b == nullptr) return false;
      // The buffer ends in two zero bytes whatever the length: its last
      // 16-bit number is always there, and the two bytes must be zero.
      volatile int32_t sink = NEMA_Convert_Short(mode, b + length);
      if (sink != 0) std::abort();
      if (length >= 4) sink = NEMA_Convert_Int(mode, b + length - 4);
      std::free(b);
      return true;
    }
    case 1:
      return Skip(s, length);
    case 2: {
      uint16_t v = 0;
      if (s.bytes ? NEMA_Read_UShort(nullptr, *s.bytes, mode, length, &v)
                  : NEMA_Read_UShort(nullptr, s.kind, s.handle, s.input, mode, length, &v))
        return true;
      break;
    }
    case 3: {
      int32_t v = 0;
      if (s.bytes ? NEMA_Read_Int(nullptr, *s.bytes, mode, length, &v)
                  : NEMA_Read_Int(nullptr, s.kind, s.handle, s.input, mode, length, &v))
        return true;
      break;
    }
    case 4: {
      char text[65];
      if (s.bytes ? NEMA_Read_Str(nullptr, *s.bytes, length, text, sizeof text)
                  : NEMA_Read_Str(nullptr, s.kind, s.handle, s.input, length, text, sizeof text)) {
        if (std::strlen(text) >= sizeof text) std::abort();
        return true;
      }
      break;
    }
    default: {
      char text[1];
      if (s.bytes ? NEMA_Read_Str(nullptr, *s.bytes, length, text, sizeof text)
                  : NEMA_Read_Str(nullptr, s.kind, s.handle, s.input, length, text, sizeof text)) {
        if (text[0] != 0) std::abort();
        return true;
      }
      break;
    }
  }
  // The short forms refuse values too short for them: pass such a value over.
  return Skip(s, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  const uint8_t turn = data[1];
  const uint8_t* body = data + 2;
  const std::size_t n = size - 2;

  const bool fuji = (pick & 0x08) != 0;
  const int mode = (pick & 0x01) | (pick & 0x02) | ((pick & 0x04) ? 0x08 : 0) | (fuji ? 0x80 : 0);
  const uint32_t bound = (pick & 0x20) ? static_cast<uint32_t>(n / 2) : 0;

  Source s{2, 0, reinterpret_cast<const char*>(body)};
  int fd = -1;
  std::shared_ptr<Byte_Source> bytes;
  if (pick & 0x10) {
    fd = Memory_File(body, n);
    if (fd < 0) return 0;
    s = Source{1, fd, nullptr};
    if (pick & 0x40) {
      const std::string path = "/proc/self/fd/" + std::to_string(fd);
      bytes = Byte_Source::Open_File(path.c_str(), nullptr);
      if (bytes == nullptr) {
        close(fd);
        return 0;
      }
    }
  } else if (pick & 0x40) {
    bytes = Byte_Source::Memory(body, n);
  } else {
    s.handle = File_Work_File_Open(static_cast<uint32_t>(n));
  }
  s.bytes = bytes.get();

  for (unsigned i = 0;; ++i) {
    uint16_t group = 0, element = 0, vr = 0;
    int32_t length = 0;
    int got;
    if (s.bytes != nullptr)
      got = fuji ? NEMA_Get_Data_Element_Fuji(nullptr, *s.bytes, mode, &group, &element, &vr, &length, bound)
                 : NEMA_Get_Data_Element(nullptr, *s.bytes, mode, &group, &element, &vr, &length, bound);
    else
      got = fuji ? NEMA_Get_Data_Element_Fuji(nullptr, s.kind, s.handle, s.input, mode, &group, &element, &vr,
                                              &length, bound)
                 : NEMA_Get_Data_Element(nullptr, s.kind, s.handle, s.input, mode, &group, &element, &vr,
                                         &length, bound);
    if (!got) break;
    if (s.bytes != nullptr && s.bytes->Tell() > n) std::abort();
    if (s.bytes == nullptr && s.kind == 2 && (File_Work_File_Pos[s.handle] < 0 ||
                        static_cast<std::size_t>(File_Work_File_Pos[s.handle]) > n))
      std::abort();  // a header read never moves past the data
    if (length < -1) std::abort();
    // Items, undefined lengths and, every other time, sequences: their
    // elements follow, as a reader that descends into them sees them.
    const int how = static_cast<int>((turn + i) % 6);
    if (length < 0 || group == 0xFFFE || (vr == DICOM_VR_SQ && (how & 1))) continue;
    if (!Consume(s, mode, length, how)) break;
  }
  bytes.reset();
  if (fd >= 0) close(fd);
  return 0;
}
