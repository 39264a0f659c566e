// The frames of the clips that keep all their frames in one TIFF directory
// (DSR and DEFF): where each frame's strips lie in the file, and how a frame
// read as its stored fields becomes the picture.
//
// The strip tables are built once per open handle, on the first pixel read,
// from the private records (tiff_private.h); the frame loop of the image
// reader reads each frame's strips at those offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/utilcore/messages.h"

struct Tiff_Storage;

// [any thread] The per-frame tables of a DEFF clip from its strip table, for
// at most `frames` frames: as many as the table holds whole. 1, or 0 after a
// memory failure (the tables then stay unbuilt). A second call changes
// nothing.
int TIFF_DEFF_New_Strip_Setup(Message_Owner window, int frames, Tiff_Storage* storage);
// [any thread] The per-frame tables of a DSR clip from its frame timing: the
// fields lie back to back in the directory's first strip. Frames past the
// timing get no field. 1, or 0 after a memory failure.
int TIFF_DSR_New_Strip_Setup(Message_Owner window, int frames, Tiff_Storage* storage);

// Field layouts of g2.compression (low four bits); 0x10 marks DSR frames
// whose field strips hold double rows (the grey rows, then as many rows of
// the second plane).
enum Tiff_Field_Layout : uint8_t {
  Tiff_Layout_Picture = 1,     // one picture per frame
  Tiff_Layout_Interlaced = 2,  // two fields, the even one stored first
  Tiff_Layout_Swapped = 3,     // two fields, the odd one stored first
  Tiff_Layout_Odd_Only = 4,    // only the odd-line field stored
  Tiff_Layout_Even_Only = 5,   // only the even-line field stored
  Tiff_Layout_Double_Rows = 0x10,
};

// The layout a DSR frame's field offsets give; `unchanged` when it has none.
uint8_t TIFF_DSR_Frame_Layout(uint32_t even_offset, uint32_t odd_offset, uint8_t unchanged);

// [any thread] Rebuilds a frame read as `rows` lines of `line` bytes by the
// field layout: two stored halves interleaved (2, 3), or each stored line
// doubled (4, 5), giving 2 × rows lines. Other layouts leave it.
void TIFF_Rebuild_Fields(uint8_t layout, std::size_t line, uint32_t rows, std::vector<uint8_t>* frame);

// [any thread] For a frame with one field doubled (layout 4 or 5): each line
// of the missing field below `height` − 1 (odd lines for 5, even lines from 2
// for 4) is re-estimated from its neighbours, one byte a pixel, where both
// are below 200; elsewhere the copy stays.
void TIFF_Estimate_Missing_Lines(uint8_t layout, uint8_t* grey, uint32_t width, uint32_t height);

struct Tiff_Pixels;
struct Kest_Image;

// [any thread] The pixels of a DSR or DEFF clip into the record, frame by
// frame; the strip tables are built. 1 when at least one frame was read (a
// frame that cannot be read stops the loop with its frame error, the frames
// before it stay), 0 otherwise.
int TIFF_Read_Clip(Message_Owner window, Kest_Image* record, Tiff_Storage* storage);

// The pieces both frame loops share. The block of `frames` zeroed frames, or
// NULL after its message: frames (or the work of one, `work_bytes`) larger
// than the file can hold, decoded at any codec's ratio, are refused before
// anything is allocated.
uint8_t* Tiff_Frames_Block(Message_Owner window, const Tiff_Storage& storage, uint64_t frame_bytes, uint64_t frames,
                           uint64_t work_bytes);
void Tiff_Samples_Not_Read(Message_Owner window, const Tiff_Pixels& k);
void Tiff_Frame_Error(Message_Owner window, uint64_t frame, uint64_t frames);
// Gives the record the block when `read` frames were read (1); frees it
// when none was (0).
int Tiff_Frames_Done(Kest_Image* record, uint8_t* data, uint64_t read);

// Copies `rows` rows of `width` pixels decoded from one strip or tile
// (`in_row` bytes apart, `in_x` pixels in) into the frame at row y, pixel x.
// Contiguous samples go as they are; a plane of separate samples goes to its
// sample's place in each pixel.
void Tiff_Place_Rows(const Tiff_Pixels& k, const uint8_t* in, std::size_t in_row, uint32_t rows, uint32_t width,
                     int plane, uint8_t* frame, uint32_t frame_width, uint32_t y, uint32_t x);
