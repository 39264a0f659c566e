// The platform decoder of 8-bit DCT JPEG frames: libjpeg-turbo. Grey frames
// stay grey; colour frames come out as R, G, B bytes. JPEG-LS frames go to
// CharLS (nema_jpeg_ls.h) with the same output.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/dicom/nema_jpeg_ls.h"
#include "imgconv/dicom/nema_jpeg_photometric.h"
#include "support/utilcore/pixel_memory.h"

namespace {

struct Jpeg_Error {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void On_Error(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Jpeg_Error*>(info->err)->jump, 1);
}

// Library warnings (corrupt data the library gets past) are not our failures.
void On_Message(j_common_ptr) {}

}  // namespace

uint8_t* JPG_Decode_GDI(Message_Owner, Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes) {
  if (Jpeg_LS_Stream(data, size)) return Jpeg_LS_Decode(image, data, size, bytes);
  jpeg_decompress_struct info;
  Jpeg_Error error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = On_Error;
  error.base.output_message = On_Message;
  // Everything the jump skips is plain data: `out` is volatile so its value
  // survives the jump.
  uint8_t* volatile out = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    Pixel_Free(out);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // The output is allocated from the frame header, which a damaged file can
  // make as large as 65500 x 65500: a frame larger than the record is left to
  // the own decoder, which weighs the frame against its coded data.
  if ((image->res_x != 0 && info.image_width > image->res_x) ||
      (image->res_y != 0 && info.image_height > image->res_y)) {
    codec::Warning("JPEG frame of %ux%u is larger than the header's %ux%u", unsigned(info.image_width),
                   unsigned(info.image_height), unsigned(image->res_x), unsigned(image->res_y));
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // The library fills what a damaged stream leaves out, so a frame as large
  // as a damaged record would be written whole from a few bytes.
  if (!JPEG_Frame_Weighed(uint64_t{info.image_width} * info.image_height * unsigned(info.num_components), size)) {
    codec::Warning("JPEG frame of %ux%u is larger than its %u bytes can describe", unsigned(info.image_width),
                   unsigned(info.image_height), size);
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  const bool grey = info.num_components == 1;
  info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Three components with neither a JFIF nor a transforming Adobe marker are
  // taken as the header says: "RGB" pixel data was coded without the colour
  // transform.
  const char* p = image->g2.pix_photometric;
  if (!grey && p && std::strcmp(p, "RGB") == 0 && !info.saw_JFIF_marker &&
      !(info.saw_Adobe_marker && info.Adobe_transform != 0))
    info.jpeg_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t row = std::size_t(info.output_width) * info.output_components;
  out = static_cast<uint8_t*>(Pixel_Alloc(row * info.output_height));
  if (out == nullptr) {
    jpeg_destroy_decompress(&info);
    codec::Error("Unable to allocate memory for %s", "ima_out");
    return nullptr;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = out + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  const bool cut = error.base.num_warnings != 0;
  jpeg_destroy_decompress(&info);
  if (cut) {
    // A damaged stream decodes "successfully" with grey filling; the own
    // decoder gets its chance and its messages instead.
    Pixel_Free(out);
    return nullptr;
  }
  if (!grey) jpeg_family::Set_Photometric(image, "RGB");
  *bytes = static_cast<uint32_t>(row * info.output_height);
  return out;
}
