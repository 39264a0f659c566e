// The pixel codecs the library writes itself: gzip members and DEFLATE,
// JPEG / JPEG 2000 marker analysis, lossless JPEG, SPI Huffman and
// Lempel-Ziv, the ISAC, SIENET and PMSCT delta codes, the lossless-RICE
// pyramid and DICOM RLE.
//
// Common rules:
// - Every decoder reads only the bytes it is given and writes only inside
//   the buffer it allocates; a corrupt stream is reported through Error_Fct
//   and answered with a failure, never a crash or a hang.
// - Buffers answered belong to the caller. Those of the lossless JPEG and
//   RLE decoders are pixel memory (support/utilcore/pixel_memory.h) and are
//   released with Pixel_Free, never free(); the others are from the C
//   allocator (free(), or Pixel_Free, which takes both).
// - No decoder keeps state between calls: every call has its own, so any
//   thread may decode while others do. A record must not be shared by two
//   threads at once (kest_image.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/crc32.h"

// ---------------------------------------------------------------- gzip / DEFLATE
// [any thread] Checks the gzip member header (RFC 1952: magic, method 8, and
// the optional extra field, name, comment and header CRC), inflates the
// DEFLATE data (RFC 1951) and verifies the member's CRC-32 and size. Answers
// a new buffer of *count bytes, or NULL when the member is not gzip, is
// truncated or corrupt, or fails its check (after a message). `count` is set
// to 0 by the caller. A member that would inflate to more than `most` bytes
// is refused as it reaches them ("GZIP: output too large."), so a small
// file cannot make the reader take all memory.
uint8_t* Gzip_Read_Member(const uint8_t* data, uint32_t length, int32_t* count, uint32_t most = 0x7FFFFFFF);

// Outcome of a raw inflate.
enum : int {
  Gzip_Inflate_Done = 1,     // the final block was decoded
  Gzip_Inflate_Partial = 0,  // stopped at an error: the bytes before it are answered
};

// [any thread] Inflates raw DEFLATE data. Answers the decoded bytes (*count
// of them) or NULL when none were decoded or memory failed. *status (may be
// NULL) tells whether the data ended properly; *used (may be NULL) gets the
// bytes of input consumed (whole bytes, after the final block).
uint8_t* Gzip_Inflate(const uint8_t* data, uint32_t length, int32_t* count, int* status = nullptr,
                      uint32_t* used = nullptr);

// [any thread] CRC-32 of RFC 1952, continued from `crc` (0 to start): by
// carry-less multiplication where the processor has it, by table otherwise
// (utilcore's, shared with the saved data set's check).
[[nodiscard]] inline uint32_t Gzip_Crc32(uint32_t crc, const uint8_t* data, std::size_t length) {
  return Crc32(crc, data, length);
}
// [any thread] The same by table alone, whatever the processor.
[[nodiscard]] inline uint32_t Gzip_Crc32_Table(uint32_t crc, const uint8_t* data, std::size_t length) {
  return Crc32_Table(crc, data, length);
}

// ---------------------------------------------------------------- JPEG markers
// Kind codes of JPEG_Analyse_Header.
enum : uint8_t {
  JPEG_Kind_Invalid = 0,
  JPEG_Kind_Lossless = 0x81,      // SOF3, 1 or 2 components
  JPEG_Kind_DCT_Grey = 0x82,      // DCT frame, one component
  JPEG_Kind_LS = 0x83,            // 0xFFF0 or 0xFFF7 (SOF55) frame
  JPEG_Kind_J2K = 0x84,           // JPEG 2000 code-stream
  JPEG_Kind_Arithmetic = 0x85,    // arithmetic-coded frame: not supported
  JPEG_Kind_Multi = 0x86,         // DCT with several components, SOF3 with 3 or more
};

// [any thread] Walks the markers of a JPEG or JPEG 2000 stream once,
// validates the segments that matter and fills the record's size and sample
// fields, its comment and (DCT) its lossy flag and ratio. Answers a kind code.
uint8_t JPEG_Analyse_Header(const uint8_t* data, uint32_t length, Kest_Image* image);

// ---------------------------------------------------------------- lossless JPEG
// [any thread] Decodes a lossless (process 14, SOF3, Huffman) stream. Answers
// a new buffer of Nf × X × B × Y bytes in pixel memory (Pixel_Free), B =
// (P + 7) / 8 (16-bit samples in host order; three or four components
// interleaved, 8 bits only), samples the stream does not hold being 0, or
// NULL. The optional outputs get the frame's columns, rows,
// component count and bytes per sample.
uint8_t* JPEG_Lossless_Image(const uint8_t* data, uint32_t length, int* columns = nullptr,
                             int* rows = nullptr, int* components = nullptr, int* bytes = nullptr);

// ---------------------------------------------------------------- SPI
// Storage record of format 60, held in g2.storage.
struct Storage_SPI {
  uint16_t param[3];      // first three values of (1000,0010)
  uint16_t nb_huffman;    // entries of the code table
  uint16_t* Huffman;      // nb_huffman × {difference (signed), length (low byte), code}
};

// [any thread] A copy of the record's Storage_SPI with its own table, or NULL.
Storage_SPI* SPI_Copy_Header(Message_Owner window, const Kest_Image* image);
// [any thread] Frees the Storage_SPI of g2.storage; the caller clears the pointer.
void SPI_Free_Header(Message_Owner window, Kest_Image* image);
// [any thread] Decode format 60 / 61 pixels into `data`. 1, or 0 on failure.
int SPI_Read_Image(Message_Owner window, Kest_Image* image);
int SPI_LZ_Read_Image(Message_Owner window, Kest_Image* image);

// [any thread] The byte decoders behind them. Huffman: `table` has
// `entries` × 3 words; `out` gets `count` pixels (pixels the stream does not
// reach are 0); answers the pixels decoded. Lempel-Ziv: answers 1 when
// `count` pixels were reconstructed into `out` (rows × columns), else 0.
uint32_t SPI_Huffman_Decode(const uint8_t* data, std::size_t size, const uint16_t* table,
                            int entries, uint16_t* out, uint32_t count);
int SPI_LZ_Decode(const uint8_t* data, std::size_t size, int columns, int rows, uint16_t* out);

// ---------------------------------------------------------------- delta codes
// [any thread] Readers of formats 26, 45/46 and 73 (see the byte decoders).
int ISAC_Read_Image(Message_Owner window, Kest_Image* image);
int SIENET_Read_Image(Message_Owner window, Kest_Image* image);
int PMSCT_RLE1_Read_Image(Message_Owner window, Kest_Image* image);

// [any thread] ISAC: fills `count` pixels of `out`; answers the pixels
// written (fewer when the bytes end first, after a warning naming the
// position in a row of `columns`).
uint32_t ISAC_Decode(const uint8_t* data, std::size_t size, uint32_t count, int columns, int16_t* out);
// [any thread] SIENET: answers the pixels written (at most `count`).
uint32_t SIENET_Decode(const uint8_t* data, std::size_t size, uint32_t count, int16_t* out);
// [any thread] PMSCT grey: answers the pixels written (at most `count`).
uint32_t PMSCT_Grey_Decode(const uint8_t* data, std::size_t size, uint32_t count, uint16_t* out);
// [any thread] PMSCT colour: `out` holds count × 3 bytes; answers the bytes
// written. With `ycc` the decoded (Y, Cb, Cr) triples are turned into RGB.
uint32_t PMSCT_Colour_Decode(const uint8_t* data, std::size_t size, uint32_t count, uint8_t* out,
                             bool ycc);

// ---------------------------------------------------------------- RICE
// [any thread] Reader of format 63.
int RICE_Read_Image(Message_Owner window, Kest_Image* image);
// [any thread] Decodes a lossless-RICE stream of width × height values.
// *damaged (may be NULL) is set when the stream was too short. NULL on a
// memory failure or a size of 0.
uint16_t* RICE_Decode(Message_Owner window, const uint8_t* data, std::size_t size, int width, int height,
                      bool* damaged = nullptr);
// The value around prediction p that difference d codes.
[[nodiscard]] uint16_t RICE_Map(uint16_t p, uint16_t d);

// ---------------------------------------------------------------- RLE
// Where the frames of an RLE buffer are, when the pixel reader knows:
// `count` entries of start and size (bytes, inside the buffer).
struct Codec_Frames {
  int count;
  const int32_t* offset;
  const int32_t* size;
};

// [any thread] Decodes the gathered fragments of RLE Lossless pixel data
// (basic offset table, then the frames without their item headers). Takes
// the buffer (freed on every path). `frames` may be NULL (the frames are then
// found from the offset table). Answers frame count × frame size bytes or
// NULL. The samples come out in host order; the record's flags are left as
// its header set them.
uint8_t* NEMA_Decompress_RLE(Message_Owner window, Kest_Image* image, uint8_t* buffer,
                             uint32_t size,
                             const Codec_Frames* frames = nullptr);
// [any thread] Decodes one frame starting at `frame` (`available` bytes) into
// `out` (columns × rows × depth bytes). Answers the bytes consumed, 0 on failure.
uint32_t NEMA_Decompress_RLE_2(Message_Owner window, int mode, uint8_t* out, const uint8_t* frame,
                               int columns, int rows, int depth, uint32_t available);
