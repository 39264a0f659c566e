// utilcore's own picture format: a short text header of key:value tokens,
// then the pixels, bottom row first.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/utilcore/image_file.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* Who = "IGB_Read_Image";
constexpr std::size_t Line_Max = 259;
// The bound also keeps arithmetic on counts in range: two of them multiply to at most 2^60, which
// a long long holds.
constexpr long long Count_Max = 1LL << 30;  // any count above is nonsense

// The zeros in width, height and bytes_per_pixel stand for "not given" and make Read_Header refuse
// the file; slices starts at 1 because a file without z has one plane.
struct Header {
  long long width = 0;
  long long height = 0;
  long long slices = 1;
  int bytes_per_pixel = 0;
  bool z_floats = false;
  std::string refused;  // a pixel type this reader does not take
};

// A decimal count; out-of-range or non-numeric text gives -1.
long long Count(const std::string& v) {
  if (v.empty()) return -1;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(v.c_str(), &end, 10);
  // errno is cleared beforehand because strtoll reports overflow only through it. The test on
  // `end` refuses trailing text, so "12a" gives -1 just as an empty value does.
  if (errno != 0 || end == v.c_str() || *end != '\0' || n < 0 || n > Count_Max) return -1;
  return n;
}

// Unknown keys are passed over, and a repeated x, y or z takes its last value. A refused type is
// remembered rather than reported here, so the rest of the header is still parsed and Read_Header
// gives one message.
void Apply(Header* h, const std::string& key, const std::string& value, long long* lines_left,
           bool* sup_seen) {
  if (key == "x") {
    h->width = Count(value);
  } else if (key == "y") {
    h->height = Count(value);
  } else if (key == "z") {
    h->slices = Count(value);
  } else if (key == "sup") {
    long long n = Count(value);
    if (n > 0) *lines_left += n;
    *sup_seen = true;
  } else if (key == "vect_z") {
    h->z_floats = true;
  } else if (key == "type") {
    // Three letters decide, so "byte" and "char" match by their beginnings. A type not listed here
    // leaves bytes_per_pixel as it was, normally 0, which Read_Header reports as a missing TYPE.
    std::string t = value.substr(0, 3);
    if (t == "byt" || t == "cha") {
      h->bytes_per_pixel = 1;
    } else if (t == "rgb") {
      h->bytes_per_pixel = 4;
    } else if (t == "sho" || t == "lon" || t == "flo" || t == "dou" || t == "com" || t == "d_c") {
      h->refused = value;
    }
  }
}

// One header line, lower-cased before its comment and cut there.
void Parse_Line(std::string line, Header* h, long long* lines_left, bool* sup_seen) {
  std::size_t cut = line.find_first_of("#*");
  if (cut != std::string::npos) line.resize(cut);
  for (char& c : line) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const char* const separators = " ,;\t";
  std::size_t p = 0;
  while (true) {
    p = line.find_first_not_of(separators, p);
    if (p == std::string::npos) return;
    std::size_t e = line.find_first_of(separators, p);
    std::string token = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
    std::size_t colon = token.find(':');
    // In "x:64 y:32 icon z:2" the z is therefore never seen and slices stays 1.
    if (colon == std::string::npos) return;  // a word without ':' ends the line
    Apply(h, token.substr(0, colon), token.substr(colon + 1), lines_left, sup_seen);
    if (e == std::string::npos) return;
    p = e;
  }
}

// Reads the header; answers the offset just after it, or 0 after a report.
std::size_t Read_Header(const std::vector<uint8_t>& f, const char* path, Header* h) {
  // Offset 0 can serve as the failure answer because a header that passes the checks below has
  // consumed at least its x, y and type tokens.
  std::size_t pos = 0;
  long long lines_left = 8;
  bool sup_seen = false;
  bool end = f.empty();
  while (!end) {
    std::string line;
    while (true) {
      // Running out of bytes ends the header, but the line gathered so far is still parsed below.
      // A form feed does the same, and as it has been consumed, `pos` then stands on the first
      // byte of data.
      if (pos >= f.size()) {
        end = true;
        break;
      }
      char c = static_cast<char>(f[pos++]);
      if (c == '\n') break;
      if (c == '\f') {
        end = true;
        break;
      }
      if (c == '\r') continue;
      // Bounds the line when the file is not a picture at all and has no newline for a long way;
      // the 260th character is refused.
      if (line.size() >= Line_Max) {
        image_file::Bad_File(Who, path, "line too long in header");
        return 0;
      }
      line += c;
    }
    Parse_Line(line, h, &lines_left, &sup_seen);
    // Without a sup token the count still falls but never ends the header, which then runs to a
    // form feed or the end of the file.
    if (sup_seen && --lines_left <= 0) end = true;
    else if (!sup_seen) --lines_left;
  }
  // Tested before the missing fields, since a refused type also leaves bytes_per_pixel at 0 and
  // would otherwise be reported as missing.
  if (!h->refused.empty()) {
    std::string what = "unsupported pixel type (" + h->refused.substr(0, 32) + ") in header";
    image_file::Bad_File(Who, path, what.c_str());
    return 0;
  }
  // A malformed width or height arrives here as -1 and gets the same message as an absent one. The
  // slice count is not required to be valid.
  if (h->width <= 0 || h->height <= 0 || h->bytes_per_pixel == 0) {
    image_file::Bad_File(Who, path, "missing X, Y or TYPE in header");
    return 0;
  }
  return pos;
}

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The checks run from header to size to file length, and the pixels are allocated only after all
// have passed. Once Allocate succeeds nothing below can fail, so a failing call leaves the record
// empty and owns nothing.
int IGB_Read_Image(const char* path, IGB_data* image) {
  if (image == nullptr) {
    image_file::Bad_File(Who, path, "no image record");
    return 0;
  }
  *image = IGB_data{};
  std::vector<uint8_t> f;
  if (!image_file::Load(path, Who, &f)) return 0;
  Header h;
  std::size_t pos = Read_Header(f, path, &h);
  if (pos == 0) return 0;
  if (h.width * h.height > static_cast<long long>(Image_Max_Pixels)) {
    char what[96];
    std::snprintf(what, sizeof what, "picture of %lldx%lld pixels is too large", h.width, h.height);
    image_file::Bad_File(Who, path, what);
    return 0;
  }
  // One 4-byte float a slice: vect_z with z:3 passes over 12 bytes. An invalid z, held as -1,
  // skips nothing.
  unsigned long long skip = h.z_floats && h.slices > 0 ? 4ULL * static_cast<unsigned long long>(h.slices) : 0;
  unsigned long long need = static_cast<unsigned long long>(h.width * h.height) *
                            static_cast<unsigned>(h.bytes_per_pixel);
  // The order of the two tests matters because the sizes are unsigned: the second subtraction is
  // reached only when `skip` fits, so it cannot wrap around. A 100x50 rgba picture with 3 slice
  // floats needs 12 + 20000 bytes after the header.
  if (f.size() - pos < skip || f.size() - pos - skip < need) {
    char what[128];
    std::snprintf(what, sizeof what, "file truncated: %lldx%lld pixels need %llu bytes, %zu left",
                  h.width, h.height, need + skip, f.size() - pos);
    image_file::Bad_File(Who, path, what);
    return 0;
  }
  if (!image_file::Allocate(image, h.width, h.height, h.bytes_per_pixel, Who, path)) return 0;
  const uint8_t* src = f.data() + pos + skip;
  std::size_t row_bytes = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bytes_per_pixel);
  std::size_t rows = static_cast<std::size_t>(h.height);
  for (std::size_t r = 0; r < rows; ++r) {
    const uint8_t* in = src + r * row_bytes;
    // Turns the picture over: of three rows, file row 0 lands in memory row 2 and file row 2 in
    // memory row 0.
    uint8_t* out = image->pixels + (rows - 1 - r) * row_bytes;
    if (h.bytes_per_pixel == 1) {
      std::memcpy(out, in, row_bytes);
      continue;
    }
    for (std::size_t i = 0; i < row_bytes; i += 4) {  // red, green, blue, alpha in the file
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
      out[i + 3] = in[i + 3];
    }
  }
  return 1;
}

int IGB_Write_Image(const char* path, const IGB_data* image) {
  constexpr const char* Writer = "IGB_Write_Image";
  // The product is formed in long long, since two int sides could overflow an int before the
  // comparison.
  if (path == nullptr || path[0] == '\0' || image == nullptr || image->pixels == nullptr ||
      image->width <= 0 || image->height <= 0 ||
      (image->bytes_per_pixel != 1 && image->bytes_per_pixel != 4) ||
      static_cast<long long>(image->width) * image->height > static_cast<long long>(Image_Max_Pixels)) {
    image_file::Bad_File(Writer, path, "nothing valid to write");
    return 0;
  }
  std::unique_ptr<std::FILE, File_Closer> out(std::fopen(path, "wb"));
  if (!out) {
    image_file::Bad_File(Writer, path, "Unable to create the file");
    return 0;
  }
  // The form feed is what separates header from pixels. Without it a reader would go on taking
  // pixel bytes as header lines, because no sup token is written.
  bool ok = std::fprintf(out.get(), "x:%d y:%d type:%s\n\f", image->width, image->height,
                         image->bytes_per_pixel == 1 ? "byte" : "rgba") > 0;
  std::size_t row_bytes = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->bytes_per_pixel);
  std::vector<uint8_t> row;
  // A failed allocation only clears `ok`, so control still reaches the common end that closes and
  // removes the file.
  try {
    row.resize(row_bytes);
  } catch (...) {
    ok = false;
  }
  // Runs from the last row in memory to the first, the reverse of the flip in IGB_Read_Image, and
  // swaps red and blue in `row` so that the caller's pixels stay untouched.
  for (int r = image->height - 1; ok && r >= 0; --r) {
    const uint8_t* in = image->pixels + static_cast<std::size_t>(r) * row_bytes;
    if (image->bytes_per_pixel == 1) {
      std::memcpy(row.data(), in, row_bytes);
    } else {
      for (std::size_t i = 0; i < row_bytes; i += 4) {
        row[i] = in[i + 2];
        row[i + 1] = in[i + 1];
        row[i + 2] = in[i];
        row[i + 3] = in[i + 3];
      }
    }
    ok = std::fwrite(row.data(), 1, row_bytes, out.get()) == row_bytes;
  }
  // The file is closed by hand because buffered bytes may reach the disk only now, and a full disk
  // may show only in this result. Releasing it first keeps File_Closer from closing it a second
  // time.
  std::FILE* f = out.release();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::remove(path);  // a half-written picture would read as a broken one
    image_file::Bad_File(Writer, path, "writing the file failed");
    return 0;
  }
  return 1;
}
