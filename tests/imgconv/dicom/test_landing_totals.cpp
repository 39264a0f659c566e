// Which plain pixels the DICOM read measures as they land: only those the
// record keeps byte for byte, since the totals are taken as the measure of
// the final pixels. A wrong choice here shows only as a wrong range, so
// the choice itself is checked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_landing_totals.h"

namespace {

struct Record_Deleter {
  void operator()(Kest_Image* r) const { Kest_Image_Header_Free(nullptr, r); }
};
using Landing_Totals_Record = std::unique_ptr<Kest_Image, Record_Deleter>;

// 4 x 4 little-endian grey words, as a plain CT slice is.
Landing_Totals_Record Plain_Words() {
  // Each case starts from this record, so it has to pass the choice unchanged: one wrong field
  // here would turn the measured cases false and hide what the others test.
  Landing_Totals_Record r(Kest_Image_Header_New(nullptr));
  r->res_x = r->res_y = 4;
  r->res_z = r->res_t = 1;
  r->g2.pix_type = 4;
  r->g2.pix_store = r->g2.pix_size = 16;
  r->g2.pix_high_bit = 15;
  r->g2.pix_samples = 1;
  r->g2.pix_fill = Kest_No_Fill;
  r->g2.pix_photometric = strdup("MONOCHROME2");
  return r;
}

// The old text goes to free, so the field must hold memory from strdup or malloc, as Plain_Words
// gives it, and not a literal.
void Landing_Totals_Photometric(Kest_Image* r, const char* text) {
  std::free(r->g2.pix_photometric);
  r->g2.pix_photometric = strdup(text);
}

TEST(Landing_Totals, OnlyBytesKeptAsReadAreMeasured) {
  // The change is made to the record, while pieces and lead go straight to the Nema_Landing_Totals
  // constructor. The member order matters, since the rows are filled by position.
  struct Case {
    const char* why;
    std::function<void(Kest_Image*)> change;
    uint32_t pieces = 1;
    int32_t lead = 0;
    bool measured;
  };
  // A row departs from the plain record in one respect only, so a wrong answer points at its
  // cause. The row for bytes sets four fields because they describe one layout together: 8 bits
  // stored, highest bit 7.
  const Case cases[] = {
      {"little-endian words", [](Kest_Image*) {}, 1, 0, true},
      {"MONOCHROME1 (shown inverted, stored as read)", [](Kest_Image* r) { Landing_Totals_Photometric(r, "MONOCHROME1"); }, 1, 0, true},
      {"bytes", [](Kest_Image* r) { r->g2.pix_type = 2, r->g2.pix_store = r->g2.pix_size = 8, r->g2.pix_high_bit = 7; }, 1, 0, true},
      {"big-endian: swapped after the read", [](Kest_Image* r) { r->NEMA_transfert |= 1; }, 1, 0, false},
      {"a swapped layout", [](Kest_Image* r) { r->g2.pix_swap = 1; }, 1, 0, false},
      {"12 bits packed: unpacked after the read", [](Kest_Image* r) { r->g2.pix_store = 12; }, 1, 0, false},
      {"a gap before every frame", [](Kest_Image* r) { r->ima_offset = 8; }, 1, 0, false},
      {"three samples", [](Kest_Image* r) { r->g2.pix_samples = 3; }, 1, 0, false},
      {"palette indices: converted", [](Kest_Image* r) { Landing_Totals_Photometric(r, "PALETTE COLOR"); }, 1, 0, false},
      {"floats", [](Kest_Image* r) { r->g2.pix_type = 0x1C, r->g2.pix_store = 32; }, 1, 0, false},
      {"several pieces", [](Kest_Image*) {}, 2, 0, false},
      {"bytes before the image: dropped", [](Kest_Image*) {}, 1, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Landing_Totals_Record r = Plain_Words();
    c.change(r.get());
    // Asked before any bytes land, so this checks the choice made at construction alone.
    EXPECT_EQ(Nema_Landing_Totals(r.get(), c.pieces, c.lead).Active(), c.measured);
  }
}

TEST(Landing_Totals, AValueCutBetweenPartsStopsTheMeasure) {
  Landing_Totals_Record r = Plain_Words();
  const std::vector<uint8_t> bytes(32, 7);
  // The 4 x 4 words take 32 bytes. Two parts of 16 bytes hold 8 whole words each and follow on
  // without a gap, so the measure goes on.
  Nema_Landing_Totals whole(r.get(), 1, 0);
  whole.Landed(bytes.data(), 0, 16);
  whole.Landed(bytes.data() + 16, 16, 16);
  EXPECT_TRUE(whole.Active());
  Nema_Landing_Totals cut(r.get(), 1, 0);
  // 3 bytes are one word and half of the next.
  cut.Landed(bytes.data(), 0, 3);
  EXPECT_FALSE(cut.Active());
  Nema_Landing_Totals skipped(r.get(), 1, 0);
  // These are whole words, but they land at offset 16 with nothing landed before them, so the
  // totals would miss the first 8 words.
  skipped.Landed(bytes.data() + 16, 16, 16);
  EXPECT_FALSE(skipped.Active());
}

}  // namespace
