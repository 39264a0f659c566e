// Builds small baseline JPEG fixtures with libjpeg-turbo and decodes them
// with it for reference, for the JPEG decoder tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace testkit {

// A smooth test picture with some edges, `components` samples a pixel.
inline std::vector<uint8_t> Jpeg_Picture(int w, int h, int components) {
  std::vector<uint8_t> p(std::size_t(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        p[(std::size_t(y) * w + x) * components + c] =
            static_cast<uint8_t>(((x * (3 + c) + y * (5 - c)) & 0xFF) ^ ((x / 7 + y / 5) % 2 ? 0x20 : 0));
  return p;
}

// Encodes `pixels` (grey or RGB). `h_sampling`/`v_sampling` give the luma
// sampling factors; `restart` the restart interval in MDUs.
inline std::vector<uint8_t> Jpeg_Encode(const std::vector<uint8_t>& pixels, int w, int h, int components,
                                        int quality, int h_sampling = 1, int v_sampling = 1, int restart = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (components == 3) {
    info.comp_info[0].h_samp_factor = h_sampling;
    info.comp_info[0].v_samp_factor = v_sampling;
  }
  info.restart_interval = static_cast<unsigned>(restart);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + std::size_t(info.next_scanline) * w * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// libjpeg-turbo's decode (accurate integer IDCT, chroma replicated rather
// than interpolated): grey or RGB bytes.
inline std::vector<uint8_t> Jpeg_Reference(const std::vector<uint8_t>& stream) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), stream.size());
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = FALSE;
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t row = std::size_t(info.output_width) * info.output_components;
  std::vector<uint8_t> out(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = out.data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

}  // namespace testkit
