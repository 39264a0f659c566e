"""Writes pydicom's decoded pixels of a DICOM file as raw native-order bytes.

Usage: pydicom_pixels.py <dicom file> <output file> [rgb]
With "rgb", luminance/chrominance pixels are converted to RGB by pydicom.
Prints one line: frames rows columns samples bytes-per-sample photometric.
Exit status 2 when pydicom cannot decode the file.
"""
import sys

import pydicom
from pydicom.pixel_data_handlers.util import convert_color_space


def main():
    ds = pydicom.dcmread(sys.argv[1])
    try:
        arr = ds.pixel_array
    except Exception as error:  # a handler is missing: nothing to compare with
        print(error, file=sys.stderr)
        return 2
    photometric = ds.PhotometricInterpretation
    if len(sys.argv) > 3 and sys.argv[3] == "rgb" and photometric.startswith("YBR"):
        # pydicom hands uncompressed 4:2:2 data back upsampled to YBR_FULL.
        arr = convert_color_space(arr, "YBR_FULL", "RGB")
        photometric = "RGB"
    frames = int(getattr(ds, "NumberOfFrames", 1) or 1)
    samples = int(ds.SamplesPerPixel)
    with open(sys.argv[2], "wb") as out:
        out.write(arr.astype(arr.dtype.newbyteorder("=")).tobytes())
    print(frames, ds.Rows, ds.Columns, samples, arr.dtype.itemsize, photometric)
    return 0


if __name__ == "__main__":
    sys.exit(main())
