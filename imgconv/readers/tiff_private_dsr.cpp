// The DSR tags of an image directory and of the DSR sub-directory into the
// handle's DSR record. Each value is cut to the room the record has for it:
// a longer tag never writes past it.
#include <algorithm>
#include <optional>

#include "imgconv/readers/tiff_private_read.h"

namespace {

constexpr std::size_t Patient_Lines = 15;
constexpr std::size_t Patient_Line_Max = 1023;
constexpr std::size_t Frame_Values = 6;

// The values 0 to n - 1, cut to the room `out` has.
template <typename Array>
void Store(const std::vector<int64_t>& values, Array* out) {
  const std::size_t n = std::min(values.size(), out->size());
  for (std::size_t i = 0; i < n; ++i) (*out)[i] = static_cast<typename Array::value_type>(values[i]);
}

// The non-empty pieces of a text between line feeds.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces = Tiff_Private_Lines(text);
  pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
  return pieces;
}

// Six 16-bit values a frame: duration, start, and the even and odd field
// offsets, each built low half first. A tag too short for every frame leaves
// the frames it does not reach without fields.
void Frame_Timing(const Tiff_Private_Input& in, const std::vector<int64_t>& v, DSR_Record* d) {
  d->frame_timing.assign(d->nb_frame, DSR_Frame_Timing{});
  const std::size_t stored = std::min<std::size_t>(d->nb_frame, v.size() / Frame_Values);
  auto half = [&](std::size_t i) { return static_cast<uint32_t>(v[i] & 0xFFFF); };
  for (std::size_t f = 0; f < stored; ++f) {
    const std::size_t at = f * Frame_Values;
    DSR_Frame_Timing& t = d->frame_timing[f];
    t.duration = static_cast<int16_t>(half(at));
    t.start = static_cast<int16_t>(half(at + 1));
    t.even_offset = half(at + 2) | half(at + 3) << 16;
    t.odd_offset = half(at + 4) | half(at + 5) << 16;
  }
  if (stored < d->nb_frame)
    in.Warning("Frame timing (Tag:33783) holds %d frames, should be %d", static_cast<int>(stored),
               static_cast<int>(d->nb_frame));
}

void Patient_Info(const std::string& text, DSR_Record* d) {
  const std::vector<std::string> lines = Tiff_Private_Lines(text);
  const std::size_t n = std::min(lines.size(), Patient_Lines);
  for (std::size_t i = 0; i < n; ++i) d->patient_info[i] = lines[i].substr(0, Patient_Line_Max);
}

// Tag 259: nb_timer slots, filled in order by the non-empty pieces. A slot
// beyond the text's own length could never be filled, so none is made.
bool Timers(const Tiff_Private_Input& in, const std::string& text, DSR_Record* d) {
  const std::size_t slots = std::min<std::size_t>(d->nb_timer, text.size());
  d->timers.assign(slots, std::nullopt);
  const std::vector<std::string> pieces = Pieces(text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i >= slots) {
      in.Error("Timers (Tag:259) hold more than %u texts", d->nb_timer);
      return false;
    }
    d->timers[i] = pieces[i];
  }
  return true;
}

void Angles(const std::vector<int64_t>& v, DSR_Record* d) {
  if (d->nb_frame == 0 || v.empty()) return;
  d->angles.assign(d->nb_frame, 0);
  if (v.size() == 1) {
    std::fill(d->angles.begin(), d->angles.end(), static_cast<int16_t>(v[0]));
    return;
  }
  Store(v, &d->angles);
}

}  // namespace

int TIFF_DSR_Read_Tag(const Tiff_Private_Input& in, const Tiff_Entry& e) {
  DSR_Record* d = in.Dsr();
  if (d == nullptr) return 0;
  std::vector<uint8_t> data;
  switch (e.tag) {
    case 33781: d->application_id = in.Short(e); return 1;
    case 33782:
      d->nb_frame = in.Short(e);
      // Arrays read before keep one entry a frame.
      if (!d->frame_timing.empty()) d->frame_timing.resize(d->nb_frame, DSR_Frame_Timing{});
      if (!d->angles.empty()) d->angles.resize(d->nb_frame, 0);
      return 1;
    case 33783:
      if (!in.Data(e, &data)) return 0;
      Frame_Timing(in, in.Values(e, data), d);
      return 1;
    case 33784: d->screen_format = in.Short(e); return 1;
    case 33786: d->image_map_type = in.Short(e); return 1;
    case 33787:
      if (e.count <= 1) return 1;
      if (!in.Data(e, &data)) return 0;
      d->application_description = Tiff_Private_Text(data.data(), data.size(), e.count - 1);
      return 1;
    case 33789:
      if (!in.Data(e, &data)) return 0;
      d->color_map.fill(0xFF);
      Store(in.Values(e, data), &d->color_map);
      return 1;
    case 33790: d->color_baseline = in.Long(e); return 1;
    case 33791: d->data_type = in.Short(e); return 1;
    case 33799: return TIFF_DSR_Read_Directory(in, in.Long(e));
    default: return 1;
  }
}

int TIFF_DSR_Read_Directory(const Tiff_Private_Input& in, uint32_t at) {
  std::vector<Tiff_Entry> entries;
  if (!in.Entries(at, &entries)) return 0;
  DSR_Record* d = in.Dsr();
  if (d == nullptr) return 0;
  std::vector<uint8_t> data;
  for (const Tiff_Entry& e : entries) {
    if (e.tag < 256 || e.tag > 266) continue;
    if (e.tag == 258) {
      d->nb_timer = in.Long(e);
      continue;
    }
    if (!in.Data(e, &data)) return 0;
    const std::string text = Tiff_Private_Text(data.data(), data.size());
    switch (e.tag) {
      case 256: Patient_Info(text, d); break;
      case 257: Store(in.Values(e, data), &d->patient_stats); break;
      case 259:
        if (!Timers(in, text, d)) return 0;
        break;
      case 260: {
        const std::vector<std::string> pieces = Pieces(text);
        for (std::size_t i = 0; i < pieces.size() && i < d->protocol.size(); ++i) d->protocol[i] = pieces[i];
        break;
      }
      case 261: Store(in.Values(e, data), &d->protocol_numbers); break;
      case 262: Store(in.Values(e, data), &d->color_map); break;
      case 263: d->study_text = text; break;
      case 264: d->measurements = data; break;
      case 265: Angles(in.Values(e, data), d); break;
      case 266: d->calibration = data; break;
      default: break;
    }
  }
  return 1;
}
