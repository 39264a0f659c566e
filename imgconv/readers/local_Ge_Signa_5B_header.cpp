// GE Signa 5B exam, series and image headers: the Signa 5 fields at
// shifted offsets, fewer of them, and series and plane types that replace
// the image type instead of adding to it.
#include "imgconv/core/image_names.h"
#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/ge_signa_rows.h"
#include "support/utilcore/messages.h"

int GE_SIGNA_5B_Header_Exam(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5B_Header_Exam()");
  return Signa_5_Exam(window, b, r, 1);
}

int GE_SIGNA_5B_Header_Serie(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Serie()");
  return Signa_5_Serie(window, b, r, 1);
}

namespace {

int GE_SIGNA_5B_Header_Image_CT(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Image_CT()");
  return Signa_5_Image_CT(window, b, r, 1);
}

int GE_SIGNA_5B_Header_Image_MR(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5B_Header_Image_MR()");
  return Signa_5_Image_MR(window, b, r, 1);
}

}  // namespace

int GE_SIGNA_5B_Header_Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Image()");
  if (Signa_5_Image(window, b, r, 1) == 0) return 0;
  return r->modality == Kest_Image_From_Modality_Str("CT") ? GE_SIGNA_5B_Header_Image_CT(window, b, r)
                                                           : GE_SIGNA_5B_Header_Image_MR(window, b, r);
}
