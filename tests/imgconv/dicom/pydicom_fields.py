#!/usr/bin/python3
"""Prints pydicom's reading of the attributes the group parsers take from a
DICOM file, one "key=value" line each, for the record field test.

Run with Debian's Python (/usr/bin/python3), which has python3-pydicom.
Attributes absent or empty in the file are not printed.
"""
import sys

import pydicom


def main(path):
    ds = pydicom.dcmread(path, stop_before_pixels=True)
    out = {}

    def put(key, keyword, index=None, conv=str):
        value = ds.get(keyword)
        if value is None or value == "":
            return
        if index is not None:
            if len(value) <= index:
                return
            value = value[index]
        out[key] = conv(value)

    name = ds.get("PatientName")
    if name:
        out["patient_family"] = name.family_name
        out["patient_given"] = name.given_name
    for key, kw in [("patient_ID", "PatientID"), ("patient_sex", "PatientSex"),
                    ("modality", "Modality"), ("manufacturer", "Manufacturer"),
                    ("hospital_name", "InstitutionName"), ("station", "StationName"),
                    ("model", "ManufacturerModelName"), ("study_ID", "StudyID"),
                    ("photometric", "PhotometricInterpretation"),
                    ("image_comment", "ImageComments"), ("contrast", "ContrastBolusAgent"),
                    ("patient_position", "PatientPosition"),
                    ("scanning_sequence", "ScanningSequence"),
                    ("software_version", "SoftwareVersions"),
                    ("serial_number", "DeviceSerialNumber")]:
        put(key, kw)
    for key, kw in [("study_date", "StudyDate"), ("series_date", "SeriesDate")]:
        put(key, kw)
    for key, kw in [("study_time", "StudyTime"), ("series_time", "SeriesTime")]:
        put(key, kw, conv=lambda v: str(v)[:6])
    for key, kw in [("series_num", "SeriesNumber"), ("acquisition_num", "AcquisitionNumber"),
                    ("image_num", "InstanceNumber"), ("rows", "Rows"), ("columns", "Columns"),
                    ("bits_allocated", "BitsAllocated"), ("bits_stored", "BitsStored"),
                    ("high_bit", "HighBit"), ("pix_signed", "PixelRepresentation"),
                    ("samples", "SamplesPerPixel"), ("pix_fill", "PixelPaddingValue"),
                    ("window_center", "WindowCenter"), ("window_width", "WindowWidth")]:
        put(key, kw, conv=lambda v: str(int(v)))
    for key, kw in [("patient_weight", "PatientWeight"), ("thickness", "SliceThickness"),
                    ("slice_spacing", "SpacingBetweenSlices"), ("kvp", "KVP"),
                    ("TR", "RepetitionTime"), ("TE", "EchoTime"), ("flip_angle", "FlipAngle"),
                    ("frequency", "ImagingFrequency"), ("intercept", "RescaleIntercept"),
                    ("slope", "RescaleSlope"), ("slice_location", "SliceLocation"),
                    ("table_height", "TableHeight"), ("recon_diameter", "ReconstructionDiameter"),
                    ("distance_source_detector", "DistanceSourceToDetector")]:
        put(key, kw, conv=lambda v: repr(float(v)))
    for i, axis in enumerate("xyz"):
        put("org_" + axis, "ImagePositionPatient", i, conv=lambda v: repr(float(v)))
    for i in range(6):
        put("orient_%d" % i, "ImageOrientationPatient", i, conv=lambda v: repr(float(v)))
    put("spacing_row", "PixelSpacing", 0, conv=lambda v: repr(float(v)))
    put("spacing_col", "PixelSpacing", 1, conv=lambda v: repr(float(v)))
    for key in sorted(out):
        print("%s=%s" % (key, out[key]))


if __name__ == "__main__":
    main(sys.argv[1])
