"""Reads a configured program's artifact back as a user's tool would, without stvcc's code.

read_record.py RECORD OUTDIR CANONICAL

The record is the device image, the descriptor archive and a 64-byte footer. Checks the footer's
own checksum and the archive's digest, extracts the archive's members into OUTDIR with the
standard ZIP reader (which checks every member's CRC-32), and prints one JSON document: the footer
fields, the image length, the members in archive order, and the SHA-256 of the file CANONICAL.
"""
import hashlib
import io
import json
import os
import struct
import sys
import zipfile
import zlib


def main():
    record_path, out_dir, canonical_path = sys.argv[1:4]
    with open(record_path, "rb") as f:
        record = f.read()
    footer = record[-64:]
    magic, version, reserved, archive_length = struct.unpack("<4sHHI", footer[:12])
    script_id = footer[12:28]
    digest = footer[28:60]
    (crc,) = struct.unpack("<I", footer[60:64])
    archive = record[len(record) - 64 - archive_length:len(record) - 64]
    image_length = len(record) - 64 - archive_length

    members = []
    with zipfile.ZipFile(io.BytesIO(archive)) as zipped:
        bad = zipped.testzip()
        for info in zipped.infolist():
            data = zipped.read(info)
            with open(os.path.join(out_dir, info.filename), "wb") as out:
                out.write(data)
            members.append({
                "name": info.filename,
                "size": info.file_size,
                "stored": info.compress_type == zipfile.ZIP_STORED,
                "date": list(info.date_time),
            })

    with open(canonical_path, "rb") as f:
        canonical = f.read()
    json.dump({
        "magic": magic.decode("ascii", "replace"),
        "version": version,
        "reserved": reserved,
        "archiveLength": archive_length,
        "scriptId": script_id.hex(),
        "digestMatches": hashlib.sha256(archive).digest() == digest,
        "crcMatches": zlib.crc32(footer[:60]) == crc,
        "imageLength": image_length,
        "badMember": bad,
        "members": members,
        "canonicalSha256": hashlib.sha256(canonical).hexdigest(),
    }, sys.stdout)


main()
