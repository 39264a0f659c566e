#!/usr/bin/python3
"""Writes the seed inputs of the DICOM fuzz targets into fuzz/corpus/.

Each seed is a small data set in one of the encodings the readers know,
behind the selector bytes of its target (see the head of each target's
source). The seeds are committed; run this again after changing it.
Files named crash-*, timeout-*, leak-* ... beside them are inputs the
fuzzer once failed on, kept as regression fixtures: this script leaves
them alone.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

LONG_VRS = {b"OB", b"OD", b"OF", b"OL", b"OV", b"OW", b"SQ", b"UC", b"UN", b"UR", b"UT", b"SV", b"UV"}
UNDEFINED = 0xFFFFFFFF


class Writer:
    """Elements in one encoding: explicit or implicit VR, little or big
    endian, optionally with swapped tag halves or in the Fuji layout."""

    def __init__(self, explicit=True, big=False, swapped=False, fuji=False):
        self.explicit = explicit
        self.big = big
        self.swapped = swapped
        self.fuji = fuji
        self.out = bytearray()

    def _order(self):
        return ">" if self.big and not self.fuji else "<"

    def _tag(self, group, element):
        o = self._order()
        if group == 0x0002:
            return struct.pack("<HH", group, element)
        if self.swapped:
            return struct.pack(o + "HH", element, group)
        return struct.pack(o + "HH", group, element)

    def element(self, group, element, vr, value, length=None):
        if isinstance(value, str):
            value = value.encode("ascii")
        if length is None:
            if len(value) % 2:
                value += b"\0" if vr in (b"UI", b"OB", b"UN") else b" "
            length = len(value)
        meta = group == 0x0002
        o = "<" if meta or self.fuji else self._order()
        if group == 0xFFFE:
            self.out += self._tag(group, element) + struct.pack(o + "I", length)
        elif self.fuji:
            self.out += self._tag(group, element) + vr + b"\0\0" + struct.pack("<I", length)
        elif self.explicit or meta:
            if vr in LONG_VRS:
                self.out += self._tag(group, element) + vr + b"\0\0" + struct.pack(o + "I", length)
            else:
                self.out += self._tag(group, element) + vr + struct.pack(o + "H", length)
        else:
            self.out += self._tag(group, element) + struct.pack(o + "I", length)
        self.out += value
        return self

    def numbers(self, group, element, vr, fmt, values):
        o = "<" if self.fuji else self._order()
        return self.element(group, element, vr, struct.pack(o + fmt * len(values), *values))

    def item(self, length=UNDEFINED):
        return self.element(0xFFFE, 0xE000, b"", b"", length)

    def item_end(self):
        return self.element(0xFFFE, 0xE00D, b"", b"", 0)

    def sequence_end(self):
        return self.element(0xFFFE, 0xE0DD, b"", b"", 0)


def meta(syntax, sop="1.2.840.10008.5.1.4.1.1.2"):
    body = Writer()
    body.element(0x0002, 0x0001, b"OB", b"\0\1")
    body.element(0x0002, 0x0002, b"UI", sop)
    body.element(0x0002, 0x0003, b"UI", "1.2.826.0.1.3680043.2.1125.1.42")
    body.element(0x0002, 0x0010, b"UI", syntax)
    body.element(0x0002, 0x0013, b"SH", "FUZZSEED")
    head = Writer().numbers(0x0002, 0x0000, b"UL", "I", [len(body.out)])
    return bytes(head.out + body.out)


def ct_header(w, pixel_bytes=32):
    """A CT-like data set: patient, study, series and image attributes, a
    nested sequence, a private block, numbers of every binary VR, pixels."""
    w.element(0x0008, 0x0005, b"CS", "ISO_IR 100")
    w.element(0x0008, 0x0008, b"CS", "ORIGINAL\\PRIMARY\\AXIAL")
    w.element(0x0008, 0x0016, b"UI", "1.2.840.10008.5.1.4.1.1.2")
    w.element(0x0008, 0x0020, b"DA", "20210314")
    w.element(0x0008, 0x002A, b"DT", "20210314101530.250000+0100")
    w.element(0x0008, 0x0030, b"TM", "101530.25")
    w.element(0x0008, 0x0060, b"CS", "CT")
    w.element(0x0008, 0x0090, b"PN", "Smith^Anna^^Dr=\u00c9".encode("latin-1"))
    w.element(0x0008, 0x1140, b"SQ", b"", UNDEFINED)
    w.item()
    w.element(0x0008, 0x1150, b"UI", "1.2.840.10008.5.1.4.1.1.2")
    w.element(0x0008, 0x1155, b"UI", "1.2.3.4.5.6")
    inner = Writer(w.explicit, w.big, w.swapped, w.fuji)
    inner.element(0x0008, 0x0100, b"SH", "T-D0050")
    inner.element(0x0008, 0x0102, b"SH", "SRT")
    inner.element(0x0008, 0x0104, b"LO", "Tissue")
    item = Writer(w.explicit, w.big, w.swapped, w.fuji).item(len(inner.out))
    w.element(0x0040, 0xA043, b"SQ", bytes(item.out + inner.out))
    w.item_end()
    w.item()
    w.element(0x0008, 0x1150, b"UI", "1.2.840.10008.5.1.4.1.1.4")
    w.item_end()
    w.sequence_end()
    w.element(0x0009, 0x0010, b"LO", "FUZZ CREATOR")
    w.element(0x0009, 0x1001, b"LO", "private text")
    w.element(0x0009, 0x1002, b"UN", b"\1\2\3\4")
    w.element(0x0010, 0x0010, b"PN", "Doe^John^Q^Mr^Jr")
    w.element(0x0010, 0x0020, b"LO", "ID-0001")
    w.element(0x0010, 0x0030, b"DA", "19700101")
    w.element(0x0018, 0x0050, b"DS", "1.25")
    w.numbers(0x0018, 0x9087, b"FD", "d", [1000.5])
    w.numbers(0x0018, 0x9306, b"FD", "d", [0.625, 1.25])
    w.element(0x0020, 0x000D, b"UI", "1.2.3.4.5.6.7")
    w.element(0x0020, 0x000E, b"UI", "1.2.3.4.5.6.7.8")
    w.element(0x0020, 0x0013, b"IS", "17")
    w.element(0x0020, 0x0032, b"DS", "-125.5\\-130\\42.75")
    w.element(0x0020, 0x0037, b"DS", "1\\0\\0\\0\\1\\0")
    w.numbers(0x0028, 0x0009, b"AT", "H", [0x0018, 0x1063])
    w.numbers(0x0028, 0x0010, b"US", "H", [4])
    w.numbers(0x0028, 0x0011, b"US", "H", [4])
    w.element(0x0028, 0x0030, b"DS", "0.5\\0.5")
    w.numbers(0x0028, 0x0100, b"US", "H", [16])
    w.numbers(0x0028, 0x0106, b"SS", "h", [-1024])
    w.element(0x0028, 0x1052, b"DS", "-1024")
    w.numbers(0x0029, 0x1010, b"SL", "i", [-7, 7])
    w.numbers(0x0029, 0x1011, b"FL", "f", [0.5])
    w.numbers(0x0029, 0x1012, b"UL", "I", [70000])
    w.numbers(0x0029, 0x1013, b"SV", "q", [-(2 ** 40)])
    w.numbers(0x0029, 0x1014, b"UV", "Q", [2 ** 63])
    w.numbers(0x7FE0, 0x0010, b"OW", "H", list(range(pixel_bytes // 2)))
    return w


def data_sets():
    """(name, starting mode selector bits, bytes) of the list seeds."""
    out = []
    explicit_le = meta("1.2.840.10008.1.2.1") + bytes(ct_header(Writer()).out)
    out.append(("explicit_little_file", 0x10 | 2, b"\0" * 128 + b"DICM" + explicit_le))
    out.append(("explicit_little_no_preamble", 0x10 | 2, b"DICM" + explicit_le))
    out.append(("implicit_little_meta", 0x00,
                meta("1.2.840.10008.1.2") + bytes(ct_header(Writer(explicit=False)).out)))
    out.append(("explicit_big_meta", 0x00,
                meta("1.2.840.10008.1.2.2") + bytes(ct_header(Writer(big=True)).out)))
    out.append(("implicit_little_bare", 0x00, bytes(ct_header(Writer(explicit=False)).out)))
    out.append(("explicit_big_bare", 0x03, bytes(ct_header(Writer(big=True)).out)))
    out.append(("swapped_implicit", 0x04, bytes(ct_header(Writer(explicit=False, swapped=True)).out)))
    out.append(("keep_limit", 0x08 | 2, bytes(ct_header(Writer(), pixel_bytes=256).out)))

    # Encapsulated pixel data: offset table, two fragments, delimiter.
    w = Writer()
    w.numbers(0x0028, 0x0010, b"US", "H", [2])
    w.element(0x7FE0, 0x0010, b"OB", b"", UNDEFINED)
    w.numbers(0xFFFE, 0xE000, b"", "I", [0])
    w.element(0xFFFE, 0xE000, b"", b"\xff\xd8\xff\xe0\0\0\xff\xd9")
    w.element(0xFFFE, 0xE000, b"", b"\xff\xd8\1\2")
    w.sequence_end()
    out.append(("encapsulated", 0x10, meta("1.2.840.10008.1.2.4.50") + bytes(w.out)))

    # A sequence written as UN of undefined length, implicit inside.
    inner = Writer(explicit=False)
    inner.item()
    inner.element(0x0008, 0x0100, b"SH", "CODE")
    inner.item_end()
    inner.sequence_end()
    w = Writer()
    w.element(0x0008, 0x0060, b"CS", "MR")
    w.element(0x0040, 0xA043, b"UN", b"", UNDEFINED)
    w.out += inner.out
    w.element(0x0010, 0x0010, b"PN", "After^Sequence")
    out.append(("un_sequence", 0x02, bytes(w.out)))

    # Sequences of defined length nested three deep.
    leaf = Writer().element(0x0008, 0x0104, b"LO", "leaf")
    for level in range(3):
        body = Writer().item(len(leaf.out))
        body.out += leaf.out
        leaf = Writer().element(0x0040, 0xA730, b"SQ", bytes(body.out))
    out.append(("nested_defined", 0x02, bytes(leaf.out)))

    # Nesting at and beyond the limits of the reader and the tree builder:
    # undefined lengths 40 and 70 deep, defined lengths 40 deep.
    for levels in (40, 70):
        w = Writer()
        for _ in range(levels):
            w.element(0x0040, 0xA730, b"SQ", b"", UNDEFINED)
            w.item()
        w.element(0x0008, 0x0104, b"LO", "deep")
        for _ in range(levels):
            w.item_end()
            w.sequence_end()
        out.append(("deep_undefined_%d" % levels, 0x02, bytes(w.out)))
    leaf = Writer().element(0x0008, 0x0104, b"LO", "deep")
    for level in range(40):
        body = Writer().item(len(leaf.out))
        body.out += leaf.out
        leaf = Writer().element(0x0040, 0xA730, b"SQ", bytes(body.out))
    out.append(("deep_defined_40", 0x02, bytes(leaf.out)))

    # Deflated transfer syntax: only the meta group is read.
    out.append(("deflated", 0x10, b"DICM" + meta("1.2.840.10008.1.2.1.99") + b"\x78\x9c\3\0\0\0\0\1"))
    return out


def element_streams():
    """(name, pick byte, bytes) of the element seeds."""
    out = []
    out.append(("explicit_little", 0x04, bytes(ct_header(Writer()).out)))
    out.append(("explicit_little_fd", 0x14, bytes(ct_header(Writer()).out)))
    out.append(("implicit_little", 0x00, bytes(ct_header(Writer(explicit=False)).out)))
    out.append(("explicit_big", 0x05, bytes(ct_header(Writer(big=True)).out)))
    out.append(("implicit_big_bounded", 0x21, bytes(ct_header(Writer(explicit=False, big=True)).out)))
    out.append(("swapped", 0x02, bytes(ct_header(Writer(explicit=False, swapped=True)).out)))
    out.append(("swapped_big_explicit", 0x07, bytes(ct_header(Writer(big=True, swapped=True)).out)))
    out.append(("fuji", 0x0C, bytes(ct_header(Writer(fuji=True)).out)))
    out.append(("meta_then_implicit", 0x00, meta("1.2.840.10008.1.2") + bytes(ct_header(Writer(explicit=False)).out)))
    out.append(("explicit_little_memory_source", 0x44, bytes(ct_header(Writer()).out)))
    out.append(("implicit_big_file_source_bounded", 0x71, bytes(ct_header(Writer(explicit=False, big=True)).out)))
    return out


def grey_4x4_header(frames):
    """An MR data set of `frames` 4 x 4 frames of 12 bits in 16, up to its
    pixel data."""
    w = Writer()
    w.element(0x0008, 0x0016, b"UI", "1.2.840.10008.5.1.4.1.1.4.1")
    w.element(0x0008, 0x0060, b"CS", "MR")
    w.element(0x0020, 0x0013, b"IS", "1")
    w.element(0x0020, 0x0032, b"DS", "0\\0\\0")
    w.element(0x0020, 0x0037, b"DS", "1\\0\\0\\0\\1\\0")
    w.numbers(0x0028, 0x0002, b"US", "H", [1])
    w.element(0x0028, 0x0004, b"CS", "MONOCHROME2")
    w.element(0x0028, 0x0008, b"IS", str(frames))
    w.numbers(0x0028, 0x0010, b"US", "H", [4])
    w.numbers(0x0028, 0x0011, b"US", "H", [4])
    w.element(0x0028, 0x0030, b"DS", "0.5\\0.5")
    w.numbers(0x0028, 0x0100, b"US", "H", [16])
    w.numbers(0x0028, 0x0101, b"US", "H", [12])
    w.numbers(0x0028, 0x0102, b"US", "H", [11])
    w.numbers(0x0028, 0x0103, b"US", "H", [0])
    return w


def open_files():
    """(name, bytes) of the whole-file seeds of the open path: files as they
    lie on disk, no selector bytes."""
    out = [(name, data) for name, _, data in data_sets()
           if name in ("explicit_little_file", "implicit_little_meta", "explicit_big_meta", "encapsulated")]
    # Three 4 x 4 frames of 16 bits in one data set: read, then split.
    w = grey_4x4_header(3)
    w.numbers(0x7FE0, 0x0010, b"OW", "H", [(i * 97) % 4096 for i in range(48)])
    out.append(("multiframe", b"\0" * 128 + b"DICM" +
                meta("1.2.840.10008.1.2.1", "1.2.840.10008.5.1.4.1.1.4.1") + bytes(w.out)))
    # The first of those frames, JPEG-LS lossless (made once by CharLS).
    w = grey_4x4_header(1)
    w.element(0x7FE0, 0x0010, b"OB", b"", UNDEFINED)
    w.numbers(0xFFFE, 0xE000, b"", "I", [0])
    w.element(0xFFFE, 0xE000, b"", bytes.fromhex(
        "ffd8fff7000b0c0004000401011100ffda00080101000000008411057e001204260084001217cbc600832e970be0ffd9"))
    w.sequence_end()
    out.append(("jpeg_ls", b"\0" * 128 + b"DICM" +
                meta("1.2.840.10008.1.2.4.80", "1.2.840.10008.5.1.4.1.1.4.1") + bytes(w.out)))
    # One baseline JPEG stream under a header of 65535 frames: refused by
    # its count, never allocated for every frame.
    w = grey_4x4_header(65535)
    w.element(0x7FE0, 0x0010, b"OB", b"", UNDEFINED)
    w.numbers(0xFFFE, 0xE000, b"", "I", [0])
    w.element(0xFFFE, 0xE000, b"", bytes.fromhex("ffd8ffd9"))
    w.sequence_end()
    out.append(("jpeg_frames_past_the_streams", b"\0" * 128 + b"DICM" +
                meta("1.2.840.10008.1.2.4.50", "1.2.840.10008.5.1.4.1.1.4.1") + bytes(w.out)))
    return out


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    for name, pick, data in data_sets():
        write(os.path.join(root, "dicom_list"), name, bytes([pick]) + data)
    for turn, (name, pick, data) in enumerate(element_streams()):
        write(os.path.join(root, "dicom_element"), name, bytes([pick, turn]) + data)
    for name, data in open_files():
        write(os.path.join(root, "dicom_open"), name, data)


if __name__ == "__main__":
    main()
