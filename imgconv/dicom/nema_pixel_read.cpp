// The image read of the DICOM formats: finds the pixel data element again,
// gathers the frames the header read recorded, removes the item wrapping,
// cuts the bytes into compressed streams, decodes them and hands the result
// to the core's reformat and to the photometric conversion.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/image_read.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/codec_source.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/dicom/nema_landing_totals.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_pixel.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/page_populate.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"
#include "support/utilcore/util_hooks.h"


namespace {

constexpr const char* Who = "NEMA_Read_Group_7FE0";

// The bytes of the pixel read. A record's own read (Open) reads the slice's
// file source or a memory source of its stream; the pixel-element entry
// point (Attach) reads the descriptor or ring slot its caller names, through
// dicomlib's calls of that form. Positioned by absolute offsets.
class Pixel_Source {
 public:
  bool Open(Message_Owner window, const Kest_Image* r) {
    window_ = window;
    path_ = r->input;
    size_ = r->file_size;
    if (r->source == Image_Source_Stream) {
      if (r->input == nullptr) return false;
      kind_ = 2;
      bytes_ = Byte_Source::Memory(r->input, size_);
      return true;
    }
    kind_ = 1;
    int err = 0;
    bytes_ = r->input ? Byte_Source_Open(r->input, &err) : nullptr;
    if (bytes_ == nullptr) {
      if (r->input == nullptr) err = EINVAL;
      Error_Fct(window, Level_Trace, "file:%s line:%d", Who, __LINE__);
      Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to open file");
      Error_Fct(window, Level_Warning, "%s", std::strerror(err));
      Error_Fct(window, Level_Warning, "file: (%s)", r->input ? r->input : "(null)");
      return false;
    }
    return true;
  }
  void Attach(Message_Owner window, int kind, int handle, const char* path, uint32_t size) {
    window_ = window, kind_ = kind, handle_ = handle, path_ = path, size_ = size;
    bytes_.reset();
  }
  bool Seek(int64_t pos) {
    const bool outside = pos < 0 || pos > static_cast<int64_t>(size_) ||
                         (bytes_ == nullptr && kind_ != 1 && (handle_ < 0 || handle_ >= File_Work_File_Slots));
    if (outside || (bytes_ == nullptr && kind_ == 1 && lseek(handle_, static_cast<off_t>(pos), SEEK_SET) < 0)) {
      const int err = outside ? EINVAL : errno;
      Error_Fct(window_, Level_Trace, "file:%s line:%d", Who, __LINE__);
      Error_Fct(window_, Level_Warning, STYLE_ERROR " while seeking pos %ld", static_cast<long>(pos));
      Error_Fct(window_, Level_Warning, "%s", std::strerror(err));
      Error_Fct(window_, Level_Warning, "file: (%s)", kind_ == 1 && path_ ? path_ : "from stream");
      return false;
    }
    if (bytes_ != nullptr) {
      // A file shorter than the header said: the position is taken, and
      // every read from it finds nothing, as a descriptor placed there would.
      past_end_ = !bytes_->Seek(static_cast<uint64_t>(pos));
      if (past_end_) beyond_ = pos;
      return true;
    }
    if (kind_ != 1) File_Work_File_Pos[handle_] = static_cast<int32_t>(pos);
    return true;
  }
  // `length` bytes from the current position (C allocator), NULL when short.
  uint8_t* Read(int mode, int32_t length) {
    if (bytes_ == nullptr) return NEMA_Read_Buffer(window_, kind_, handle_, path_, mode, length);
    if (!past_end_) return NEMA_Read_Buffer(window_, *bytes_, mode, length);
    if (length >= 0 && Flag_Error_Warning != 0)
      Error_Fct(window_, Flag_Error_Warning,
                "    " STYLE_WARNING " End of data while reading " STYLE_BLUE "%d" STYLE_BLACK " bytes at pos=" STYLE_BLUE "%llu",
                length, static_cast<unsigned long long>(beyond_));
    return nullptr;
  }
  // `length` bytes from the current position into `out`, with Read's
  // bounds and message; false when short. The opened source is read
  // straight into `out`.
  bool Read_Into(int mode, int32_t length, uint8_t* out) {
    if (bytes_ == nullptr) {
      uint8_t* bytes = NEMA_Read_Buffer(window_, kind_, handle_, path_, mode, length);
      if (bytes == nullptr) return false;
      std::memcpy(out, bytes, static_cast<std::size_t>(length));
      std::free(bytes);
      return true;
    }
    return Within(length) && bytes_->Read(out, static_cast<std::size_t>(length), nullptr);
  }
  // As Read_Into, the bytes landing part by part: `landed(at, n)` once the
  // bytes out[at .. at + n) are there, while the cache still holds them.
  template <class Landed>
  bool Read_Into_Parts(int mode, int32_t length, uint8_t* out, Landed landed) {
    if (bytes_ == nullptr) {
      if (!Read_Into(mode, length, out)) return false;
      landed(uint64_t{0}, static_cast<uint64_t>(length));
      return true;
    }
    if (!Within(length)) return false;
    const auto total = static_cast<uint64_t>(length);
    for (uint64_t done = 0; done < total;) {
      const uint64_t n = std::min(Nema_Landing_Part_Bytes, total - done);
      if (!bytes_->Read(out + done, static_cast<std::size_t>(n), nullptr)) return false;
      landed(done, n);
      done += n;
    }
    return true;
  }
  // Whether the opened source holds `length` bytes from the position, with
  // Read's message when it does not.
  bool Within(int32_t length) const {
    if (length < 0) return false;
    const uint64_t at = past_end_ ? static_cast<uint64_t>(beyond_) : bytes_->Tell();
    if (past_end_ || static_cast<uint64_t>(length) > bytes_->size() - at) {
      if (Flag_Error_Warning != 0)
        Error_Fct(window_, Flag_Error_Warning,
                  "    " STYLE_WARNING " End of data while reading " STYLE_BLUE "%d" STYLE_BLACK " bytes at pos=" STYLE_BLUE "%llu",
                  length, static_cast<unsigned long long>(at));
      return false;
    }
    // The reader's positions stay within what a 32-bit offset holds.
    return at + static_cast<uint64_t>(length) <= static_cast<uint64_t>(INT32_MAX);
  }
  bool Skip(int32_t length) {
    if (bytes_ == nullptr) return NEMA_Skip(window_, kind_, handle_, path_, length) != 0;
    return !past_end_ && NEMA_Skip(window_, *bytes_, length) != 0;
  }
  // Where the next read starts, -1 when unknown.
  int64_t Position() const {
    if (bytes_ != nullptr) return past_end_ ? beyond_ : static_cast<int64_t>(bytes_->Tell());
    if (kind_ == 1) return handle_ >= 0 ? static_cast<int64_t>(lseek(handle_, 0, SEEK_CUR)) : -1;
    return handle_ >= 0 && handle_ < File_Work_File_Slots ? int64_t{File_Work_File_Pos[handle_]} : -1;
  }
  bool Header(int mode, uint16_t* group, uint16_t* element, uint16_t* vr, int32_t* length) {
    if (bytes_ == nullptr)
      return NEMA_Get_Data_Element(window_, kind_, handle_, path_, mode, group, element, vr, length, size_) != 0;
    return !past_end_ && NEMA_Get_Data_Element(window_, *bytes_, mode, group, element, vr, length, size_) != 0;
  }

 private:
  Message_Owner window_ = nullptr;
  int kind_ = 0;
  int handle_ = -1;  // attached: the descriptor or ring slot
  const char* path_ = nullptr;
  uint32_t size_ = 0;
  std::shared_ptr<Byte_Source> bytes_;  // opened: the file or the stream
  bool past_end_ = false;  // placed past the end of a file shorter than size_
  int64_t beyond_ = 0;
};

void Ping() {
  if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(0.1f);
}

// Bytes of one frame as the record's layout fields say (a decoded frame).
uint64_t Frame_Bytes(const Kest_Image* r) {
  const uint64_t bits = uint64_t{r->res_x} * r->res_y * r->g2.pix_samples * r->g2.pix_store;
  return (bits + 7) / 8;
}

// Bytes of one frame as stored uncompressed: 4:2:2 data keeps two samples
// a pixel (two lumas and one chroma pair for every two pixels).
uint64_t Stored_Frame_Bytes(const Kest_Image* r) {
  if (!NEMA_Plain_422(r)) return Frame_Bytes(r);
  return (uint64_t{r->res_x} * r->res_y * 2 * r->g2.pix_store + 7) / 8;
}

uint64_t Frames(const Kest_Image* r) { return uint64_t{r->res_z} * r->res_t; }

uint64_t Expected_Size(const Kest_Image* r) {
  uint64_t s = Frame_Bytes(r) * Frames(r);
  if (r->ima_offset > 0) s += uint64_t(r->ima_offset) * Frames(r);
  return s;
}

// Bytes the uncompressed pixel data must hold.
uint64_t Stored_Size(const Kest_Image* r) {
  uint64_t s = Stored_Frame_Bytes(r) * Frames(r);
  if (r->ima_offset > 0) s += uint64_t(r->ima_offset) * Frames(r);
  return s;
}

bool Starts_Image(const uint8_t* b, uint64_t size, uint8_t code) {
  if (size >= 2 && b[0] == 0xFF && b[1] == 0xD8) return true;
  // JPEG 2000 code-streams (SOC SIZ) and JP2 files start frames as well, so
  // that each frame of a multi-frame JPEG 2000 record is its own stream.
  if (code != 26) return false;
  if (size >= 4 && b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51) return true;
  static const uint8_t jp2[8] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
  return size >= 8 && std::memcmp(b, jp2, 8) == 0;
}

bool Is_Jpeg_Code(uint8_t code) {
  return (code >= 2 && code <= 19) || (code >= 24 && code <= 27);
}

// One JPEG-family stream into `out` (one frame).
bool Decode_Jpeg(Message_Owner window, Kest_Image* r, const uint8_t* stream, uint64_t size, int index,
                 uint8_t* out, uint64_t out_size) {
  return NEMA_Decompress_JPEG_Frame(window, r, stream, static_cast<uint32_t>(size), index, out,
                                    static_cast<uint32_t>(out_size)) == 1;
}

// The pixel data's pieces, read one after the other straight into one
// buffer that a decoder or the record can take: the bytes are copied once,
// from the file to where they stay. Plain pixels (`pixels`) become the
// image as they are and are kept in pixel memory; compressed ones go to a
// decoder, which releases them through the C allocator.
class Gathered {
 public:
  explicit Gathered(bool pixels) : pixels_(pixels) {}
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  ~Gathered() { Pixel_Free(data_); }

  uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Room for `bytes` in all; false after the memory message.
  bool Reserve(uint64_t bytes) {
    if (bytes <= capacity_) return true;
    auto* grown = static_cast<uint8_t*>(pixels_ ? Pixel_Realloc(data_, bytes ? bytes : 1)
                                                : std::realloc(data_, bytes ? bytes : 1));
    if (grown == nullptr) {
      MEMORY_ERROR_MALLOC("chunk_data", bytes, 1);
      return false;
    }
    data_ = grown;
    capacity_ = bytes;
    // The file read writes every byte of it.
    Page_Populate(grown + size_, bytes - size_);
    return true;
  }
  // Room for `more` bytes past the end, growing by halves at least.
  bool Room(uint64_t more) {
    const uint64_t need = size_ + more;
    return need <= capacity_ || Reserve(std::max(need, capacity_ + capacity_ / 2));
  }
  uint8_t* end() const { return data_ + size_; }
  void Grow(uint64_t bytes) { size_ += bytes; }
  // Drops the first `bytes`.
  void Drop_Front(uint64_t bytes) {
    std::memmove(data_, data_ + bytes, size_ - bytes);
    size_ -= bytes;
  }
  // Hands the buffer over (`size` bytes at least, zeros past what was read).
  uint8_t* Release(uint64_t size) {
    if (!Reserve(size)) return nullptr;
    if (size > size_) std::memset(data_ + size_, 0, size - size_);
    uint8_t* out = data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return out;
  }

 private:
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t capacity_ = 0;
  bool pixels_;
};

void Unknown_Code(Message_Owner window, uint8_t code) {
  Error_Fct(window, Flag_Error_Error, "    " NEMA_ERROR " Unknown compression (" STYLE_BLUE "%02x" STYLE_BLACK ") in DICOM stream!", code);
}

void File_Line(Message_Owner window, const Kest_Image* r) {
  if (r->input != nullptr && r->source != Image_Source_Stream)
    Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD "\t\tfile: %s", r->input);
}

int No_Pixels(Message_Owner window, const Kest_Image* r) {
  Error_Fct(window, Flag_Error_Error, "    " NEMA_ERROR " No pixel data in the file");
  File_Line(window, r);
  return 0;
}

// Two-sample images keep one sample.
bool Two_Samples(Kest_Image* r) {
  if (r->g2.pix_samples != 2) return true;
  const uint64_t px = uint64_t{r->res_x} * r->res_y;
  const unsigned bytes = r->g2.pix_store / 8;
  if (r->g2.pix_config != 0) {
    r->g2.pix_samples = 1;
    if (px * r->res_z * bytes == 0) {
      Pixel_Free(r->data);
      r->data = nullptr;
    }
    return true;
  }
  const bool philips = r->format == Image_Format_Id::Nema_1 && r->g4.manufacturer != nullptr &&
                       std::strncmp(r->g4.manufacturer, "Philips", 7) == 0;
  if (philips && bytes == 2 && r->data != nullptr) {
    // Pixel i is the word at 2 + 4i plus 4096 times the word at 4 + 4i; the
    // last pixel's high word lies past the data and counts as 0.
    auto* out = static_cast<uint16_t*>(std::calloc(px ? px : 1, 2));
    if (out == nullptr) {
      MEMORY_ERROR_CALLOC("buf2", px, 2);
      return false;
    }
    const auto* in = static_cast<const uint8_t*>(r->data);
    const uint64_t held = px * 4;
    for (uint64_t i = 0; i < px; ++i) {
      uint16_t lo = 0, hi = 0;
      if (2 + 4 * i + 2 <= held) std::memcpy(&lo, in + 2 + 4 * i, 2);
      if (4 + 4 * i + 2 <= held) std::memcpy(&hi, in + 4 + 4 * i, 2);
      out[i] = static_cast<uint16_t>(lo + 4096u * hi);
    }
    Pixel_Free(r->data);
    r->data = out;
  }
  r->g2.pix_samples = 1;
  return true;
}

// Big-endian values of whole bytes into host order, in place. OB data is a
// byte stream and stays as it is; OW data (and implicit VR, whose pixel
// data is OW) holds 16-bit words, so 8-bit values come in swapped pairs.
// False when the layout is left to the reformat (packed widths, frame gaps).
bool Host_Order(uint8_t* b, uint64_t size, const Kest_Image* r, uint16_t vr) {
  if (r->ima_offset != 0) return false;
  const uint16_t bits = r->g2.pix_store;
  if (bits == 8 && vr == DICOM_VR_OB) return true;
  if (bits == 8 || bits == 16) {
    for (uint64_t i = 0; i + 1 < size; i += 2) std::swap(b[i], b[i + 1]);
    return true;
  }
  if (bits == 32) {
    for (uint64_t i = 0; i + 3 < size; i += 4) {
      std::swap(b[i], b[i + 3]);
      std::swap(b[i + 1], b[i + 2]);
    }
    return true;
  }
  return false;
}

// Every pair of 4:2:2 pixels (Y0 Y1 Cb Cr) becomes two full pixels (Y0 Cb
// Cr, Y1 Cb Cr): the chroma pair is shared by both. Answers the new buffer
// (the input is released) and makes the record YBR_FULL; NULL after a
// message.
uint8_t* Upsample_422(Message_Owner window, Kest_Image* r, uint8_t* in) {
  if (r->g2.pix_store != 8 || r->res_x % 2 != 0 || r->g2.pix_config != 0 || r->ima_offset != 0 ||
      std::strcmp(r->g2.pix_photometric, "YBR_FULL_422") != 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Unsupported %s pixels (" STYLE_BLUE "%d" STYLE_BLACK " columns, " STYLE_BLUE "%d" STYLE_BLACK " bits allocated, planar "
              "configuration " STYLE_BLUE "%d" STYLE_BLACK ")",
              r->g2.pix_photometric, r->res_x, r->g2.pix_store, r->g2.pix_config);
    Pixel_Free(in);
    return nullptr;
  }
  const uint64_t pairs = uint64_t{r->res_x} / 2 * r->res_y * Frames(r);
  char* text = strdup("YBR_FULL");
  const uint64_t out_bytes = pairs * 6;
  auto* out = static_cast<uint8_t*>(std::malloc(out_bytes != 0 ? out_bytes : 1));
  if (out == nullptr || text == nullptr) {
    if (out == nullptr) MEMORY_ERROR_MALLOC("ima_pt", out_bytes, 1);
    std::free(text), std::free(out), Pixel_Free(in);
    return nullptr;
  }
  for (uint64_t p = 0; p < pairs; ++p) {
    const uint8_t* q = in + 4 * p;
    uint8_t* o = out + 6 * p;
    o[0] = q[0], o[1] = q[2], o[2] = q[3];
    o[3] = q[1], o[4] = q[2], o[5] = q[3];
  }
  Pixel_Free(in);
  std::free(r->g2.pix_photometric);
  r->g2.pix_photometric = text;
  return out;
}

// The reformat into the record's layout. It reads g2.pix_swap both as "swap
// the bytes of grey values" and as "blue before red"; with `host_order` the
// bytes are in host order already and the reformat runs with the flag
// clear. The flag is left as it was: it says how the values were stored.
void* To_Record_Layout(Message_Owner window, Kest_Image* r, uint8_t* bytes, uint64_t size, bool host_order) {
  const uint8_t swap = r->g2.pix_swap;
  if (host_order) r->g2.pix_swap = 0;
  void* pixels = Kest_Image_Image_Reformat_Sized(window, r, bytes, size, Kest_Bit_Order::Lsb_First);
  r->g2.pix_swap = swap;
  return pixels;
}

// Uncompressed data (`size` bytes, at least the stored size) in the record's
// layout: DICOM big-endian data means swapped bytes only, never blue before
// red, so its bytes are put in host order here. NULL after a message (the
// buffer released).
void* Plain_Layout(Message_Owner window, Kest_Image* r, uint8_t* bytes, uint64_t size,
                   uint16_t vr) {
  const bool host_order = (r->NEMA_transfert & 1) != 0 && Host_Order(bytes, size, r, vr);
  if (NEMA_Plain_422(r)) {
    bytes = Upsample_422(window, r, bytes);
    if (bytes == nullptr) return nullptr;
    size = Expected_Size(r);
  }
  return To_Record_Layout(window, r, bytes, size, host_order);
}

}  // namespace

uint32_t NEMA_Unwrap_Items(Message_Owner window, uint8_t* b, uint32_t size, bool big) {
  const int order = big ? 1 : 0;
  std::vector<uint8_t> joined;
  uint32_t at = 0;
  bool any = false;
  while (size - at >= 8) {
    if (Get_UShort(order, b + at) != 0xFFFE || Get_UShort(order, b + at + 2) != 0xE000) break;
    const int32_t length = static_cast<int32_t>(Get_UInt(order, b + at + 4));
    const uint32_t value = at + 8;
    Error_Fct(window, Level_Trace_1, "NEMA_Read_7FE0: --> Item_Size=%d (at offset=%d)", length, static_cast<int>(value));
    any = true;
    if (length >= 0) {
      const uint32_t take = static_cast<uint32_t>(length) <= size - value ? static_cast<uint32_t>(length) : size - value;
      joined.insert(joined.end(), b + value, b + value + take);
      at = value + take;
      continue;
    }
    // Undefined length: up to the item delimitation tag.
    uint32_t end = value;
    while (size - end >= 4 && !(Get_UShort(order, b + end) == 0xFFFE && Get_UShort(order, b + end + 2) == 0xE00D))
      end += 2;
    if (size - end < 4) end = size;
    joined.insert(joined.end(), b + value, b + end);
    at = end == size ? size : (size - end >= 8 ? end + 8 : size);
  }
  if (!any) return size;
  std::memcpy(b, joined.data(), joined.size());
  return static_cast<uint32_t>(joined.size());
}

namespace {

// One plain frame whose place the pixel element gave, lying at an offset
// inside the pixel data (the per-frame records of plain multi-frame data):
// read where it lies. 1 read, 0 failed (reported), -1 not taken.
int Direct_Read(Message_Owner window, Pixel_Source& src, Kest_Image* r, const Storage_NEMA* st, int mode,
                uint16_t vr) {
  if (st == nullptr || st->count != 1 || st->capacity < 1 || r->g2.compression != 0x80 ||
      st->image_offset[0] == 0)
    return -1;
  if (!src.Seek(st->file_offset[0])) return 0;
  uint8_t* head = src.Read(mode, 4);
  if (head == nullptr) return -1;
  const int order = mode & 1;
  const bool item = Get_UShort(order, head) == 0xFFFE && Get_UShort(order, head + 2) == 0xE000;
  const bool jpeg = head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE0;
  std::free(head);
  if (item || jpeg) return -1;
  const int64_t at = int64_t{st->file_offset[0]} + st->image_offset[0];
  // The whole record (one frame, with its gap when it has one), so that the
  // reformat gets the layout it expects.
  const uint64_t expected = Stored_Size(r);
  if (expected == 0 || expected > 0x7FFFFFFF) return -1;
  if (at >= 0 && static_cast<uint64_t>(at) + expected > r->file_size) {
    // A frame the data does not hold (a per-frame list longer than the
    // frames stored): the general read would hand back the first frame's
    // pixels in its place.
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Frame data beyond the end of the file (offset=" STYLE_BLUE "%lld" STYLE_BLACK ", size=" STYLE_BLUE "%llu" STYLE_BLACK ", "
              "file size=" STYLE_BLUE "%u" STYLE_BLACK ")",
              static_cast<long long>(at), static_cast<unsigned long long>(expected), r->file_size);
    File_Line(window, r);
    return 0;
  }
  if (!src.Seek(at)) return 0;
  uint8_t* bytes = src.Read(mode, static_cast<int32_t>(expected));
  if (bytes == nullptr) return -1;
  void* pixels = Plain_Layout(window, r, bytes, expected, vr);
  if (pixels == nullptr) return 0;
  codec::Set_Pixels(r, pixels);
  return Two_Samples(r) ? 1 : 0;
}

// Uncompressed pixels, held against the size the header gives before the
// image is allocated. Data the element holds in full but shorter than the
// image are not these pixels (another layout, a private compression): the
// read fails. A file that ends inside the pixels (`cut`) keeps what it
// holds, zeros after it, and is marked incomplete: that read fails too.
// The gathered buffer becomes the image.
int Plain_Pixels(Message_Owner window, Kest_Image* r, int32_t lead, Gathered& in, bool cut,
                 int32_t value_length, uint16_t vr, const Nema_Landing_Totals& landing) {
  const uint64_t expected = Stored_Size(r);
  uint64_t held = in.size();
  Error_Fct(window, Level_Trace_2, "NEMA_Read_7FE0: read_size=%d  data_size=%d", static_cast<int>(held),
            static_cast<int>(expected));
  if (lead > 0 && held > static_cast<uint64_t>(lead) && held - lead == expected) {
    in.Drop_Front(static_cast<uint64_t>(lead));
    held = expected;
  }
  const bool incomplete = held < expected;
  if (incomplete && !cut) {
    if (held >= 4 && std::memcmp(in.data(), "EKMM", 4) == 0) {
      Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Kodak proprietary format!");
      File_Line(window, r);
      Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD "\t\tI can not uncompress this \"EKMM\" image.");
    } else {
      Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Image appears to be compressed!");
      File_Line(window, r);
      Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD "\t\tI can not uncompress this image.");
    }
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Pixel data too short for the image (" STYLE_BLUE "%llu" STYLE_BLACK "/vs/" STYLE_BLUE "%llu" STYLE_BLACK " bytes)",
              static_cast<unsigned long long>(held), static_cast<unsigned long long>(expected));
    return 0;
  }
  if (incomplete) {
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " File ends inside the pixel data (" STYLE_BLUE "%llu" STYLE_BLACK "/vs/" STYLE_BLUE "%llu" STYLE_BLACK " bytes)",
              static_cast<unsigned long long>(held), static_cast<unsigned long long>(expected));
    File_Line(window, r);
  }
  const uint64_t size = held > expected ? held : expected;
  uint8_t* out = in.Release(size);
  if (out == nullptr) return 0;
  void* pixels = Plain_Layout(window, r, out, size, vr);
  if (pixels == nullptr) return 0;
  Error_Fct(window, Level_Trace_4, "NEMA_Read_7FE0: --> read %d bytes (data=%d, elem=%d)", static_cast<int>(held),
            static_cast<int>(expected), value_length);
  codec::Set_Pixels(r, pixels);
  if (!Two_Samples(r)) return 0;
  if (!incomplete) {
    landing.Offer(r, out);
    return 1;
  }
  r->flags |= Image_Flag_Incomplete;
  return 0;
}

// Where one compressed stream lies in the gathered bytes: the pieces from
// one that starts an image up to the next such piece, which lie one after
// the other.
struct Stream_Span {
  uint64_t at = 0;
  uint64_t size = 0;
};

// The pixel data element: gathers, decodes and reformats every frame.
// `value_end` is where the element's value ends as its header declares it.
int Read_7FE0(Message_Owner window, Pixel_Source& src, Kest_Image* r, int mode, int32_t value_length, uint16_t vr,
              int64_t value_end) {
  auto* st = static_cast<Storage_NEMA*>(r->g2.storage);
  const int direct = Direct_Read(window, src, r, st, mode, vr);
  if (direct >= 0) return direct;
  if (st == nullptr || st->count == 0) return No_Pixels(window, r);
  uint8_t code = r->g2.compression == 0xFF ? 0 : (r->g2.compression & 0x7F);

  // Gathering: one stream per frame that starts an image, the pieces of
  // each stream (where each fragment landed) kept for the RLE decoder.
  Gathered gathered(code == 0);
  std::vector<Stream_Span> streams(1);
  std::vector<int32_t> piece_offset, piece_size;
  // Plain data is read whole into the image's own buffer when the file can
  // hold it, so that it is never moved again.
  const uint32_t count = st->count <= st->capacity ? st->count : st->capacity;
  Nema_Landing_Totals landing(code == 0 ? r : nullptr, count, st->image_offset[0]);
  if (code == 0) {
    uint64_t listed = 0;
    for (uint32_t k = 0; k < count; ++k) listed += st->image_size[k] > 0 ? uint64_t(st->image_size[k]) : 0;
    const uint64_t want = std::max(listed, Stored_Size(r));
    if (want <= r->file_size && !gathered.Reserve(want)) return 0;
  }
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t fo = st->file_offset[k];
    if (fo < 0) {
      Error_Fct(window, Flag_Error_Warning, "    " NEMA_WARNING " Invalid image offset (offset=" STYLE_BLUE "%d" STYLE_BLACK ")", fo);
      continue;
    }
    if (static_cast<uint32_t>(fo) > r->file_size) {
      Error_Fct(window, Flag_Error_Warning,
                "    " NEMA_WARNING " Invalid image offset (offset=" STYLE_BLUE "%d" STYLE_BLACK " > file size=" STYLE_BLUE "%d" STYLE_BLACK ")", fo,
                static_cast<int>(r->file_size));
      continue;
    }
    Error_Fct(window, Level_Trace_1, "NEMA_Read_7FE0: --> [frame=%3d]: file_offset=%d", static_cast<int>(k), fo);
    Error_Fct(window, Level_Trace_1, "%33simage_offset=%d", "", st->image_offset[k]);
    Error_Fct(window, Level_Trace_1, "%33simages_size=%d", "", st->image_size[k]);
    int32_t size = st->image_size[k];
    if (size <= 0) continue;
    if (!src.Seek(fo)) return 0;
    if (value_length > 0 && value_length < size) size = value_length;
    // The bytes of the source bound the read: a size beyond them is cut.
    if (static_cast<int64_t>(fo) + size > static_cast<int64_t>(r->file_size))
      size = static_cast<int32_t>(r->file_size - static_cast<uint32_t>(fo));
    if (size <= 0) break;
    if (!gathered.Room(static_cast<uint64_t>(size))) return 0;
    uint8_t* piece = gathered.end();
    const uint64_t piece_at = gathered.size();
    const bool read = landing.Active() ? src.Read_Into_Parts(mode, size, piece,
                                                             [&](uint64_t at, uint64_t n) {
                                                               landing.Landed(piece + at, piece_at + at, n);
                                                             })
                                       : src.Read_Into(mode, size, piece);
    if (!read) break;
    const uint32_t used = NEMA_Unwrap_Items(window, piece, static_cast<uint32_t>(size), (mode & 1) != 0);
    // Items unwrapped moved the bytes measured.
    if (used != static_cast<uint32_t>(size)) landing.Drop();
    if (k > 0 && Starts_Image(piece, used, code)) streams.push_back(Stream_Span{gathered.size(), 0});
    piece_offset.push_back(static_cast<int32_t>(gathered.size()));
    piece_size.push_back(static_cast<int32_t>(used));
    gathered.Grow(used);
    Stream_Span& s = streams.back();
    s.size += used;
    Error_Fct(window, Level_Trace_1, "NEMA_Read_7FE0: chunk_size[%d]=%d", static_cast<int>(streams.size() - 1),
              static_cast<int>(s.size));    Ping();
  }
  Error_Fct(window, Level_Trace_1, "-> nb_chunk=%d, nb_frame=%d", static_cast<int>(streams.size()), static_cast<int>(count));
  if (gathered.empty()) return No_Pixels(window, r);

  const uint64_t frame = Frame_Bytes(r);
  const uint64_t expected = Expected_Size(r);
  uint8_t* out = nullptr;
  uint64_t decoded = 0;
  const uint8_t* first = gathered.data() + streams[0].at;
  if (code == 0 && streams[0].size >= 4 && first[0] == 0xFF && first[1] == 0xD8 && first[2] == 0xFF &&
      first[3] == 0xE0) {
    Error_Fct(window, Level_Report, "Despite what the header says, the image look compressed");
    r->g2.compression |= 2;
    code = 2;
  }
  if (code == 0) {
    // The file ends before the value its header declares, and that value
    // would have held the image: a cut file, not a mislabelled one.
    const bool cut = value_end > static_cast<int64_t>(r->file_size) && value_length > 0 &&
                     static_cast<uint64_t>(value_length) >= Stored_Size(r);
    return Plain_Pixels(window, r, st->image_offset[0], gathered, cut, value_length, vr, landing);
  }
  if (code == 1) {
    // RLE keeps one fragment per frame; a single frame cut into several
    // fragments is decoded from all of them, and any other count is left to
    // the decoder's own search.
    const uint64_t wanted = uint64_t{r->res_z} * r->res_t;
    const int32_t whole = static_cast<int32_t>(gathered.size()), zero = 0;
    Codec_Frames frames{static_cast<int>(piece_offset.size()), piece_offset.data(), piece_size.data()};
    if (wanted == 1) frames = Codec_Frames{1, &zero, &whole};
    const bool table = wanted == 1 || piece_offset.size() == wanted;
    const uint64_t bytes = gathered.size();
    uint8_t* buffer = gathered.Release(bytes);
    if (buffer == nullptr) return 0;
    out = NEMA_Decompress_RLE(window, r, buffer, static_cast<uint32_t>(bytes), table ? &frames : nullptr);
    if (out == nullptr) return 0;
    decoded = expected;
  } else if (Is_Jpeg_Code(code) && streams.size() == 1 && expected == frame) {
    // One frame, the whole image: the decoder's buffer becomes the image.
    Ping();
    out = NEMA_Decompress_JPEG_Frame_Owned(window, r, gathered.data() + streams[0].at,
                                           static_cast<uint32_t>(streams[0].size), 0, static_cast<uint32_t>(frame));
    if (out == nullptr) return 0;
    decoded = frame;
  } else if (Is_Jpeg_Code(code)) {
    const uint64_t slots = streams.size() > 1 ? streams.size() : 1;
    // Each stream decodes one frame: fewer streams than frames would leave
    // the rest black, so the image fails before the header's count of frames
    // is allocated.
    if (slots * frame < expected) {
      Error_Fct(window, Flag_Error_Error,
                "    " NEMA_ERROR " Pixel data holds " STYLE_BLUE "%d" STYLE_BLACK " of " STYLE_BLUE "%d" STYLE_BLACK " frames", static_cast<int>(slots),
                static_cast<int>(Frames(r)));
      File_Line(window, r);
      return 0;
    }
    // Not zeroed: every frame is decoded into its place, or the image fails.
    out = static_cast<uint8_t*>(Pixel_Alloc(slots * frame));
    if (out == nullptr) {
      MEMORY_ERROR_CALLOC("new_buff", slots, frame);
      return 0;
    }
    for (size_t j = 0; j < streams.size(); ++j) {
      Ping();
      if (!Decode_Jpeg(window, r, gathered.data() + streams[j].at, streams[j].size, static_cast<int>(j),
                       out + j * frame, frame)) {
        // A frame that does not decode fails the image: zeros are not pixels.
        Pixel_Free(out);
        return 0;
      }
      decoded += frame;
    }
  } else {
    Unknown_Code(window, code);
    return 0;
  }

  Error_Fct(window, Level_Trace_2, "NEMA_Read_7FE0: read_size=%d  data_size=%d", static_cast<int>(decoded),
            static_cast<int>(expected));
  // Decoded frames are in host order whatever the transfer syntax said.
  void* pixels = To_Record_Layout(window, r, out, expected, true);
  if (pixels == nullptr) return 0;
  Error_Fct(window, Level_Trace_4, "NEMA_Read_7FE0: --> read %d bytes (data=%d, elem=%d)", static_cast<int>(decoded),
            static_cast<int>(expected), value_length);
  codec::Set_Pixels(r, pixels);
  return Two_Samples(r) ? 1 : 0;
}

}  // namespace

namespace {

// One element of group 7FE0 whose header was just read from `src`.
int Read_Group_7FE0(Message_Owner window, Pixel_Source& src, int mode, uint16_t element, uint16_t vr,
                    int32_t length, Kest_Image* r) {
  if (element == 0x0000) {
    if (!src.Skip(length)) return 0;
    Error_Fct(window, Stool_Level_Here(), "---- ---- Group 7FE0: Image Data ---- ----");
    return 1;
  }
  if (element != 0x0010) return 1;
  const int64_t at = src.Position();
  const int64_t value_end = at >= 0 && length > 0 ? at + length : -1;
  return Read_7FE0(window, src, r, mode, length, vr, value_end);
}

}  // namespace

int NEMA_Read_7FE0(Message_Owner window, int source, int handle, const char* path, int mode, uint16_t group,
                   uint16_t element, uint16_t vr, int32_t length, Kest_Image* r) {
  if (r == nullptr || group != 0x7FE0) return 0;
  Pixel_Source src;
  src.Attach(window, source, handle, path, r->file_size);
  return Read_Group_7FE0(window, src, mode, element, vr, length, r);
}

namespace {

// The photometric conversion; colour spaces whose samples mean nothing when
// shown as they are stored fail the read when they cannot be converted (a
// palette image without its palette still shows its indices as grey).
int Convert_Colours(Message_Owner window, Kest_Image* r) {
  if (Photometric_Convert(window, r) == 1) return 1;
  const char* p = r->g2.pix_photometric;
  if (p == nullptr || (std::strncmp(p, "YBR_", 4) != 0 && std::strcmp(p, "HSV") != 0 && std::strcmp(p, "CMYK") != 0))
    return 1;
  Error_Fct(window, Flag_Error_Error, "    " NEMA_ERROR " Pixels in " STYLE_BLUE "%s" STYLE_BLACK " can not be shown", p);
  File_Line(window, r);
  Pixel_Free(r->data);
  r->data = nullptr;
  return 0;
}

}  // namespace

int NEMA_Read_Image(Message_Owner window, Kest_Image* r) {
  if (r == nullptr) return 0;
  const uint16_t bits = r->g2.pix_store;
  Error_Fct(window, Level_Trace_2, "in NEMA_Read_Image()");
  Error_Fct(window, Level_Trace_2, "--> mode = %s %s", codec::Vr_Text(r->NEMA_transfert), codec::Endian_Text(r->NEMA_transfert));
  // A data set found after a long preamble had its plain pixels placed at
  // the end of the file by the header read (bit 0x80 clear): they are read
  // raw from there.
  if (r->g2.compression == 0 && r->header_offset >= 257 && r->header_offset <= 2047) {
    if (Image_Read_Generic(window, r) != 1) return 0;
    return Convert_Colours(window, r);
  }
  Pixel_Source src;
  if (!src.Open(window, r) || !src.Seek(r->pixel_offset)) return 0;
  uint16_t group = 0, element = 0, vr = 0;
  int32_t length = 0;
  const bool header = src.Header(r->NEMA_transfert, &group, &element, &vr, &length);
  if (!header || group != 0x7FE0) {
    Error_Fct(window, Level_Trace, "file:%s, line:%d", Who, __LINE__);
    Error_Fct(window, Level_Trace, "Expecting Pixel data (group 0x7FE0) !");
    // The caller's own failure text says only that the read failed: the
    // user is told what was missing, and where.
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " No Pixel Data element at offset " STYLE_BLUE "%u" STYLE_BLACK " of the file", r->pixel_offset);
    File_Line(window, r);
    return 0;
  }
  if (r->g2.pix_photometric != nullptr && std::strcmp(r->g2.pix_photometric, "PALETTE COLOR") == 0) {
    r->g2.pix_samples = 1;
    r->g2.pix_store = bits;
  }
  if (Frame_Bytes(r) == 0) {
    Error_Fct(window, Flag_Error_Error,
              "    " NEMA_ERROR " Invalid image resolution (x:" STYLE_BLUE "%d" STYLE_BLACK ",y:" STYLE_BLUE "%d" STYLE_BLACK ",z:" STYLE_BLUE "%d" STYLE_BLACK ",t:" STYLE_BLUE "%d" STYLE_BLACK ")",
              r->res_x, r->res_y, r->res_z, r->res_t);
    return 0;
  }
  if (Read_Group_7FE0(window, src, r->NEMA_transfert, element, vr, length, r) == 0) return 0;
  return Convert_Colours(window, r);
}
