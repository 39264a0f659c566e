// The entry walk of Kretz 3D ultrasound data: a 16-byte magic followed by
// tagged entries (group, element, 32-bit length, value) up to the end marker
// (FFFF,FFFF). The DICOM reader hands it the value of a private element that
// holds a whole Kretz data set; the Kretz file reader hands it the file's
// bytes. The walk works on bytes in memory: every entry is checked against
// the bytes given before it is read, nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// [any thread] Walks the Kretz data in `data` (`size` bytes, starting with
// the magic "KRETZFILE 1.0   ") into `record`: sizes (volume 0), voxel
// spacing, position, orientation and geometry flags, the pixel offset (the
// file position of the first voxel entry's value: `base` is the file
// position of the magic), bits per voxel, the patient, hospital, series,
// model, date and time texts it knows (only where still empty), the scan
// technique, the compressed-voxel flags and the time between frames (from the
// repetition frequency); every entry it does not use is listed at the dump
// level. Answers 1 on success; 0 after
// its own error line when the data is not Kretz data or ends inside an
// entry; -1 after a memory report. The record's texts are owned by it.
[[nodiscard]] int KretzFile_Read_Header_2(Message_Owner window, Kest_Image* record,
                                          const uint8_t* data, std::size_t size, uint32_t base);

// [any thread] Gives `record` its single ultrasound region (2D tissue, in
// cm, covering the image from its position and spacing). False when the
// region could not be allocated (the caller reports). The region's pulse
// repetition frequency is the one the walk met, when it met one.
[[nodiscard]] bool Kretz_Region(Kest_Image* record);
