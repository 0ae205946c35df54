"""Independent reference of the zip and bzip2 tests: Python's zipfile and bz2.

  list ZIP [PASSWORD]        one line per entry: name, method, UTF-8 flag, MD5 of the data (tab separated)
  make ZIP SPEC.json         writes an archive: [{"name": ..., "method": 0|8, "file": path}, ...]
  compress IN OUT...         bz2.compress of each IN into its OUT
  decompress IN OUT...       bz2.decompress likewise
"""
import bz2
import hashlib
import json
import sys
import zipfile


def main(argv):
    command = argv[1]
    if command == "list":
        password = argv[3].encode() if len(argv) > 3 else None
        with zipfile.ZipFile(argv[2]) as archive:
            for info in archive.infolist():
                data = archive.read(info, pwd=password)
                print("%s\t%d\t%d\t%s" % (info.filename, info.compress_type, (info.flag_bits >> 11) & 1,
                                          hashlib.md5(data).hexdigest()))
    elif command == "make":
        with open(argv[3]) as spec_file:
            spec = json.load(spec_file)
        with zipfile.ZipFile(argv[2], "w") as archive:
            for entry in spec:
                with open(entry["file"], "rb") as data_file:
                    data = data_file.read()
                info = zipfile.ZipInfo(entry["name"], date_time=(2021, 5, 6, 7, 8, 10))
                info.compress_type = entry["method"]
                archive.writestr(info, data)
    elif command in ("compress", "decompress"):
        for source_name, target_name in zip(argv[2::2], argv[3::2]):
            with open(source_name, "rb") as source:
                data = source.read()
            with open(target_name, "wb") as target:
                target.write(bz2.compress(data) if command == "compress" else bz2.decompress(data))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
