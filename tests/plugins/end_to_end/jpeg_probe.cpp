/*
 * Decodes a JPEG file to RGB rows through libjpeg; a fatal decoder error goes through Probe_Exit,
 * which jumps back into Read to release decoder and file and return false with the message.
 */
#include "tests/plugins/end_to_end/jpeg_probe.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg_probe {

namespace {

// base stays the first member: the decoder knows only its address, which Probe_Exit casts back to
// the whole struct.
struct Probe_Error {
  jpeg_error_mgr base;
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

void Probe_Exit(j_common_ptr info) {
  auto* e = reinterpret_cast<Probe_Error*>(info->err);
  (*info->err->format_message)(info, e->text);
  std::longjmp(e->back, 1);
}

}  // namespace

bool Read(const std::string& path, Picture* out, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = "cannot open " + path;
    return false;
  }
  jpeg_decompress_struct info{};
  Probe_Error err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = Probe_Exit;
  // Nothing with a destructor lives between here and the decoder's calls:
  // the jump back skips no clean-up but the decoder's own.
  if (setjmp(err.back) != 0) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    *why = err.text;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  (void)jpeg_read_header(&info, TRUE);
  // Takes effect only if set after the header is read, which picks a default, and before
  // decompression starts.
  info.out_color_space = JCS_RGB;
  (void)jpeg_start_decompress(&info);
  out->width = int(info.output_width);
  out->height = int(info.output_height);
  // The file's own channel count: 1 for a grey picture, though rgb still holds 3 bytes a pixel.
  out->components = info.num_components;
  out->rgb.assign(std::size_t(out->width) * std::size_t(out->height) * 3, 0);
  // Each read advances output_scanline; at width 10, row 2 starts at byte 60.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->rgb.data() + std::size_t(info.output_scanline) * std::size_t(out->width) * 3;
    (void)jpeg_read_scanlines(&info, &row, 1);
  }
  (void)jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return true;
}

}  // namespace jpeg_probe
