/*
 * Reads libtiff tags through typed getters that first check how libtiff will hand the value over.
 * TIFFGetField is variadic and writes through whatever pointers it is given, so a wrong type would
 * corrupt memory without a compiler error. Known settles a tag's Kind, from the fixed list for
 * libtiff's own directory or else from the field definition, and each getter goes on only when
 * that Kind matches its arguments. A mismatch is reported like an absent tag: false or an empty
 * vector.
 */
#include "imgconv/readers/tiff_get.h"

#include <tiffio.h>

#include <optional>

namespace {

// One Kind for each set of output arguments. A new Kind needs a getter whose pointers match it
// exactly.
enum class Kind { U16, U32, U64, Real, Double, Text, U16_Pair, Reals, U64s, Count_U64s };

// The arguments TIFFGetField documents for the tags of libtiff's own
// directory.
std::optional<Kind> Directory_Kind(uint32_t tag) {
  switch (tag) {
    case TIFFTAG_SUBFILETYPE: case TIFFTAG_IMAGEWIDTH: case TIFFTAG_IMAGELENGTH: case TIFFTAG_ROWSPERSTRIP:
    case TIFFTAG_TILEWIDTH: case TIFFTAG_TILELENGTH: case TIFFTAG_TILEDEPTH: case TIFFTAG_IMAGEDEPTH:
      return Kind::U32;
    case TIFFTAG_BITSPERSAMPLE: case TIFFTAG_COMPRESSION: case TIFFTAG_PHOTOMETRIC: case TIFFTAG_THRESHHOLDING:
    case TIFFTAG_FILLORDER: case TIFFTAG_ORIENTATION: case TIFFTAG_SAMPLESPERPIXEL: case TIFFTAG_MINSAMPLEVALUE:
    case TIFFTAG_MAXSAMPLEVALUE: case TIFFTAG_PLANARCONFIG: case TIFFTAG_RESOLUTIONUNIT:
    case TIFFTAG_SAMPLEFORMAT: case TIFFTAG_YCBCRPOSITIONING: case TIFFTAG_NUMBEROFINKS:
      return Kind::U16;
    case TIFFTAG_SMINSAMPLEVALUE: case TIFFTAG_SMAXSAMPLEVALUE:
      return Kind::Double;
    case TIFFTAG_XRESOLUTION: case TIFFTAG_YRESOLUTION: case TIFFTAG_XPOSITION: case TIFFTAG_YPOSITION:
      return Kind::Real;
    case TIFFTAG_PAGENUMBER: case TIFFTAG_HALFTONEHINTS: case TIFFTAG_YCBCRSUBSAMPLING: case TIFFTAG_DOTRANGE:
      return Kind::U16_Pair;
    case TIFFTAG_STRIPOFFSETS: case TIFFTAG_STRIPBYTECOUNTS: case TIFFTAG_TILEOFFSETS:
    case TIFFTAG_TILEBYTECOUNTS:
      return Kind::U64s;
    case TIFFTAG_SUBIFD:
      return Kind::Count_U64s;
    case TIFFTAG_INKNAMES:
      return Kind::Text;
    default:
      return std::nullopt;
  }
}

// The storage of a tag libtiff defines outside its own directory, from
// its field definition.
std::optional<Kind> Field_Kind(const TIFFField* f) {
  const TIFFDataType type = TIFFFieldDataType(f);
  if (type == TIFF_ASCII) return Kind::Text;
  const int size = TIFFFieldSetGetSize(f);
  const int count = TIFFFieldReadCount(f);
  const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT;
  // Such tags take a count argument before the array pointer. TIFF_VARIABLE2 means a 32-bit count,
  // which is what Tiff_Get_U64s passes.
  if (TIFFFieldPassCount(f)) {
    if (count == TIFF_VARIABLE2 && size == 8 && (type == TIFF_LONG8 || type == TIFF_IFD8)) return Kind::Count_U64s;
    return std::nullopt;
  }
  // Size here is that of the value in memory, not in the file: a RATIONAL, 8 bytes in the file,
  // may be handed over as a 4-byte float.
  if (count == 1) {
    if (size == 2) return Kind::U16;
    if (size == 4 && !real) return Kind::U32;
    if (size == 4 && real) return Kind::Real;
    if (size == 8 && type == TIFF_DOUBLE) return Kind::Double;
    if (size == 8 && (type == TIFF_LONG8 || type == TIFF_IFD8)) return Kind::U64;
    return std::nullopt;
  }
  if (count > 1 && size == 4 && real) return Kind::Reals;
  return std::nullopt;
}

bool Known(TIFF* t, uint32_t tag, Kind kind) {
  const TIFFField* f = TIFFFindField(t, tag, TIFF_ANY);
  // Anonymous fields are those libtiff makes up for tags it has no definition for.
  if (f == nullptr || TIFFFieldIsAnonymous(f)) return false;
  // The list has precedence because a definition alone does not settle these tags: two 16-bit
  // values, for instance, get no Kind from Field_Kind.
  const std::optional<Kind> k = Directory_Kind(tag);
  if (k) return *k == kind;
  // An empty result compares unequal to every Kind, so an undecided tag is refused.
  return Field_Kind(f) == kind;
}

}  // namespace

// The && order matters here and in the getters below: TIFFGetField must not see the pointer until
// the Kind is known to match.
bool Tiff_Get_U16(TIFF* t, uint32_t tag, uint16_t* v) { return Known(t, tag, Kind::U16) && TIFFGetField(t, tag, v) == 1; }
bool Tiff_Get_U32(TIFF* t, uint32_t tag, uint32_t* v) { return Known(t, tag, Kind::U32) && TIFFGetField(t, tag, v) == 1; }
bool Tiff_Get_U64(TIFF* t, uint32_t tag, uint64_t* v) { return Known(t, tag, Kind::U64) && TIFFGetField(t, tag, v) == 1; }
bool Tiff_Get_Real(TIFF* t, uint32_t tag, float* v) { return Known(t, tag, Kind::Real) && TIFFGetField(t, tag, v) == 1; }
bool Tiff_Get_Double(TIFF* t, uint32_t tag, double* v) {
  return Known(t, tag, Kind::Double) && TIFFGetField(t, tag, v) == 1;
}

// The text stays in libtiff's storage: the caller must not free it, and must copy it to keep it
// beyond the current directory or the closing of the file.
bool Tiff_Get_Text(TIFF* t, uint32_t tag, const char** v) {
  char* text = nullptr;
  if (!Known(t, tag, Kind::Text) || TIFFGetField(t, tag, &text) != 1 || text == nullptr) return false;
  *v = text;
  return true;
}

bool Tiff_Get_U16_Pair(TIFF* t, uint32_t tag, uint16_t* a, uint16_t* b) {
  return Known(t, tag, Kind::U16_Pair) && TIFFGetField(t, tag, a, b) == 1;
}

std::vector<float> Tiff_Get_Reals(TIFF* t, uint32_t tag) {
  const TIFFField* f = TIFFFindField(t, tag, TIFF_ANY);
  float* values = nullptr;
  if (f == nullptr || !Known(t, tag, Kind::Reals) || TIFFGetField(t, tag, &values) != 1 || values == nullptr)
    return {};
  // The definition's count is above 1 here, as Field_Kind requires for Reals, so it is a real
  // length and not one of libtiff's negative markers.
  return std::vector<float>(values, values + TIFFFieldReadCount(f));
}

std::vector<uint64_t> Tiff_Get_U64s(TIFF* t, uint32_t tag) {
  uint64_t* values = nullptr;
  if (Known(t, tag, Kind::U64s)) {
    const bool tiles = tag == TIFFTAG_TILEOFFSETS || tag == TIFFTAG_TILEBYTECOUNTS;
    // A strip table is given only for a stripped picture and a tile table only for a tiled one, so
    // that the count taken below belongs to the array returned.
    if (tiles != (TIFFIsTiled(t) != 0) || TIFFGetField(t, tag, &values) != 1 || values == nullptr) return {};
    const uint32_t n = tiles ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    return std::vector<uint64_t>(values, values + n);
  }
  if (!Known(t, tag, Kind::Count_U64s)) return {};
  if (tag == TIFFTAG_SUBIFD) {
    // SUBIFD passes its count as 16 bits, unlike the 32-bit count of the other tags of this Kind,
    // so the two calls cannot be merged.
    uint16_t n = 0;
    if (TIFFGetField(t, tag, &n, &values) != 1 || values == nullptr) return {};
    return std::vector<uint64_t>(values, values + n);
  }
  uint32_t n = 0;
  if (TIFFGetField(t, tag, &n, &values) != 1 || values == nullptr) return {};
  return std::vector<uint64_t>(values, values + n);
}
