"""Writes the series of the reslice edge test from Debian's sample data.

Usage: reslice_edges.py <folder>
Three cases, each in its own sub-folder of <folder> holding the series, its
reading script demo.scp (one "read: image" line a file) and <name>.want:
the series' values as the program's records hold them (signed 16-bit,
little-endian, x fastest, rows of a slice from the top, slices from the
first file on):
  one_slice  pydicom's CT_small (one slice of 128 x 128, 0.66 mm pixels,
             5 mm thick), linked, not copied: the saved set goes beside
             the link
  epi        the first volume of nibabel's example4d (128 x 96 x 24 at
             2 x 2 x 2.2 mm), one MR file a slice
  cubic      nibabel's anatomical image (33 x 41 x 25 at 2 mm), one MR
             file a slice
  first_gap  the same, its first slice 1.5 mm nearer the second (the
             others 2 mm apart, the header's spacing 2 mm)
One line per case on standard output:
  <name> <x> <y> <z> <dx> <dy> <dz> <values at or above level> <level>
  <first slice's move along z in mm>
the level being 400 HU in stored units for CT_small, and the series' 90th
percentile for the others. Exit status 2 when pydicom, nibabel or a sample
is missing.
"""
import os
import sys

try:
    import nibabel as nib
    import numpy as np
    import pydicom
    from pydicom.data import get_testdata_file
    from pydicom.dataset import FileDataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian, MRImageStorage, generate_uid
except ImportError as error:
    print(error, file=sys.stderr)
    sys.exit(2)

NIBABEL_DATA = os.path.join(os.path.dirname(nib.__file__), "tests", "data")


def read_line(path):
    return 'read: image "%s"\n' % path.replace("%", "%%")


def series(folder, name, data, zooms, first=0.0):
    """One MR file a slice of `data` (x, y, z), slice k at z = k * dz, the
    first one moved by `first` mm along z."""
    study, serie = generate_uid(), generate_uid()
    lines = []
    for k in range(data.shape[2]):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = MRImageStorage
        meta.MediaStorageSOPInstanceUID = generate_uid()
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        path = os.path.join(folder, "%s_%03d.dcm" % (name, k))
        d = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
        d.SOPClassUID = MRImageStorage
        d.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
        d.StudyInstanceUID, d.SeriesInstanceUID = study, serie
        d.Modality = "MR"
        d.PatientName, d.PatientID = "Edge^" + name, name
        d.StudyID, d.SeriesNumber, d.InstanceNumber = "1", 1, k + 1
        d.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        d.ImagePositionPatient = [0.0, 0.0, round(k * zooms[2] + (first if k == 0 else 0.0), 4)]
        d.PixelSpacing = [zooms[1], zooms[0]]
        d.SliceThickness = d.SpacingBetweenSlices = zooms[2]
        d.Rows, d.Columns = data.shape[1], data.shape[0]
        d.SamplesPerPixel, d.PhotometricInterpretation = 1, "MONOCHROME2"
        d.BitsAllocated, d.BitsStored, d.HighBit, d.PixelRepresentation = 16, 16, 15, 1
        d.PixelData = np.ascontiguousarray(data[:, :, k].T).astype("<i2").tobytes()
        d.is_little_endian, d.is_implicit_VR = True, False
        d.save_as(path, write_like_original=False)
        lines.append(read_line(path))
    with open(os.path.join(folder, "demo.scp"), "w") as out:
        out.writelines(lines)
    # Rows from the top (y), x fastest, slice after slice.
    return data.transpose(2, 1, 0).astype("<i2").tobytes()


def report(name, shape, zooms, values, level, first=0.0):
    count = int(np.count_nonzero(np.frombuffer(values, dtype="<i2") >= level))
    print(name, *shape, *("%g" % z for z in zooms), count, level, "%g" % first)


def main():
    root = sys.argv[1]
    ct = get_testdata_file("CT_small.dcm")
    epi = os.path.join(NIBABEL_DATA, "example4d.nii.gz")
    anatomical = os.path.join(NIBABEL_DATA, "anatomical.nii")
    if ct is None or not os.path.exists(epi) or not os.path.exists(anatomical):
        print("a sample file is missing", file=sys.stderr)
        return 2

    folder = os.path.join(root, "one_slice")
    os.makedirs(folder)
    link = os.path.join(folder, "CT_small.dcm")
    os.symlink(ct, link)
    with open(os.path.join(folder, "demo.scp"), "w") as out:
        out.write(read_line(link))
    d = pydicom.dcmread(ct)
    values = d.pixel_array.astype("<i2").tobytes()
    with open(os.path.join(folder, "one_slice.want"), "wb") as out:
        out.write(values)
    level = int(round((400 - float(d.RescaleIntercept)) / float(d.RescaleSlope)))
    zooms = [float(d.PixelSpacing[1]), float(d.PixelSpacing[0]), float(d.SliceThickness)]
    report("one_slice", (d.Columns, d.Rows, 1), zooms, values, level)

    for name, source, first_volume, first in (("epi", epi, True, 0.0), ("cubic", anatomical, False, 0.0),
                                              ("first_gap", anatomical, False, 1.5)):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        image = nib.load(source)
        data = np.asanyarray(image.dataobj)
        if first_volume:
            data = data[..., 0]
        zooms = [round(float(z), 4) for z in image.header.get_zooms()[:3]]
        values = series(folder, name, data, zooms, first)
        with open(os.path.join(folder, name + ".want"), "wb") as out:
            out.write(values)
        report(name, data.shape, zooms, values, int(np.percentile(data, 90)), first)
    return 0


if __name__ == "__main__":
    sys.exit(main())
