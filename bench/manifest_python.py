#!/usr/bin/env python3
"""Reads a Manifest.db the way open-source backup readers written in Python do (sqlite3 and
plistlib for every `file` blob, one dictionary per row) and prints the time and peak memory,
as the reference for manifest_bench. Usage: manifest_python.py <Manifest.db>"""
import plistlib
import resource
import sqlite3
import sys
import time


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    start = time.perf_counter()
    connection = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
    files = []
    for file_id, domain, relative_path, flags, blob in connection.execute(
            "SELECT fileID, domain, relativePath, flags, file FROM Files ORDER BY fileID"):
        archive = plistlib.loads(blob)
        objects = archive["$objects"]
        info = objects[archive["$top"]["root"].data]
        files.append({
            "fileID": file_id,
            "domain": domain,
            "relativePath": relative_path,
            "flags": flags,
            "size": info.get("Size", 0),
            "mtime": info.get("LastModified", 0),
            "ctime": info.get("LastStatusChange", 0),
            "btime": info.get("Birth", 0),
        })
    connection.close()
    seconds = time.perf_counter() - start
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
    print(f"python: {len(files)} rows")
    print(f"rows/s={len(files) / seconds:.0f} seconds={seconds:.2f} peak_rss_mb={peak_mb}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
