// A whole data set, element by element, into a flat list; and a file into a tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/element_cursor.h"
#include "support/dicomlib/list_internal.h"
#include "support/dicomlib/list_moves.h"
#include "support/utilcore/messages.h"

namespace {

// Deepest nesting of undefined-length sequences the reader follows.
constexpr int Open_Max = 2 * DICOM_Seq_Depth_Max;

// One level of the stack that the reader keeps instead of recursing. It holds what is needed to
// leave the sequence again: the mode outside it and, if known, where it ends.
struct Open_Seq {
  int restore_mode;  // mode to go back to at its end
  bool pixel;        // encapsulated pixel data
  int64_t end;       // one past its last byte; -1 until its delimiter
};

// Closes the innermost open sequence (and what is open inside it).
void Close(Open_Seq* open, int* depth, int down_to, int* cur, int* fragments) {
  // Keeps the lowest `down_to` levels. The mode comes from the outermost level closed: going from
  // depth 3 to 1 restores open[1].restore_mode, the mode in force before that sequence began.
  if (down_to < 0) down_to = 0;
  if (*depth > down_to) *cur = open[down_to].restore_mode;
  *depth = down_to;
  *fragments = 0;
  // Worked out anew from the levels that stay open, since a closed level may have been the one
  // with pixel data.
  for (int k = 0; k < *depth; ++k) *fragments |= open[k].pixel;
}

// The value may be padded with a zero or spaces, which are stripped before comparing. The results
// are mode bits: 0 is implicit VR little endian, 9 (8 + 1) explicit VR big endian, and any other
// syntax counts as explicit VR little endian.
int Mode_Of_Syntax(const uint8_t* data, int32_t length, bool* deflated) {
  std::string uid(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data),
                                                               static_cast<std::size_t>(length)));
  while (!uid.empty() && (uid.back() == ' ' || uid.back() == 0)) uid.pop_back();
  *deflated = uid == "1.2.840.10008.1.2.1.99";
  if (uid == "1.2.840.10008.1.2") return 0;
  if (uid == "1.2.840.10008.1.2.2") return 9;
  return 8;
}

// Looks `at` bytes past the cursor without moving it. With fewer than four bytes there the answer
// is false. Only the byte order bit of `mode` counts.
bool Is_Item_Tag(const Dicom_Cursor& c, std::size_t at, int mode) {
  uint16_t g = 0, e = 0;
  return c.peek16(mode, at, &g) && c.peek16(mode, at + 2, &e) && g == 0xFFFE && e == 0xE000;
}

}  // namespace

// Appends each element to `*flat` in file order, with sequences, items and delimiters as nodes of
// their own. The caller owns the list, also after DICOM_Read_Truncated, when it holds what was
// read up to that point.
int DICOM_Attribute_Read_Memory(Message_Owner window, DICOM_Root* root, const uint8_t* data,
                                std::size_t size, std::size_t offset, int mode, uint32_t keep_limit,
                                DICOM_List** flat) {
  if (flat == nullptr) return DICOM_Read_Truncated;
  if (data == nullptr) size = 0;
  // Positions are 32-bit in the attribute nodes.
  if (size > static_cast<std::size_t>(INT32_MAX)) size = static_cast<std::size_t>(INT32_MAX);
  // An offset beyond the size is harmless to the loop: left() is then 0, so nothing is read.
  Dicom_Cursor c{data, size, offset};
  DICOM_Root local;
  if (root == nullptr) {
    DICOM_Attribute_Sequence_Reset(window, &local);
    root = &local;
  }
  // The append cache may name a list of an earlier read at the same address.
  root->insert_list = nullptr;
  root->insert_tail = nullptr;
  Open_Seq open[Open_Max];
  int depth = 0;
  int fragments = 0;  // inside encapsulated pixel data
  int cur = mode;
  bool meta = true;           // still in group 0002 at the top level
  bool syntax_given = false;  // (0002,0010) seen
  int result = DICOM_Read_Complete;

  while (c.left() > 0) {
    // Sequences of defined length end where their bytes end.
    int inner = depth;
    while (inner > 0 && open[inner - 1].end >= 0 && static_cast<int64_t>(c.pos) >= open[inner - 1].end) --inner;
    // Runs before each header, so that an element following a UN sequence is decoded in the outer
    // mode again. An open level of undefined length stops the search, as only a delimiter can
    // close it.
    if (inner < depth) Close(open, &depth, inner, &cur, &fragments);
    if (c.left() < 8) {
      Error_Fct(window, Flag_Error_Warning, dicom_texts::Bytes_Left_At_The_End, c.left());
      result = DICOM_Read_Truncated;
      break;
    }
    Dicom_Header h;
    if (meta && depth == 0) {
      // The first element after the meta group starts the data set proper.
      uint16_t g = 0;
      (void)c.peek16(0, 0, &g);
      // Group 0002 counts as meta only with a known VR in bytes 4 and 5. The 8 bytes checked above
      // make looking at them possible.
      const bool meta_here = g == 0x0002 && Dicom_Is_VR(c.here()[4], c.here()[5]);
      if (!meta_here) {
        meta = false;
        // A transfer syntax read from (0002,0010) has already set `cur`; the guess is only for
        // data that named none.
        if (!syntax_given) cur = Dicom_Guess_Mode(c);
      }
    }
    // With 8 bytes present this fails only for a long-form header whose 32-bit length is cut off,
    // that is with 8 to 11 bytes left.
    if (!Dicom_Decode_Header(c, cur, &h)) {
      Error_Fct(window, Flag_Error_Warning, dicom_texts::Invalid_Tag_At_Pos, c.pos);
      result = DICOM_Read_Truncated;
      break;
    }
    DICOM_List n{};
    n.mode = static_cast<uint8_t>(cur);
    n.flag = DICOM_Flag_Read;
    n.group = h.group;
    n.element = h.element;
    n.vr = h.vr;
    n.pos = static_cast<uint32_t>(c.pos);
    // The value starts 8 or 12 bytes after `pos`, depending on the header form. Both positions
    // fit, as the size was capped at INT32_MAX.
    n.value_pos = static_cast<uint32_t>(c.pos + h.size);
    n.length = h.length;
    c.pos += h.size;
    if (h.group == 0xFFFF && h.element == 0xFFFF) n.flag |= DICOM_Flag_FFFF;
    if (h.group != 0xFFFE) {
      n.dict = NEMA_db_Locate(h.group, h.element);
      if (n.dict) n.vr_dict = DICOM_VR_Code(n.dict->vr[0], n.dict->vr[1]);
    }
    // Cleared for elements whose content follows as elements of its own. The cursor then stays
    // right after the header and the next turn reads the first of them.
    bool read_value = true;

    if (h.group == 0xFFFE) {
      if (h.element == 0xE0DD) {
        // A sequence delimiter belongs to the innermost level of undefined length, and levels of
        // defined length inside it are closed along with it. With ends of -1 and 500 open, `k`
        // goes from 2 to 1 and both are closed. With none open, the delimiter closes nothing.
        int k = depth;
        while (k > 0 && open[k - 1].end >= 0) --k;
        if (k > 0) Close(open, &depth, k - 1, &cur, &fragments);
        read_value = false;
      } else if (h.element == 0xE000 && !fragments) {
        n.vr_dict = DICOM_VR_Ib;
        read_value = false;  // the item's elements follow
      } else if (h.element == 0xE000) {
        // Inside encapsulated pixel data an item is a fragment: `read_value` stays true, so its
        // bytes are kept as a value and not parsed as elements.
        n.vr_dict = DICOM_VR_Ia;
        // A fragment's end is known only from its length. This break skips the insert below, so
        // the fragment does not reach the list.
        if (h.length < 0) {
          Error_Fct(window, Flag_Error_Warning, dicom_texts::Pixel_Data_Fragment_Of_Undefined_Length, n.pos);
          result = DICOM_Read_Truncated;
          break;
        }
      } else {
        read_value = false;  // item delimiter
      }
      if (!read_value && h.length > 0 && h.element != 0xE000) {
        // A delimiter carries no value; a non-zero length is passed over.
        if (!c.skip(static_cast<std::size_t>(h.length))) c.pos = c.size;
      }
    } else {
      // The VR written in the file goes before the dictionary's; 0 means that neither is known.
      const uint16_t vr = n.vr ? n.vr : n.vr_dict;
      bool sequence = vr == DICOM_VR_SQ;
      // A sequence written as UN (its VR unknown to the writer) is read as one.
      const bool un_sequence = n.vr == DICOM_VR_UN && n.vr_dict == DICOM_VR_SQ && h.length >= 0 &&
                               (h.length == 0 || Is_Item_Tag(c, 0, 0));
      // The item tag was looked for in little endian whatever `cur` is, because the content of
      // such a sequence has its own encoding. An empty value qualifies too, and its level is
      // closed on the next turn.
      if (un_sequence) sequence = true;
      if (!sequence && (n.vr == 0 || n.vr == DICOM_VR_UN)) {
        // An unknown or UN element of undefined length holds a sequence. One
        // of defined length keeps its bytes: only its VR could tell.
        if (h.length < 0 && (vr == 0 || vr == DICOM_VR_UN || Is_Item_Tag(c, 0, cur))) sequence = true;
      }
      if (!sequence && h.length < 0 && Is_Item_Tag(c, 0, cur) &&
          !(vr == DICOM_VR_OB || vr == DICOM_VR_OW || (h.group == 0x7FE0 && h.element == 0x0010)))
        sequence = true;
      if (sequence) {
        // Marks the node as a sequence through the dictionary VR and leaves `vr` as the file has
        // it.
        if (n.vr == 0 || n.vr == DICOM_VR_UN) n.vr_dict = DICOM_VR_SQ;
        read_value = false;
        // An SQ of defined length needs no level: its items follow in the same mode, so there is
        // nothing to restore at its end.
        if (h.length < 0 || un_sequence) {
          if (depth >= Open_Max) {
            Error_Fct(window, Flag_Error_Warning,
                      dicom_texts::Sequences_Nested_Deeper_Than_Levels,
                      h.group, h.element, Open_Max);
            result = DICOM_Read_Truncated;
            break;
          }
          // `c.pos` is already past the header here. For a 12-byte header at 100 and a length of
          // 40, the end is 152. `cur` must be saved before the next line can change it.
          open[depth++] = Open_Seq{cur, false, h.length < 0 ? -1 : static_cast<int64_t>(c.pos) + h.length};
          // A UN sequence is encoded implicit VR little endian inside.
          if (n.vr == DICOM_VR_UN) cur = 0;
        }
      } else if (h.length < 0) {
        if (!Is_Item_Tag(c, 0, cur) && !(vr == DICOM_VR_OB || vr == DICOM_VR_OW || vr == DICOM_VR_UN ||
                                         (h.group == 0x7FE0 && h.element == 0x0010))) {
          Error_Fct(window, Flag_Error_Warning,
                    dicom_texts::Undefined_Length_Outside_A_Sequence,
                    h.group, h.element, n.pos);
          result = DICOM_Read_Truncated;
          break;
        }
        if (depth >= Open_Max) {
          result = DICOM_Read_Truncated;
          break;
        }
        // Encapsulated pixel data ends only at its delimiter, hence the end of -1. The element
        // itself gets no value; its fragments follow as items.
        open[depth++] = Open_Seq{cur, true, -1};
        fragments = 1;
        read_value = false;
      }
    }

    if (read_value && n.length > 0) {
      const std::size_t want = static_cast<std::size_t>(n.length);
      // A value running past the data is cut to what is there: with a length of 100 and 30 bytes
      // left, 30 are kept. The message comes first so that it shows the length as declared.
      if (!c.has(want)) {
        Error_Fct(window, Flag_Error_Warning, dicom_texts::Invalid_Tag_Length_Size, n.group, n.element, n.length);
        n.length = static_cast<int32_t>(c.left());
        n.flag |= DICOM_Flag_Flipped;
        result = DICOM_Read_Truncated;
      }
      const std::size_t have = static_cast<std::size_t>(n.length);
      // A `keep_limit` of 0 loads every value. With 1000, a value of 1001 bytes keeps only its
      // position and length, and the cursor still moves past it.
      if (keep_limit == 0 || have <= keep_limit) {
        if (!Dicom_Set_Value(&n, c.here(), have)) {
          // Unlike the other failures, this one drops the whole list and leaves the caller with
          // NULL.
          Dicom_List_Free(*flat);
          *flat = nullptr;
          return DICOM_Read_Truncated;
        }
      } else {
        n.flag |= DICOM_Flag_Not_Loaded;
      }
      c.pos += have;
      if (n.group == 0x0002 && n.element == 0x0010 && depth == 0 && n.data) {
        bool deflated = false;
        // Changing the mode in the middle of the meta group does not disturb its remaining
        // elements: Dicom_Decode_Header recognises group 0002 and reads it as explicit VR little
        // endian anyway.
        cur = Mode_Of_Syntax(n.data, n.length, &deflated);
        syntax_given = true;
        if (deflated) {
          Error_Fct(window, Flag_Error_Warning, dicom_texts::Deflated_Data_Sets_Are_Not_Read);
          result = DICOM_Read_Truncated;
          DICOM_Value_Count(&n);
          // This branch returns by itself, so the syntax element has to be inserted here and not
          // at the end of the loop.
          DICOM_List* kept = DICOM_Attribute_Insert_Moved(root, flat, &n, 0);
          std::free(n.data);
          if (kept == nullptr) return DICOM_Read_Truncated;
          // Only the rest of the meta group can still be read.
          while (c.left() >= 8) {
            uint16_t g = 0;
            (void)c.peek16(0, 0, &g);
            // Stops without a message at the first element that is not a complete meta element.
            // The overrun check is needed before the value is read, as the usual cutting of long
            // values is not done here.
            if (g != 0x0002 || !Dicom_Decode_Header(c, 8, &h) || h.length < 0 ||
                !c.has(h.size + static_cast<std::size_t>(h.length)))
              break;
            DICOM_List m{};
            m.mode = 8;
            m.flag = DICOM_Flag_Read;
            m.group = h.group;
            m.element = h.element;
            m.vr = h.vr;
            m.pos = static_cast<uint32_t>(c.pos);
            m.value_pos = static_cast<uint32_t>(c.pos + h.size);
            m.dict = NEMA_db_Locate(h.group, h.element);
            c.pos += h.size;
            if (!Dicom_Set_Value(&m, c.here(), static_cast<std::size_t>(h.length))) break;
            c.pos += static_cast<std::size_t>(h.length);
            DICOM_Value_Count(&m);
            kept = DICOM_Attribute_Insert_Moved(root, flat, &m, 0);
            std::free(m.data);
            if (kept == nullptr) break;
          }
          return result;
        }
      }
    }
    DICOM_Value_Count(&n);
    DICOM_List* kept = DICOM_Attribute_Insert_Moved(root, flat, &n, 0);
    // Releases whatever the insert left in `n`. This is sound only while the insert clears
    // `n.data` on taking it over, or makes its own copy.
    std::free(n.data);
    if (kept == nullptr) return DICOM_Read_Truncated;
    // Checked after the insert, so that an element whose value was cut still gets into the list.
    if (result == DICOM_Read_Truncated) break;
  }
  int unclosed = 0;
  // A level of defined length that ends exactly at the cursor is complete, although the loop ended
  // before closing it. One reaching further counts as unclosed.
  for (int k = 0; k < depth; ++k) unclosed += open[k].end < 0 || open[k].end > static_cast<int64_t>(c.pos);
  if (result == DICOM_Read_Complete && unclosed > 0) {
    Error_Fct(window, Flag_Error_Warning, dicom_texts::Sequences_Without_Their_End, unclosed);
    result = DICOM_Read_Truncated;
  }
  return result;
}

DICOM_List* DICOM_Attribute_Read_Image(Message_Owner window, DICOM_Root* root, const uint8_t* data,
                                       std::size_t size, uint32_t keep_limit, int* complete) {
  // Set first, so that each early return leaves the caller with "truncated".
  if (complete) *complete = DICOM_Read_Truncated;
  std::size_t offset = 0;
  // A DICOM file has a 128-byte preamble and then "DICM", so its elements start at 132. Without
  // the preamble they start at 4, and without the mark at 0.
  if (data && size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0) offset = 132;
  else if (data && size >= 4 && std::memcmp(data, "DICM", 4) == 0) offset = 4;
  DICOM_List* flat = nullptr;
  // Mode 8 is only a start: it is replaced by the transfer syntax or, if none was given, by a
  // guess at the first element outside the meta group.
  const int got = DICOM_Attribute_Read_Memory(window, root, data, size, offset, 8, keep_limit, &flat);
  // Empty input also ends here, even though the reader calls it complete.
  if (flat == nullptr) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::No_DICOM_Element_Found);
    return nullptr;
  }
  DICOM_List* tree = DICOM_Attribute_Format_Moved(&flat);
  Dicom_List_Free(flat);
  // The append cache named this function's list, whose nodes are the tree's
  // or freed now: a caller's next insert must not follow it.
  if (root != nullptr) {
    root->insert_list = nullptr;
    root->insert_tail = nullptr;
  }
  if (tree && complete) *complete = got;
  return tree;
}

// Loads the whole file and parses it from memory. The buffer is gone on return, so the nodes rely
// on Dicom_Set_Value having given them bytes of their own.
DICOM_List* DICOM_Attribute_Read_File(Message_Owner window, DICOM_Root* root, const char* path,
                                      uint32_t keep_limit, int* complete) {
  if (complete) *complete = DICOM_Read_Truncated;
  if (path == nullptr) return nullptr;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Unable_To_Open_File, std::strerror(errno), path);
    return nullptr;
  }
  struct stat st {};
  std::vector<uint8_t> bytes;
  // Larger files are refused outright, because the reader would cap the size and drop the rest.
  bool ok = fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= INT32_MAX;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t r = read(fd, bytes.data() + done, bytes.size() - done);
      if (r < 0 && errno == EINTR) continue;
      // A read may deliver less than asked, so the loop goes on until the buffer is full. Getting
      // 0 before that means the file became shorter since fstat, and counts as an error.
      if (r <= 0) ok = false;
      else done += static_cast<std::size_t>(r);
    }
  }
  close(fd);
  if (!ok) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Error_Reading_File, path);
    return nullptr;
  }
  return DICOM_Attribute_Read_Image(window, root, bytes.data(), bytes.size(), keep_limit, complete);
}
