// The DEFF sub-directory into a new DEFF record of the handle.
#include <algorithm>
#include <array>
#include <new>

#include "imgconv/readers/tiff_private_read.h"

namespace {

constexpr uint32_t Exam_Info_Bytes = 448;
constexpr uint32_t Machine_Bytes = 96;
constexpr std::size_t Region_Values = 31;
// The record counts strip values and regions in 16 bits.
constexpr std::size_t Max_16 = 0xFFFF;

// `n` texts of `width` bytes each, cut to width - 1 characters.
template <std::size_t N>
void Texts(const std::vector<uint8_t>& data, std::size_t width, std::array<std::string, N>* out) {
  // No size check happens here: data must hold N * width bytes, which Text_Block makes sure of. A
  // NUL ends a text before its cut.
  for (std::size_t i = 0; i < N; ++i) (*out)[i] = Tiff_Private_Text(data.data() + i * width, width, width - 1);
}

// A block of texts of fixed size; any other size ends the sub-directory.
template <std::size_t N>
bool Text_Block(const Tiff_Private_Input& in, const std::vector<uint8_t>& data, uint32_t want, const char* what,
                std::array<std::string, N>* out) {
  if (data.size() != want) {
    in.Error("%s should has %d bytes, should be %d", what, static_cast<int>(data.size()), static_cast<int>(want));
    return false;
  }
  // The width follows from the record's array, so a changed array size changes how the block is
  // split. `want` must stay a multiple of N, or the bytes left over are not read.
  Texts(data, want / N, out);
  return true;
}

// Both parts are taken as unsigned 32-bit values, so 1 over 4 gives 0.25 and a stored -1 counts as
// 4294967295. A zero denominator gives 0 instead of an infinity.
float Ratio(int64_t num, int64_t den) {
  const auto n = static_cast<uint32_t>(num), d = static_cast<uint32_t>(den);
  return d == 0 ? 0.0f : static_cast<float>(n) / static_cast<float>(d);
}

// Tag 0x9002: 31 values a region. Arrays laid out 32 values a region (one
// unused value after each) are read with that stride; any other array with
// 31, so no region reads past the values there.
bool Regions(const Tiff_Private_Input& in, const std::vector<int64_t>& v, DEFF_Record* d) {
  const std::size_t n = std::min(v.size() / Region_Values, Max_16);
  // A region count of 0 counts as not stated, and the array alone then decides. A stated count
  // must match exactly.
  if (d->nb_region != 0 && d->nb_region != n) {
    in.Error("Spatial calibration (Tag:0x9002) bad number of regions");
    return false;
  }
  d->nb_region = static_cast<uint16_t>(n);
  // With 64 values n is 2 and 64 >= 2 * 32, so the stride is 32. With 62 values n is also 2, but
  // the stride is 31.
  const std::size_t stride = v.size() >= n * (Region_Values + 1) ? Region_Values + 1 : Region_Values;
  d->regions.assign(n, DEFF_Region{});
  for (std::size_t i = 0; i < n; ++i) {
    const int64_t* p = v.data() + i * stride;
    auto u = [&](int k) { return static_cast<uint32_t>(p[k]); };
    DEFF_Region& g = d->regions[i];
    g.spatial_format = u(0), g.data_type = u(1), g.flags = u(2);
    g.min_x = u(3), g.min_y = u(4), g.min_z = u(5);
    g.max_x = u(6), g.max_y = u(7), g.max_z = u(8);
    g.ref_pixel_x = u(9), g.ref_pixel_y = u(10), g.ref_pixel_z = u(11);
    g.units_x = u(12), g.units_y = u(13), g.units_z = u(14);
    g.ref_value_x = Ratio(p[15], p[16]), g.ref_value_y = Ratio(p[17], p[18]), g.ref_value_z = Ratio(p[19], p[20]);
    g.delta_x = Ratio(p[21], p[22]), g.delta_y = Ratio(p[23], p[24]), g.delta_z = Ratio(p[25], p[26]);
    // This is a whole-number division done before the store: 7500 gives 7.
    g.transducer_frequency = u(27) / 1000;
    g.pulse_repetition_frequency = u(28);
    g.region_data = Ratio(p[29], p[30]);
  }
  return true;
}

}  // namespace

int TIFF_DEFF_Read_Directory(const Tiff_Private_Input& in, uint32_t at) {
  std::vector<Tiff_Entry> entries;
  // The entries are read before the record is replaced, so an unreadable directory leaves the
  // previous record in place.
  if (!in.Entries(at, &entries)) return 0;
  Tiff_Storage& s = in.storage();
  // The previous record is gone even when the new one cannot be had; the handle then has no DEFF
  // record.
  s.deff.reset(new (std::nothrow) DEFF_Record);
  if (!s.deff) {
    in.Error("No space %s", "for DEFF record");
    return 0;
  }
  DEFF_Record* d = s.deff.get();
  std::vector<uint8_t> data;
  for (const Tiff_Entry& e : entries) {
    switch (e.tag) {
      // These tags take their value from the entry itself. `continue` moves on to the next entry,
      // past the data read below.
      case 0x400C: d->nb_region = in.Short(e); continue;
      case 0x401C: d->version = in.Long(e); continue;
      case 0x401D: d->image_subclass = in.Short(e); continue;
      case 0x401E: d->subclass = in.Long(e); continue;
      case 0x9101: d->interlaced = in.Short(e); continue;
      // Only these tags have their data fetched, so an unknown tag with a bad offset cannot fail
      // the directory.
      case 0x400A: case 0x400E: case 0x401F: case 0x6002: case 0x9000: case 0x9002: break;
      default: continue;
    }
    if (!in.Data(e, &data)) return 0;
    switch (e.tag) {
      case 0x400A:
        if (!Text_Block(in, data, Exam_Info_Bytes, "Exam Information (Tag:0x400A)", &d->exam_info))
          return 0;
        break;
      case 0x400E:
        if (!Text_Block(in, data, Machine_Bytes, "Original Machine (Tag:0x400E)", &d->original_machine))
          return 0;
        break;
      case 0x6002:
        if (!Text_Block(in, data, Machine_Bytes, "Source Machine (Tag:0x6002)", &d->source_machine))
          return 0;
        break;
      case 0x401F: {
        const std::vector<int64_t> v = in.Values(e, data);
        uint32_t* patient[3] = {&d->patient_age, &d->patient_weight, &d->patient_height};
        // A tag with fewer than three values leaves the remaining fields as they were.
        for (std::size_t i = 0; i < v.size() && i < 3; ++i) *patient[i] = static_cast<uint32_t>(v[i]);
        break;
      }
      case 0x9000: {
        const std::vector<int64_t> v = in.Values(e, data);
        // The cut comes before the 16-bit cast: 65536 values would otherwise be counted as 0 while
        // the table held them all.
        const std::size_t n = std::min(v.size(), Max_16);
        d->nb_strip_entry = static_cast<uint16_t>(n);
        d->strip_table.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) d->strip_table[i] = static_cast<uint32_t>(v[i]);
        break;
      }
      case 0x9002:
        if (!Regions(in, in.Values(e, data), d)) return 0;
        break;
      default: break;
    }
  }
  return 1;
}
