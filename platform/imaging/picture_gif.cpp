// GIF through giflib's record interface, from memory: the first image only,
// placed on the logical screen. The whole-file slurp of giflib is not used:
// it sizes every frame from its descriptor before any data is checked.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/picture_decoders.h"

namespace {

// LZW with 12-bit codes: one code stands for at most 4096 pixels.
constexpr uint64_t Pixels_Per_Byte = 4096 * 8 / 12 + 1;

// The read position over the caller's bytes, which are not copied. `pos` never exceeds `size`, so
// the subtraction in On_Read cannot wrap.
struct Gif_Input {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
};

int On_Read(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<Gif_Input*>(gif->UserData);
  // At the end of the data fewer bytes than asked, or none, are handed over; giflib takes the
  // short count as a read error.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n < 0 ? 0 : n), in->size - in->pos);
  std::memcpy(out, in->bytes + in->pos, k);
  in->pos += k;
  return static_cast<int>(k);
}

// Closes the giflib handle on every way out of Picture_Gif.
struct Gif_Closer {
  GifFileType* gif;
  ~Gif_Closer() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

std::string Gif_Error(const GifFileType* gif) {
  const char* text = GifErrorString(gif->Error);
  return text != nullptr ? text : "damaged GIF data";
}

// Rows of an interlaced image come in four passes.
std::vector<int> Row_Order(int height, bool interlaced) {
  // Position is the order in the file, value the row in the image: ten interlaced rows come as 0,
  // 8, 4, 2, 6, 1, 3, 5, 7, 9.
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int start[4] = {0, 4, 2, 1};
  const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// The image just described, onto the screen of *out.
bool Gif_Image(GifFileType* gif, int transparent, Picture* out, std::string* why) {
  const GifImageDesc& d = gif->Image;
  // The image's own colour table goes before the one of the screen.
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr) {
    *why = "the image has no colour table";
    return false;
  }
  // The image has its own size, apart from the screen size checked in Picture_Gif, and it decides
  // how large the line buffer and row list become.
  if (d.Width <= 0 || d.Height <= 0 || d.Width > 65535 || d.Height > 65535) {
    *why = "image size refused";
    return false;
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  for (const int row : Row_Order(d.Height, d.Interlace)) {
    // Rows outside the screen are decoded as well, because the compressed data can only be read in
    // sequence.
    if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) {
      *why = Gif_Error(gif);
      return false;
    }
    // The image may reach over the screen's edges, so each row and each pixel is clipped. Screen
    // pixels it does not cover stay transparent.
    const int64_t y = static_cast<int64_t>(d.Top) + row;
    if (y < 0 || y >= out->height) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int64_t sx = static_cast<int64_t>(d.Left) + x;
      if (sx < 0 || sx >= out->width) continue;
      uint8_t* p = out->rgba.data() + (static_cast<std::size_t>(y) * out->width + static_cast<std::size_t>(sx)) * 4;
      const int index = line[static_cast<std::size_t>(x)];
      // The compressed data can hold indices the table lacks; they become opaque black.
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        // A transparent pixel keeps its table colour and only its alpha is 0.
        p[3] = index == transparent ? 0 : 0xFF;
      } else {
        p[0] = p[1] = p[2] = 0;
        p[3] = 0xFF;
      }
    }
  }
  return true;
}

}  // namespace

bool Picture_Gif(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why) {
  Gif_Input in{bytes, size, 0};
  int error = 0;
  // Declared after `in`, so the handle is closed while the input it points to still exists.
  Gif_Closer file{DGifOpen(&in, &On_Read, &error)};
  GifFileType* gif = file.gif;
  if (gif == nullptr) {
    const char* text = GifErrorString(error);
    *why = text != nullptr ? text : "damaged GIF header";
    return false;
  }
  // A negative size becomes 0, which Picture_Pixels_Allowed refuses, instead of a huge unsigned
  // number.
  if (!Picture_Pixels_Allowed(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                              static_cast<uint64_t>(std::max(gif->SHeight, 0)), size, Pixels_Per_Byte)) {
    *why = "picture size refused";
    return false;
  }
  if (!pixels) {
    out->width = static_cast<uint32_t>(gif->SWidth);
    out->height = static_cast<uint32_t>(gif->SHeight);
    return true;
  }
  if (!Picture_Allocate(out, static_cast<uint32_t>(gif->SWidth), static_cast<uint32_t>(gif->SHeight), why))
    return false;
  // This value is -1 and matches no index, so without a control block every pixel is opaque.
  int transparent = NO_TRANSPARENT_COLOR;
  // Walks the records up to the first image, whose result ends the function. Extensions before it
  // are read through, and an end mark before any image is a failure.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      *why = Gif_Error(gif);
      return false;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      *why = "the file holds no image";
      return false;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) {
        *why = Gif_Error(gif);
        return false;
      }
      return Gif_Image(gif, transparent, out, why);
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
        *why = Gif_Error(gif);
        return false;
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        // A block starts with its length byte, the data follow. The control block stands before
        // the image it describes, so its transparent index is kept until Gif_Image needs it; a
        // later one replaces it.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      // An extension is a chain of blocks that ends with a null `block`. It must be read to its
      // end, or the next record type would be taken from the middle of it.
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
          *why = Gif_Error(gif);
          return false;
        }
    }
  }
}
