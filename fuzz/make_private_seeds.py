#!/usr/bin/env python3
"""Writes the seed inputs of the dicom_private fuzz target (fuzz/corpus/dicom_private/seed-*).

Byte 0 picks the reading (see fuzz_dicom_private.cpp): 0x00 a data set of
private blocks (explicit VR little endian), 0x01 raw Kretz data, 0x02 and
0x03 the same with the trace level at 1.
Run from anywhere; only the standard library is used.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
LONG = {b"OB", b"OW", b"SQ", b"UN", b"UT", b"OF"}


def write(name, data):
    folder = os.path.join(HERE, "corpus", "dicom_private")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def el(group, element, vr, value):
    if isinstance(value, str):
        value = value.encode()
    if len(value) % 2:
        value += b" " if vr in (b"LO", b"CS", b"IS", b"DS", b"LT") else b"\0"
    head = struct.pack("<HH", group, element) + vr
    if vr in LONG:
        head += struct.pack("<HI", 0, len(value))
    else:
        head += struct.pack("<H", len(value))
    return head + value


def sq(group, element, items):
    body = b"".join(struct.pack("<HHI", 0xFFFE, 0xE000, len(i)) + i for i in items)
    return el(group, element, b"SQ", body)


def f64(*v):
    return struct.pack("<%dd" % len(v), *v)


def i32(*v):
    return struct.pack("<%di" % len(v), *v)


# --- GE movie group ------------------------------------------------------------
MOVIE = "GEMS_Ultrasound_MovieGroup"


def ge_item(*elements):
    return el(0x7FE1, 0x0010, b"LO", MOVIE) + b"".join(elements)


def parameter(pid, element, vr, value, description):
    return ge_item(el(0x7FE1, 0x1048, b"FD", f64(pid)), el(0x7FE1, element, vr, value),
                   el(0x7FE1, 0x1072, b"LO", description))


def movie(name, params, x, y, z):
    sizes = ge_item(el(0x7FE1, 0x1086, b"SL", i32(x, y, z, 0)))
    block = ge_item(el(0x7FE1, 0x1060, b"OB", b"\x7f" * 4))
    group = ge_item(sq(0x7FE1, 0x1026, params + [sizes]), sq(0x7FE1, 0x1036, [block]))
    top = ge_item(el(0x7FE1, 0x1012, b"LO", name), sq(0x7FE1, 0x1020, [group]))
    return el(0x7FE1, 0x0010, b"LO", MOVIE) + sq(0x7FE1, 0x1001, [top])


params = [parameter(1, 0x1052, b"FD", f64(0.0), "CineStart "),
          parameter(2, 0x1052, b"FD", f64(2.0), "CineEnd "),
          parameter(3, 0x1052, b"FD", f64(0.01), "DepthStart"),
          parameter(4, 0x1052, b"FD", f64(0.05), "#DepthEnd "),
          parameter(5, 0x1052, b"FD", f64(0.5), "Width "),
          parameter(6, 0x1052, b"FD", f64(0.3), "ElevationWidth"),
          parameter(7, 0x1054, b"SL", i32(120), "#FramesPrVolume "),
          parameter(8, 0x1057, b"LO", "Tilt", "#3DScan "),
          parameter(9, 0x1057, b"LO", "2024/05/06 10:11:12", "RecordingTime ")]
write("ge_movie_2d", b"\x00" + movie("2D", params, 4, 3, 40))
write("ge_movie_3d_traced", b"\x02" + movie("3D", params[:5], 256, 0, 0))
write("ge_movie_cube", b"\x00" + movie("Cube", [
    parameter(1, 0x1054, b"SL", i32(16), "Echo3D_PP_Tolume0.SizeX "),
    parameter(2, 0x1052, b"FD", f64(0.4), "#Echo3D_PP_Tolume0.X")], 2, 2, 2))

# --- GE volume group -------------------------------------------------------------
VOLUME = "GEMS_Ultrasound_VolumeGroup"
v1 = el(0x7FE1, 0x0010, b"LO", VOLUME) + el(0x7FE1, 0x1051, b"FD", f64(0.5)) + \
    el(0x7FE1, 0x1053, b"OB", b"\1" * 4)
write("ge_volume", b"\x00" + el(0x7FE1, 0x0010, b"LO", VOLUME) +
      el(0x7FE1, 0x1001, b"UL", struct.pack("<I", 1)) + el(0x7FE1, 0x1003, b"SL", i32(100, 80, 60)) +
      el(0x7FE1, 0x1004, b"FD", f64(0.0005, 0.0005, 0.0005)) + sq(0x7FE1, 0x1050, [v1, v1]))


# --- Kretz data --------------------------------------------------------------------
def kentry(group, element, value):
    return struct.pack("<HHi", group, element, len(value)) + value


kretz = b"KRETZFILE 1.0   " + b"".join([
    kentry(0x0001, 0x0100, struct.pack("<H", 17)),
    kentry(0x0110, 0x0001, b"ID42\0"),
    kentry(0xC000, 0x0001, struct.pack("<h", 10)),
    kentry(0xC000, 0x0002, struct.pack("<h", 8)),
    kentry(0xC000, 0x0003, struct.pack("<h", 6)),
    kentry(0xC100, 0x0001, f64(0.0005)),
    kentry(0xC200, 0x0001, f64(4.0)),
    kentry(0xC200, 0x0003, f64(1.0)),
    kentry(0xC200, 0x0004, f64(2.0)),
    kentry(0xC300, 0x0001, f64(-0.5, 0.0, 0.5)),
    kentry(0xC300, 0x0002, f64(30.0, 20.0, 10.0)),
    kentry(0xD000, 0x0001, b"\x11" * 480),
    kentry(0xFFFF, 0xFFFF, b"")])
write("kretz_raw", b"\x01" + kretz)
write("kretz_in_dicom", b"\x00" + el(0x7FE1, 0x0010, b"LO", "KRETZ_US") + el(0x7FE1, 0x1001, b"OB", kretz))

# --- Philips ultrasound -------------------------------------------------------------
write("philips_us_series", b"\x00" +
      el(0x200D, 0x0010, b"LO", "Philips US Imaging DD 017") +
      el(0x200D, 0x0011, b"LO", "Philips US Imaging DD 033") +
      el(0x200D, 0x0012, b"LO", "Philips US Imaging DD 036") +
      el(0x200D, 0x0013, b"LO", "Philips US Imaging DD 045") +
      el(0x200D, 0x1005, b"CS", "3D_Multi_Volume") +
      el(0x200D, 0x110E, b"OB", b"\x55" * 4) + el(0x200D, 0x1110, b"IS", "3") +
      el(0x200D, 0x1111, b"IS", "500000") + el(0x200D, 0x1201, b"LO", "100\\100\\4") +
      el(0x200D, 0x1203, b"LO", "0.5\\0.25\\1") + el(0x200D, 0x1204, b"LO", "-1\\-2\\-3") +
      el(0x200D, 0x13F3, b"OB", b"\1\2\3\4"))
write("philips_us_040_traced", b"\x02" +
      el(0x200D, 0x0010, b"LO", "Philips US Imaging DD 040") +
      el(0x200D, 0x0011, b"LO", "Philips US Imaging DD 045") +
      el(0x200D, 0x1001, b"LO", "64\\48\\32") + el(0x200D, 0x11F3, b"OB", b"\1\2\3\4"))

# --- Philips MR -------------------------------------------------------------------
write("philips_mr", b"\x00" +
      el(0x0019, 0x0010, b"LO", "PHILIPS MR") + el(0x0019, 0x100B, b"FL", struct.pack("<f", 12.5)) +
      el(0x0019, 0x100E, b"FL", struct.pack("<f", 9)) + el(0x0019, 0x1009, b"SL", i32(2)) +
      el(0x0021, 0x0010, b"LO", "PHILIPS MR") + el(0x0021, 0x1020, b"SL", i32(42)) +
      el(0x2005, 0x0010, b"LO", "Philips MR Imaging DD 001") + el(0x2005, 0x1011, b"LT", " knee ") +
      el(0x3001, 0x0010, b"LO", "Philips3D") + el(0x3001, 0x1001, b"SL", i32(12)) +
      el(0x3001, 0x1003, b"FL", struct.pack("<f", 0.25)))

# --- Siemens parameter header and spectroscopy ---------------------------------------
def csa(tags):
    out = b"SV10\x04\x03\x02\x01" + struct.pack("<iI", len(tags), 77)
    for name, items in tags:
        out += name.encode().ljust(64, b"\0") + struct.pack("<i4siiI", len(items), b"DS\0\0", 3, len(items), 77)
        for item in items:
            text = item.encode()
            out += struct.pack("<i", len(text)) + b"\0" * 12 + text.ljust((len(text) + 3) // 4 * 4, b"\0")
    return out


write("siemens_csa_mrs", b"\x00" +
      el(0x0029, 0x0010, b"LO", "SIEMENS CSA HEADER") + el(0x0029, 0x0011, b"LO", "SIEMENS CSA NON-IMAGE") +
      el(0x0029, 0x1010, b"OB", csa([("DataRepresentation", ["COMPLEX"]), ("SignalDomainColumns", ["TIME"]),
                                      ("DataPointColumns", ["2048"]), ("ReadoutOS", ["2.0"]),
                                      ("ReferencedImageSequence", ["1.2", "3.4", "5.6", "7.8"])])) +
      el(0x0029, 0x1109, b"LO", "svs") + el(0x7FE1, 0x0010, b"LO", "SIEMENS CSA NON-IMAGE") +
      el(0x7FE1, 0x1010, b"OB", struct.pack("<8f", 1, 2, 3, 4, 5, 6, 7, 8)))


# --- PMTF inner data set ----------------------------------------------------------------
def pmtf_param(pid, ptype, value):
    wide = lambda text: b"".join(bytes([ord(c), 0]) for c in text)
    return wide(pid) + wide(ptype) + struct.pack("<I", len(value)) + value


def pmtf_table(frames, data):
    out = struct.pack("<HHI", 0x4101, 1, 4 * frames) + b"\0" * (4 * frames)
    for k in range(frames):
        out += struct.pack("<HHI", 0x4101, k + 2, len(data(k))) + data(k)
    return out + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0)


PMTF = "PMTF INFORMATION DATA"
params = (pmtf_param("00010131", "SL  ", i32(60)) + pmtf_param("00020001", "SL  ", i32(4)) +
          pmtf_param("00020002", "SL  ", i32(4)) + pmtf_param("00020003", "SL  ", i32(2)) +
          pmtf_param("00020008", "FL  ", struct.pack("<f", 3)) + pmtf_param("00020100", "SL  ", i32(1)))
angles = lambda k: b"\0" * 10 + struct.pack("<HHHi", 1, (30 - 60 * (k % 2)) & 0xFFF, 0, 0)
inner = (el(0x2101, 0x0010, b"LO", PMTF) + el(0x2101, 0x1001, b"OB", params) +
         el(0x4101, 0x0010, b"LO", PMTF) + el(0x4101, 0x1003, b"OB", pmtf_table(4, lambda k: b"\x7f" * 16)) +
         el(0x4101, 0x1004, b"OB", pmtf_table(4, angles)))
write("pmtf_volumes_traced", b"\x02" + el(0x0029, 0x0010, b"LO", PMTF) +
      el(0x0029, 0x1089, b"LO", "USImage") + el(0x0029, 0x1090, b"OB", inner))

# --- Zonare sweep, Toshiba NM, Siemens NM frames, SIENET ---------------------------------
write("zonare_sweep", b"\x00" + el(0x0059, 0x0010, b"LO", "ZONARE_US_01") +
      b"".join(el(0x0059, 0x1000 + e, b"SL", i32(v)) for e, v in
               [(0x20, 30000), (0x22, 150000), (0x24, -10000), (0x26, 10000), (0x30, -2000000),
                (0x32, 2000000), (0x40, 4), (0x42, 4), (0x44, 1), (0x46, 20)]))
write("toshiba_nm_tomo", b"\x00" + el(0x6B01, 0x0010, b"LO", "TOSHIBA_MEC_1.0") +
      el(0x6B01, 0x1001, b"SL", i32(8)) + el(0x6B01, 0x1011, b"LO", "1-4\\5-8\\") +
      el(0x6B01, 0x1012, b"LO", "100\\200") + el(0x6B01, 0x1013, b"LO", "1-8") +
      el(0x6B01, 0x1014, b"LO", "45"))
write("siemens_nm_frames", b"\x00" + el(0x7FE3, 0x0010, b"LO", "SIEMENS MED") +
      el(0x7FE3, 0x1017, b"SL", i32(100)) + el(0x7FE3, 0x101E, b"SL", i32(100)) +
      el(0x7FE3, 0x103F, b"OW", b"\0" * 16) + el(0x7FE3, 0x107F, b"OW", b"\0" * 16))
write("sienet", b"\x00" + el(0x0099, 0x0010, b"LO", "SIENET") + el(0x0099, 0x1001, b"ST", "x") +
      el(0x0099, 0x1003, b"SL", i32(7)) + el(0x0099, 0x1005, b"SL", i32(9)))
