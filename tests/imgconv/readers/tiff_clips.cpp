/*
 * Builds whole TIFF files in memory, with pixel bytes computed from their place so that a test can
 * predict them. Both builders lay out the pixel block, note each field's offset, describe the
 * block in a directory and hand both to tiff_writer::File. The offsets hold because that function
 * puts the pixels at Pixels_At. Directories are sorted just before writing, since optional and
 * extra entries are appended out of order.
 */
#include "tiff_clips.h"

#include <algorithm>

namespace tiff_clips {

namespace {

using tiff_writer::Directory;
using tiff_writer::Entry;

constexpr uint32_t No_Field = 0xFFFFFFFFu;

// TIFF wants a directory's entries in ascending tag order. The sort is stable, so an extra entry
// repeating a tag stays behind the built-in one and does not replace it.
void Sort(Directory* d) {
  std::stable_sort(d->begin(), d->end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
}

std::string Field_Bytes(uint32_t n, int frame, int field, int plane) {
  std::string bytes(n, '\0');
  for (uint32_t j = 0; j < n; ++j) bytes[j] = static_cast<char>(Clip_Byte(frame, field, plane, j));
  return bytes;
}

// Packs exactly `n` fields of `width` bytes: a short text is filled with NULs, a longer one is cut
// and then has no NUL, a missing one is all zeros, and texts past `n` are dropped.
Entry Texts(uint16_t tag, const std::vector<std::string>& texts, std::size_t n, std::size_t width) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    std::string t = i < texts.size() ? texts[i] : std::string();
    t.resize(width, '\0');
    bytes += t;
  }
  return tiff_writer::Byte_Text(tag, bytes);
}

}  // namespace

// The sum wraps at 256. Frame 1, field 1, plane 0, byte 3 gives 31 + 17 + 3 = 51.
uint8_t Clip_Byte(int frame, int field, int plane, uint32_t j) {
  return static_cast<uint8_t>(frame * 31 + field * 17 + plane * 7 + static_cast<int>(j));
}

// Adds up the fields present before this one, in the order Dsr_File appends them; absent fields
// take no room. With 8-byte fields, all present, the odd field of frame 1 lies at 8 + 16 + 8 = 32.
uint32_t Dsr_Field_Offset(const Dsr_Clip& c, int frame, int field) {
  const Dsr_Frame& f = c.frames[static_cast<std::size_t>(frame)];
  if (!(field == 0 ? f.even : f.odd)) return No_Field;
  const uint32_t size = c.width * c.rows * c.samples;
  uint32_t at = tiff_writer::Pixels_At;
  for (int k = 0; k < frame; ++k) at += size * ((c.frames[k].even ? 1 : 0) + (c.frames[k].odd ? 1 : 0));
  if (field == 1 && f.even) at += size;
  return at;
}

std::string Dsr_File(const Dsr_Clip& c) {
  const uint32_t size = c.width * c.rows * c.samples;
  std::string pixels;
  std::vector<uint32_t> timing;
  for (std::size_t f = 0; f < c.frames.size(); ++f) {
    const Dsr_Frame& fr = c.frames[f];
    if (fr.even) pixels += Field_Bytes(size, static_cast<int>(f), 0, 0);
    if (fr.odd) pixels += Field_Bytes(size, static_cast<int>(f), 1, 0);
    // Six shorts a frame: duration, start, then each field's offset with its low half first,
    // whichever byte order the file has.
    timing.push_back(static_cast<uint16_t>(fr.duration));
    timing.push_back(static_cast<uint16_t>(fr.start));
    for (int field = 0; field < 2; ++field) {
      const uint32_t at = Dsr_Field_Offset(c, static_cast<int>(f), field);
      timing.push_back(at & 0xFFFF);
      timing.push_back(at >> 16);
    }
  }
  using tiff_writer::Long;
  using tiff_writer::Short;
  const uint32_t frames = c.nb_frame != UINT16_MAX ? c.nb_frame : static_cast<uint32_t>(c.frames.size());
  Directory d = {Short(256, {c.width}),   Short(257, {c.rows}), Short(258, std::vector<uint32_t>(c.samples, 8)),
                 Short(259, {1}),         Short(262, {1}),      Long(273, {tiff_writer::Pixels_At}),
                 Short(277, {c.samples}), Short(278, {c.rows}), Long(279, {static_cast<uint32_t>(pixels.size())}),
                 Short(33782, {frames}),  Short(33786, {c.map_type}),
                 tiff_writer::Sub_Directory(33799, c.sub)};
  if (c.application) d.push_back(Short(33781, {1}));
  if (!timing.empty()) d.push_back(Short(33783, timing));
  if (!c.color_map.empty()) d.push_back(tiff_writer::Bytes(33789, c.color_map));
  d.insert(d.end(), c.main_extra.begin(), c.main_extra.end());
  Sort(&d);
  std::string file = tiff_writer::File(c.order, pixels, {d});
  if (file.size() < c.pad) file.resize(c.pad, '\0');
  return file;
}

std::string Deff_File(const Deff_Clip& c) {
  const uint32_t fields = c.interlaced ? 2 : 1;
  const uint32_t planes = c.planar == 2 ? c.samples : 1;
  const uint32_t strip = c.width * c.rows * (c.planar == 2 ? 1 : c.samples);
  std::string pixels;
  std::vector<uint32_t> table;
  for (uint32_t f = 0; f < c.frames; ++f)
    for (uint32_t field = 0; field < fields; ++field)
      for (uint32_t p = 0; p < planes; ++p) {
        // The offset is taken before the strip is appended. Two frames of one 8-byte strip each
        // give the table {8, 8, 16, 8}.
        table.push_back(tiff_writer::Pixels_At + static_cast<uint32_t>(pixels.size()));
        table.push_back(strip);
        pixels += Field_Bytes(strip, static_cast<int>(f), static_cast<int>(field), static_cast<int>(p));
      }
  using tiff_writer::Long;
  using tiff_writer::Short;
  // The main directory describes just the first field of the first frame, whose planes open the
  // pixel block; later strips are listed in the table alone.
  std::vector<uint32_t> first_offsets, first_counts;
  for (uint32_t p = 0; p < planes; ++p) {
    first_offsets.push_back(tiff_writer::Pixels_At + p * strip);
    first_counts.push_back(strip);
  }
  Directory sub = {Long(0x9000, table), Short(0x9101, {c.interlaced ? 1u : 0u})};
  sub.insert(sub.end(), c.sub_extra.begin(), c.sub_extra.end());
  Sort(&sub);
  Directory d = {Short(256, {c.width}),   Short(257, {c.rows}), Short(258, std::vector<uint32_t>(c.samples, 8)),
                 Short(259, {1}),         Short(262, {c.samples >= 3 ? 2u : 1u}), Long(273, first_offsets),
                 Short(277, {c.samples}), Short(278, {c.rows}), Long(279, first_counts),
                 tiff_writer::Sub_Directory(33858, sub)};
  if (c.planar == 2) d.push_back(Short(284, {2}));
  Sort(&d);
  std::string file = tiff_writer::File(c.order, pixels, {d});
  if (file.size() < c.pad) file.resize(c.pad, '\0');
  return file;
}

Entry Deff_Exam_Info(const std::vector<std::string>& texts) { return Texts(0x400A, texts, 7, 64); }

Entry Deff_Machine(uint16_t tag, const std::vector<std::string>& texts) { return Texts(tag, texts, 3, 32); }

}  // namespace tiff_clips
