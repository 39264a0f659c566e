// JPEG 2000 code streams for the reader tests, written by OpenJPEG.
#include "j2k_writer.h"

#include <cstring>

#include <openjpeg.h>

namespace {

// Encodes one grey image with OpenJPEG into a string in memory. Grey fills the encoder parameters
// and the image, then gives the codec a stream whose three callbacks share one Memory_Out: the
// bytes so far and the write position, kept apart from the size so that the encoder can go back
// and overwrite earlier bytes. The string is complete once opj_end_compress has succeeded.
struct Memory_Out {
  std::string bytes;
  std::size_t at = 0;
};

}  // namespace

namespace j2k_writer {

std::string Grey(const std::vector<int>& values, int w, int h, int precision, bool is_signed) {
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  // Rate 0 in the single layer asks for no truncation, so the samples stay exact.
  p.tcp_rates[0] = 0;
  p.cp_disto_alloc = 1;
  p.numresolution = 2;
  opj_image_cmptparm_t c{};
  c.dx = c.dy = 1;
  c.w = static_cast<OPJ_UINT32>(w);
  c.h = static_cast<OPJ_UINT32>(h);
  c.prec = static_cast<OPJ_UINT32>(precision);
  c.sgnd = is_signed ? 1 : 0;
  opj_image_t* image = opj_image_create(1, &c, OPJ_CLRSPC_GRAY);
  image->x1 = static_cast<OPJ_UINT32>(w);
  image->y1 = static_cast<OPJ_UINT32>(h);
  // The buffer is sized from c.w and c.h, so values may hold at most w * h samples.
  for (std::size_t i = 0; i < values.size(); ++i) image->comps[0].data[i] = values[i];
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  Memory_Out out;
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, [](void* buffer, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
    auto* m = static_cast<Memory_Out*>(user);
    if (m->bytes.size() < m->at + n) m->bytes.resize(m->at + n);
    std::memcpy(m->bytes.data() + m->at, buffer, n);
    m->at += n;
    return n;
  });
  opj_stream_set_skip_function(stream, [](OPJ_OFF_T n, void* user) -> OPJ_OFF_T {
    static_cast<Memory_Out*>(user)->at += static_cast<std::size_t>(n);
    return n;
  });
  opj_stream_set_seek_function(stream, [](OPJ_OFF_T n, void* user) -> OPJ_BOOL {
    static_cast<Memory_Out*>(user)->at = static_cast<std::size_t>(n);
    return OPJ_TRUE;
  });
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out.bytes : std::string();
}

}  // namespace j2k_writer
