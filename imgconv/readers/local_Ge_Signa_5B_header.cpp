// GE Signa 5B exam, series and image headers: the Signa 5 fields at
// shifted offsets, fewer of them, and series and plane types that replace
// the image type instead of adding to it.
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

int GE_SIGNA_5B_Header_Image(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in GE_SIGNA_5_Header_Image()");
  return Signa_5_Image_All(window, b, r, 1);
}
