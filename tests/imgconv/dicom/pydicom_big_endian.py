"""Writes an explicit VR big-endian copy of a DICOM file with pydicom.

Usage: pydicom_big_endian.py <dicom file> <output file>
The pixels are pydicom's decode of the input, written uncompressed with the
bytes of every value in big-endian order (OW above 8 bits allocated, OB at
8). Exit status 2 when pydicom cannot decode the input or the copy does not
read back to the same pixels.
"""
import sys

import pydicom
from pydicom.uid import ExplicitVRBigEndian


def main():
    ds = pydicom.dcmread(sys.argv[1])
    try:
        arr = ds.pixel_array
    except Exception as error:
        print(error, file=sys.stderr)
        return 2
    ds.PixelData = arr.astype(arr.dtype.newbyteorder(">")).tobytes()
    ds["PixelData"].VR = "OW" if ds.BitsAllocated > 8 else "OB"
    ds.file_meta.TransferSyntaxUID = ExplicitVRBigEndian
    ds.is_little_endian = False
    ds.is_implicit_VR = False
    ds.save_as(sys.argv[2], write_like_original=False)
    if not (pydicom.dcmread(sys.argv[2]).pixel_array == arr).all():
        print("the copy does not read back", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
