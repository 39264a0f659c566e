// Lumisys film digitiser: a 2,048-byte header holding a table of 15 named
// fields whose values lie elsewhere in the header, then the pixels at 2,048.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char lumisys_Module[] = "local_lumisys";
constexpr std::size_t Header_Size = 2048;
constexpr uint64_t Table_First = 144, Table_End = 804, Entry_Size = 44;
constexpr std::size_t Name_Max = 15;
constexpr int Secondary_Capture_SI = 6;

// The field name of an entry: letters and underscores; a NUL followed by a
// letter counts as a blank inside the name.
std::string Entry_Name(const Header_Block& b, uint64_t at) {
  std::string name;
  for (uint64_t i = 0; i < 22 && name.size() < Name_Max; ++i) {
    const uint8_t c = b.Byte(at + i);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || c == '_') {
      name.push_back(static_cast<char>(c));
      continue;
    }
    const uint8_t next = b.Byte(at + i + 1);
    if (c == 0 && i + 1 < 22 && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
      name.push_back(' ');
      continue;
    }
    break;
  }
  return name;
}

bool Key(const std::string& name, const char* key, std::size_t k) {
  return name.size() >= k && name.compare(0, k, key, k) == 0;
}

// What the table has said so far: the most recent value of each type.
struct Lumisys_Work {
  long number = 0;
  std::string text;
  int64_t time = 0;
};

// Applies one entry's name to the record. false after a memory report,
// which ends the table.
bool Apply(const std::string& name, const Lumisys_Work& w, Kest_Image* r) {
  if (Key(name, "n_images", 4)) r->res_z = static_cast<uint16_t>(w.number);
  else if (Key(name, "xdim", 4)) r->res_x = static_cast<uint16_t>(w.number);
  else if (Key(name, "ydim", 4)) r->res_y = static_cast<uint16_t>(w.number);
  else if (Key(name, "bitdepth", 6)) r->g2.pix_size = static_cast<uint16_t>(w.number);
  else if (Key(name, "defwid", 6)) r->g2.window_width = static_cast<int32_t>(w.number);
  else if (Key(name, "deflvl", 6)) r->g2.window_center = static_cast<int32_t>(w.number);
  else if (Key(name, "filename", 8)) {
    std::string text = w.text;
    if (text.size() >= 4 && text[text.size() - 4] == '.') {
      const long number = std::strtol(text.c_str() + text.size() - 3, nullptr, 10);
      text.resize(text.size() - 4);
      if (number != 0) r->g1.image_num = static_cast<int32_t>(number);
    }
    return Reader_Fill_Text(&r->g3.comments[0], text, "ima->g3.comments[0]");
  } else if (Key(name, "file_time", 9)) {
    (void)Make_Kest_Date(&r->g4.sc.date, w.time);
    (void)Make_Kest_Time(&r->g4.sc.time, w.time);
  } else if (Key(name, "source", 4)) return Reader_Fill_Text(&r->g4.sc.model, w.text, "ima->g4.sc.model");
  else if (Key(name, "desc", 4)) return Reader_Fill_Text(&r->g1.study_ID, w.text, "ima->g1.study_ID");
  return true;
}

}  // namespace

int Lumisys_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Lumisys_Read_Header", "SC", 0);
  if (!Reader_Fill_Text(&r->g4.sc.manufacturer, "Lumisys", "ima->g4.sc.manufacturer")) return 0;
  r->g4.sc.conversion = Secondary_Capture_SI;

  Reader_Input input(window, lumisys_Module);
  Header_Block b;
  if (!input.Open(r) || !input.Read_Block(Header_Size, 0, &b)) return 0;
  Reader_List_Title(window, " ------- Lumisys Header ---------");
  Lumisys_Work w;
  for (uint64_t at = Table_First; at < Table_End; at += Entry_Size) {
    const std::string name = Entry_Name(b, at);
    const int32_t length = b.Int(at + 22);
    const int32_t address = b.Int(at + 26);
    const uint16_t type = b.UShort(at + 30);
    // A value must lie inside the header: a length or address beyond it
    // leaves the entry without a value.
    const bool inside = length >= 0 && address >= 0 && b.Has(static_cast<uint64_t>(address), static_cast<uint64_t>(length));
    std::string shown;
    if (inside) {
      Header_Block values(std::vector<uint8_t>(b.data() + address, b.data() + address + length), 1);
      if (type == 0 || type == 4) {
        const std::string text(values.Text(0, static_cast<std::size_t>(length)));
        if (type == 0) w.text = text;
        shown = text;
      } else if (type == 1) {
        w.number = values.UShort(0);
        shown = std::to_string(w.number);
      } else if (type == 2) {
        w.time = values.Int(0);
        if (w.time != 0) {
          const std::time_t t = static_cast<std::time_t>(w.time);
          std::tm parts{};
          char when[64] = "";
          if (localtime_r(&t, &parts) != nullptr) std::strftime(when, sizeof when, "%d %b %Y  %H:%M:%S", &parts);
          shown = when;
        }
      }
    }
    Error_Fct(window, Level_Trace, "[%04X] %15.15s  addr:%04X size:%2d type:%d = %s", static_cast<unsigned>(at),
              name.c_str(), static_cast<unsigned>(address), length, type, shown.c_str());
    Reader_List_Field(window, 16, name.c_str(), "%s", shown.c_str());
    if (!Apply(name, w, r)) break;
  }
  r->pixel_offset = Header_Size;
  return 1;
}
