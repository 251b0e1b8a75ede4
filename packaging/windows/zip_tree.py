#!/usr/bin/env python3
"""zip_tree.py ROOT TOP OUT EPOCH: zips ROOT/TOP into OUT with the same bytes
every time. Names come sorted, every entry has the one time EPOCH (seconds
since 1970, UTC), modes are 0755 or 0644 by the executable bit alone, and
no owner, no extra field and no comment are written."""
import os
import sys
import time
import zipfile


def main():
    root, top, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    # zip keeps times from 1980 on, in steps of two seconds.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    entries = []
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        entries.append((rel + "/", None))
        entries.extend((rel + "/" + name, os.path.join(folder, name)) for name in files)
    entries.sort()
    partial = out + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in entries:
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so that the modes below count
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10  # and MS-DOS's folder bit
                archive.writestr(info, b"")
                continue
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(partial, out)


if __name__ == "__main__":
    main()
