"""Writes Analyze 7.5 pairs with nibabel, as its users save them.

Usage: nibabel_analyze.py <folder>
For each case it writes <name>.hdr and <name>.img, and <name>.want: the
values as the program's record must hold them (little-endian, x fastest,
the rows of each slice from the top: Analyze stores the bottom row first),
and one line per case on standard output:
  <name> <x> <y> <z> <t> <bits allocated> <signed> <dx> <dy> <dz>
Exit status 2 when nibabel is missing.
"""
import os
import sys

try:
    import nibabel as nib
    import numpy as np
except ImportError as error:
    print(error, file=sys.stderr)
    sys.exit(2)


def case(folder, name, data, zooms, big_endian=False):
    header = nib.AnalyzeHeader(endianness=">" if big_endian else "<")
    header.set_data_dtype(data.dtype)
    header.set_data_shape(data.shape)
    header.set_zooms(zooms)
    image = nib.AnalyzeImage(data, None, header)
    nib.save(image, os.path.join(folder, name + ".hdr"))
    back = np.asanyarray(nib.load(os.path.join(folder, name + ".hdr")).dataobj)
    want = back[:, ::-1, ...].astype(back.dtype.newbyteorder("<"))
    with open(os.path.join(folder, name + ".want"), "wb") as out:
        out.write(want.tobytes(order="F"))
    shape = list(data.shape) + [1] * (4 - data.ndim)
    print(name, *shape, data.dtype.itemsize * 8, int(data.dtype.kind == "i"),
          *("%g" % z for z in zooms[:3]))


def main():
    folder = sys.argv[1]
    ramp = np.arange(5 * 4 * 3)
    case(folder, "grey16", (ramp - 30).astype(np.int16).reshape(5, 4, 3), (0.9, 1.1, 2.5))
    case(folder, "bytes", (ramp * 3 % 256).astype(np.uint8).reshape(5, 4, 3), (1.0, 1.0, 1.0))
    case(folder, "floats", (ramp * 0.25 - 4).astype(np.float32).reshape(5, 4, 3), (0.5, 0.5, 3.0))
    case(folder, "volumes", np.arange(4 * 3 * 2 * 3, dtype=np.int16).reshape(4, 3, 2, 3), (2.0, 2.0, 2.0, 1.5))
    case(folder, "big_endian", (ramp * 7).astype(np.int32).reshape(5, 4, 3), (1.2, 1.2, 1.2), big_endian=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
