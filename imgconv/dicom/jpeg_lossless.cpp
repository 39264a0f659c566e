// Lossless scans of the program's own JPEG decoder: the shared lossless scan
// decoder (lossless_scan.h) under this decoder's rules and messages. A
// damaged restart interval is searched past (its samples read 0), an
// invalid code fails the decode, the 16 extra bits of the faulty encoders
// after a category-16 difference are read only when the standard reading
// does not end at a marker, and GE scans predict the first sample of a line
// by the sample decoded just before it. The point transform is undone here.
//
// Planes are decoded whole; the encoders' line pieces (72 samples for one
// component, else 289 / ((h + 1)(v + 1)) MDUs) only bound the working
// memory of a line-buffered decoder and change no sample.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "imgconv/dicom/jpeg_state.h"
#include "imgconv/dicom/lossless_scan.h"

namespace jpeg {
namespace {

constexpr ljpeg::Rules Rules = {ljpeg::Restart_Rule::Resync, ljpeg::Cat16_Rule::Scan_End, false, false, false};

class Voice final : public ljpeg::Voice {
 public:
  explicit Voice(State& s) : s_(s) { samples = s.trace >= 2; }

  void Say(ljpeg::Event e, int a, int b, int c, int) override {
    using ljpeg::Event;
    switch (e) {
      case Event::Stopped:
        if (a < 0)
          Warning("pgetc", "Unanticipated end of the stream.");
        else if (a == 0xD9)
          Warning("pgetc", "Unanticipated \"End Of Image\" detected.");
        else if (!(a >= 0xD0 && a <= 0xD7) || b == 0)
          // A restart marker in a scan without restart intervals ends the
          // scan's data as any other marker does: what follows is lost.
          Warning("pgetc", "Unanticipated marker detected. %02x %02x", 0xFF, a & 0xFF);
        return;
      case Event::Bad_Code:
        Warning("DecodeHuffman", "Huffman read error: l=%d code=%d (max=%d) (ml=%d)", a, b, c, a);
        return;
      case Event::Bad_Category:
        Warning("DecodeHuffman", "Huffman read error: DC category %d.", a);
        return;
      case Event::Data_Left:
        Warning("JpegLosslessDecodeScan", "%d bytes of data after the last sample, before marker %02x %02x.", a,
                0xFF, b & 0xFF);
        return;
      case Event::Sample:
        Trace(s_, 2, "JpegLosslessDecodeScan() --> Out=%4d  PX=%4d  Val=%5d\n", a, b, c);
        return;
      case Event::Huffman_Try:
        Trace(s_, 2, "DecodeHuffman() --> CurrentCode=%4d Length=%4d Dhuff->Maxcode=%4d\n", a, b, c);
        return;
      case Event::Huffman_Code:
        Trace(s_, 2, "DecodeHuffman() --> HuffmanDecoded code:%4d  value:%4d\n", a, b);
        return;
      case Event::Not_Whole_Rows:
        Trace(s_, 1, "Resync Interval not an integer multiple of MDU's wide.\n");
        Trace(s_, 1, "Proceeding anyways.\n");
        return;
      case Event::Resync_Counter:
        Warning("ReadResync", "Bad resync counter. No search done.");
        return;
      case Event::Resync_Other:
        Warning("ReadResync", "Non-Resync marker found for resync.");
        Warning("ReadResync", "Trying again.");
        return;
      case Event::Resync_Search:
        Warning("ReadResync", "Anticipated resync not found.");
        Warning("Resync", "Attempting resynchronization.");
        return;
      case Event::Resync_At_End:
        Error(s_, Err_Premature_End, "Resync", "Attempt to resync at end of file,");
        return;
      case Event::Resync_Found:
        Warning("Resync", "Resync successful!");
        Warning("Resync", "ResyncCount: %d  LastKnownResync: %d", a, b);
        return;
      case Event::Cat16_Kept:
        Warning("JpegLosslessDecodeScan", "16 extra bits after each category-16 difference (encoder fault).");
        return;
      default:  // the events of the other rules
        return;
    }
  }

 private:
  State& s_;
};

}  // namespace

void Decode_Lossless_Scan(State& s) {
  Trace(s, 1, "JpegLosslessDecodeScan: predictor mode=%d\n", s.ss);
  ljpeg::Scan sc = ljpeg::Make_Scan(s.data, s.pos, s.length, s.precision, s.al, s.ss, s.restart_interval, s.ns, s.ge);
  sc.mdus_x = s.mcux;
  sc.mdus_y = s.mcuy;
  std::vector<std::vector<uint16_t>> grids(static_cast<std::size_t>(s.ns));
  for (int i = 0; i < s.ns; ++i) {
    const Component& c = s.comp[s.scan_comp[i]];
    ljpeg::Plane& p = sc.plane[i];
    if (s.ns == 1) {
      sc.mdus_x = c.width;
      sc.mdus_y = c.height;
    } else {
      p.h = c.h;
      p.v = c.v;
    }
    p.table = &s.dc[c.dc_table];
  }
  for (int i = 0; i < s.ns; ++i) {
    ljpeg::Plane& p = sc.plane[i];
    p.width = sc.mdus_x * p.h;
    p.height = sc.mdus_y * p.v;
    try {
      grids[static_cast<std::size_t>(i)].assign(std::size_t(p.width) * p.height, 0);
    } catch (const std::bad_alloc&) {
      Error(s, Err_Memory, "MakeIob", "Cannot allocate buffer memory.");
      return;
    }
    p.samples = grids[static_cast<std::size_t>(i)].data();
  }
  Voice voice(s);
  const ljpeg::Result r = ljpeg::Decode(sc, Rules, voice);
  s.pos = r.end;
  if (r.status == ljpeg::Status::Failed) {
    s.error = Err_Huffman;
    return;
  }
  s.error = r.status == ljpeg::Status::Cut_Short ? Err_Premature_End : Err_None;
  // The planes get the samples shifted by the point transform.
  for (int i = 0; i < s.ns; ++i) {
    const ljpeg::Plane& g = sc.plane[i];
    Component& c = s.comp[s.scan_comp[i]];
    const int stride = c.blocks_w * 8;
    const int w = std::min(g.width, stride), h = std::min(g.height, c.blocks_h * 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        c.plane[std::size_t(y) * stride + x] = static_cast<uint16_t>(g.samples[std::size_t(y) * g.width + x] << s.al);
  }
  s.acc = 0;
  s.bits = 0;
  s.stopped = false;
}

}  // namespace jpeg
