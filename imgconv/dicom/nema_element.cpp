// Bounded element-header reads for the header reader and the probe.
#include "imgconv/dicom/nema_element.h"

bool Nema_Read_Element(Nema_Source& src, int mode, bool fuji, uint32_t limit, Nema_Header* h) {
  *h = Nema_Header{};
  int64_t pos = 0;
  if (!src.Tell(&pos, __LINE__)) return false;
  const uint32_t end = limit != 0 && limit < src.size ? limit : src.size;
  if (pos < 0 || pos + 8 > static_cast<int64_t>(end)) return false;
  return src.Header(mode, fuji, end, &h->group, &h->element, &h->vr, &h->length);
}
