// Walk of the "SV10" binary header: every offset is computed in 64 bits and
// compared with the size before the bytes are touched, so stated counts and
// lengths can only shorten the walk, never lead it outside the value.
#include "imgconv/dicom/nema_csa.h"

#include <cstring>

#include "support/utilcore/fields.h"
#include "support/utilcore/strings.h"

namespace {

constexpr uint8_t Magic[8] = {'S', 'V', '1', '0', 0x04, 0x03, 0x02, 0x01};
constexpr std::size_t Tag_Head = 84;
constexpr std::size_t Item_Head = 16;

// The item's text: its bytes up to the first NUL, blanks stripped.
void Keep_Text(char* out, const uint8_t* bytes, std::size_t length) {
  std::size_t n = 0;
  while (n < length && bytes[n] != 0) ++n;
  std::memcpy(out, bytes, n);
  out[n] = '\0';
  Str_Strip_Spaces(out);
}

}  // namespace

Csa_Walk_Result Csa_Header_Walk(const uint8_t* data, std::size_t size,
                                const std::function<void(const Csa_Tag&)>& visit,
                                Csa_Damage* damage) {
  if (data == nullptr || size < 16 || std::memcmp(data, Magic, sizeof Magic) != 0) {
    return Csa_Not_Header;
  }
  const int32_t tags = Get_Int(0, data + 8);
  std::size_t pos = 16;
  Csa_Tag tag;
  for (int32_t t = 0; t < tags && size - pos >= Tag_Head; ++t) {
    std::memset(&tag, 0, sizeof tag);
    std::memcpy(tag.name, data + pos, 64);
    tag.vm = Get_Int(0, data + pos + 64);
    std::memcpy(tag.vr, data + pos + 68, 2);
    const int32_t items = Get_Int(0, data + pos + 76);
    tag.items = items < 0 ? 0 : items;
    pos += Tag_Head;
    for (int32_t i = 0; i < tag.items && size - pos >= Item_Head; ++i) {
      const int32_t stated = Get_Int(0, data + pos);
      if (stated < 0) {
        if (damage != nullptr) *damage = {static_cast<uint32_t>(pos), stated};
        visit(tag);
        return Csa_Damaged;
      }
      std::size_t length = static_cast<std::size_t>(stated);
      const std::size_t room = size - pos - Item_Head;
      if (length > room) length = room;
      if (i < Csa_Values_Max && length >= 1 && length <= static_cast<std::size_t>(Csa_Text_Max)) {
        Keep_Text(tag.value[i], data + pos + Item_Head, length);
        tag.values = i + 1;
      }
      tag.walked = i + 1;
      const std::size_t step = Item_Head + ((length + 3) & ~static_cast<std::size_t>(3));
      pos = step > size - pos ? size : pos + step;
    }
    visit(tag);
  }
  return Csa_Complete;
}
