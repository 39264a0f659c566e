"""Writes a 16-bit grey picture as TIFF files the way PIL saves them.

Usage: pil_grey16_tiffs.py <folder>
PIL writes 16-bit grey without a SamplesPerPixel tag (its default, 1, stands).
For each compression it writes <name>.tif, one name a line on standard output,
and once grey16.want: the values, x fastest, little-endian 16 bits each.
Exit status 2 when PIL is missing.
"""
import os
import sys

try:
    import numpy as np
    from PIL import Image
except ImportError as error:
    print(error, file=sys.stderr)
    sys.exit(2)


def main():
    folder = sys.argv[1]
    # 100 to 900: every value has bits in its high byte, so a reading that
    # keeps 8 bits a sample shows 0 to 3.
    values = (np.arange(12 * 10, dtype=np.uint32) * 389 % 801 + 100).astype(np.uint16).reshape(12, 10)
    with open(os.path.join(folder, "grey16.want"), "wb") as out:
        out.write(values.astype("<u2").tobytes())
    for name, compression in (("lzw", "tiff_lzw"), ("deflate", "tiff_adobe_deflate"), ("packbits", "packbits")):
        Image.fromarray(values).save(os.path.join(folder, name + ".tif"), compression=compression)
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
