// Format detection by name and by content.
#include "imgconv/core/format_detect.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <strings.h>
#include <string>
#include <sys/stat.h>

#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/messages.h"

namespace {

// Decides the image format in two stages that share one Source object for opening and reading
// bytes. For a file, the path is split into its parts and the name tests run first; they either
// settle the answer or hand over, and the file is then opened again for the content tests. A
// stream has no name, so it goes straight to the content tests. These form one long cascade in
// which the first match wins, so moving a test can change the answer for data that fits two of
// them. None stops detection after a failure, while Unknown means the bytes were looked at and not
// recognised.
constexpr char Source_Name[] = "conv_format_get";

using F = Image_Format_Id;

// Set once the "still in development" warning was given; never reset. Atomic
// so that two threads detecting at once print it once between them.
std::atomic<uint8_t> Warning_Given{0};

// The exchange returns the old value, so just the first caller sees 0 and prints. One flag serves
// all the callers: after an ADAC warning, a later JUSTFF or pQCT detection stays silent.
void Development_Warning(Message_Owner window, const char* what) {
  if (Warning_Given.exchange(1) != 0) return;
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING "%s", what);
  Error_Fct(window, Flag_Error_Warning,
            "    " STYLE_BOLD STYLE_BLACK "\t\t\t If you notice any problems please contact Kestrovane.");
}

// The bytes under test: a file (opened on demand) or a stream.
class Source {
 public:
  Source(std::span<const Kest_Reader_Row> table, Message_Owner window, int stream_size,
         const char* input)
      : table_(table), window_(window), input_(input != nullptr ? input : "") {
    // Any nonzero size marks a stream, but bytes are attached only for a positive one. A negative
    // size leaves bytes_ null and size_ negative, so the content tests stop at their first length
    // check with Unknown.
    if (stream_size != 0) {
      stream_ = true;
      size_ = stream_size;
      if (stream_size > 0) bytes_ = Byte_Source::Memory(input_, static_cast<uint64_t>(stream_size));
    }
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool stream() const { return stream_; }
  int64_t size() const { return size_; }

  // Opens `path` (the input when NULL; its size is then the input's size);
  // false after the open-failure lines.
  bool Open(int line, const char* path = nullptr) {
    // Drops a file that is still open before the next one is opened. Only file input gets here; on
    // a stream, the assignment below would replace the caller's bytes.
    Close();
    const char* name = path != nullptr ? path : input_;
    int err = 0;
    bytes_ = Byte_Source_Open(name, &err);
    if (bytes_ != nullptr) {
      // The size is recorded for the input alone. Opening a companion file by its own path must
      // not change what size() says about the input.
      if (path == nullptr) size_ = static_cast<int64_t>(bytes_->size());
      return true;
    }
    Error_Fct(window_, Level_Trace, "file:%s line:%d", Source_Name, line);
    Error_Fct(window_, Level_Warning, STYLE_ERROR " Unable to open file");
    Error_Fct(window_, Level_Warning, "%s", Error_Perror(err));
    Error_Fct(window_, Level_Warning, "file: (%s)", name);
    return false;
  }
  void Close() {
    // A stream keeps its bytes, since there is no path from which they could be opened again.
    if (!stream_) bytes_.reset();
  }

  // Reads n bytes at offset o into buf. For a file: false after the
  // failure lines. For a stream: bounded by its length (false when the bytes
  // lie past it).
  bool Read(int64_t o, size_t n, uint8_t* buf, int line, const char* name = nullptr) {
    int err = 0;
    // Nothing is open, so there is nothing to read; this returns without a message.
    if (bytes_ == nullptr) return false;
    // A negative offset must be caught before the cast, which would turn it into a huge unsigned
    // position.
    if (o >= 0 && bytes_->Read_At(static_cast<uint64_t>(o), buf, n, &err)) return true;
    if (stream_) return false;
    const char* shown = name != nullptr ? name : input_;
    Error_Fct(window_, Level_Trace, "file:%s line:%d", Source_Name, line);
    // A nonzero err is an I/O error and is shown as system text. With err still 0 the bytes simply
    // ran out, and the lines further down report how many there were.
    if (err != 0) {
      Error_Fct(window_, Level_Warning, "Error reading file %s", shown);
      Error_Fct(window_, Level_Warning, "%s", Error_Perror(err));
      return false;
    }
    // Counts the bytes left from the offset, or 0 when it lies outside the data. With 100 bytes,
    // offset 96 and n = 8, have is 4 and the message shows "(4 /vs/ 8)".
    const uint64_t have = o < 0 || static_cast<uint64_t>(o) >= bytes_->size()
                              ? 0
                              : bytes_->size() - static_cast<uint64_t>(o);
    Error_Fct(window_, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)",
              static_cast<int>(have < n ? have : n), static_cast<int>(n), shown);
    return false;
  }

  // The probe of the row of `id`; None when the row has no probe (its
  // reader is not built here).
  Image_Format_Id Probe(Image_Format_Id id) {
    const Kest_Reader_Row* row = Kest_Reader_Find(table_, id);
    // None also comes back when nothing is open. For the callers None means "not this format, try
    // the next test", not a failure.
    if (row == nullptr || row->probe == nullptr || bytes_ == nullptr) return F::None;
    return row->probe(window_, *bytes_);
  }

 private:
  std::span<const Kest_Reader_Row> table_;
  Message_Owner window_;
  // Borrowed, not copied: the caller's text or bytes must outlive this object.
  const char* input_;
  bool stream_ = false;
  // Stays 0 for a file until the input has been opened, so size() is meaningful only after Open.
  int64_t size_ = 0;
  std::shared_ptr<Byte_Source> bytes_;
};

// Byte-for-byte comparison of `text` at offset `at` of `buf` (`len` bytes);
// false when the text would not lie within them.
bool At(const uint8_t* buf, size_t len, int64_t at, const char* text, size_t n = 0) {
  // With n left at 0 the text's terminator is not compared. Callers that need the zero byte to be
  // there pass the length plus one, as with "Medison" and 8.
  if (n == 0) n = std::strlen(text);
  // The bounds check comes before memcmp, so offsets computed from file data may be passed in
  // unchecked.
  if (at < 0 || static_cast<uint64_t>(at) + n > len) return false;
  return std::memcmp(buf + at, text, n) == 0;
}

// Takes a byte list instead of a text because the signatures may contain zeros, at which strlen
// would stop.
bool Bytes(const uint8_t* buf, size_t len, int64_t at, std::initializer_list<uint8_t> bytes) {
  if (at < 0 || static_cast<uint64_t>(at) + bytes.size() > len) return false;
  size_t i = 0;
  for (uint8_t b : bytes)
    if (buf[at + static_cast<int64_t>(i++)] != b) return false;
  return true;
}

// A C-string search of `text` in buf[from..len), ending at the first zero
// byte or at `len`, whichever comes first (the buffer need not hold a zero).
bool Find(const uint8_t* buf, size_t len, const char* text, size_t from = 0) {
  // The search area is cut at the first zero from `from` on, so a match never crosses a zero. In
  // binary data an early zero hides a text that stands later in the buffer.
  size_t end = from;
  while (end < len && buf[end] != 0) ++end;
  const size_t n = std::strlen(text);
  if (n == 0) return true;
  for (size_t i = from; i + n <= end; ++i)
    if (std::memcmp(buf + i, text, n) == 0) return true;
  return false;
}

bool Ext_Is(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }

// The zero test of the 74 leading bytes shared by two steps.
bool Zero_Test(const uint8_t* b) {
  // Tests five byte pairs, the highest index being 71, so the caller must have read at least 72
  // bytes; both callers read 74.
  for (int i : {24, 25, 50, 51, 58, 59, 64, 65, 70, 71})
    if (b[i] != 0) return false;
  return true;
}

// 120 (plain TIFF) of a file becomes 113 beside a calibration companion and
// a study file in the parent folder.
Image_Format_Id Tiff_Companion(Image_Format_Id id, const char* folder, const char* name) {
  if (id != F::Tiff) return id;
  if (Is_File(folder, name, ".cal") && Is_File(folder, "../", "study.dat")) return F::Siemens_Us;
  return id;
}

// The file name parts; empty for a stream.
struct Name_Parts {
  char folder[Generic_Name_Max] = "";
  char name[Generic_Name_Max] = "";
  char ext[Generic_Name_Max] = "";
};

// The name tests: the result, or nothing when they do not decide.
std::optional<Image_Format_Id> Name_Tests(Message_Owner window, Source& src,
                                          const Name_Parts& parts) {
  // Shared by the reads below; the largest one here is 20 bytes.
  uint8_t b[32] = {};
  const char* ext = parts.ext;
  // The extension only chooses which signature to try first, and the content must confirm it. A
  // file whose content does not fit its extension falls through to the content tests, so a
  // misnamed image can still be found.
  if (Ext_Is(ext, ".dcm")) {
    if (!src.Open(__LINE__)) return F::None;
    const Image_Format_Id id = src.Probe(F::Dicom_File);
    // Closed before the result is looked at, so the file is not left open on either way out.
    src.Close();
    if (id != F::None) return id;
  } else if (Ext_Is(ext, ".tif")) {
    if (!src.Open(__LINE__)) return F::None;
    const Image_Format_Id id = src.Probe(F::Tiff);
    src.Close();
    if (id != F::None) return Tiff_Companion(id, parts.folder, parts.name);
  } else if (Ext_Is(ext, ".jpg")) {
    if (!src.Open(__LINE__)) return F::None;
    // A .jpg file with fewer than 10 bytes fails here and ends detection with None, rather than
    // going on to the content tests.
    const int ok = src.Read(0, 10, b, __LINE__);
    src.Close();
    if (!ok) return F::None;
    // Three signatures are tried because a .jpg name may also hold a JPEG 2000 stream or file.
    if (Bytes(b, 10, 0, {0xFF, 0xD8, 0xFF})) return F::Jpeg;
    if (Bytes(b, 10, 0, {0xFF, 0x4F, 0xFF, 0x51})) return F::Jpeg_2000_Stream;
    if (Bytes(b, 10, 0, {0, 0, 0, 0x0C}) && At(b, 10, 4, "jP  ")) return F::Jpeg_2000_File;
  } else if (Ext_Is(ext, ".bmp") || Ext_Is(ext, ".gif") || Ext_Is(ext, ".png")) {
    if (!src.Open(__LINE__)) return F::None;
    const int ok = src.Read(0, 8, b, __LINE__);
    src.Close();
    if (!ok) return F::None;
    if (Ext_Is(ext, ".bmp") && At(b, 8, 0, "BM")) return F::Bmp;
    if (Ext_Is(ext, ".gif") && (At(b, 8, 0, "GIF87a") || At(b, 8, 0, "GIF89a"))) return F::Gif;
    if (Ext_Is(ext, ".png") && Bytes(b, 8, 0, {0x89, 0x50, 0x4E, 0x47})) return F::Png;
  } else if (Ext_Is(ext, ".mvl")) {
    if (!src.Open(__LINE__)) return F::None;
    // The read covers bytes 1024 to 1043. A file of exactly 1044 bytes skips this step, but the
    // content tests make the same comparison and accept that size.
    if (src.size() > 1044) {
      if (!src.Read(1024, 20, b, __LINE__)) return F::None;
      if (Bytes(b, 20, 0, {0x52, 0, 0x6F, 0, 0x6F, 0, 0x74, 0})) return F::Mvl_Samsung;
    }
    if (src.size() > 17953) {
      if (!src.Read(0, 1, b, __LINE__)) return F::None;
      // The first byte moves the place of the text in steps of four: 0 gives 17745, 10 gives 17785
      // and 255 gives 18765.
      const int64_t at = 17745 + 4 * static_cast<int64_t>(b[0]);
      if (!src.Read(at, 8, b, __LINE__)) return F::None;
      if (At(b, 8, 0, "Medison", 8)) return F::Mvl_Medison;
    }
    src.Close();
  }
  // Here the evidence lies in a neighbouring file, so ARCHIVE.PAT is opened in place of the input
  // and its version text is checked. The "XA" prefix is case-sensitive, unlike the extensions.
  if (std::strncmp(parts.name, "XA", 2) == 0 && Is_File(parts.folder, "ARCHIVE", ".PAT")) {
    const std::string archive = std::string(parts.folder) + "ARCHIVE.PAT";
    if (!src.Open(__LINE__, archive.c_str())) return F::None;
    const int ok = src.Read(0, 4, b, __LINE__, archive.c_str());
    src.Close();
    if (!ok) return F::None;
    // Length 4 includes the terminator: "1.0" followed by a zero byte matches, "1.05" does not.
    if (At(b, 4, 0, "1.0", 4) || At(b, 4, 0, "2.0", 4)) return F::Optimed_Xa;
  }
  (void)window;
  // No decision. The caller opens the input again, so it does not matter which file was opened
  // last.
  return std::nullopt;
}

// An Analyze 7.5 header without the 'r' its writer should put at byte 38
// (the most common writer today leaves it 0): a header of 348 bytes that
// says so itself, beside an image file of the size its dimensions and bits
// give. Only a file has that companion.
std::optional<Image_Format_Id> Analyze_Without_Mark(Message_Owner window, Source& src, const uint8_t* h,
                                                   int64_t size, const Name_Parts& parts) {
  if (size != 348) return std::nullopt;
  uint8_t voxel_offset[4];
  // Read separately because the caller's header buffer ends at byte 80 and this field starts at
  // 108.
  if (!src.Read(108, 4, voxel_offset, __LINE__)) return std::nullopt;
  struct stat image {};
  const std::string companion = std::string(parts.folder) + parts.name + ".img";
  if (::stat(companion.c_str(), &image) != 0) return std::nullopt;
  // Both byte orders are tried. The header's own length field tells them apart, as it reads 348 in
  // only one of them.
  for (int order : {1, 0}) {
    if (Get_Int(order, h) != 348) continue;
    const int dims = Get_Short(order, h + 40);
    const int bits = Get_Short(order, h + 72);
    // At most 7 dimensions also bounds the loop below: its last short ends at byte 56, well inside
    // the 80-byte header.
    if (dims < 1 || dims > 7 || bits <= 0) continue;
    uint64_t voxels = 1;
    for (int i = 1; i <= dims; ++i) {
      const int n = Get_Short(order, h + 40 + 2 * i);
      // A size of zero or less sets the product to 0, and later factors keep it there. The byte
      // count then becomes 0 and this byte order is rejected.
      voxels = n > 0 ? voxels * static_cast<uint64_t>(n) : 0;
    }
    // Rounds up to whole bytes: 256 x 256 voxels of 16 bits give 131072 bytes, and 10 voxels of 1
    // bit give 17 / 8 = 2.
    const uint64_t bytes = (voxels * static_cast<uint64_t>(bits) + 7) / 8;
    const float offset = Get_Float(order, voxel_offset);
    // The range check comes before the cast because converting a float that does not fit is
    // undefined. NaN fails both comparisons, so it counts as offset 0 too.
    const uint64_t start = offset >= 1.0f && offset < 4.0e9f ? static_cast<uint64_t>(offset) : 0;
    // The size must match exactly, since this stands in for the missing mark. An offset of 352
    // with 131072 image bytes needs a file of 131424.
    if (bytes == 0 || static_cast<uint64_t>(image.st_size) != start + bytes) continue;
    Error_Fct(window, Level_Trace,
              "Analyze header without its 'r' at byte 38 (%d): its image file %s has the size it gives", h[38],
              companion.c_str());
    return order == 1 ? F::Analyze : F::Analyze_Little;
  }
  return std::nullopt;
}

// The content tests, with the source open. Returns the result.
Image_Format_Id Content_Tests(Message_Owner window, Source& src, const Name_Parts& parts) {
  const int64_t size = src.size();
  const bool file = !src.stream();
  // Also ends the empty input and the stream of negative size, before anything is read.
  if (size < 80) return F::Unknown;
  uint8_t h[80];
  if (!src.Read(0, 80, h, __LINE__)) return F::None;
  constexpr size_t H = sizeof(h);

  // Find accepts the text anywhere before the first zero byte, whereas At ties it to one offset.
  if (Find(h, H, "RAW_DATA")) return F::Raw;
  if (Find(h, H, "MATERIALISE_IMAGE_FILE")) return F::Materialise;
  if (At(h, H, 0, "adac01")) {
    Development_Warning(window, " ADAC format is still in development.");
    return F::Adac;
  }
  if (At(h, H, 0, "ATLI")) return F::Atl_I;
  if (Bytes(h, H, 0, {0x89, 0x50, 0x4E, 0x47})) return F::Png;
  if (At(h, H, 0, "BM")) return F::Bmp;
  if (At(h, H, 0, "GIF87a") || At(h, H, 0, "GIF89a")) return F::Gif;
  if (At(h, H, 2, "!IND")) return F::Fonar;
  if (At(h, H, 0, "INTERFILE") || At(h, H, 1, "INTERFILE")) return F::Interfile_3_3;
  if (At(h, H, 0, "9800")) return F::Ge_Ct_9800;
  if (At(h, H, 0, "MRH1")) return F::Philips_Mrh1;
  if (At(h, H, 0, "JUSTFF")) {
    Development_Warning(window, " JUSTFF format is still in development.");
    return F::Philips_Justff;
  }
  // These short texts could turn up by chance, so all three must be present.
  if (Find(h, H, "x:") && Find(h, H, "y:") && Find(h, H, "type:")) return F::Igb;
  if (Find(h, H, "##TITLE")) return F::Bruker;
  if (At(h, H, 0, "KRETZFILE 1.0   ")) return F::Kretz;
  // With another value in byte 3 nothing is decided and the later tests still run.
  if (At(h, H, 4, "lumisys")) {
    if (h[3] == 0xEE) return F::Lumisys;
    if (h[3] == 0x63) return F::Lumisys_Compressed;
  }
  if (At(h, H, 0, "t11 = ") || At(h, H, 0, "dl1 = ") || At(h, H, 0, "ncaara"))
    return F::Elscint_Esteen;
  // A header that starts with 'I' but does not match goes on, which lets a TIFF starting with "II"
  // reach its own test further down.
  if (h[0] == 'I') {
    if (h[1] == 'f' && h[2] == 0) return F::Picker_Iif;
  } else if (h[0] == 0) {
    if (Bytes(h, H, 0, {0, 0, 0, 0, 0x01, 0x30, 0x91, 0x94, 0, 0, 0, 0, 0, 0, 0, 0})) {
      // The same 16 bytes also begin a file that holds no image; it is told apart by its size or,
      // for a file, by the name "header". A stream has only the size to go by.
      if (size == 1050072 || (file && strcasecmp(parts.name, "header") == 0)) return F::Not_Image;
      return F::Camtronics_Xa;
    }
  }
  if (At(h, H, 0, "TABLE:PATIENT\n", 14)) return F::Lead_Optical;
  if (At(h, H, 0, "DIMA") && h[4] == 0x02) return F::Optimed_Xa;
  if (At(h, H, 0, "GEMS PET", 8)) return F::Gems_Pet;
  if (At(h, H, 0, "# AVS field fi")) return F::Avs_Field;
  if (At(h, H, 0, "MATRIX7")) return F::Ecat;
  if (At(h, H, 0, "3DVolume {")) return F::Volume_Text;
  // Answers Unknown at once, so no later test can claim this data.
  if (At(h, H, 0, "NUCM")) return F::Unknown;
  if (At(h, H, 0, "VF") || At(h, H, 0, "FV")) {
    Development_Warning(window, " Thosiba \"VF\" format is still in development.");
    return F::Toshiba_Vf;
  }
  // With the mark present, the first integer must equal the size of the input, so a header
  // followed by other data does not match. If neither byte order fits, the cascade goes on without
  // trying the unmarked variant.
  if (h[38] == 'r') {
    for (int order : {1, 0}) {
      const int32_t extents = Get_Int(order, h + 32);
      const int32_t first = Get_Int(order, h);
      if ((extents == 0 || (extents >= 14336 && extents <= 18432)) &&
          static_cast<int64_t>(first) == size)
        return order == 1 ? F::Analyze : F::Analyze_Little;
    }
  } else if (file) {
    if (const std::optional<Image_Format_Id> id = Analyze_Without_Mark(window, src, h, size, parts)) return *id;
  }
  if (Bytes(h, H, 0, {5, 0, 0, 0}) &&
      (Bytes(h, H, 4, {0x49, 0x06, 0, 0}) || Bytes(h, H, 4, {0xF9, 0x05, 0, 0}))) {
    Development_Warning(window, " pQCT format is still in development.");
    return F::Pqct;
  }
  if (At(h, H, 0, ">>> ")) return F::Spectro_Text;
  if (Bytes(h, H, 0, {0x11, 0, 0, 0}) && At(h, H, 4, "JmVolumeVersion")) return F::Morita_Cbct;
  if (Bytes(h, H, 0, {0xEF, 0xBB, 0xBF}) && At(h, H, 3, "<?xm") && Find(h, H, "<Panorama"))
    return F::Not_Image;
  // A stream has no name to check, so these three bytes are enough for it. A file must also have
  // "_vol_" in its name, and otherwise goes on.
  if (Bytes(h, H, 0, {0x1F, 0x8B, 0x08}) && (!file || std::strstr(parts.name, "_vol_") != nullptr))
    return F::Sirona_Cbct;
  // Byte 12 is a signed offset from 18; only offsets that keep the five
  // bytes inside the header can match.
  if (At(h, H, 18 + static_cast<int64_t>(static_cast<int8_t>(h[12])), "scan_"))
    return F::Lunar_Entries;

  // The length is checked once here for the tests up to the tar one, which read no further than
  // byte 300 themselves.
  if (size < 512) return F::Unknown;
  if (At(h, H, 0, "!STD")) return F::Ge_Pace;
  if (At(h, H, 7, "Sytec")) return F::Ge_Sytec;
  if (At(h, H, 0, "PAPYRUS")) return F::Papyrus_3_0;
  if (Bytes(h, H, 0, {0xCE, 0xFA})) return F::Elscint;
  {
    // None from the probe just means that the reader did not recognise the bytes, so the cascade
    // goes on.
    const Image_Format_Id id = src.Probe(F::Dicom_File);
    if (id != F::None) return id;
  }
  if (!src.Read(0, 80, h, __LINE__)) return F::None;
  if (Bytes(h, H, 0, {0x49, 0x49, 0x2A, 0}) || Bytes(h, H, 0, {0x4D, 0x4D, 0})) {
    const Image_Format_Id id = src.Probe(F::Tiff);
    // The companion check needs a folder and a name, so a stream keeps the plain result.
    if (id != F::None) return file ? Tiff_Companion(id, parts.folder, parts.name) : id;
  }
  if (Bytes(h, H, 0, {0xFF, 0xD8, 0xFF})) return F::Jpeg;
  // One byte longer than what is read, so that a zero can be set behind the 300 bytes.
  uint8_t t[301] = {};
  constexpr size_t T = 300;
  if (Bytes(h, H, 0, {0xFF, 0x4F, 0xFF, 0x51})) {
    if (!src.Read(0, T, t, __LINE__)) return F::None;
    // The start is that of a JPEG 2000 stream; only this text at byte 86 tells the two apart, so
    // it must be tested before the general answer.
    if (At(t, T, 86, "Pegasus Imaging ")) return F::Pegasus;
    return F::Jpeg_2000_Stream;
  }
  if (Bytes(h, H, 0, {0, 0, 0, 0x0C}) && At(h, H, 4, "jP  ")) return F::Jpeg_2000_File;
  if (At(h, H, 0, "IMGF")) return F::Ge_Signa_5;

  if (!src.Read(0, T, t, __LINE__)) return F::None;
  t[T] = 0;
  // Steps through even offsets only. The second text is the first with the bytes of each pair
  // exchanged, as 16-bit swapped data would show it: SI EN ET becomes IS NE TE.
  for (int o = 96; o <= 254; o += 2) {
    if (At(t, T, o, "SIENET")) return F::Sienet;
    if (At(t, T, o, "ISNETE")) return F::Sienet_Swapped;
  }
  if (At(t, T, 0, "HDL1")) {
    const uint8_t c = t[112];
    return (c == 'A' || c == 'I' || c == 'P' || c == 'R') ? F::Hitachi_Mpr : F::Philips_Hdl1;
  }
  if (Find(t, T, "dbrec") && Find(t, T, "rdb  ")) return F::Picker_Iq_Pq;
  // The search for the AR text starts at byte 280, so zeros before that do not end it.
  if (At(t, T, 96, "SIEMENS"))
    return Find(t, T, "SOMATOM AR", 280) ? F::Somatom_Ar : F::Siemens_Vision;
  if (At(t, T, 0, "SIEMENS DATA SET")) return F::Somatom_Plus_4;
  if (At(t, T, 1, "Somatom_SF")) {
    Error_Fct(window, Flag_Error_Report, "You have a \"Somatom SF\" image");
    Error_Fct(window, Flag_Error_Report, "Please contact Kestrovane for more");
    Error_Fct(window, Flag_Error_Report, "information on decoding your image.");
    return F::Unknown;
  }
  if (Find(t, T, "*storage")) return F::Varian;
  if (t[82] == '-' && t[85] == '-' && t[90] == ':' && t[93] == ':' && At(t, T, 112, "TR=") &&
      At(t, T, 120, "TE="))
    return F::Shimadzu_Mr;
  {
    const int32_t a = Get_Int(0, t), b = Get_Int(0, t + 4), c = Get_Int(0, t + 8);
    // There is no text to go by here, so several weak conditions must hold together. Values of
    // 256, 256 and 32 pass if bytes 109 and 18 fit as well.
    if (a >= 17 && a <= 511 && b >= 17 && b <= 511 && c >= 1 && c <= 511 && t[109] == 0x0C &&
        t[18] <= 6)
      return F::Smis;
  }
  if (At(t, T, 257, "ustar  ", 8)) return F::Tar;

  // Overwritten by each read below, so a test may only look at bytes fetched just before it.
  uint8_t w[256];
  // From here on each length check matches the end of the next new read, here 512 + 2. Since these
  // limits only rise, input that is too short can end as Unknown at once, instead of failing in
  // Read and giving None.
  if (size < 514) return F::Unknown;
  if (!src.Read(512, 2, w, __LINE__)) return F::None;
  if (w[0] == 0x80 && w[1] == 0x80) {
    // Goes back to the start of the data, because the two marker bytes alone do not decide.
    if (!src.Read(0, 74, w, __LINE__)) return F::None;
    if (Zero_Test(w)) return F::Shimadzu_Sct;
  }
  if (size < 520) return F::Unknown;
  if (!src.Read(512, 8, w, __LINE__)) return F::None;
  if (At(w, 8, 0, "SOMATOM")) return F::Somatom_Dr;
  if (size < 528) return F::Unknown;
  if (!src.Read(0, 12, w, __LINE__)) return F::None;
  if ((w[8] == 'P' || w[8] == 'p') && (w[9] == 'D' || w[9] == 'd') && w[10] == 0 && w[11] == 0) {
    if (!src.Read(512, 16, w, __LINE__)) return F::None;
    if (w[4] == '-' && w[8] == '-') return F::Toshiba_Pd;
  }
  if (size < 560) return F::Unknown;
  if (!src.Read(512, 48, w, __LINE__)) return F::None;
  {
    bool records = true;
    for (int r = 0; r < 4 && records; ++r) {
      const uint8_t* q = w + 12 * r;
      records = q[0] >= 'A' && q[0] <= 'Z' && q[6] == 0 && (q[7] == 'B' || q[7] == 'F' || q[7] == 'I');
    }
    if (At(w, 48, 0, "IFHLEN") || records) return F::Imatron;
  }
  if (size < 676) return F::Unknown;
  if (!src.Read(664, 12, w, __LINE__)) return F::None;
  if (At(w, 12, 0, "SOMATOM PLUS")) return F::Somatom_Plus;
  if (size < 1044) return F::Unknown;
  if (!src.Read(1024, 20, w, __LINE__)) return F::None;
  // Repeats the .mvl name test for streams and for files with another extension.
  if (Bytes(w, 20, 0, {0x52, 0, 0x6F, 0, 0x6F, 0, 0x74, 0})) return F::Mvl_Samsung;
  if (size < 1492) return F::Unknown;
  if (!src.Read(1490, 2, w, __LINE__)) return F::None;
  if (At(w, 2, 0, "ZZ")) return F::Medison;
  if (size < 1538) return F::Unknown;
  if (!src.Read(1536, 2, w, __LINE__)) return F::None;
  if (w[0] == 0x80 && w[1] == 0x80) {
    if (!src.Read(0, 74, w, __LINE__)) return F::None;
    if (Zero_Test(w)) return F::Shimadzu_Sct;
  }
  if (size < 2568) return F::Unknown;
  if (!src.Read(2560, 8, w, __LINE__)) return F::None;
  // The same text as at byte 512 gives a different id here, because the position is part of the
  // answer.
  if (At(w, 8, 0, "SOMATOM")) return F::Somatom_Dr_2560;
  if (size < 3086) return F::Unknown;
  if (!src.Read(3072, 14, w, __LINE__)) return F::None;
  if (At(w, 14, 0, "STUDY HEAD")) return F::Ge_Signa_3;
  if (size < 3328) return F::Unknown;
  if (!src.Read(3072, 256, w, __LINE__)) return F::None;
  for (int o = 0; o <= 251; ++o)
    if (At(w, 256, o, "IMGF")) return F::Ge_Signa_5;
  if (!src.Read(0, 1, w, __LINE__)) return F::None;
  const int64_t at = 17745 + 4 * static_cast<int64_t>(w[0]);
  // The limit depends on the data: a first byte of 0 needs 17753 bytes, 255 needs 18773.
  if (size < at + 8) return F::Unknown;
  if (!src.Read(at, 8, w, __LINE__)) return F::None;
  if (At(w, 8, 0, "Medison", 8)) return F::Mvl_Medison;
  Error_Fct(window, Level_Trace_1, "--> no known format");
  return F::Unknown;
}

}  // namespace

Image_Format_Id Kest_Image_Format_Get(std::span<const Kest_Reader_Row> table, Message_Owner window,
                                      int stream_size, const char* input) {
  // The input is printed only for a file; the bytes of a stream are not a terminated text and must
  // not go to %s.
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Format_Get(stream:%d,file:%s)", stream_size,
            stream_size == 0 && input != nullptr ? input : "");
  Error_Fct(window, Level_Trace_1, stream_size == 0 ? "--> input is a file" : "--> input is a data stream");
  if (input == nullptr) {
    // A null stream is Unknown, while a null file name ends in None whatever Open returns.
    if (stream_size != 0) return F::Unknown;
    Source none(table, window, 0, "");
    none.Open(__LINE__);
    return F::None;
  }
  Source src(table, window, stream_size, input);
  Name_Parts parts;
  if (!src.stream()) {
    Get_Generic_Name(input, parts.folder, parts.name, parts.ext);
    const std::optional<Image_Format_Id> named = Name_Tests(window, src, parts);
    if (named) return *named;
    // Needed even if the name tests had the file open, because they close it when they do not
    // decide. It also sets the size that the content tests rely on.
    if (!src.Open(__LINE__)) return F::None;
  }
  return Content_Tests(window, src, parts);
}
