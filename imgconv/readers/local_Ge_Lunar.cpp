// GE Lunar densitometry files: coded entries (code, size, data) after a
// 16-byte file header. The entries are listed in the trace; none carries a
// value this reader knows, so the record keeps no pixel counts and the
// dispatcher's resolution check ends the read.
#include <cstdint>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Ge_Lunar_Module[] = "local_Ge_Lunar";
constexpr int Max_Entries = 40;

// Reads one entry at the input's position and traces it. The entry's size,
// or -1 after a message.
int Entry(Reader_Input& input, char tag) {
  const uint64_t at = input.Tell();
  uint8_t head[4];
  if (!input.Read(head, sizeof head)) return -1;
  const uint16_t code = Get_UShort(0, head);
  const uint16_t size = Get_UShort(0, head + 2);
  if (size == 0 && tag == 'b') return 0;
  std::vector<char> data(size);
  if (!input.Read(data.data(), size)) return -1;
  std::string text(data.data(), size);
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  Error_Fct(input.window(), Level_Trace, "[%04x] %c code: %04X, size: %d, data: %s", static_cast<unsigned>(at), tag,
            code, size, text.c_str());
  return size;
}

}  // namespace

int GE_Lunar_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_Lunar_Read_Header", nullptr, 0);
  Reader_Bottom_Up_Axial(r);

  Reader_Input input(window, Ge_Lunar_Module);
  Header_Block head;
  if (!input.Open(r) || !input.Read_Block(16, 0, &head)) return 0;
  const uint64_t base = head.UShort(2);
  const int first = 14 + head.Signed_Byte(12);
  if (!input.Seek(first) || Entry(input, 'a') < 0) return 0;
  if (!input.Seek(static_cast<int64_t>(base) + 80)) return 0;
  for (int i = 0; i < Max_Entries; ++i) {
    const int size = Entry(input, 'b');
    if (size < 0) return 0;
    if (size == 0) break;
  }
  r->pixel_offset = static_cast<uint32_t>(input.Tell());
  return 1;
}
