"""Writes the series of the reslice edge test from Debian's sample data.

Usage: reslice_edges.py <folder>
Each case in its own sub-folder of <folder> holding the series, its
reading script demo.scp (one "read: image" line a file) and <name>.want:
the values of the slices the volume is made of (the first image at each
place) as the program's records hold them (signed 16-bit, little-endian,
x fastest, rows of a slice from the top, slices from the lowest on):
  one_slice  pydicom's CT_small (one slice of 128 x 128, 0.66 mm pixels,
             5 mm thick), linked, not copied: the saved set goes beside
             the link
  epi        the first volume of nibabel's example4d (128 x 96 x 24 at
             2 x 2 x 2.2 mm), one MR file a slice
  cubic      nibabel's anatomical image (33 x 41 x 25 at 2 mm), one MR
             file a slice
  first_gap  the same, its first slice 1.5 mm nearer the second (the
             others 2 mm apart, the header's spacing 2 mm)
  repeat     epi, and a second image (example4d's second volume, turned
             left to right) at the sixth file's place, numbered 7, the
             files after it 8 on
  echoes     epi as echo 1 (EchoTime 10) and the second image as echo 2
             (EchoTime 20) at each place, numbered echo 1, echo 2 place
             by place
  times      the first 20 slices of anatomical as time point 1 and the
             same turned left to right as time point 2
             (TemporalPositionIdentifier), numbered time point 1, time
             point 2 place by place: as many files as the images have rows
  times_gap  epi and its second image as time points 1 and 2, each with
             its first slice 1.1 mm nearer the second, numbered time point
             1 first
One line per case on standard output:
  <name> <x> <y> <z> <dx> <dy> <dz> <values at or above level> <level>
  <first slice's move along z in mm> <files> <files left out of the volume>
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


def write_image(path, study, serie, name, pixels, zooms, z, number, extra):
    """One MR file of `pixels` (x, y) at z mm, numbered `number`, with the
    attributes of `extra` besides."""
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = MRImageStorage
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    d = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    d.SOPClassUID = MRImageStorage
    d.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    d.StudyInstanceUID, d.SeriesInstanceUID = study, serie
    d.Modality = "MR"
    d.PatientName, d.PatientID = "Edge^" + name, name
    d.StudyID, d.SeriesNumber, d.InstanceNumber = "1", 1, number
    d.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    d.ImagePositionPatient = [0.0, 0.0, round(z, 4)]
    d.PixelSpacing = [zooms[1], zooms[0]]
    d.SliceThickness = d.SpacingBetweenSlices = zooms[2]
    d.Rows, d.Columns = pixels.shape[1], pixels.shape[0]
    d.SamplesPerPixel, d.PhotometricInterpretation = 1, "MONOCHROME2"
    d.BitsAllocated, d.BitsStored, d.HighBit, d.PixelRepresentation = 16, 16, 15, 1
    for keyword, value in extra.items():
        setattr(d, keyword, value)
    d.PixelData = np.ascontiguousarray(pixels.T).astype("<i2").tobytes()
    d.is_little_endian, d.is_implicit_VR = True, False
    d.save_as(path, write_like_original=False)
    return read_line(path)


def series(folder, name, volumes, zooms, first=0.0, numbering="place", again=None):
    """One MR file a slice of each of `volumes` (x, y, z, extra attributes),
    slice k at z = k * dz, the first one moved by `first` mm along z.
    `numbering` "place" numbers the volumes' images place by place, "volume"
    the whole of each volume after the one before; `again` (k, pixels) is
    one more image at slice k's place, numbered right after the images
    there."""
    study, serie = generate_uid(), generate_uid()
    places, count = volumes[0][0].shape[2], len(volumes)
    files = []
    for k in range(places):
        for v, (data, extra) in enumerate(volumes):
            order = k * count + v if numbering == "place" else v * places + k
            files.append((order, k, data[:, :, k], extra))
    if again is not None:
        files.append((again[0] * count + count - 0.5, again[0], again[1], {}))
    files.sort(key=lambda f: f[0])
    lines = []
    for number, (_, k, pixels, extra) in enumerate(files, 1):
        path = os.path.join(folder, "%s_%03d.dcm" % (name, number))
        z = k * zooms[2] + (first if k == 0 else 0.0)
        lines.append(write_image(path, study, serie, name, pixels, zooms, z, number, extra))
    with open(os.path.join(folder, "demo.scp"), "w") as out:
        out.writelines(lines)
    # Rows from the top (y), x fastest, slice after slice.
    return volumes[0][0].transpose(2, 1, 0).astype("<i2").tobytes()


def report(name, shape, zooms, values, level, first=0.0, files=None, left=0):
    count = int(np.count_nonzero(np.frombuffer(values, dtype="<i2") >= level))
    print(name, *shape, *("%g" % z for z in zooms), count, level, "%g" % first,
          shape[2] if files is None else files, left)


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
        values = series(folder, name, [(data, {})], zooms, first)
        with open(os.path.join(folder, name + ".want"), "wb") as out:
            out.write(values)
        report(name, data.shape, zooms, values, int(np.percentile(data, 90)), first)

    image = nib.load(epi)
    both = np.asanyarray(image.dataobj)
    volume, second = both[..., 0], both[::-1, :, :, 1]
    epi_zooms = [round(float(z), 4) for z in image.header.get_zooms()[:3]]
    image = nib.load(anatomical)
    cubes = np.asanyarray(image.dataobj)[:, :, :20]
    cube_zooms = [round(float(z), 4) for z in image.header.get_zooms()[:3]]
    echo = lambda n, ms: {"EchoNumbers": n, "EchoTime": ms}
    time = lambda n: {"TemporalPositionIdentifier": n, "NumberOfTemporalPositions": 2}
    for name, volumes, zooms, first, numbering, again in (
            ("repeat", [(volume, {})], epi_zooms, 0.0, "place", (5, second[:, :, 5])),
            ("echoes", [(volume, echo(1, 10)), (second, echo(2, 20))], epi_zooms, 0.0, "place", None),
            ("times", [(cubes, time(1)), (cubes[::-1], time(2))], cube_zooms, 0.0, "place", None),
            ("times_gap", [(volume, time(1)), (second, time(2))], epi_zooms, 1.1, "volume", None)):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        values = series(folder, name, volumes, zooms, first, numbering, again)
        with open(os.path.join(folder, name + ".want"), "wb") as out:
            out.write(values)
        data = volumes[0][0]
        left = data.shape[2] * (len(volumes) - 1) + (again is not None)
        report(name, data.shape, zooms, values, int(np.percentile(data, 90)), first, data.shape[2] + left, left)
    return 0


if __name__ == "__main__":
    sys.exit(main())
