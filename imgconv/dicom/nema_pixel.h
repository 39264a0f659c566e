// The pixel side of the DICOM reader: where every frame lies (recorded by
// the group 7FE0 parser during the header read), the pixel-data read that
// gathers, unwraps and decodes the frames, and the photometric conversion
// into the display form.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/parse.h"

// Per-record frame table of formats 21, 22, 23, 25, 28 and 58 (g2.storage).
// The three arrays hold at least `count` entries; owned by the record.
struct Storage_NEMA {
  uint32_t count;
  int32_t* file_offset;   // where the frame's bytes start in the source
  int32_t* image_offset;  // its offset from the start of the pixel data
  int32_t* image_size;    // its bytes
  uint32_t capacity;      // entries allocated in each array
};

// [any thread] The group 7FE0 parser of the header read (parser contract of
// nema_parsers.h). Works on list[0] and the list as a whole.
Kest_Image** NEMA_Parse_7FE0(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                             Kest_Image** list);

// [any thread] A copy of the record's Storage_NEMA (slices × frames entries
// at least), or NULL when it has none or memory failed. The caller owns it
// (NEMA_Free_Header on the record that takes it).
void* NEMA_Copy_Compression(Message_Owner window, const Kest_Image* record);
// [any thread] Frees g2.storage and clears it.
void NEMA_Free_Header(Message_Owner window, Kest_Image* record);

// [any thread] Reads and decodes the pixels of the record into `data`, then
// converts the photometric interpretation. 1 when the pixels were read, 0
// on failure (reported): uncompressed data shorter than the image, colour
// spaces that cannot be converted. A file that ends inside its plain pixels
// answers 0 with `data` holding what it held (zeros after it) and
// Image_Flag_Incomplete set in `flags`.
int NEMA_Read_Image(Message_Owner window, Kest_Image* record);

// [any thread] Reads element (group, element) of the pixel data group from
// a source positioned just after the element's header: `source` 1 is the
// open file descriptor `handle` (left open), any other kind the memory
// stream `path` whose position is slot `handle` of dicomlib's position ring.
// `mode` is the transfer mode byte, `length` the value length (-1 when
// undefined). (7FE0,0000) is passed over, (7FE0,0010) read and decoded into
// the record's `data` from its frame table, other elements are left alone.
// 1 on success, 0 on failure (reported).
int NEMA_Read_7FE0(Message_Owner window, int source, int handle, const char* path, int mode, uint16_t group,
                   uint16_t element, uint16_t vr, int32_t length, Kest_Image* record);

// [any thread] Brings palette (when Flag_Colormap is 0) and YBR_FULL
// pixels into the four-byte "ARGB" form; grey, RGB and ARGB are left alone.
// 1 when the pixels are usable, 0 when the interpretation is not supported
// or the conversion failed (reported).
int Photometric_Convert(Message_Owner window, Kest_Image* record);

// [any thread] Expands a segmented palette (`words` 16-bit words) into
// `table` of `entries` entries (zeroed first). Answers 1, or 0 after a
// warning when the data is faulty (the table built so far stays).
int Photometric_Expand_Segments(Message_Owner window, const uint16_t* words, uint32_t count,
                                uint16_t* table, uint32_t entries);

// [any thread] True for uncompressed 4:2:2 colour (YBR_FULL_422 or
// YBR_PARTIAL_422 with three samples): two samples a pixel are stored.
[[nodiscard]] bool NEMA_Plain_422(const Kest_Image* record);

// Internal to the pixel read, exposed for tests: removes the item wrapping
// of `size` bytes in place (every item's value concatenated, in order) and
// answers the new size. `big` reads the item headers big-endian.
[[nodiscard]] uint32_t NEMA_Unwrap_Items(Message_Owner window, uint8_t* bytes, uint32_t size, bool big);
