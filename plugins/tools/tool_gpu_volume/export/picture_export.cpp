/*
 * Writes a picture to disk in one of four formats. Save checks its arguments, has the writer for
 * the format fill a side file, and renames that file over the final name only when the writer
 * succeeded; otherwise it removes it. The TIFF, PNG and JPEG writers convert one row at a time to
 * RGB bytes, while the GIF writer first reduces the whole picture to a palette and indexes. Each
 * writer closes what it opened before it returns and leaves its reason in the error string.
 */
#include "plugins/tools/tool_gpu_volume/export/picture_export.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace picture_export {

// Compares enum values, not array positions, because the filter index counts from 1: 3 gives JPEG,
// while 0 or 5 falls back to TIFF.
const Format_Entry& Entry(int filter_index) {
  for (const Format_Entry& e : Formats)
    if (int(e.format) == filter_index) return e;
  return Formats[0];
}

namespace {

// One row as red, green, blue bytes.
void Row_Rgb(const std::uint32_t* row, int width, std::uint8_t* out) {
  // The top byte of the word is dropped: 0x00112233 becomes 0x11, 0x22, 0x33.
  for (int x = 0; x < width; ++x) {
    out[3 * x] = std::uint8_t((row[x] >> 16) & 0xFF);
    out[3 * x + 1] = std::uint8_t((row[x] >> 8) & 0xFF);
    out[3 * x + 2] = std::uint8_t(row[x] & 0xFF);
  }
}

bool Tiff(const char* path, const std::uint32_t* pixels, int width, int height, std::string* error) {
  // libtiff reports through handlers that print; the result code says enough.
  TIFFSetErrorHandler(nullptr);
  // Both handlers are global to libtiff, so they stay off for other users of the library in this
  // process.
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path, "w");
  if (tif == nullptr) {
    *error = "cannot open the TIFF file";
    return false;
  }
  // The chain stops at the first tag refused. The strip size comes last because libtiff derives
  // its default from the width, sample count and depth set before it.
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width)) == 1 &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height)) == 1 &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  for (int y = 0; ok && y < height; ++y) {
    Row_Rgb(pixels + std::size_t(y) * width, width, row.data());
    ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
  }
  TIFFClose(tif);
  if (!ok) *error = "cannot write the TIFF file";
  return ok;
}

// libpng does not allow its error handler to return, so this jumps back to the setjmp in Png.
void Png_Error(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void Png_Warning(png_structp, png_const_charp) {}

bool Png(const char* path, const std::uint32_t* pixels, int width, int height, std::string* error) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    *error = "cannot open the PNG file";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Png_Error, Png_Warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Built before setjmp, so a jump out of libpng does not skip its destructor.
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  bool ok = png != nullptr && info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) != 0) {
    ok = false;
  } else if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      Row_Rgb(pixels + std::size_t(y) * width, width, row.data());
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  // fclose stands first so that the file is closed even after a failure; an error while flushing
  // the last bytes also makes the result false.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) *error = "cannot write the PNG file";
  return ok;
}

// mgr has to stay the first member: Jpeg_Exit gets only a pointer to it and casts that back to the
// whole struct to reach jump.
struct Jpeg_Error {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void Jpeg_Exit(j_common_ptr info) { std::longjmp(reinterpret_cast<Jpeg_Error*>(info->err)->jump, 1); }
void Jpeg_Message(j_common_ptr) {}

bool Jpeg(const char* path, const std::uint32_t* pixels, int width, int height, int quality, std::string* error) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    *error = "cannot open the JPEG file";
    return false;
  }
  // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation itself
  // fails.
  jpeg_compress_struct info{};
  Jpeg_Error failure{};
  // Set before jpeg_create_compress, which may already report errors. jpeg_std_error fills in
  // every handler, so the two replacements must follow it.
  info.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = Jpeg_Exit;
  failure.mgr.output_message = Jpeg_Message;
  std::vector<std::uint8_t> row(std::size_t(width) * 3);
  bool ok = true;
  if (setjmp(failure.jump) != 0) {
    ok = false;
  } else {
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and would overwrite the quality tables, so this call
    // belongs between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
      Row_Rgb(pixels + std::size_t(y) * width, width, row.data());
      JSAMPROW rows[1] = {row.data()};
      (void)jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
  }
  jpeg_destroy_compress(&info);
  ok = std::fclose(file) == 0 && ok;
  if (!ok) *error = "cannot write the JPEG file";
  return ok;
}

bool Gif(const char* path, const std::uint32_t* pixels, int width, int height, std::string* error) {
  const std::size_t n = std::size_t(width) * std::size_t(height);
  Palette palette;
  std::vector<std::uint8_t> indexes(n);
  Median_Cut(pixels, n, &palette, indexes.data());
  // A colour map holds a power of two entries.
  int size = 2;
  while (size < palette.count) size *= 2;
  // Entries past palette.count stay black: 5 colours give a map of 8 with 3 unused. Median_Cut
  // returns at most 256, so the size never exceeds what 8-bit indexes reach.
  std::vector<GifColorType> colours(std::size_t(size), GifColorType{0, 0, 0});
  for (int i = 0; i < palette.count; ++i)
    colours[std::size_t(i)] = GifColorType{palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]};
  int code = 0;
  // The false lets giflib overwrite a side file that already exists.
  GifFileType* gif = EGifOpenFileName(path, false, &code);
  if (gif == nullptr) {
    *error = std::string("cannot open the GIF file: ") + GifErrorString(code);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, indexes.data() + std::size_t(y) * width, width) == GIF_OK;
  // Read before EGifCloseFile, which frees gif.
  if (!ok) code = gif->Error;
  // The screen descriptor holds its own copy of the map, so this one can go before the file is
  // closed.
  GifFreeMapObject(map);
  int close_code = 0;
  // Closing is attempted after a failure too, but its code counts only when all writes went well,
  // so the first error is the one reported.
  if (EGifCloseFile(gif, &close_code) != GIF_OK && ok) {
    ok = false;
    code = close_code;
  }
  // A code of 0 here means that GifMakeMapObject failed before giflib recorded an error.
  if (!ok) *error = std::string("cannot write the GIF file: ") + (code != 0 ? GifErrorString(code) : "no colour map");
  return ok;
}

}  // namespace

bool Save(const std::string& path, Format format, const std::uint32_t* pixels, int width, int height, int quality,
          std::string* error) {
  // Stands in for a null error pointer, so the writers can assign the reason without a check.
  std::string ignored;
  if (error == nullptr) error = &ignored;
  if (pixels == nullptr || width <= 0 || height <= 0 || path.empty()) {
    *error = "no picture to save";
    return false;
  }
  // Beside the final name, so the rename stays on one file system.
  const std::string aside = path + ".part";
  bool ok = false;
  switch (format) {
    case Format::Tiff: ok = Tiff(aside.c_str(), pixels, width, height, error); break;
    case Format::Png: ok = Png(aside.c_str(), pixels, width, height, error); break;
    case Format::Jpeg: ok = Jpeg(aside.c_str(), pixels, width, height, quality, error); break;
    case Format::Gif: ok = Gif(aside.c_str(), pixels, width, height, error); break;
  }
  // On POSIX systems rename replaces an existing file in one step, so the old picture stays until
  // the new one is complete.
  if (ok && std::rename(aside.c_str(), path.c_str()) != 0) {
    *error = std::string("cannot rename the file into place: ") + std::strerror(errno);
    ok = false;
  }
  // Also runs when the side file could not be opened, so a failed unlink is ignored.
  if (!ok) (void)::unlink(aside.c_str());
  return ok;
}

}  // namespace picture_export
