// MVL 3D ultrasound files of the Samsung kind: a compound document
// (structured storage, 512-byte sectors, a mini stream of 64-byte pieces for
// streams under 4,096 bytes). Its streams are labels: the voxels "Data",
// further volumes "VolumeCine" and four characters, and small numbers
// ("nVolumeWidth", "dVoxelSize" ...). One record per volume; the raw reader
// reads each volume's voxels from the file offset of its stream.
//
// The document is walked by its allocation tables, every sector number and
// chain checked against the file: a sector outside the file, a chain longer
// than the file has sectors (a loop) or shorter than its stream, and a
// directory entry whose stream does not fit end the read with an error line.
// A volume stream must lie in consecutive sectors, since its voxels are read
// as one block; one that does not is refused rather than read from the
// wrong sectors.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/kretz_walk.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char MVL_Samsung_Module[] = "local_MVL_Samsung";
constexpr uint64_t Sector = 512;
constexpr uint64_t Piece = 64;
constexpr uint32_t Mini_Cutoff = 4096;
constexpr uint32_t End_Of_Chain = 0xFFFFFFFE;
constexpr double Degrees = 57.2957763671875;
constexpr int Label_Width = 32;

// Said once per run of the program, like the warning it stands for.
std::atomic<bool> Problem_Said{false};

struct Label {
  uint32_t position;  // file offset of the directory entry
  std::string name;
  int32_t size;
  uint32_t start;     // first sector (large streams) or first mini piece
  uint8_t type;
};

// What one read walks: the file's sectors and the tables that chain them.
struct Document {
  Document(Message_Owner w, Reader_Input& in) : window(w), input(in) {}

  Message_Owner window;
  Reader_Input& input;
  uint64_t sectors = 0;  // sectors that start inside the file after the header
  std::vector<uint32_t> fat, mini_fat;
  std::vector<uint64_t> mini_sectors;  // file offsets of the mini stream's sectors
  uint64_t mini_size = 0;

  void Error(const char* what, uint32_t value) const {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " MVL file: %s " STYLE_BLUE "%u" STYLE_BLACK " (%s)", what,
              value, input.name());
  }

  [[nodiscard]] static uint64_t Offset(uint32_t sector) { return (uint64_t{sector} + 1) * Sector; }

  [[nodiscard]] bool Read_Sector(uint32_t s, Header_Block* out) {
    return input.Seek(static_cast<int64_t>(Offset(s))) && input.Read_Block(Sector, 0, out);
  }

  // The sectors of the chain from `start` in `table`, each a sector of the
  // file; at most `limit` of them (more is a loop).
  [[nodiscard]] bool Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t limit,
                           std::vector<uint32_t>* out) const {
    out->clear();
    for (uint32_t s = start; s != End_Of_Chain;) {
      if (s >= table.size() || s >= sectors) {
        Error("sector number outside the file:", s);
        return false;
      }
      if (out->size() >= limit) {
        Error("sector chain loops or runs past the file, at sector", s);
        return false;
      }
      out->push_back(s);
      s = table[s];
    }
    return true;
  }
};

bool Valid_Name(const uint8_t* e, std::string* name) {
  const auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(e[0])) return false;
  name->clear();
  bool ended = false;
  for (int i = 0; i < 32; ++i) {
    const uint8_t lo = e[2 * i], hi = e[2 * i + 1];
    if (hi != 0 || !(letter(lo) || (lo >= '0' && lo <= '9') || lo == ' ' || lo == 0)) return false;
    if (lo == 0) ended = true;
    if (!ended && i < 31) name->push_back(static_cast<char>(lo));
  }
  return true;
}

// The allocation table: its sectors named by the header and the chain of
// further table-list sectors.
bool Load_Tables(Document& d, const Header_Block& h) {
  const uint32_t fat_count = h.UInt(0x2C), list_next = h.UInt(0x44), list_count = h.UInt(0x48);
  if (fat_count > d.sectors) {
    d.Error("allocation table larger than the file, sectors:", fat_count);
    return false;
  }
  std::vector<uint32_t> fat_sectors;
  for (uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(h.UInt(0x4C + 4 * i));
  uint32_t next = list_next;
  for (uint32_t n = 0; fat_sectors.size() < fat_count; ++n) {
    if (n >= list_count || n >= d.sectors || next >= d.sectors) {
      d.Error("allocation table list ends early, at sector", next);
      return false;
    }
    Header_Block b;
    if (!d.Read_Sector(next, &b)) return false;
    for (uint32_t i = 0; i < 127 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(b.UInt(4 * i));
    next = b.UInt(508);
  }
  d.fat.reserve(std::size_t{fat_count} * 128);
  for (uint32_t s : fat_sectors) {
    Header_Block b;
    if (s >= d.sectors) {
      d.Error("allocation table sector outside the file:", s);
      return false;
    }
    if (!d.Read_Sector(s, &b)) return false;
    for (uint32_t i = 0; i < 128; ++i) d.fat.push_back(b.UInt(4 * i));
  }
  return true;
}

// The directory in chain order, one label per entry with a valid name.
bool Load_Labels(Document& d, const Header_Block& h, std::vector<Label>* labels) {
  std::vector<uint32_t> chain;
  if (!d.Chain(d.fat, h.UInt(0x30), d.sectors, &chain)) return false;
  for (uint32_t s : chain) {
    Header_Block b;
    if (!d.Read_Sector(s, &b)) return false;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint8_t* e = b.At(128 * k, 128);
      const uint8_t type = e[66];
      std::string name;
      if (type == 0) continue;
      if (!Valid_Name(e, &name)) {
        Error_Fct(d.window, Level_Trace_1, "************* Empty String **************");
        continue;
      }
      if (type != 1 && type != 2 && type != 5) continue;
      labels->push_back({static_cast<uint32_t>(Document::Offset(s) + 128 * k), name,
                         b.Int(128 * k + 120), b.UInt(128 * k + 116), type});
    }
  }
  return true;
}

// The mini stream (the root entry's stream) and its allocation table.
bool Load_Mini_Stream(Document& d, const Header_Block& h, const std::vector<Label>& labels) {
  const Label* root = nullptr;
  for (const Label& l : labels)
    if (l.type == 5) { root = &l; break; }
  if (root == nullptr || root->size <= 0) return true;  // no small streams
  std::vector<uint32_t> chain;
  if (!d.Chain(d.fat, root->start, d.sectors, &chain)) return false;
  if (uint64_t(root->size) > chain.size() * Sector) {
    d.Error("mini stream longer than its sectors, bytes:", uint32_t(root->size));
    return false;
  }
  d.mini_size = uint64_t(root->size);
  for (uint32_t s : chain) d.mini_sectors.push_back(Document::Offset(s));
  if (!d.Chain(d.fat, h.UInt(0x3C), d.sectors, &chain)) return false;
  for (uint32_t s : chain) {
    Header_Block b;
    if (!d.Read_Sector(s, &b)) return false;
    for (uint32_t i = 0; i < 128; ++i) d.mini_fat.push_back(b.UInt(4 * i));
  }
  return true;
}

// The bytes of a small stream, piece by piece along its mini chain. Empty
// (after the once-a-run warning) when the chain leaves the mini stream.
bool Small_Value(Document& d, const Label& l, std::vector<uint8_t>* value) {
  const uint64_t pieces = (d.mini_size + Piece - 1) / Piece;
  std::vector<uint32_t> chain;
  const uint64_t need = (uint64_t(l.size) + Piece - 1) / Piece;
  bool ok = l.start < pieces;
  for (uint32_t p = l.start; ok && chain.size() < need; p = d.mini_fat[p]) {
    ok = p < pieces && p < d.mini_fat.size();
    if (ok) chain.push_back(p);
  }
  if (!ok) {
    if (!Problem_Said.exchange(true))
      Error_Fct(d.window, Flag_Error_Warning, "    " STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Problem reading MVL file");
    return false;
  }
  value->resize(std::size_t(l.size));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const uint64_t at = d.mini_sectors[chain[i] / 8] + (chain[i] % 8) * Piece;
    const std::size_t n = std::min<std::size_t>(Piece, value->size() - i * Piece);
    if (!d.input.Seek(static_cast<int64_t>(at)) || !d.input.Read(value->data() + i * Piece, n)) return false;
  }
  return true;
}

// A volume stream: its sectors must follow each other from its first one.
bool Consecutive(const Document& d, const Label& l) {
  std::vector<uint32_t> chain;
  const uint64_t need = (uint64_t(uint32_t(l.size)) + Sector - 1) / Sector;
  if (!d.Chain(d.fat, l.start, d.sectors, &chain)) return false;
  if (chain.size() < need) {
    d.Error("volume stream ends before its size, sectors:", uint32_t(chain.size()));
    return false;
  }
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (chain[i] != l.start + i) {
      Error_Fct(d.window, Flag_Error_Error,
                "    " STYLE_ERROR " MVL volume " STYLE_BLUE "%s" STYLE_BLACK " is not stored in consecutive sectors (%s)",
                l.name.c_str(), d.input.name());
      return false;
    }
  return true;
}

// The labels' effects on the first record; the volumes are only noted
// (their records are made once the first record is complete).
struct Effects {
  int64_t index = 0;  // set by "nIndex"
  int counter = 0;  // volumes so far
  std::vector<int64_t> offsets;  // pixel offset per volume position (-1 unset)
  bool cine = false;

  void Offset(int position, int64_t offset) {
    if (offsets.size() <= std::size_t(position)) offsets.resize(std::size_t(position) + 1, -1);
    offsets[std::size_t(position)] = offset;
  }
};

int32_t Int_Of(const std::vector<uint8_t>& v) {
  return v.size() >= 4 ? int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24)
                       : 0;
}

double Double_Of(const std::vector<uint8_t>& v) {
  double d = 0;
  if (v.size() >= 8) std::memcpy(&d, v.data(), 8);  // the machine is little-endian, like the file
  return std::isfinite(d) ? d : 0;
}

void Apply(Kest_Image* r, Effects& f, const Label& l, const std::vector<uint8_t>& v) {
  const std::string& n = l.name;
  const int32_t i = Int_Of(v);
  const double d = Double_Of(v);
  if (n == "nIndex") {
    f.index = int64_t{i} + 1;
  } else if (n == "nVolumeWidth" && f.index == 1) {
    r->res_x = Reader_Count(i);
  } else if (n == "nVolumeHeight" && f.index == 1) {
    r->res_y = Reader_Count(i);
  } else if (n == "nVolumeDepth" && f.index == 1) {
    r->res_z = Reader_Count(i);
    if (Util_Progress_Start != nullptr) Util_Progress_Start(5 * r->res_z);
  } else if (n == "dVoxelSize" && r->g1.dim.x == Kest_Unset) {
    const auto mm = static_cast<float>(d * 1000);
    r->g1.dim = Vector_4(mm, mm, mm, r->g1.dim.w);
  } else if (n == "dMotorSwingAngle" && d != 0 && r->g1.org.z == 0) {
    r->g1.flip = 0x6548;  // a fan
    r->g1.org.z = static_cast<float>(90 - d * Degrees * 0.5);
    if (r->res_z > 1) r->g1.dim.z = static_cast<float>(d * Degrees / (r->res_z - 1));
  } else if (n == "dProbeViewAngle" && (r->g1.flip & 0x8) != 0 && d != 0 && r->g1.org.y == 0) {
    r->g1.org.y = static_cast<float>(d * Degrees * 0.5 + 90);
    if (r->res_y > 1) r->g1.dim.y = static_cast<float>(-d * Degrees / (r->res_y - 1));
  } else if (n == "dImagescanOffset" && d / 10 != 0 && r->g1.org.x == 0) {
    r->g1.org.x = static_cast<float>(d / 10);
  } else if (n == "dZOffset" && (r->g1.flip & 0x8) != 0 && d / 10 != 0 && r->g1.origin_v == 0) {
    r->g1.org.x += static_cast<float>(d / 10);
    r->g1.origin_v = static_cast<float>(-d / 10);
  }
}

void List_Label(Message_Owner window, const Label& l, const std::vector<uint8_t>& v) {
  char head[96];
  std::snprintf(head, sizeof head, "%04x %04x %-*s", l.position >> 16, l.position & 0xFFFF, Label_Width,
                l.name.c_str());
  if (l.size >= int32_t(Mini_Cutoff)) {
    Reader_List(window, "%s** Skip data ******** (size=%08X) ********", head, uint32_t(l.size));
  } else if (l.size == 0 || v.empty()) {
    Reader_List(window, "%s   ---", head);
  } else if (v.size() == 1) {
    Reader_List(window, "%s = %02X", head, v[0]);
  } else if (v.size() == 4) {
    if (l.name[0] == 'n') Reader_List(window, "%s = %d", head, Int_Of(v));
    else Reader_List(window, "%s = 0X%04X", head, uint32_t(Int_Of(v)));
  } else if (v.size() == 8 && l.name[0] == 'd') {
    Reader_List(window, "%s = %10.4g", head, Double_Of(v));
  } else {
    std::string hex;
    char two[4];
    for (std::size_t k = 0; k < v.size() && k < 16; ++k) {
      std::snprintf(two, sizeof two, "%02X", v[k]);
      hex += two;
    }
    Reader_List(window, "%s (%zu bytes) %s%s", head, v.size(), hex.c_str(), v.size() > 16 ? " ..." : "");
  }
}

// Trailing characters that are not digits dropped, the digits before them as
// a number ("vol_0012" gives 12), kept inside 32 bits.
int32_t Number_In_Name(const char* name) {
  if (name == nullptr) return 0;
  std::size_t e = std::strlen(name);
  while (e > 0 && (name[e - 1] < '0' || name[e - 1] > '9')) --e;
  std::size_t b = e;
  while (b > 0 && name[b - 1] >= '0' && name[b - 1] <= '9') --b;
  int64_t n = 0;
  for (std::size_t k = b; k < e; ++k) n = std::min<int64_t>(n * 10 + (name[k] - '0'), INT32_MAX);
  return static_cast<int32_t>(n);
}

bool MVL_Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r, Effects* f) {
  Error_Fct(window, Level_Trace_3, "in MVL_Read_Header_2()");
  Reader_List_Title(window, "------ ------ MVL Header ------ ------");
  Reader_Grey_8_Ultrasound(r);
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;

  Document d{window, input};
  d.sectors = input.size() > Sector ? (input.size() - 1) / Sector : 0;
  Header_Block h;
  if (!input.Read_Block(Sector, 0, &h)) return false;
  static constexpr uint8_t Magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(h.data(), Magic, 8) != 0 || h.UShort(0x1E) != 9 || h.UShort(0x20) != 6) {
    d.Error("not a compound document of 512-byte sectors, sector shift", h.UShort(0x1E));
    return false;
  }
  std::vector<Label> labels;
  if (!Load_Tables(d, h) || !Load_Labels(d, h, &labels) || !Load_Mini_Stream(d, h, labels)) return false;
  Reader_List(window, "-> Analyzed: %zu labels, %llu data blks", labels.size(),
              static_cast<unsigned long long>((d.mini_size + Piece - 1) / Piece));

  for (const Label& l : labels) {
    std::vector<uint8_t> v;
    const bool volume = l.name == "Data" || (l.name.size() == 14 && l.name.compare(0, 10, "VolumeCine") == 0);
    if (l.type == 2 && volume) {
      if (uint32_t(l.size) < Mini_Cutoff) {
        d.Error("volume stream too small, bytes:", uint32_t(l.size));
        return false;
      }
      if (!Consecutive(d, l)) return false;
      const int64_t at = int64_t(Document::Offset(l.start));
      if (at > int64_t{UINT32_MAX}) {
        d.Error("volume stream beyond the first 4 GiB, sector", l.start);
        return false;
      }
      if (l.name == "Data") {
        ++f->counter;
        r->g1.series_num = f->counter;
        f->Offset(0, at);
        Reader_List(window, "Image offset = %08llx", static_cast<unsigned long long>(at));
      } else {
        f->Offset(f->counter, at);
        r->g1.nb_acquisitions = static_cast<int16_t>(f->counter);
        f->cine = true;
        ++f->counter;
      }
    } else if (l.type == 2 && l.size > 0 && uint32_t(l.size) < Mini_Cutoff && Small_Value(d, l, &v)) {
      Apply(r, *f, l, v);
    }
    List_Label(window, l, v);
  }
  if (!f->offsets.empty() && f->offsets[0] >= 0) r->pixel_offset = static_cast<uint32_t>(f->offsets[0]);
  return true;
}

// A Cartesian volume's stored origin is its centre; an axis without a
// spacing keeps its origin.
void Centre(Kest_Image* r) {
  if (r->g1.dim.x != Kest_Unset) r->g1.org.x = -float(r->res_x / 2) * r->g1.dim.x;
  if (r->g1.dim.y != Kest_Unset) r->g1.org.y = -float(r->res_y / 2) * r->g1.dim.y;
  if (r->g1.dim.z != Kest_Unset) r->g1.org.z = -float(r->res_z / 2) * r->g1.dim.z;
}

// The further volumes: copies of the first record made once every label has
// been applied to it (and its origin and region set), so labels after a
// volume in the directory reach that volume too.
bool Volumes(Kest_Image*** list, const Effects& f) {
  if (!f.cine) return true;
  (*list)[0]->g1.acquisition_num = 1;
  if (Kest_Image_Header_Adjust_NbSlices(list, int(f.offsets.size())) == 0) return false;
  for (std::size_t k = 1; k < f.offsets.size(); ++k) {
    Kest_Image* v = (*list)[k];
    v->g1.acquisition_num = int32_t(k + 1);
    if (f.offsets[k] >= 0) v->pixel_offset = static_cast<uint32_t>(f.offsets[k]);
  }
  return true;
}

}  // namespace

Kest_Image** MVL_Samsung_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "MVL_Samsung_Read_Header", nullptr, 0);
  if (r->source == Image_Source_File) r->g1.series_num = Number_In_Name(r->name);
  Reader_Input input(window, MVL_Samsung_Module);
  Effects f;
  bool ok = input.Open(r) && MVL_Read_Header_2(window, input, r, &f);
  if (ok) {
    if ((r->g1.flip & 0x8) == 0) Centre(r);
    ok = Kretz_Region(r);
    if (!ok) MEMORY_ERROR_REALLOC("ima->g4.us.region", 1, sizeof(Kest_US_Region));
  }
  if (ok && Volumes(&list, f)) return list;
  Kest_Image_Header_Free_List(window, list);
  return nullptr;
}
