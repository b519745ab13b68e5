#!/usr/bin/env python3
"""Damaged-backup run: writes damaged copies of the sample backup (both layouts), scans each one
with scan-dump under a time limit and tells how each scan ended, with its peak memory, and how many
of the records that the undamaged backup gives each damaged copy still gave.

    python3 bench/damaged_backups.py [--build build] [--copies 500] [--seed 1] [--jobs 3]
                                     [--timeout 300] [--work DIR] [--keep-all] [--kind KIND ...]
                                     [--memory-limit MIB] [--file-limit MIB] [--tally FILE] [--pairs]
                                     [--compare NAME=BUILD_DIR ...]

Each copy gets one kind of damage (see KINDS) in one file: the manifest, a property list of the
backup, one of its databases, or any file; the "manifest ..." kinds put one bad cell or one run of
0xFF into a leaf page of Manifest.db's Files table, or damage one of the first records of
Manifest.mbdb; "damaged table page" grows a table of a phone database to about 2,000 rows and damages
one page of it (see damaged_table_page), and is counted against the scan of the grown copy; so are
the kinds that lower one page's cell count with its cells standing ("leaf count cut short",
"interior count cut short", "manifest leaf count cut short", which grows Manifest.db by 20,000
photos first), and
the kinds that lose the free list with the root of a table whose rows were deleted or beside which a
table was dropped, the one that zeroes the free list's trunk and a leaf of a table grown by 20,000 rows
of which a tenth were deleted ("free list trunk lost"), the two that flip one bit of one key of an
interior page of such a table ("interior key bit") or set a link of one to a leaf the deletion freed
("child link onto a freed leaf"), the one that zeroes such a table's leaf just after the deleted run
with the free list's first trunk, or the pages from one to the other ("leaf next to a purged run
lost"), the one that flips one bit of a free list entry so that it names a live leaf of such a table
("free-list entry onto a leaf"), the one that flips one bit of a live leaf's pointer-map entry and one
of its link in such a table of an auto-vacuum database ("pointer-map entry bent"), the one that zeroes
one sector of its root with its free list lost or a count of it bent ("root sector torn"), the one that
writes an older version of a live leaf (less its two lowest rows) over a freed leaf and bends the leaf's
link past the end or onto it ("older version of a leaf freed"), the one that zeroes a run of 8 pages
from a leaf of such a table (one with an index) that holds a page of its index ("run of pages over an
index page"), the one that zeroes the free list's first trunk and the middle leaf of an index of it
that lists every row ("trunk and an index leaf"), each of those of a purged table at 1 KiB pages too
(the kind's name and " (1 KiB pages)": the database set to 1,024-byte pages and VACUUMed before the
table is grown), and the one
that points a child pointer of its root at another table's root (their lines tell the live records
too, how many of them were not live before the damage: a deleted or dropped row read as live, and how
many live ones before it are not). --pairs puts two damages of those kinds (PURGED_KINDS, both of one
page size), each chosen on the undamaged file, into one grown and purged table of each copy instead.
The kinds counted against the scan of the copy before the damage (PREPARED_KINDS, and pairs) tell
too which records vanished: records of that scan that the damaged copy's scan gives neither live nor
deleted, though none of their text fields (string values of 6 bytes or more, the kind aside) occurs
in what a page the damage changed held before it (the damaged file is compared page by page with its
bytes before the damage); a record without such a field cannot be placed and is not counted. Of the
live records lost (live before, not live after: missing or shown deleted), those the same test puts
off the changed pages are told too. Lines are compared without the names the scan numbers its files
and unnamed chats by, their deleted flag aside for the vanished ones. --compare NAME=BUILD_DIR (twice
or more) scans every copy (and the copy before its damage, where it is counted against that) with
each build's scan-dump, one after the other (--jobs bounds the scans of all builds; a copy that one
build's scan wrote to the later ones read as it was left); the copies are made once and the sample
backups by --build's make-sample-backup (default: the first build's), so that all builds read the
same bytes. The tally's line of a copy then holds every build's figures, and the end tells per build the
vanished records, live ones lost off the changed pages and deleted ones shown live, and per other
build against the first the copies it tells better, worse (more of one of those and fewer of none),
the same, or differently (more of one, fewer of another), with every copy the builds do not tell
alike or that ends otherwise in one of them.
"hostile definitions" puts one crafted schema (see HOSTILE) into sms.db or Manifest.db, whose table
is damaged so that its copy is made, and tells per copy the time, peak memory, bytes written and
records kept. Records kept: the records a copy's scan delivered, against those of the undamaged
backup of its layout (a refused or failed scan keeps none). The crafted kinds ("spilled header over a
looping chain" ... "many schema entries", see CRAFTED_KINDS) add crafted pages or tables to sms.db
beside its own rows and tell each copy's time, peak memory, records kept and the largest size that
the scan's temporary folder (where a rebuilt copy of a damaged database goes) reached. Every scan runs with its own temporary folder (TMPDIR), at most --memory-limit MiB of
memory and files of at most --file-limit MiB; "written" is what it wrote (its write calls), "left"
what its temporary folder still holds after it. Outcomes:
  clean    scan-dump ended with 0
  refused  scan-dump ended with 1 and said that the manifest could not be read
  crash    a signal or any other exit status
  hang     the time limit ran out (the scan is ended by its process id)
  wrote    a file of the backup changed during the scan
  outside  the scan delivered text that only a file outside the backup holds
Copies with the last four outcomes are kept below the work folder; the others are removed.
Run by hand; it writes nothing outside its work folder (a sparse 3 GiB file takes no space).
"""
import argparse
import collections
import functools
import hashlib
import json
import math
import os
import plistlib
import random
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

MARKER = "OUTSIDE-THE-BACKUP-MARKER"


# ---- the backup's files ------------------------------------------------------------------

def read_mbdb(path):
    """(domain, relative path) of every record of a Manifest.mbdb (strings: u16 length, 0xFFFF none)."""
    data = open(path, "rb").read()
    pos, out = 6, []

    def string():
        nonlocal pos
        n = struct.unpack_from(">H", data, pos)[0]
        pos += 2
        if n == 0xFFFF:
            return ""
        s = data[pos:pos + n].decode("utf-8", "replace")
        pos += n
        return s

    while pos + 2 <= len(data):
        try:
            domain, rel = string(), string()
            for _ in range(3):
                string()
            props = data[pos + 39]
            pos += 40
            for _ in range(props * 2):
                string()
        except (struct.error, IndexError):
            break
        out.append((domain, rel))
    return out


def backup_files(folder):
    """{relative path on the phone: path in the backup} of the files the manifest lists."""
    rows = []
    if os.path.exists(os.path.join(folder, "Manifest.db")):
        db = sqlite3.connect(os.path.join(folder, "Manifest.db"))
        rows = db.execute("SELECT domain, relativePath FROM Files").fetchall()
        db.close()
        two_char = True
    else:
        rows = read_mbdb(os.path.join(folder, "Manifest.mbdb"))
        two_char = False
    files = {}
    for domain, rel in rows:
        fid = hashlib.sha1(f"{domain}-{rel}".encode()).hexdigest()
        path = os.path.join(folder, fid[:2], fid) if two_char else os.path.join(folder, fid)
        if os.path.isfile(path):
            files[f"{domain}/{rel}"] = path
    return files


def is_sqlite(path):
    with open(path, "rb") as f:
        return f.read(16) == b"SQLite format 3\0"


# ---- byte-level helpers ---------------------------------------------------------------------

def patch(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def page_size(path):
    with open(path, "rb") as f:
        head = f.read(100)
    size = struct.unpack_from(">H", head, 16)[0]
    return 65536 if size == 1 else max(size, 512)


def deep_binary_plist(levels, doubling=False):
    """A binary property list of arrays nested `levels` deep (or each holding the next twice)."""
    out = bytearray(b"bplist00")
    offsets = []
    for i in range(levels):
        offsets.append(len(out))
        if i == levels - 1:
            out += b"\xa0"
        else:
            refs = [i + 1, i + 1] if doubling else [i + 1]
            out += bytes([0xA0 | len(refs)]) + b"".join(struct.pack(">I", r) for r in refs)
    table = len(out)
    for o in offsets:
        out += struct.pack(">I", o)
    out += b"\0" * 6 + bytes([4, 4]) + struct.pack(">QQQ", levels, 0, table)
    return bytes(out)


def deep_xml_plist(levels):
    return (b'<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">' + b"<array>" * levels +
            b"</array>" * levels + b"</plist>")


# ---- damage kinds: each takes (random, backup folder, outside folder, files) ----------------

def pick(rng, folder, files, want=None):
    """A file to damage: the manifest, a property list, a database or any file of the backup."""
    manifest = os.path.join(folder, "Manifest.db")
    if not os.path.exists(manifest):
        manifest = os.path.join(folder, "Manifest.mbdb")
    dbs = [p for p in files.values() if is_sqlite(p)]
    if want == "db":
        return rng.choice(dbs + ([manifest] if manifest.endswith(".db") else []))
    roll = rng.random()
    if roll < 0.3:
        return manifest
    lists = [os.path.join(folder, n) for n in ("Info.plist", "Manifest.plist", "Status.plist")]
    lists = [p for p in lists if os.path.isfile(p)]
    if roll < 0.4 and lists:
        return rng.choice(lists)
    if roll < 0.75 and dbs:
        return rng.choice(dbs)
    return rng.choice(list(files.values()))


def bit_flips(rng, folder, outside, files):
    path = pick(rng, folder, files)
    data = bytearray(open(path, "rb").read())
    for _ in range(rng.randint(1, 64)):
        if data:
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    open(path, "wb").write(data)
    return path


def truncate(rng, folder, outside, files):
    path = pick(rng, folder, files)
    os.truncate(path, rng.randrange(max(os.path.getsize(path), 1)))
    return path


def block(rng, folder, outside, files, fill):
    path = pick(rng, folder, files)
    size = os.path.getsize(path)
    at = rng.randrange(max(size // 4096, 1)) * 4096
    patch(path, at, fill(min(4096, max(size - at, 0))))
    return path


def zero_block(rng, folder, outside, files):
    return block(rng, folder, outside, files, lambda n: b"\0" * n)


def random_block(rng, folder, outside, files):
    return block(rng, folder, outside, files, lambda n: bytes(rng.getrandbits(8) for _ in range(n)))


def replaced_page(rng, folder, outside, files):
    path = pick(rng, folder, files, "db")
    ps = page_size(path)
    pages = os.path.getsize(path) // ps
    if pages >= 2:
        src, dst = rng.sample(range(pages), 2)
        with open(path, "rb") as f:
            f.seek(src * ps)
            page = f.read(ps)
        patch(path, dst * ps, page)
    return path


def extreme_header(rng, folder, outside, files):
    path = pick(rng, folder, files, "db")
    field = rng.choice([(16, b"\x00\x01"), (16, b"\xff\xff"), (16, b"\x02\x01"), (20, b"\xff"),
                        (28, b"\xff\xff\xff\xff"), (32, b"\xff\xff\xff\xf0"), (36, b"\xff\xff\xff\xff"),
                        (56, b"\x00\x00\x00\x07"), (44, b"\x00\x00\x00\x09")])
    patch(path, *field)
    return path


def varint_ff(rng, folder, outside, files):
    path = pick(rng, folder, files, "db")
    size = os.path.getsize(path)
    for _ in range(rng.randint(1, 8)):
        patch(path, rng.randrange(100, max(size, 101)), b"\xff" * rng.randint(9, 64))
    return path


def length_ff(rng, folder, outside, files):
    path = pick(rng, folder, files)
    size = os.path.getsize(path)
    for _ in range(rng.randint(1, 8)):
        patch(path, rng.randrange(max(size - 4, 1)), b"\xff\xff\xff\xff")
    return path


def deep_nesting(rng, folder, outside, files):
    settings = [p for k, p in files.items() if "mmsetting.archive" in k]
    path = rng.choice([os.path.join(folder, "Info.plist"), os.path.join(folder, "Manifest.plist")] + settings)
    shape = rng.choice(["binary", "xml", "doubling"])
    data = {"binary": lambda: deep_binary_plist(100000), "xml": lambda: deep_xml_plist(200000),
            "doubling": lambda: deep_binary_plist(64, doubling=True)}[shape]()
    open(path, "wb").write(data)
    return path


def update_manifest(rng, folder, outside, files, sql, params=()):
    """Runs an UPDATE on the rows of Manifest.db; a Manifest.mbdb copy gets bit flips instead."""
    manifest = os.path.join(folder, "Manifest.db")
    if not os.path.exists(manifest):
        return bit_flips(rng, folder, outside, files)
    db = sqlite3.connect(manifest)
    db.execute(sql, params)
    db.commit()
    db.close()
    return manifest


def deep_manifest_blobs(rng, folder, outside, files):
    return update_manifest(rng, folder, outside, files, "UPDATE Files SET file = ? WHERE abs(random()) % 2 = 0",
                           (deep_binary_plist(60000),))


def rows_without_blob(rng, folder, outside, files):
    return update_manifest(rng, folder, outside, files, "UPDATE Files SET file = NULL")


def no_version(rng, folder, outside, files):
    for name in ("Info.plist", "Manifest.plist"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            info = plistlib.load(f)
        fmt = plistlib.FMT_BINARY if open(path, "rb").read(8) == b"bplist00" else plistlib.FMT_XML
        info.pop("Product Version", None)
        if isinstance(info.get("Lockdown"), dict):
            info["Lockdown"].pop("ProductVersion", None)
        with open(path, "wb") as f:
            plistlib.dump(info, f, fmt=fmt)
    return folder


_BOMB = []


def gzip_bytes_of_zeros(n_mib):
    """n MiB of zeros as a gzip stream (about a thousandth of that), made a MiB at a time."""
    if not _BOMB:
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        chunk = b"\0" * (1 << 20)
        _BOMB.append(b"".join(packer.compress(chunk) for _ in range(n_mib)) + packer.flush())
    return _BOMB[0]


def set_every_column(path, value, condition):
    """Sets every column of every table of the database to the value where the condition holds
    (the condition names the column as {c}); False when the file is no database."""
    db = sqlite3.connect(path)
    try:
        for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'").fetchall():
            for column in db.execute(f'PRAGMA table_info("{table}")').fetchall():
                c = f'"{column[1]}"'
                try:
                    db.execute(f'UPDATE "{table}" SET {c} = ? WHERE ' + condition.format(c=c), (value,))
                except sqlite3.DatabaseError:
                    pass
        db.commit()
        return True
    except sqlite3.DatabaseError:
        return False
    finally:
        db.close()


def gzip_bomb(rng, folder, outside, files):
    """Every gzip blob of every database (notes bodies) becomes 1 GiB of zeros, compressed."""
    bomb = gzip_bytes_of_zeros(1024)
    for path in [p for p in files.values() if is_sqlite(p)]:
        set_every_column(path, bomb, "typeof({c}) = 'blob' AND substr({c}, 1, 2) = x'1f8b'")
    return folder


def sparse(rng, folder, outside, files):
    path = rng.choice(list(files.values()))
    os.truncate(path, 3 << 30)
    return path


def named_pipe(rng, folder, outside, files):
    path = pick(rng, folder, files)
    os.remove(path)
    os.mkfifo(path)
    return path


def link_to_zero(rng, folder, outside, files):
    path = pick(rng, folder, files)
    os.remove(path)
    os.symlink("/dev/zero", path)
    return path


def link_out(rng, folder, outside, files):
    """A database becomes a link to a copy outside the backup whose every text is the marker."""
    path = pick(rng, folder, files, "db")
    target = os.path.join(outside, os.path.basename(path))
    shutil.copyfile(path, target)
    set_every_column(target, MARKER, "typeof({c}) = 'text'")
    os.remove(path)
    os.symlink(target, path)
    return path


def freeblock_cycle(rng, folder, outside, files):
    """A leaf page whose first free block points to itself."""
    path = pick(rng, folder, files, "db")
    ps = page_size(path)
    data = bytearray(open(path, "rb").read())
    leaves = [n for n in range(1, len(data) // ps) if data[n * ps] in (0x0D, 0x0A)]
    if leaves:
        at = rng.choice(leaves) * ps
        cells = struct.unpack_from(">H", data, at + 3)[0]
        free = at + 8 + 2 * cells + 16
        if free + 4 < at + ps:
            struct.pack_into(">H", data, at + 1, free - at)
            struct.pack_into(">HH", data, free, free - at, 64)
            open(path, "wb").write(data)
    return path


def freelist_cycle(rng, folder, outside, files):
    """The first freelist trunk page names itself as the next trunk, with a huge count."""
    path = pick(rng, folder, files, "db")
    ps = page_size(path)
    pages = os.path.getsize(path) // ps
    if pages >= 2:
        trunk = rng.randrange(2, pages + 1)
        patch(path, 32, struct.pack(">II", trunk, 0x7FFFFFFF))
        patch(path, (trunk - 1) * ps, struct.pack(">II", trunk, 0xFFFF))
    return path


def bad_wal(rng, folder, outside, files):
    """A write-ahead log beside Manifest.db (or a database) with a real header and random frames."""
    base = os.path.join(folder, "Manifest.db")
    if not os.path.exists(base):
        base = pick(rng, folder, files, "db")
    ps = page_size(base)
    header = struct.pack(">IIIIIIII", 0x377F0682, 3007000, ps, 1, 0x1234, 0x5678, 0, 0)
    frames = bytes(rng.getrandbits(8) for _ in range((24 + ps) * rng.randint(1, 4)))
    open(base + "-wal", "wb").write(header + frames)
    return base + "-wal"


def table_pages(path, table):
    """(root page, [(page offset, offset of its cell pointers, cell count)] of the table's leaf pages
    in key order), walked from its root."""
    db = sqlite3.connect(path)
    root = db.execute("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", (table,)).fetchone()[0]
    db.close()
    data, ps = open(path, "rb").read(), page_size(path)
    leaves, pages, seen = [], [root], set()
    while pages:
        page = pages.pop()
        at = (page - 1) * ps
        if page in seen or at + ps > len(data):
            continue
        seen.add(page)
        head = at + (100 if page == 1 else 0)
        kind, cells = data[head], struct.unpack_from(">H", data, head + 3)[0]
        if kind == 0x0D:
            leaves.append((at, head + 8, cells))
        elif kind == 0x05:
            links = interior_links(data[at:at + ps], head - at)
            pages += reversed([child for _, child, _ in links])  # popped in key order
    return root, leaves


def interior_links(page, head=0):
    """(where in the page the child's page number lies, the child, its key) of every link of a table
    interior page in key order, the right-most last with the key None; `head`: where the page's
    header starts (100 on page 1)."""
    links = []
    for i in range(struct.unpack_from(">H", page, head + 3)[0]):
        at = struct.unpack_from(">H", page, head + 12 + 2 * i)[0]
        links.append((at, struct.unpack_from(">I", page, at)[0], varint_at(page, at + 4)[0]))
    return links + [(head + 8, struct.unpack_from(">I", page, head + 8)[0], None)]


def files_leaves(path):
    """(page offset, offset of its cell pointers, cell count) of every leaf page of Manifest.db's Files table."""
    return table_pages(path, "Files")[1]


def mbdb_record_starts(path, count):
    """Where the first `count` records of a Manifest.mbdb start, with where each one's fixed bytes start."""
    data, pos, out = open(path, "rb").read(), 6, []

    def skip_string(p):
        n = struct.unpack_from(">H", data, p)[0]
        return p + 2 if n == 0xFFFF else p + 2 + n

    while pos + 2 <= len(data) and len(out) < count:
        fixed = pos
        for _ in range(5):
            fixed = skip_string(fixed)
        out.append((pos, fixed))
        end = fixed + 40
        for _ in range(2 * data[fixed + 39]):
            end = skip_string(end)
        pos = end
    return out


def manifest_damage(rng, folder, outside, files, cell_damage, record_damage):
    """One damaged cell of a Manifest.db leaf page, or one damaged record among the first five of a
    Manifest.mbdb."""
    path = os.path.join(folder, "Manifest.db")
    if os.path.exists(path):
        leaves = [leaf for leaf in files_leaves(path) if leaf[2] > 0]
        at, pointers, cells = rng.choice(leaves)
        cell = rng.randrange(cells)
        cell_damage(rng, path, at, pointers + 2 * cell)
        return path
    path = os.path.join(folder, "Manifest.mbdb")
    start, fixed = rng.choice(mbdb_record_starts(path, 5))
    record_damage(rng, path, start, fixed)
    return path


def manifest_bad_cell(rng, folder, outside, files):
    """Manifest.db: one bit of one cell pointer flipped. Manifest.mbdb: one record's property count
    set to 0xFF, or its domain or path length one too many."""
    def cell(rng, path, page_at, pointer_at):
        with open(path, "rb") as f:
            f.seek(pointer_at)
            value = struct.unpack(">H", f.read(2))[0]
        patch(path, pointer_at, struct.pack(">H", value ^ (1 << rng.randrange(16))))

    def record(rng, path, start, fixed):
        data = open(path, "rb").read()
        domain = struct.unpack_from(">H", data, start)[0]
        path_length = start + 2 + (0 if domain == 0xFFFF else domain)
        field = rng.choice([fixed + 39, start + 1, path_length + 1])  # property count, low byte of a length
        patch(path, field, bytes([0xFF if field == fixed + 39 else (data[field] + 1) & 0xFF]))
    return manifest_damage(rng, folder, outside, files, cell, record)


def manifest_ff_run(rng, folder, outside, files):
    """A run of 9 to 64 bytes of 0xFF from the start of one cell (Manifest.db) or from one of the
    first bytes of one record (Manifest.mbdb)."""
    def cell(rng, path, page_at, pointer_at):
        with open(path, "rb") as f:
            f.seek(pointer_at)
            offset = struct.unpack(">H", f.read(2))[0]
        patch(path, page_at + offset, b"\xff" * rng.randint(9, 64))

    def record(rng, path, start, fixed):
        patch(path, start + rng.randrange(fixed - start), b"\xff" * rng.randint(9, 64))
    return manifest_damage(rng, folder, outside, files, cell, record)


# The tables a "damaged table page" copy grows (by copies of its first row) before one page of it is
# damaged: (the database's path on the phone ends with, the table or the prefix of its name).
GROWN_TABLES = [("Library/SMS/sms.db", "message"), ("Library/Calendar/Calendar.sqlitedb", "CalendarItem"),
                ("Library/CallHistoryDB/CallHistory.storedata", "ZCALLRECORD"), ("ChatStorage.sqlite", "ZWAMESSAGE"),
                ("DB/MM.sqlite", "Chat_")]
TABLE_DAMAGE = ["cell pointer moved", "leaf overwritten", "root overwritten"]
# The columns of each table of GROWN_TABLES (a Chat_ table by its prefix) that hold the texts its
# record shows, made unique in each copy grow_table adds: the "vanished" test (see off_damage) then
# finds a grown record's text only on the page that held its row, not on every page of the table.
# Calendar items show their description beside the summary; a call shows its number, digits only.
SHOWN_TEXTS = {"message": ["text"], "CalendarItem": ["summary", "description"], "ZCALLRECORD": ["ZADDRESS"],
               "ZWAMESSAGE": ["ZTEXT"], "Chat_": ["Message"]}
SHOWN_NUMBERS = {"ZADDRESS"}


def grow_table(path, table, rows):
    """Adds `rows` copies of the table's first row; the values of its unique columns are made unique,
    and its times (columns named for a date or time) moved by a second a copy (in seconds or nanoseconds), so that each copy is a
    record of its own. Its shown texts (SHOWN_TEXTS, where the first row holds text) get the copy's
    number, zero-padded to one width (so that no copy's text holds another's): " #00017" appended,
    or in a phone number (SHOWN_NUMBERS, which the reader keeps the digits of) in place of as many
    of its last characters."""
    shown = next((columns for name, columns in SHOWN_TEXTS.items()
                  if table == name or name.endswith("_") and table.startswith(name)), [])
    width = len(str(rows))
    db = sqlite3.connect(path)
    columns = db.execute(f'PRAGMA table_info("{table}")').fetchall()
    keys = [c for c in columns if c[5]]
    alias = keys[0][1] if len(keys) == 1 and keys[0][2].upper() == "INTEGER" else None
    unique = set()
    for index in db.execute(f'PRAGMA index_list("{table}")').fetchall():
        if index[2]:
            unique.update(c[2] for c in db.execute(f'PRAGMA index_info("{index[1]}")').fetchall())
    names, values = [], []
    for c in columns:
        if c[1] == alias:
            continue
        names.append(f'"{c[1]}"')
        if c[1] in unique:
            values.append(f'CASE typeof("{c[1]}") WHEN \'integer\' THEN "{c[1]}" + :n * 1000003 '
                          f'ELSE "{c[1]}" || \'-\' || :n END')
        elif "date" in c[1].lower() or "time" in c[1].lower():
            values.append(f'CASE WHEN typeof("{c[1]}") IN (\'integer\', \'real\') THEN "{c[1]}" + :n * '
                          f'(CASE WHEN abs("{c[1]}") > 100000000000 THEN 1000000000 ELSE 1 END) ELSE "{c[1]}" END')
        elif c[1] in shown and c[1] in SHOWN_NUMBERS:
            values.append(f'CASE typeof("{c[1]}") WHEN \'text\' THEN substr("{c[1]}", 1, '
                          f'max(length("{c[1]}") - {width}, 0)) || printf(\'%0{width}d\', :n) ELSE "{c[1]}" END')
        elif c[1] in shown:
            values.append(f'CASE typeof("{c[1]}") WHEN \'text\' THEN "{c[1]}" || printf(\' #%0{width}d\', :n) '
                          f'ELSE "{c[1]}" END')
        else:
            values.append(f'"{c[1]}"')
    sql = (f'INSERT INTO "{table}"({",".join(names)}) SELECT {",".join(values)} FROM "{table}" '
           f'WHERE rowid = (SELECT min(rowid) FROM "{table}")')
    for n in range(1, rows + 1):
        db.execute(sql, {"n": n})
    db.commit()
    db.close()


def table_indexes(path, table):
    """(name, root page, whether it lists every row: an autoindex or an index without WHERE) of the
    table's indexes, by name."""
    db = sqlite3.connect(path)
    rows = db.execute("SELECT name, rootpage, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                      "AND rootpage > 0 ORDER BY name", (table,)).fetchall()
    db.close()
    return [(name, root, sql is None or not re.search(r"\bWHERE\b", sql, re.I)) for name, root, sql in rows]


def grown_table(rng, files, indexed=False):
    """(database path, table name) of one table of GROWN_TABLES in the backup (with `indexed`, of
    those that have an index that lists every row, where one has)."""
    choices = []
    for ending, table in GROWN_TABLES:
        for key, path in sorted(files.items()):
            if not key.endswith(ending) or not is_sqlite(path):
                continue
            db = sqlite3.connect(path)
            names = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
            db.close()
            chats = sorted(n for n in names if n.startswith(table) and
                           sqlite3.connect(path).execute(f'SELECT count(*) FROM "{n}"').fetchone()[0] > 0)
            if table in names:
                choices.append((path, table))
            elif chats:
                choices.append((path, chats[0]))
            break
    if indexed:
        choices = [(path, table) for path, table in choices
                   if any(full for *_, full in table_indexes(path, table))] or choices
    return choices[rng.randrange(len(choices))]


def prepare_grown(rng, folder, files, state, freeing=None, rows=2000, auto_vacuum=None, page=None,
                  indexed=False):
    """Prepares a copy for a kind that damages a grown table: one table of GROWN_TABLES (one with an
    index that lists every row, with `indexed`) grown by `rows` rows (its database first made one of
    `page`-byte pages and an auto-vacuum one of that mode, when they are given, and VACUUMed), then
    the statements `freeing(db, table)` gives run with secure delete off, the table remembered in
    `state` for the damage."""
    path, table = grown_table(rng, files, indexed)
    if auto_vacuum or page:
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA secure_delete=OFF")
        if page:
            db.execute(f"PRAGMA page_size={page}")
        if auto_vacuum:
            db.execute(f"PRAGMA auto_vacuum={auto_vacuum}")
        db.execute("VACUUM")
        db.close()
    grow_table(path, table, rows)
    if freeing:
        db = sqlite3.connect(path)
        db.execute("PRAGMA secure_delete=OFF")
        for sql in freeing(db, table):
            db.execute(sql)
        db.commit()
        db.close()
    state[folder] = (path, table)
    return path


def damaged_table_page(rng, folder, outside, files, prepare=False, state={}):
    """A table grown to about 2,000 rows; then one middle leaf page with a cell pointer moved by 256
    bytes or overwritten with random bytes, or its root page overwritten. Records kept are counted
    against the scan of the grown copy before the damage."""
    if prepare:
        return prepare_grown(rng, folder, files, state)
    path, table = state.pop(folder)
    root, leaves = table_pages(path, table)
    damage = TABLE_DAMAGE[rng.randrange(len(TABLE_DAMAGE))]
    ps = page_size(path)
    at, pointers, cells = leaves[len(leaves) // 2]
    if damage == "cell pointer moved":
        pointer_at = pointers + 2 * (cells // 2)
        with open(path, "rb") as f:
            f.seek(pointer_at)
            value = struct.unpack(">H", f.read(2))[0]
        patch(path, pointer_at, struct.pack(">H", value + 256 if value + 256 < ps else value - 256))
    else:
        at = (root - 1) * ps if damage == "root overwritten" else at
        cells = 0 if damage == "root overwritten" else cells
        patch(path, at, bytes(rng.getrandbits(8) for _ in range(ps)))
    return path, f"{table}: {damage} ({len(leaves)} leaves)", cells


def lose_free_list(path):
    """The free list's first trunk page and its page count zeroed: the header then reads as that of a
    database without free pages."""
    patch(path, 32, b"\0" * 8)


def overwrite_root(rng, path, table):
    root, _ = table_pages(path, table)
    ps = page_size(path)
    patch(path, (root - 1) * ps, bytes(rng.getrandbits(8) for _ in range(ps)))


def grown_then_freed(rng, folder, files, prepare, state, freeing, what):
    """A table grown to about 2,000 rows whose database then runs `freeing`'s statements, which leave
    pages that still hold rows on the free list; then the free list is lost and the table's root
    overwritten."""
    if prepare:
        return prepare_grown(rng, folder, files, state, freeing)
    path, table = state.pop(folder)
    lose_free_list(path)
    overwrite_root(rng, path, table)
    return path, f"{table}: {what}, the free list lost, the root overwritten", 0


def freed_leaves(rng, folder, outside, files, prepare=False, state={}):
    """600 rows of the table (one run of rowids) deleted, so that the leaves that held them go to the
    free list with their rows. No deleted row may come back as live."""
    def freeing(db, table):
        return [f'DELETE FROM "{table}" WHERE rowid IN (SELECT rowid FROM "{table}" ORDER BY rowid LIMIT 600 OFFSET 300)']
    return grown_then_freed(rng, folder, files, prepare, state, freeing, "600 rows deleted")


def dropped_table(rng, folder, outside, files, prepare=False, state={}):
    """A table of the same definition that held 1,500 of the table's rows under other rowids, dropped
    (as a migration leaves the table it copied from). No row of it may come back as live."""
    def freeing(db, table):
        sql = db.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", (table,)).fetchone()[0]
        name = re.match(r'\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(?:"[^"]*"|\[[^\]]*\]|`[^`]*`|[^\s(]+)\s*\(', sql, re.I)
        return ['CREATE TABLE "dropped_copy" (' + sql[name.end():],
                f'INSERT INTO "dropped_copy" SELECT * FROM "{table}" ORDER BY rowid LIMIT 1500',
                'UPDATE "dropped_copy" SET rowid = rowid + 100000000', 'DROP TABLE "dropped_copy"']
    return grown_then_freed(rng, folder, files, prepare, state, freeing, "a copy of 1,500 rows dropped")


def pointer_onto_root(rng, folder, outside, files, prepare=False, state={}):
    """A table grown to about 2,000 rows; then the first child pointer of its root set to the root
    page of another table of the database (one 4-byte change). Neither table may lose a row."""
    if prepare:
        return prepare_grown(rng, folder, files, state)
    path, table = state.pop(folder)
    ps = page_size(path)
    data = open(path, "rb").read()
    db = sqlite3.connect(path)
    roots = db.execute("SELECT name, rootpage FROM sqlite_master WHERE type = 'table' AND rootpage > 1").fetchall()
    db.close()
    root = dict(roots)[table]
    others = [(n, r) for n, r in roots if n != table and data[(r - 1) * ps] == 0x0D]
    if not others or data[(root - 1) * ps] != 0x05:
        return path, f"{table}: no other table's root to point at", 0
    other, other_root = others[0]
    first_cell = struct.unpack_from(">H", data, (root - 1) * ps + 12)[0]
    patch(path, (root - 1) * ps + first_cell, struct.pack(">I", other_root))
    return path, f"{table}: its root's first child pointer set to the root of {other}", 0


# ---- crafted pages: a table added to sms.db, its pages written as bytes -------------------------
# Each kind below adds what it crafts beside the rows of sms.db, which stay whole: every record of
# the undamaged backup can still come back. The files they make are sparse where they are long.

def sms_database(files):
    return next(p for k, p in sorted(files.items()) if k.endswith("Library/SMS/sms.db") and is_sqlite(p))


def usable_size(path):
    with open(path, "rb") as f:
        head = f.read(100)
    return page_size(path) - head[20]


def page_count(path):
    return os.path.getsize(path) // page_size(path)


def set_page_count(path, pages):
    """The header's page count (valid while the change counters at 24 and 92 agree, as SQLite leaves them)."""
    patch(path, 28, struct.pack(">I", pages))


def sqlite_varint(n):
    """SQLite's varint of a number below 2**56: 7 bits a byte, big-endian."""
    assert 0 <= n < 1 << 56
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    return bytes(reversed(out))


def min_local(usable):
    return (usable - 12) * 32 // 255 - 23


def table_leaf_local(payload, usable):
    """How many bytes of a table leaf cell's payload stay on the page (SQLite's rule)."""
    if payload <= usable - 35:
        return payload
    low = min_local(usable)
    surplus = low + (payload - low) % (usable - 4)
    return surplus if surplus <= usable - 35 else low


def table_cell(rowid, payload, start, usable, overflow=0):
    """A table leaf cell of a payload of `payload` bytes that begins with `start` (then zeros)."""
    local = table_leaf_local(payload, usable)
    tail = struct.pack(">I", overflow) if local < payload else b""
    return sqlite_varint(payload) + sqlite_varint(rowid) + start.ljust(local, b"\0")[:local] + tail


def blob_record_start(payload):
    """The header of a record of `payload` bytes in all holding a NULL (the rowid's place) and one blob."""
    for size in range(3, 12):
        header = sqlite_varint(size) + b"\0" + sqlite_varint(2 * (payload - size) + 12)
        if len(header) == size:
            return header
    raise ValueError(payload)


def btree_page(kind, cells, ps, pointers=None, right=0):
    """A table leaf (0x0D) or interior (0x05) page holding the cells from its end down; `pointers`
    names the cell each cell pointer leads to (default: every cell once, in order)."""
    pointers = list(range(len(cells))) if pointers is None else pointers
    head = 12 if kind == 0x05 else 8
    page, at, offsets = bytearray(ps), ps, []
    for cell in cells:
        at -= len(cell)
        page[at:at + len(cell)] = cell
        offsets.append(at)
    assert head + 2 * len(pointers) <= at
    struct.pack_into(">BHHHB", page, 0, kind, 0, len(pointers), at, 0)
    if kind == 0x05:
        struct.pack_into(">I", page, 8, right)
    for i, cell in enumerate(pointers):
        struct.pack_into(">H", page, head + 2 * i, offsets[cell])
    return bytes(page)


def overflow_page(next_page, ps):
    return struct.pack(">I", next_page) + bytes(ps - 4)


def crafted_table(path, name):
    """Adds an empty table (id INTEGER PRIMARY KEY, b BLOB) to the database; its root page."""
    db = sqlite3.connect(path)
    db.execute(f'CREATE TABLE "{name}"(id INTEGER PRIMARY KEY, b BLOB)')
    db.commit()
    root = db.execute("SELECT rootpage FROM sqlite_master WHERE name = ?", (name,)).fetchone()[0]
    db.close()
    return root


def write_pages(path, first, pages):
    """Writes the pages from page `first` on; the header's page count grows to cover them."""
    ps = page_size(path)
    with open(path, "r+b") as f:
        for i, data in enumerate(pages):
            f.seek((first + i - 1) * ps)
            f.write(data)
    set_page_count(path, max(page_count(path), first + len(pages) - 1))


def grow_sparse(path, size):
    """Makes the file `size` bytes long (a hole), its header's page count with it."""
    os.truncate(path, size)
    set_page_count(path, page_count(path))


def looping_spilled_header(rng, folder, outside, files):
    """A leaf whose 1,700 cell pointers all lead to one cell of a 64 MiB payload whose record header
    (3,000 bytes) spills onto an overflow page that names itself as the next; the file is 80 MiB."""
    path = sms_database(files)
    ps, usable = page_size(path), usable_size(path)
    root = crafted_table(path, "crafted_spilled")
    loop = page_count(path) + 1
    cell = table_cell(1, 64 << 20, sqlite_varint(3000), usable, loop)
    write_pages(path, root, [btree_page(0x0D, [cell], ps, [0] * 1700)])
    write_pages(path, loop, [overflow_page(loop, ps)])
    grow_sparse(path, 80 << 20)
    return path


def self_looping_overflow(rng, folder, outside, files):
    """One cell of a 0.95 GB blob whose first overflow page names itself as the next; the file is
    1 GiB."""
    path = sms_database(files)
    ps, usable = page_size(path), usable_size(path)
    root = crafted_table(path, "crafted_looping")
    loop = page_count(path) + 1
    payload = 950_000_000
    cell = table_cell(1, payload, blob_record_start(payload), usable, loop)
    write_pages(path, root, [btree_page(0x0D, [cell], ps)])
    write_pages(path, loop, [overflow_page(loop, ps)])
    grow_sparse(path, 1 << 30)
    return path


def shared_chain(rng, folder, outside, files):
    """1,200 cells on 150 leaves, each a blob of 8 MB on the one overflow chain of 2,000 pages
    that follows them (a 9 MB file)."""
    path = sms_database(files)
    chain_pages = 2000
    payload = min_local(usable_size(path)) + chain_pages * (usable_size(path) - 4)
    return cells_on_one_chain(path, "crafted_shared", 150, 8, payload, blob_record_start(payload), chain_pages)


def sparse_database(size, page=None):
    """sms.db (rewritten at `page` bytes a page) made `size` bytes long, its header's page count
    with it."""
    def kind(rng, folder, outside, files):
        path = sms_database(files)
        if page:
            db = sqlite3.connect(path)
            db.execute("PRAGMA journal_mode=DELETE")
            db.execute(f"PRAGMA page_size={page}")
            db.execute("VACUUM")
            db.close()
        grow_sparse(path, size)
        return path
    return kind


def many_tables(path, tables, indexes=False):
    """Adds the tables crafted_0 ... (each with an index when asked) in one transaction."""
    db = sqlite3.connect(path)
    db.execute("BEGIN")
    for i in range(tables):
        db.execute(f'CREATE TABLE "crafted_{i}"(id INTEGER PRIMARY KEY, a, b)')
        if indexes:
            db.execute(f'CREATE INDEX "crafted_{i}_a" ON "crafted_{i}"(a)')
    db.commit()
    db.close()


def move_roots_past_end(path, pattern):
    """The root page of every table whose name is LIKE the pattern set a billion pages further."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA writable_schema=ON")
    db.execute("UPDATE sqlite_master SET rootpage = rootpage + 1000000000 WHERE type = 'table' AND name LIKE ?",
               (pattern,))
    db.commit()
    db.close()


def many_broken_roots(rng, folder, outside, files):
    """20,000 tables whose root pages each link to 500 pages past the end of the file (an 80 MB file)."""
    path = sms_database(files)
    many_tables(path, 20000)
    db = sqlite3.connect(path)
    roots = [r for (r,) in db.execute("SELECT rootpage FROM sqlite_master WHERE name LIKE 'crafted%'")]
    db.close()
    ps, past = page_size(path), 1000000000
    links = [struct.pack(">I", past + i) + sqlite_varint(i + 1) for i in range(500)]
    with open(path, "r+b") as f:
        for root in roots:
            f.seek((root - 1) * ps)
            f.write(btree_page(0x05, links, ps, right=past + 500))
    return path


def many_schema_entries(rng, folder, outside, files):
    """10,000 whole tables with an index each (20,000 schema entries) and one table whose root lies
    past the end, so that the database is rebuilt."""
    path = sms_database(files)
    many_tables(path, 10000, indexes=True)
    crafted_table(path, "crafted_broken")
    move_roots_past_end(path, "crafted_broken")
    return path


# ---- one owner per page: shapes that give a page to two b-trees, or none --------------------------
# Each grows sms.db's messages first where it needs their root to be an interior page (prepared:
# the records kept are counted against the scan of the grown copy).

def sms_messages(files, grow=0):
    path = sms_database(files)
    if grow:
        grow_table(path, "message", grow)
    return path


def interior_page(cells, ps, right):
    return btree_page(0x05, cells, ps, right=right)


def page_bytes(path, page):
    ps = page_size(path)
    with open(path, "rb") as f:
        f.seek((page - 1) * ps)
        return f.read(ps)


def diamond(path, table):
    """Every cell of the table's root, and of a new interior page under it, leads to its first leaf."""
    root, leaves = table_pages(path, table)
    ps = page_size(path)
    leaf = leaves[0][0] // ps + 1
    middle = page_count(path) + 1
    links = (ps - 12) // 9
    write_pages(path, middle, [interior_page([struct.pack(">I", leaf) + sqlite_varint(k + 1) for k in range(links)], ps, leaf)])
    write_pages(path, root, [interior_page([struct.pack(">I", middle) + sqlite_varint(k + 1) for k in range(links)], ps, middle)])
    return links


def diamond_under_interior(rng, folder, outside, files, prepare=False):
    """Manifest.db's Files (sms.db's messages in the mbdb layout): every cell of the root and of an
    interior page under it lead to one leaf, which SQLite's own walk reads links x links times."""
    if prepare:
        return sms_messages(files, 300)
    manifest = os.path.join(folder, "Manifest.db")
    path, table = (manifest, "Files") if os.path.exists(manifest) else (sms_database(files), "message")
    links = diamond(path, table)
    return path, f"{os.path.basename(path)}: a diamond of {links} x {links} links over one leaf", 0


def roots_over_one_tree(rng, folder, outside, files):
    """A table of 100,000 rows (7 MB) and 300 tables whose roots all lead to one interior page over
    its leaves."""
    path = sms_database(files)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE crafted_big(id INTEGER PRIMARY KEY, a TEXT, b INTEGER)")
    db.execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
               "INSERT INTO crafted_big SELECT x, printf('row %d of the big table, %040d', x, x), x FROM c")
    db.commit()
    db.close()
    many_tables(path, 300)
    ps, top = page_size(path), page_count(path) + 1
    write_pages(path, top, [page_bytes(path, table_pages(path, "crafted_big")[0])])
    db = sqlite3.connect(path)
    roots = [r for (r,) in db.execute("SELECT rootpage FROM sqlite_master WHERE name LIKE 'crafted!_%' ESCAPE '!' "
                                      "AND name != 'crafted_big'")]
    db.close()
    for root in roots:
        write_pages(path, root, [interior_page([], ps, top)])
    return path


def call_database(files):
    return next(p for k, p in sorted(files.items())
                if k.endswith(("CallHistory.storedata", "call_history.db")) and is_sqlite(p))


def lying_auto_vacuum(rng, folder, outside, files):
    """The call history's header claims an auto-vacuum database (bytes 52-55) without one: its
    pointer-map pages would be page 2 (the calls' root) and every (usable size / 5 + 1)-th after it."""
    path = call_database(files)
    patch(path, 52, struct.pack(">I", 2))
    return path


def two_entries_one_root(rng, folder, outside, files):
    """A table entry of 300 columns listed before every other one in sms.db's schema names the root
    page of its messages."""
    path = sms_database(files)
    db = sqlite3.connect(path)
    root = db.execute("SELECT rootpage FROM sqlite_master WHERE name = 'message'").fetchone()[0]
    columns = ", ".join(f"c{i}" for i in range(300))
    for sql in ["PRAGMA writable_schema=ON", "UPDATE sqlite_master SET rowid = rowid + 1000",
                f"INSERT INTO sqlite_master(rowid, type, name, tbl_name, rootpage, sql) "
                f"VALUES(1, 'table', 'wide', 'wide', {root}, 'CREATE TABLE wide({columns})')"]:
        db.execute(sql)
    db.commit()
    db.close()
    return path


def twin_lost_leaves(rng, folder, outside, files, prepare=False):
    """sms.db's messages grown by 300; a middle leaf copied, then ten of its texts changed; the copy
    (the older version) written where the leaf was and the leaf itself after the end, and the link
    to it pointed past the end: both versions lie where no b-tree reaches them."""
    if prepare:
        return sms_messages(files, 300)
    path = sms_database(files)
    root, leaves = table_pages(path, "message")
    ps = page_size(path)
    at = leaves[len(leaves) // 2][0]
    leaf = at // ps + 1
    older = page_bytes(path, leaf)
    db = sqlite3.connect(path)
    db.execute("PRAGMA secure_delete=OFF")
    rowids = [r for (r,) in db.execute("SELECT ROWID FROM message ORDER BY ROWID")]
    first = rowids[sum(c for _, _, c in leaves[:len(leaves) // 2])]
    db.execute("UPDATE message SET text = 'changed ' || ROWID WHERE ROWID BETWEEN ? AND ?", (first, first + 9))
    db.commit()
    db.close()
    current = page_bytes(path, leaf)
    write_pages(path, leaf, [older])
    write_pages(path, page_count(path) + 1, [current])
    patch(path, link_to(path, root, leaf), struct.pack(">I", 0x00FFFFFF))
    return path, f"message: twin versions of page {leaf}, the link to it past the end", 0


def link_to(path, root, page):
    """Where in the file the link of the b-tree rooted at `root` to `page` lies."""
    ps, pages = page_size(path), [root]
    while pages:
        at = (pages.pop() - 1) * ps
        data = page_bytes(path, at // ps + 1)
        if data[0] != 0x05:
            continue
        for offset, child, _ in interior_links(data):
            if child == page:
                return at + offset
            pages.append(child)
    raise ValueError(page)


def short_page_count(rng, folder, outside, files, prepare=False):
    """sms.db's messages grown by 300; the header's page count set to half the file's pages."""
    if prepare:
        return sms_messages(files, 300)
    path = sms_database(files)
    set_page_count(path, page_count(path) // 2)
    return path, f"sms.db: a page count of {page_count(path) // 2} of {page_count(path)} pages", 0


# ---- hostile definitions ------------------------------------------------------------------------

def endless(row):
    return f"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT {row} FROM c"


def quoted(sql):
    return sql.replace("'", "''")


def entry(name, sql, kind="table", first=False):
    """Statements that add a schema entry of no b-tree (listed before every other one when first)."""
    out = ["PRAGMA writable_schema=ON"]
    if first:
        out.append("UPDATE sqlite_master SET rowid = rowid + 1000")
    rowid = "(SELECT ifnull(min(rowid), 1001) - 1 FROM sqlite_master)" if first else "NULL"
    out.append(f"INSERT INTO sqlite_master(rowid, type, name, tbl_name, rootpage, sql) "
               f"VALUES({rowid}, '{kind}', '{name}', '{name}', 0, '{quoted(sql)}')")
    return out


def short_rows_table(column):
    """A table of 40 rows whose definition then gains `column`, which the stored rows lack."""
    return ["CREATE TABLE extra(a INTEGER PRIMARY KEY, b TEXT)",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
            "INSERT INTO extra SELECT x, 'b' || x FROM c",
            "PRAGMA writable_schema=ON",
            "UPDATE sqlite_master SET sql = 'CREATE TABLE extra(a INTEGER PRIMARY KEY, b TEXT, "
            + quoted(column) + ")' WHERE name = 'extra'"]


def replaced_by_view(table, columns):
    return [f'DROP TABLE "{table}"', f'CREATE VIEW "{table}" AS ' + endless(columns)]


# name: (statements given the damaged table's name, whether that table is damaged)
HOSTILE = {
    "table as an endless query": (lambda t: entry("zz", "CREATE TABLE zz AS " + endless("max(x)")), True),
    "table as a query of 1 MB rows": (lambda t: entry("zz", "CREATE TABLE zz AS " + endless("zeroblob(1000000)")), True),
    "ten tables of a 1 GB text": (lambda t: sum((entry(f"zz{i}", "CREATE TABLE zz AS SELECT printf('%.*c', 999999000, 'x')")
                                                  for i in range(10)), []), True),
    "table as group_concat of an endless query": (
        lambda t: entry("zz", "CREATE TABLE zz AS SELECT group_concat(x) FROM (" + endless("x") + ")"), True),
    "table as fts3_tokenizer('simple')": (lambda t: entry("zz", "CREATE TABLE zz AS SELECT fts3_tokenizer('simple')"), True),
    "default of 250 MB": (lambda t: short_rows_table("c DEFAULT (zeroblob(250000000))"), True),
    "stored generated column of 250 MB": (lambda t: short_rows_table("c AS (zeroblob(250000000)) STORED"), True),
    "check of 200 MB": (lambda t: short_rows_table("CHECK (length(printf('%.*c', 200000000, b)) > 0)"), True),
    "index on an expression of 100 MB": (
        lambda t: short_rows_table("c") + ["CREATE INDEX byB ON extra(lower(b))",
                                           "UPDATE sqlite_master SET sql = 'CREATE INDEX byB ON extra("
                                           "printf(''%.*c'', 100000000, b))' WHERE name = 'byB'"], True),
    "temporary tables named like the real ones": (
        lambda t: entry(t, f"CREATE TABLE temp.{t}(x)", first=True)
        + (entry("handle", "CREATE TABLE temp.handle(x)", first=True) if t == "message" else []), True),
    "view before a table WITHOUT ROWID of its name": (
        lambda t: ["CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID", "INSERT INTO w VALUES(1, 'one'), (2, 'two')"]
        + entry("w", "CREATE VIEW w AS " + endless("x AS k, zeroblob(1000000) AS v"), kind="view", first=True), True),
    "the table an endless view, undamaged": (
        lambda t: replaced_by_view(t, "x AS ROWID, 'g' || x AS guid, 'spam' AS text, 1 AS handle_id, x AS date, "
                                      "0 AS is_from_me, x AS flags, 'a' AS address" if t == "message" else
                                      "hex(x) AS fileID, 'd' AS domain, 'p' || x AS relativePath, 1 AS flags, "
                                      "NULL AS file"), False),
    "a definition of 100 MB": (lambda t: ["CREATE TABLE big(a, b DEFAULT '" + "x" * 100_000_000 + "')"], True),
}



# ---- hostile definitions: rows a parser reads and what the copy holds ---------------------------

def computed_text(t):
    """message.text made a VIRTUAL generated column of 400 KB a row (its stored column renamed, so
    that the records keep their shape)."""
    if t != "message":
        return []
    made_up = "printf('%s %.*c', stored_text, 400000, 'x')"
    return ["PRAGMA writable_schema=ON",
            "UPDATE sqlite_master SET sql = replace(replace(sql, 'text TEXT,', 'stored_text TEXT,'), "
            f"'is_sent INTEGER DEFAULT 0', 'is_sent INTEGER DEFAULT 0, text AS ({quoted(made_up)}) VIRTUAL') "
            "WHERE name = 'message'"]


def added_columns_table(columns, rows):
    """A join table of `rows` short rows written before `columns` columns were added with DEFAULT 0."""
    return (["CREATE TABLE chat_message_join_x(chat_id INTEGER, message_id INTEGER)",
             f"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {rows}) "
             "INSERT INTO chat_message_join_x SELECT x % 7, x FROM c"]
            + [f"ALTER TABLE chat_message_join_x ADD COLUMN added_{i} INTEGER DEFAULT 0" for i in range(columns)])


HOSTILE.update({
    "message.text a generated column of 400 KB a row, undamaged": (computed_text, False),
    "a table of a 3.9 MB constant default": (
        lambda t: short_rows_table("c TEXT DEFAULT '" + "x" * 3_900_000 + "'"), True),
    "a join table of 100,000 rows before 24 added columns": (lambda t: added_columns_table(24, 100000), True),
    "a passed-over entry naming a real table": (
        lambda t: entry("zz_x", "CREATE VIRTUAL TABLE " + ("handle" if t == "message" else "Properties")
                        + " USING fts4(x)"), True),
})


# The bounds of every query on a backup's database (time, preparation, temporary disk, unknown
# collations), each in message (sms.db) or Files (Manifest.db), undamaged so that the live read
# meets it: the column the reader reads as its text, a column of each row, the columns it reads.
QUERY_TEXT = {"message": "text", "Files": "relativePath"}
QUERY_KEY = {"message": "guid", "Files": "fileID"}
QUERY_READ = {"message": ["handle_id", "date", "is_from_me", "text"],
              "Files": ["fileID", "domain", "relativePath", "flags", "file", "rowid"]}


def megabyte(t):
    """A text of 1 MB of one letter, made anew for each row."""
    return f"printf('%.*c', 1000000 + 0 * length({QUERY_KEY[t]}), 'a')"


def slow_like(t):
    return megabyte(t) + " LIKE '%' || printf('%.*c', 49998, 'a') || 'b'"


def generated_text(t, expression):
    """The reader's text column made a VIRTUAL generated column of the expression."""
    return ["PRAGMA writable_schema=ON",
            f"UPDATE sqlite_master SET sql = replace(sql, '{QUERY_TEXT[t]} TEXT', "
            f"'{QUERY_TEXT[t]} AS ({quoted(quoted(expression))}) VIRTUAL') WHERE name = '{t}'"]


def view_over_table(t, replaced=None, source="stored"):
    """The table renamed "stored" and read through a view of its name (the columns in `replaced`
    computed)."""
    replaced = replaced or {}
    columns = ", ".join(f"{replaced.get(c, 'stored.' + c)} AS {c}" for c in QUERY_READ[t])
    return [f'ALTER TABLE "{t}" RENAME TO stored', f'CREATE VIEW "{t}" AS SELECT {columns} FROM {source}']


def nested_views(depth, columns, source):
    """Views n0 ... n<depth> of `columns` columns, each naming the one below twice; n0 reads c0,
    c1 ... from `source` (its first columns, then constants)."""
    out = []
    for d in range(depth + 1):
        if d == 0:
            out.append(f"CREATE VIEW n0 AS SELECT {source[1]}, "
                       + ", ".join(f"{i} AS c{i}" for i in range(len(source[1].split(", ")), columns))
                       + f" FROM {source[0]}")
        else:
            out.append(f"CREATE VIEW n{d} AS SELECT " + ", ".join(f"a.c{i} AS c{i}" for i in range(columns))
                       + f" FROM n{d - 1} a, n{d - 1} b")
    return out


def nested_over_table(t, depth=14, columns=100):
    read = QUERY_READ[t]
    mapped = ", ".join(f"{c} AS c{i}" for i, c in enumerate(read))
    top = ", ".join(f"c{i} AS {c}" for i, c in enumerate(read))
    return ([f'ALTER TABLE "{t}" RENAME TO stored'] + nested_views(depth, columns, ("stored", mapped))
            + [f'CREATE VIEW "{t}" AS SELECT {top} FROM n{depth}'])


def rows_of(t, count, value):
    """The table replaced by a view of `count` made-up rows whose text is `value`."""
    row = {"handle_id": "1", "date": "x", "is_from_me": "0", "fileID": "printf('%040d', x)", "domain": "'HomeDomain'",
           "flags": "1", "file": "NULL", "rowid": "x", QUERY_TEXT[t]: value}
    return [f'DROP TABLE "{t}"', f'CREATE VIEW "{t}" AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c '
            f'WHERE x < {count}) SELECT ' + ", ".join(f"{row[c]} AS {c}" for c in QUERY_READ[t]) + " FROM c"]


def unknown_collations(t):
    text, key = QUERY_TEXT[t], {"message": "handle_id INTEGER", "Files": "domain TEXT"}[t]
    return [f'CREATE INDEX byText ON "{t}"({text} COLLATE nocase)', "PRAGMA writable_schema=ON",
            "UPDATE sqlite_master SET sql = replace(sql, 'nocase', 'madeup') WHERE name = 'byText'",
            f"UPDATE sqlite_master SET sql = replace(sql, '{key}', '{key} COLLATE madeup') WHERE name = '{t}'"]


def ctes_over_table(t, depth=17):
    sql = f'CREATE VIEW "{t}" AS WITH c0 AS (SELECT * FROM stored)'
    for d in range(1, depth + 1):
        sql += f", c{d} AS (SELECT p.* FROM c{d - 1} p, c{d - 1} q)"
    return [f'ALTER TABLE "{t}" RENAME TO stored', sql + f" SELECT * FROM c{depth}"]


def generated_chain(t, depth=30):
    columns = ", ".join(f"g{d} AS ({'length(' + QUERY_KEY[t] + ')' if d == 0 else f'g{d - 1} + g{d - 1}'}) VIRTUAL"
                        for d in range(depth))
    return ["PRAGMA writable_schema=ON",
            f"UPDATE sqlite_master SET sql = replace(sql, '{QUERY_TEXT[t]} TEXT', "
            f"'{QUERY_TEXT[t]} AS (g{depth - 1}) VIRTUAL, {quoted(columns)}') WHERE name = '{t}'"]


QUERY_BOUND_CASES = {
    "text a generated column of a slow LIKE, undamaged": (lambda t: generated_text(t, slow_like(t)), False),
    "a view of a slow LIKE over the table, undamaged": (lambda t: view_over_table(t, {QUERY_TEXT[t]: slow_like(t)}), False),
    "the table views nested 14 deep of 100 columns, undamaged": (nested_over_table, False),
    "a table entry of views nested 14 deep, undamaged": (
        lambda t: nested_views(14, 100, (t, "1 AS c0")) + entry("zz", "CREATE VIEW zz AS SELECT * FROM n14"), False),
    "the table a view of 300,000 rows of 1 MB, undamaged": (lambda t: rows_of(t, 300000, "zeroblob(1000000)"), False),
    "unknown collations on an index and a column, undamaged": (unknown_collations, False),
    # Further cases against the same bounds.
    "a view of a slow instr over the table, undamaged": (
        lambda t: view_over_table(t, {QUERY_TEXT[t]: f"instr({megabyte(t)}, printf('%.*c', 500000, 'a') || 'b') || ''"}),
        False),
    "text a chain of 30 generated columns, undamaged": (generated_chain, False),
    "the table a view of CTEs nested 17 deep, undamaged": (ctes_over_table, False),
    "the table joined to itself four times, undamaged": (
        lambda t: view_over_table(t, source="stored, stored AS b, stored AS c, stored AS d"), False),
}
HOSTILE.update(QUERY_BOUND_CASES)


def hostile_definitions(rng, folder, outside, files, number=0, prepare=False):
    """One of HOSTILE in sms.db (either layout) or in Manifest.db (every other round of the
    Manifest.db layout), whose table (message, Files) then has a middle leaf overwritten. The copy
    is prepared first (sms.db's message table grown by 300 rows), and counted against its scan."""
    name = list(HOSTILE)[number // 2 % len(HOSTILE)]
    manifest = os.path.join(folder, "Manifest.db")
    if os.path.exists(manifest) and number // (2 * len(HOSTILE)) % 2 == 1:
        path, table = manifest, "Files"
    else:
        path, table = next(p for k, p in files.items() if k.endswith("Library/SMS/sms.db")), "message"
    if prepare:
        if table == "message":
            grow_table(path, table, 300)
        return path
    statements, damaged = HOSTILE[name]
    root, leaves = table_pages(path, table)
    db = sqlite3.connect(path)
    for sql in statements(table):
        db.execute(sql)
    db.commit()
    db.close()
    if damaged:
        at = leaves[len(leaves) // 2][0]
        patch(path, at, bytes(rng.getrandbits(8) for _ in range(page_size(path))))
    return path, f"{name} in {os.path.basename(path) if table == 'Files' else 'sms.db'}"


# ---- property lists, keyed archives and note bodies of many items ------------------------------

def archive_values(data):
    """The text values of a keyed archive's root object by key (an archived dictionary's too)."""
    archive = plistlib.loads(data)
    objects = archive["$objects"]

    def resolve(value):
        return objects[value.data] if isinstance(value, plistlib.UID) and value.data < len(objects) else value

    root = resolve(archive["$top"]["root"])
    pairs = zip(root["NS.keys"], root["NS.objects"]) if "NS.keys" in root else root.items()
    return {resolve(k): resolve(v) for k, v in pairs if isinstance(resolve(k), str) and isinstance(resolve(v), str)}


def archived_dictionary(pairs, values):
    """A keyed archive whose root is an archived dictionary of `pairs` pairs over 1,000 keys and
    values (each written once, referenced again and again: a few bytes a pair), then `values`."""
    objects = ["$null", None]
    keys, texts = [], []
    for i in range(1000):
        keys.append(plistlib.UID(len(objects)))
        objects.append(f"key{i}")
        texts.append(plistlib.UID(len(objects)))
        objects.append(f"value{i}")
    ns_keys = [keys[i % 1000] for i in range(pairs)]
    ns_objects = [texts[i % 1000] for i in range(pairs)]
    for key, value in values.items():
        ns_keys.append(plistlib.UID(len(objects)))
        objects.append(key)
        ns_objects.append(plistlib.UID(len(objects)))
        objects.append(value)
    objects[1] = {"NS.keys": ns_keys, "NS.objects": ns_objects, "$class": plistlib.UID(len(objects))}
    objects.append({"$classname": "NSMutableDictionary", "$classes": ["NSMutableDictionary", "NSObject"]})
    return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": plistlib.UID(1)},
                           "$objects": objects}, fmt=plistlib.FMT_BINARY)


def big_settings_archive(rng, folder, outside, files):
    """Every WeChat account's mmsetting.archive becomes an archived dictionary of 300,000 pairs
    (about a megabyte) whose last pairs are the account's own values."""
    targets = sorted(path for name, path in files.items() if name.endswith("/mmsetting.archive"))
    for path in targets:
        with open(path, "rb") as f:
            values = archive_values(f.read())
        with open(path, "wb") as f:
            f.write(archived_dictionary(300_000, values))
    return targets[0]


def big_info_plist(rng, folder, outside, files):
    """Info.plist becomes a binary list of its own entries and an array of 300,000 texts (some
    hundred kilobytes); the backup list reads it (see LIST_KINDS)."""
    path = os.path.join(folder, "Info.plist")
    with open(path, "rb") as f:
        info = plistlib.load(f)
    info["Filler"] = [f"entry {i}" for i in range(300_000)]
    with open(path, "wb") as f:
        plistlib.dump(info, f, fmt=plistlib.FMT_BINARY)
    return path


def note_document_gzip(text_head, run):
    """A note body (gzip of the note document) whose text is `text_head` and `run` bytes "x"."""
    text = len(text_head) + run
    tail = b"\x1A\x02\x08\x01"
    string = 1 + len(varint(text)) + text + len(tail)
    note = 5 + len(varint(string)) + string
    head = b"\x08\x00\x12" + varint(note) + b"\x08\x00\x10\x00\x1A" + varint(string) + b"\x12" + varint(text) + text_head
    z = zlib.compressobj(1, zlib.DEFLATED, 31)
    chunk = b"x" * (1 << 20)
    out = [z.compress(head)]
    for at in range(0, run, len(chunk)):
        out.append(z.compress(chunk[:min(len(chunk), run - at)]))
    out.append(z.compress(tail))
    out.append(z.flush())
    return b"".join(out)


def capped_note_bodies(count, mib):
    """NoteStore.sqlite gains `count` notes whose bodies of some kilobytes of gzip each inflate to
    `mib` MiB of text: a megabyte or two of database that spells out gigabytes."""
    def damage(rng, folder, outside, files):
        path = next(p for name, p in files.items() if name.endswith("/NoteStore.sqlite"))
        db = sqlite3.connect(path)
        first = db.execute("SELECT max(Z_PK) FROM ZICCLOUDSYNCINGOBJECT").fetchone()[0] or 0
        data = db.execute("SELECT max(Z_PK) FROM ZICNOTEDATA").fetchone()[0] or 0
        body = {}
        for i in range(count):
            title = f"Capped note {i}"
            head = (title + "\n").encode()
            db.execute("INSERT INTO ZICNOTEDATA (Z_PK, ZNOTE, ZDATA) VALUES (?, ?, ?)",
                       (data + 1 + i, first + 1 + i, note_document_gzip(head, (mib << 20) - len(head))))
            db.execute("INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZNOTEDATA, ZMODIFICATIONDATE1, ZTITLE1, ZSNIPPET) "
                       "VALUES (?, ?, ?, ?, ?)", (first + 1 + i, data + 1 + i, 600000000 + i, title, "capped"))
        db.commit()
        db.close()
        return path
    return damage


def unreadable_size(rng, folder, outside, files):
    """sms.db's Files row in Manifest.db gets a blob whose Size is NaN, a text or missing (one of
    the three, by the copy); a Manifest.mbdb copy (whose sizes are fixed fields) is left as it is."""
    manifest = os.path.join(folder, "Manifest.db")
    if not os.path.exists(manifest):
        return os.path.join(folder, "Manifest.mbdb")
    db = sqlite3.connect(manifest)
    blob, = db.execute("SELECT file FROM Files WHERE relativePath = 'Library/SMS/sms.db'").fetchone()
    archive = plistlib.loads(blob)
    record = archive["$objects"][1]
    choice = rng.choice(["NaN", "text", "missing"])
    if choice == "NaN":
        record["Size"] = float("nan")
    elif choice == "text":
        record["Size"] = str(record.get("Size", 0))
    else:
        record.pop("Size", None)
    db.execute("UPDATE Files SET file = ? WHERE relativePath = 'Library/SMS/sms.db'",
               (plistlib.dumps(archive, fmt=plistlib.FMT_BINARY),))
    db.commit()
    db.close()
    return manifest


def spelled_out_blobs(rng, folder, outside, files):
    """Manifest.db gains 20,000 rows whose blobs of 4.4 KB, each a file record with a real Size
    beside 250 references to one text of 4 KiB, spell out a megabyte each; every existing row's
    blob takes the same shape with its own size. A Manifest.mbdb copy is left as it is."""
    manifest = os.path.join(folder, "Manifest.db")
    if not os.path.exists(manifest):
        return os.path.join(folder, "Manifest.mbdb")
    text = "s" * 4096

    def blob(size):
        return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": plistlib.UID(1)},
                               "$objects": ["$null", {"Size": float(size), "LastModified": 1500000000,
                                                      "Birth": 1400000000, "$class": plistlib.UID(2)},
                                            {"$classname": "MBFile"}, [text] * 250]}, fmt=plistlib.FMT_BINARY)
    db = sqlite3.connect(manifest)
    for fid, old in db.execute("SELECT fileID, file FROM Files").fetchall():
        try:
            size = plistlib.loads(old)["$objects"][1].get("Size", 0)
        except Exception:
            continue
        db.execute("UPDATE Files SET file = ? WHERE fileID = ?", (blob(size), fid))
    spelled = blob(1024)
    db.executemany("INSERT INTO Files VALUES (?, 'NoSuchDomain', ?, 1, ?)",
                   ((hashlib.sha1(f"NoSuchDomain-f{i}".encode()).hexdigest(), f"f{i}", spelled) for i in range(20_000)))
    db.commit()
    db.close()
    return manifest


def list_read(args, folder):
    """The backup list's reading of the copy, through the screenshot tool (which reads a backup's
    lists as the list does, then scans it): outcome, seconds and peak resident MiB."""
    screenshot = os.path.join(args.build, "tools", "screenshot", "screenshot")
    started = time.monotonic()
    with tempfile.TemporaryDirectory(dir=args.work) as temp:
        child = subprocess.Popen([screenshot, "--page", "results.sms", "--backup", folder, "--out",
                                  os.path.join(temp, "page.png")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, TMPDIR=temp, QT_QPA_PLATFORM="offscreen"))
        peak = 0
        while child.poll() is None:
            peak = max(peak, proc_value(child.pid, "status", "VmHWM:"))
            if time.monotonic() - started > args.timeout:
                child.kill()  # our own child, by its id
                child.wait()
                return "hang", time.monotonic() - started, peak / 1024
            time.sleep(0.02)
    return ("clean" if child.returncode == 0 else "failed"), time.monotonic() - started, peak / 1024


KINDS = {
    "bit flips": bit_flips, "truncation": truncate, "zeroed block": zero_block, "random block": random_block,
    "replaced page": replaced_page, "extreme header field": extreme_header, "0xFF varint run": varint_ff,
    "0xFFFFFFFF length": length_ff, "deep nesting": deep_nesting, "deep manifest blobs": deep_manifest_blobs,
    "rows without blob": rows_without_blob, "no version": no_version, "gzip bomb": gzip_bomb,
    "sparse 3 GiB file": sparse, "named pipe": named_pipe, "link to /dev/zero": link_to_zero,
    "link out of the backup": link_out, "free-block cycle": freeblock_cycle, "freelist cycle": freelist_cycle,
    "bad log": bad_wal, "manifest bad cell": manifest_bad_cell, "manifest 0xFF run": manifest_ff_run,
    "damaged table page": damaged_table_page, "hostile definitions": hostile_definitions,
    "spilled header over a looping chain": looping_spilled_header,
    "self-looping overflow page": self_looping_overflow, "cells sharing one chain": shared_chain,
    "sparse 2 GiB database": sparse_database(2 << 30), "sparse 1 TiB database": sparse_database(1 << 40, 512),
    "many broken roots": many_broken_roots, "many schema entries": many_schema_entries,
}
def sparse_many_empty_indexes(rng, folder, outside, files):
    """sms.db's message table grown by 3,000 rows with 500 indexes whose b-trees hold nothing (made
    on an empty table of its columns, then named message's), one table whose root lies past the
    end (so that the copy is made), the file made 1 TiB long: the copy would fill every index."""
    path = sms_database(files)
    grow_table(path, "message", 3000)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE spare AS SELECT * FROM message WHERE 0")
    for i in range(500):
        db.execute(f"CREATE INDEX empty_{i} ON spare(text, date)")
    db.execute("PRAGMA writable_schema=ON")
    db.execute("UPDATE sqlite_master SET tbl_name = 'message', sql = replace(sql, 'ON spare', 'ON message') "
               "WHERE name LIKE 'empty_%'")
    db.commit()
    db.close()
    crafted_table(path, "crafted_broken")
    move_roots_past_end(path, "crafted_broken")
    grow_sparse(path, 1 << 40)
    return path


KINDS.update({"freed leaves, free list lost": freed_leaves, "dropped table, free list lost": dropped_table,
              "child pointer onto another root": pointer_onto_root})
KINDS.update({"big keyed archive in mmsetting.archive": big_settings_archive,
              "big binary Info.plist": big_info_plist,
              "many capped note bodies": capped_note_bodies(1000, 1),
              "note bodies of 60 MiB": capped_note_bodies(30, 60),
              "unreadable Size blobs": unreadable_size,
              "spelled-out Files blobs": spelled_out_blobs})
# Kinds of large property lists, keyed archives and note bodies: each copy's scan is told with its
# time, peak memory and records kept; of those in LIST_KINDS the backup list's reading too.
LARGE_ITEM_KINDS = {"big keyed archive in mmsetting.archive", "big binary Info.plist", "many capped note bodies",
                    "note bodies of 60 MiB", "unreadable Size blobs", "spelled-out Files blobs"}
LIST_KINDS = {"big binary Info.plist"}
# Kinds of crafted pages in sms.db: each copy's scan is told with its time, peak memory and the
# largest size its temporary folder (the rebuilt copy) reached.
CRAFTED_KINDS = {"spilled header over a looping chain", "self-looping overflow page", "cells sharing one chain",
                 "sparse 2 GiB database", "sparse 1 TiB database", "many broken roots", "many schema entries"}
KINDS["sparse 1 TiB database of 500 empty indexes"] = sparse_many_empty_indexes
CRAFTED_KINDS.add("sparse 1 TiB database of 500 empty indexes")
# Kinds that prepare the copy (and are given prepare=True) before the scan the damaged one is
# counted against, and return (path, what was done, rows the damage took) after the damage.
PREPARED_KINDS = {"damaged table page", "freed leaves, free list lost", "dropped table, free list lost",
                  "child pointer onto another root"}
# Kinds that are given the copy's number, prepare the copy (prepare=True) before the scan the
# damaged one is counted against, and return (path, what was done); each copy is told.
NUMBERED_KINDS = {"hostile definitions"}
# Shapes that break the rule of one owner per page.
KINDS.update({"diamond under an interior page": diamond_under_interior, "roots over one shared tree": roots_over_one_tree,
              "lying auto-vacuum field": lying_auto_vacuum, "two entries naming one root": two_entries_one_root,
              "twin lost leaves": twin_lost_leaves, "short page count": short_page_count})
CRAFTED_KINDS.update({"diamond under an interior page", "roots over one shared tree", "lying auto-vacuum field",
                      "two entries naming one root", "twin lost leaves", "short page count"})
PREPARED_KINDS.update({"diamond under an interior page", "twin lost leaves", "short page count"})


# ---- counts cut short: cells standing whole past a page's count ---------------------------------
# Each kind below lowers one b-tree page's cell count (one 2-byte field); the cells and their
# pointers stay as they were. No live record may be lost or read as deleted.

def set_cell_count(path, page, cells):
    """Sets the cell count of the page (not page 1) to `cells`; the count it had."""
    at = (page - 1) * page_size(path) + 3
    with open(path, "rb") as f:
        f.seek(at)
        before = struct.unpack(">H", f.read(2))[0]
    patch(path, at, struct.pack(">H", cells))
    return before


def leaf_count_cut(rng, folder, outside, files, prepare=False, state={}):
    """A table grown to about 2,000 rows; then the cell count of its middle leaf lowered to 2."""
    if prepare:
        return prepare_grown(rng, folder, files, state)
    path, table = state.pop(folder)
    _, leaves = table_pages(path, table)
    at, _, cells = leaves[len(leaves) // 2]
    page = at // page_size(path) + 1
    set_cell_count(path, page, min(2, cells))
    return path, f"{table}: leaf page {page} counts {min(2, cells)} of its {cells} cells", 0


def interior_count_cut(rng, folder, outside, files, prepare=False, state={}):
    """A table grown to about 2,000 rows; then the cell count of its root, an interior page, lowered
    to 1: the links past it stand whole."""
    if prepare:
        return prepare_grown(rng, folder, files, state)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    with open(path, "rb") as f:
        f.seek((root - 1) * page_size(path))
        kind = f.read(1)[0]
    if kind != 0x05:
        return path, f"{table}: its root is a leaf", 0
    before = set_cell_count(path, root, 1)
    return path, f"{table}: its root, page {root}, counts 1 of its {before} links", 0


def manifest_leaf_count_cut(rng, folder, outside, files, prepare=False, state={}):
    """Manifest.db grown by 20,000 photo rows (grow_manifest_photos, none of them spilling); then the
    cell count of the middle leaf of Files lowered to 2. A Manifest.mbdb copy is grown and left as
    it is."""
    manifest = os.path.join(folder, "Manifest.db")
    if prepare:
        grow_manifest_photos(folder, 20_000, open(backup_picture(files), "rb").read(), spilling=0)
        return folder
    if not os.path.exists(manifest):
        return os.path.join(folder, "Manifest.mbdb"), "Manifest.mbdb grown by 20000 photos, left as it is", 0
    _, leaves = table_pages(manifest, "Files")
    at, _, cells = leaves[len(leaves) // 2]
    page = at // page_size(manifest) + 1
    set_cell_count(manifest, page, min(2, cells))
    return manifest, f"Files: leaf page {page} counts {min(2, cells)} of its {cells} cells", 0


KINDS.update({"leaf count cut short": leaf_count_cut, "interior count cut short": interior_count_cut,
              "manifest leaf count cut short": manifest_leaf_count_cut})
PREPARED_KINDS.update({"leaf count cut short", "interior count cut short", "manifest leaf count cut short"})

# ---- one budget per scan, text work in proportion to the text --------------------------------------
# Each kind below is crafted to cost what the scan's one budget allows, however many databases or
# items it holds; each copy's scan is told with its time, peak memory and records kept.

def varint(n):
    """A protocol-buffer varint."""
    out = bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def mbdb_string(s):
    data = s.encode()
    return struct.pack(">H", len(data)) + data


def add_backup_file(folder, domain, rel, data):
    """Adds a file to the backup and to its manifest (a Files row whose blob is sms.db's, or a
    Manifest.mbdb record of the file's size); its path in the backup."""
    fid = hashlib.sha1(f"{domain}-{rel}".encode()).hexdigest()
    manifest = os.path.join(folder, "Manifest.db")
    if os.path.exists(manifest):
        path = os.path.join(folder, fid[:2], fid)
        db = sqlite3.connect(manifest)
        blob, = db.execute("SELECT file FROM Files WHERE relativePath = 'Library/SMS/sms.db'").fetchone()
        db.execute("INSERT INTO Files VALUES (?, ?, ?, 1, ?)", (fid, domain, rel, blob))
        db.commit()
        db.close()
    else:
        path = os.path.join(folder, fid)
        record = (mbdb_string(domain) + mbdb_string(rel) + b"\xff\xff" * 3 +
                  struct.pack(">HQIIIIIQBB", 0o100644, 1, 501, 501, 1500000000, 1500000000, 1500000000, len(data), 0, 0))
        with open(os.path.join(folder, "Manifest.mbdb"), "ab") as f:
            f.write(record)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def sqlite_bytes(statements):
    """The bytes of a database made by the statements."""
    with tempfile.TemporaryDirectory() as temp:
        path = os.path.join(temp, "made.sqlite")
        db = sqlite3.connect(path)
        for sql in statements:
            db.execute(sql)
        db.commit()
        db.close()
        return open(path, "rb").read()


def stores_of_slow_comparisons(rng, folder, outside, files):
    """Four more reminder stores, each of 25,000 rows of its entity table stored before the name
    column was added, with a default of 1 MB of blanks compared in RTRIM order: the parser's look-up
    of its entities by name trims it at every row. The sample's own store is read after them."""
    data = sqlite_bytes([
        "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME0 VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)",
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 25000) "
        "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_SUPER, Z_MAX) SELECT i, 0, i FROM c",
        "ALTER TABLE Z_PRIMARYKEY ADD COLUMN Z_NAME TEXT COLLATE RTRIM DEFAULT '" + " " * 1_000_000 + "'"])
    for i in range(4):
        path = add_backup_file(folder, "HomeDomain", f"Library/Reminders/Container_v1/Stores/Data-0000000{i}.sqlite", data)
    return path


def default_of_an_added_column(rng, folder, outside, files):
    """sms.db's handle table holds 20,000 more rows stored before its id column was added with a
    default of 64 KiB: SQLite hands the default out for each of them."""
    path = sms_database(files)
    db = sqlite3.connect(path)
    columns = [r[1] for r in db.execute("PRAGMA table_info(handle)") if r[1] != "id"]
    listed = ", ".join(columns)
    db.execute("CREATE TABLE kept AS SELECT * FROM handle")
    db.execute("DROP TABLE handle")
    db.execute(f"CREATE TABLE handle ({', '.join(c + (' INTEGER PRIMARY KEY' if c == 'ROWID' else '') for c in columns)})")
    db.execute("INSERT INTO handle (ROWID) SELECT 100000 + value FROM (WITH RECURSIVE c(value) AS (SELECT 1 UNION ALL "
               "SELECT value + 1 FROM c WHERE value < 20000) SELECT value FROM c)")
    db.execute("ALTER TABLE handle ADD COLUMN id TEXT DEFAULT '" + "5" * 65536 + "'")
    db.execute(f"INSERT INTO handle ({listed}, id) SELECT {listed}, id FROM kept")
    db.execute("DROP TABLE kept")
    db.commit()
    db.close()
    return path


def note_store(files):
    return next(p for name, p in files.items() if name.endswith("/NoteStore.sqlite"))


def add_note_row(db, key, data, title, body):
    """One note of NoteStore.sqlite and its body, with every column the carver looks at."""
    db.execute("INSERT INTO ZICNOTEDATA (Z_PK, Z_ENT, Z_OPT, ZNOTE, ZDATA) VALUES (?, 9, 2, ?, ?)", (data, key, body))
    db.execute("INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, Z_ENT, Z_OPT, ZMARKEDFORDELETION, ZNOTEDATA, ZFOLDER, "
               "ZCREATIONDATE1, ZMODIFICATIONDATE1, ZIDENTIFIER, ZTITLE1, ZSNIPPET) VALUES (?, 11, 3, 0, ?, 1, ?, ?, ?, ?, ?)",
               (key, data, 600000000.5 + key, 600000000.5 + key, f"{key:08X}-0000-4000-8000-000000000000", title, "crafted"))


def deleted_notes(path, notes):
    """Adds the notes (title, ZDATA bytes) to NoteStore.sqlite and deletes them, their bytes kept."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA secure_delete=OFF")
    first = db.execute("SELECT max(Z_PK) FROM ZICCLOUDSYNCINGOBJECT").fetchone()[0] or 0
    data = db.execute("SELECT max(Z_PK) FROM ZICNOTEDATA").fetchone()[0] or 0
    for i, (title, body) in enumerate(notes):
        add_note_row(db, first + 1 + i, data + 1 + i, title, body)
    db.commit()
    db.execute("DELETE FROM ZICNOTEDATA WHERE Z_PK > ?", (data,))
    db.execute("DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE Z_PK > ?", (first,))
    db.commit()
    db.close()


def note_document(text):
    """A note body: the note document holding the text, gzip-compressed."""
    return note_document_gzip(text.encode(), 0)


def random_note_bodies(rng, folder, outside, files):
    """NoteStore.sqlite gains 2,500 deleted notes whose bodies are 4 KB of random text of 64 kinds
    of letters (10 MB in all), each holding its note's title: the index that joins them."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    path = note_store(files)
    notes = []
    for i in range(2500):
        title = f"Random {100000 + i}:"
        notes.append((title, note_document(title + "".join(rng.choices(letters, k=4000 - len(title))))))
    deleted_notes(path, notes)
    return path


def locked_notes_against_carved_bodies(rng, folder, outside, files):
    """NoteStore.sqlite gains 48 deleted notes whose bodies are 1 MiB each (a run of one letter)
    and 200 locked notes (no body they can be read from) whose title every body holds in parts
    but none whole: each locked note looks for its title among the deleted bodies."""
    path = note_store(files)
    deleted_notes(path, [(f"Gone {i}", note_document_gzip(f"xxxxyxxxx{1000 + i}xxxx".encode(), 1 << 20))
                         for i in range(48)])
    db = sqlite3.connect(path)
    first = db.execute("SELECT max(Z_PK) FROM ZICCLOUDSYNCINGOBJECT").fetchone()[0] or 0
    data = db.execute("SELECT max(Z_PK) FROM ZICNOTEDATA").fetchone()[0] or 0
    for i in range(200):
        add_note_row(db, first + 1 + i, data + 1 + i, "xxxyxxxy", b"\x01\x02 locked " + os.urandom(64))
    db.commit()
    db.close()
    return path


def long_older_note(rng, folder, outside, files):
    """A Manifest.mbdb copy becomes a backup of iOS 8 (its Manifest.plist says so) and gains
    notes.sqlite, the older store, with one note of 16 MiB of lines in divisions, line breaks and
    blanks; a Manifest.db copy is left as it is."""
    manifest = os.path.join(folder, "Manifest.plist")
    if os.path.exists(os.path.join(folder, "Manifest.db")):
        return os.path.join(folder, "Manifest.db")
    with open(manifest, "rb") as f:
        info = plistlib.load(f)
    info.setdefault("Lockdown", {})["ProductVersion"] = "8.4.1"
    with open(manifest, "wb") as f:
        plistlib.dump(info, f)
    line = "<div>line&nbsp;of a long note<br></div>"
    html = "Long note" + line * ((16 << 20) // len(line))
    data = sqlite_bytes([
        "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZBODY INTEGER, ZSTORE INTEGER, "
        "ZCREATIONDATE TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZTITLE VARCHAR, ZSUMMARY VARCHAR, ZGUID VARCHAR)",
        "CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZOWNER INTEGER, ZCONTENT VARCHAR)",
        "INSERT INTO ZNOTE VALUES (1, 3, 2, 1001, 1, 600000000.5, 600000000.5, 'Long note', '', 'G1')",
        "INSERT INTO ZNOTEBODY VALUES (1001, 2, 1, 1, '" + html + "')"])
    return add_backup_file(folder, "HomeDomain", "Library/Notes/notes.sqlite", data)


def long_member_list(rng, folder, outside, files):
    """WCDB_Contact.sqlite's Friend table gains a group whose member list is "x;" over 4 MB."""
    path = next(p for name, p in files.items() if name.endswith("/WCDB_Contact.sqlite"))
    names = b"x;" * (2 << 20)
    db = sqlite3.connect(path)
    db.execute("INSERT INTO Friend (userName, type, dbContactChatRoom) VALUES ('88880000@chatroom', 2, ?)",
               (b"\x0a" + varint(len(names)) + names,))
    db.commit()
    db.close()
    return path


BUDGET_KINDS = {"stores of slow comparisons": stores_of_slow_comparisons,
                "default of an added column": default_of_an_added_column,
                "deleted note bodies of random text": random_note_bodies,
                "locked notes against carved bodies": locked_notes_against_carved_bodies,
                "long note of the older layout": long_older_note,
                "long member list": long_member_list}
KINDS.update(BUDGET_KINDS)
LARGE_ITEM_KINDS.update(BUDGET_KINDS)


# ---- many WeChat messages of one second ----------------------------------------------------------

def wechat_messages_of_one_second(rng, folder, outside, files):
    """The older-store WeChat account gains, all at one second: 2,000 session files of its first
    partner, each of its own text; a conversation of no known partner of 20,000 messages that
    shares one with the partner's, which gains 20,000 more; and a full-text index of 50,000 rows
    of the partner, each listed as deleted. Every merge of these once compared each message with
    all the others of its second."""
    second = 1748460000
    account = next(name for name in files if name.endswith("/DB/MM.sqlite") and "/Documents/" in name
                   and any(n.startswith(name[:-len("DB/MM.sqlite")] + "session/data/") for n in files))
    base = account[:-len("DB/MM.sqlite")]
    domain, rel = base.split("/", 1)
    sample_session = next(p for name, p in files.items() if name.startswith(base + "session/data/"))
    with open(sample_session, "rb") as f:
        one = f.read()
    contact = one[:2 + one[1]]  # the contact block of the sample's first partner
    partner = b"wxid_liwei88"

    def text(kind, i):
        return hashlib.md5(f"{kind}{i}".encode()).hexdigest()[:12] + f" {kind} text"

    def field(tag, data):
        return bytes([tag]) + varint(len(data)) + data

    for i in range(2000):
        block = b"\x38" + varint(second) + field(0x42, partner) + field(0x4A, b"x") + field(0x5A, text("session", i).encode())
        add_backup_file(folder, domain, f"{rel}session/data/{i % 256:02x}/crafted{i}", contact + field(0x12, block))
    db = sqlite3.connect(files[account])
    table = "Chat_" + hashlib.md5(b"crafted nobody").hexdigest()
    db.execute(f"CREATE TABLE {table}(TableVer integer default 1, MesLocalID integer primary key autoincrement, "
               "MesSvrID integer default 0, CreateTime integer default 0, Message text, Status integer default 0, "
               "ImgStatus integer default 0, Type integer, Des integer)")
    known = "Chat_" + hashlib.md5(partner).hexdigest()
    for name, side, des in ((table, "unknown", 1), (known, "known", 0)):
        db.executemany(f"INSERT INTO {name} (MesSvrID, CreateTime, Message, Status, ImgStatus, Type, Des) "
                       f"VALUES (?, ?, ?, 2, 1, 1, {des})",
                       [(7000000000000000000 + 100000 * des + i, second, "shared message" if i == 0 else text(side, i))
                        for i in range(20000)])
    db.commit()
    db.close()
    index = sqlite_bytes(
        ["CREATE TABLE fts_username_id(usernameid INTEGER PRIMARY KEY, UsrName TEXT, validfalg INTEGER, "
         "preCursorMesId INTEGER, tableid INTEGER, nextCursorMesId INTEGER)",
         "CREATE TABLE fts_msg_delete_table(userNameId INTEGER, localId INTEGER)",
         "INSERT INTO fts_username_id VALUES(1, 'wxid_liwei88', 1, 0, 0, 0)"] +
        [f"CREATE TABLE fts_message_table_{i}_content(docid INTEGER PRIMARY KEY, c0usernameid INTEGER, "
         "c1MesLocalID INTEGER, c2CreateTime INTEGER, c3Message TEXT, c4reserved INTEGER)" for i in range(10)] +
        ["WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
         f"INSERT INTO fts_message_table_0_content SELECT i + 1, 1, 5000 + i, {second}, "
         "hex(randomblob(6)) || ' indexed text', 0 FROM n",
         "INSERT INTO fts_msg_delete_table SELECT 1, c1MesLocalID FROM fts_message_table_0_content"])
    add_backup_file(folder, domain, f"{rel}fts/fts_message.db", index)
    return files[account]


ONE_SECOND_KINDS = {"many WeChat messages of one second": wechat_messages_of_one_second}
KINDS.update(ONE_SECOND_KINDS)
LARGE_ITEM_KINDS.update(ONE_SECOND_KINDS)


# Kinds where an index, a count or the first walker could decide a table's rows, and chains many
# cells share (each copy's scan is told as the crafted kinds' are).
def index_root_naming_no_cell(path, index):
    """The cell count of the index's root page set to 0 (one 2-byte field)."""
    db = sqlite3.connect(path)
    root = db.execute("SELECT rootpage FROM sqlite_master WHERE name = ?", (index,)).fetchone()[0]
    db.close()
    patch(path, (root - 1) * page_size(path) + 3, b"\0\0")
    return path


def empty_manifest_index(rng, folder, outside, files):
    """Manifest.db's FilesFlagsIdx (sms.db's index of message guids in the mbdb layout) names no cell."""
    manifest = os.path.join(folder, "Manifest.db")
    if os.path.exists(manifest):
        return index_root_naming_no_cell(manifest, "FilesFlagsIdx")
    return index_root_naming_no_cell(sms_database(files), "sqlite_autoindex_message_1")


def empty_sms_indexes(rng, folder, outside, files):
    """sms.db's indexes of message guids and of handle numbers name no cell."""
    path = sms_database(files)
    index_root_naming_no_cell(path, "sqlite_autoindex_message_1")
    db = sqlite3.connect(path)
    handle_index = db.execute("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'handle' "
                              "AND rootpage > 0 ORDER BY rootpage DESC LIMIT 1").fetchone()
    db.close()
    return index_root_naming_no_cell(path, handle_index[0]) if handle_index else path


def index_leaf_cut_short(rng, folder, outside, files):
    """sms.db's messages grown to 2,000 with an index of (handle_id, date), whose right-most leaf then
    names 20 cells fewer than it holds."""
    path = sms_messages(files, 2000)
    db = sqlite3.connect(path)
    db.execute("CREATE INDEX IF NOT EXISTS crafted_idx_handle_date ON message(handle_id, date)")
    db.commit()
    page = db.execute("SELECT rootpage FROM sqlite_master WHERE name = 'crafted_idx_handle_date'").fetchone()[0]
    db.close()
    ps = page_size(path)
    while True:
        head = page_bytes(path, page)
        if head[0] != 0x02:
            break
        page = struct.unpack_from(">I", head, 8)[0]
    cells = struct.unpack_from(">H", page_bytes(path, page), 3)[0]
    patch(path, (page - 1) * ps + 3, struct.pack(">H", max(cells - 20, 0)))
    return path


def link_onto_other_leaf(rng, folder, outside, files):
    """sms.db grown by 10,000 messages and 2,000 handles; the first child link of message's root
    then leads to handle's first leaf."""
    path = sms_messages(files, 10000)
    grow_table(path, "handle", 2000)
    _, handle_leaves = table_pages(path, "handle")
    root, _ = table_pages(path, "message")
    ps = page_size(path)
    head = page_bytes(path, root)
    if handle_leaves and head[0] == 0x05:
        first_cell = struct.unpack_from(">H", head, 12)[0]
        patch(path, (root - 1) * ps + first_cell, struct.pack(">I", handle_leaves[0][0] // ps + 1))
    return path


def cells_on_one_chain(path, name, leaves, per_leaf, payload, start, chain_pages):
    """The crafted table's root over `leaves` leaves of `per_leaf` cells of `payload` bytes that begin
    with `start`, all on the one overflow chain of `chain_pages` pages."""
    ps, usable = page_size(path), usable_size(path)
    root = crafted_table(path, name)
    first = page_count(path) + 1
    chain = [overflow_page(first + i + 1 if i + 1 < chain_pages else 0, ps) for i in range(chain_pages)]
    leaf_at = first + chain_pages
    leaf_pages = [btree_page(0x0D, [table_cell(leaf * per_leaf + c + 1, payload, start, usable, first)
                                    for c in range(per_leaf)], ps) for leaf in range(leaves)]
    links = [struct.pack(">I", leaf_at + leaf) + sqlite_varint((leaf + 1) * per_leaf) for leaf in range(leaves - 1)]
    write_pages(path, first, chain + leaf_pages)
    write_pages(path, root, [btree_page(0x05, links, ps, right=leaf_at + leaves - 1)])
    return path


def shared_chain_broken_at_end(rng, folder, outside, files):
    """1,200 cells on 150 leaves, each a blob one page longer than the one chain of 2,000 pages they
    share (a 9 MB file)."""
    path = sms_database(files)
    usable = usable_size(path)
    payload = min_local(usable) + 2001 * (usable - 4)
    return cells_on_one_chain(path, "crafted_broken_shared", 150, 8, payload, blob_record_start(payload), 2000)


def spilled_headers_on_one_chain(rng, folder, outside, files):
    """1,200 cells on 150 leaves whose record headers (23 overflow pages of NULL columns) spill onto
    one chain."""
    path = sms_database(files)
    usable = usable_size(path)
    header = min_local(usable) + 23 * (usable - 4)
    return cells_on_one_chain(path, "crafted_spilled_shared", 150, 8, header, sqlite_varint(header), 24)


OWN_TREE_KINDS = {"empty index root": empty_manifest_index, "empty sms.db index roots": empty_sms_indexes,
                  "index leaf cut short": index_leaf_cut_short, "link onto another table's leaf": link_onto_other_leaf,
                  "shared chain broken at its end": shared_chain_broken_at_end,
                  "spilled headers on one chain": spilled_headers_on_one_chain}
KINDS.update(OWN_TREE_KINDS)
CRAFTED_KINDS.update(OWN_TREE_KINDS)

# ---- Manifest.db cells sharing one overflow chain -------------------------------------------------
# The sample's Manifest.db grown by photo rows (each a file of the backup, one picture linked under
# every name), of which a run of 4,800 in the middle then lead to one chain of 8,000 overflow pages
# added at the file's end, each claiming it whole for its blob. No other damage: the survey of the
# manifest reads its shapes, not the table's leaves. Records kept are counted against the scan of
# the grown copy; the mbdb layout's copy is grown and left as it is.

SHARED_CHAIN_CELLS = 4800
SHARED_CHAIN_PAGES = 8000


def varint_at(data, pos):
    """SQLite's varint at `pos`: (value, the position after it)."""
    value = 0
    for i in range(9):
        b = data[pos + i]
        if i == 8:
            return (value << 8) | b, pos + 9
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            return value, pos + i + 1
    raise ValueError(pos)


def grow_manifest_photos(folder, rows, picture, spilling=SHARED_CHAIN_CELLS):
    """Adds `rows` photo rows to the copy's manifest (Manifest.db, or Manifest.mbdb records), each
    with a file record of its size and the picture linked under its name; the numbers of the rows
    whose blobs are then made to spill: a run of `spilling` in the middle, whose records are as
    long as the smallest part a spilling cell keeps on its leaf."""
    manifest = os.path.join(folder, "Manifest.db")
    layout_db = os.path.exists(manifest)
    first = rows // 2 - spilling // 2
    spilled = range(first, first + spilling) if layout_db else range(0)
    domain = "CameraRollDomain"
    names = [(i, f"Media/DCIM/1{i // 10000:02d}APPLE/IMG_{i:06d}.JPG") for i in range(rows)]
    fids = [hashlib.sha1(f"{domain}-{rel}".encode()).hexdigest() for _, rel in names]
    source = os.path.join(folder, "grown-picture")
    for n, fid in enumerate(fids):
        if n % 50_000 == 0:  # a file takes some 65,000 links at the most
            with open(source + ".new", "wb") as f:
                f.write(picture)
            os.replace(source + ".new", source)
        target = os.path.join(folder, fid[:2], fid) if layout_db else os.path.join(folder, fid)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.link(source, target)
    os.unlink(source)
    if not layout_db:
        with open(os.path.join(folder, "Manifest.mbdb"), "ab") as f:
            for _, rel in names:
                f.write(mbdb_string(domain) + mbdb_string(rel) + b"\xff\xff" * 3 +
                        struct.pack(">HQIIIIIQBB", 0o100644, 1, 501, 501, 1500000000, 1500000000, 1500000000,
                                    len(picture), 0, 0))
        return spilled
    blob = plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": plistlib.UID(1)},
                           "$objects": ["$null", {"Size": len(picture), "LastModified": 1500000000,
                                                  "Birth": 1400000000, "$class": plistlib.UID(2)},
                                        {"$classname": "MBFile"}]}, fmt=plistlib.FMT_BINARY)
    local = min_local(usable_size(manifest))

    def row(i, rel, fid):
        if i not in spilled:
            return fid, domain, rel, 1, blob
        # header (7 bytes: its length, five types, the blob's of two bytes) + values = the smallest local part
        return fid, domain, rel, 1, bytes(local - 7 - len(fid) - len(domain) - len(rel))
    db = sqlite3.connect(manifest)
    db.executemany("INSERT INTO Files VALUES (?, ?, ?, ?, ?)", (row(i, rel, fid) for (i, rel), fid in zip(names, fids)))
    db.commit()
    db.close()
    return spilled


def claim_chain(cell, usable, head, pages):
    """The table leaf cell (bytes) rewritten to claim a blob that fills `pages` overflow pages from
    `head` on: its record keeps its first values, the smallest local part stays on the leaf."""
    local = min_local(usable)
    _, at = varint_at(cell, 0)
    rowid, at = varint_at(cell, at)
    record = cell[at:]
    length, pos = varint_at(record, 0)
    types = []
    while pos < length:
        t, pos = varint_at(record, pos)
        types.append(t)
    payload = local + pages * (usable - 4)
    others = len(record) - length - (types[-1] - 12) // 2
    header = b""
    for _ in range(3):  # the header's length and the blob's type settle in two rounds
        blob = payload - len(header) - others
        body = b"".join(sqlite_varint(t) for t in types[:-1]) + sqlite_varint(2 * blob + 12)
        header = sqlite_varint(len(body) + 1) + body
    kept = (header + record[length:]).ljust(local, b"\0")[:local]
    return sqlite_varint(payload) + sqlite_varint(rowid) + kept + struct.pack(">I", head)


def share_one_chain(path, rowids, pages):
    """Every cell of Files whose rowid is in `rowids` and whose leaf still holds it once rewritten
    leads to one chain of `pages` overflow pages added at the file's end; how many do."""
    ps, usable = page_size(path), usable_size(path)
    head = page_count(path) + 1
    data = open(path, "rb").read()
    shared = 0
    for at, pointers, cells in files_leaves(path):
        page = data[at:at + ps]
        raw, hits = [], 0
        for i in range(cells):
            start = struct.unpack_from(">H", page, pointers - at + 2 * i)[0]
            payload, pos = varint_at(page, start)
            rowid, pos = varint_at(page, pos)
            size = table_leaf_local(payload, usable)
            cell = page[start:pos + size + (4 if size < payload else 0)]
            if rowid in rowids and size == payload:
                cell, hits = claim_chain(cell, usable, head, pages), hits + 1
            raw.append(cell)
        if hits and 8 + 2 * len(raw) + sum(map(len, raw)) <= usable:
            write_pages(path, at // ps + 1, [btree_page(0x0D, raw, ps)])
            shared += hits
    write_pages(path, head, [overflow_page(head + i + 1 if i + 1 < pages else 0, ps) for i in range(pages)])
    return shared


def manifest_shared_chain(rows):
    """The kind for a manifest grown by `rows` photo rows."""
    def kind(rng, folder, outside, files, prepare=False, state={}):
        if prepare:
            state[folder] = grow_manifest_photos(folder, rows, open(backup_picture(files), "rb").read())
            return folder
        spilled = state.pop(folder)
        manifest = os.path.join(folder, "Manifest.db")
        if not os.path.exists(manifest):
            return os.path.join(folder, "Manifest.mbdb"), f"Manifest.mbdb grown by {rows} photos, left as it is", 0
        db = sqlite3.connect(manifest)
        first = db.execute("SELECT max(rowid) FROM Files").fetchone()[0] - rows + 1  # the grown rows came last
        db.close()
        rowids = set(range(first + spilled.start, first + spilled.stop))
        shared = share_one_chain(manifest, rowids, SHARED_CHAIN_PAGES)
        return manifest, (f"Manifest.db grown by {rows} photos, {shared} cells sharing one chain of "
                          f"{SHARED_CHAIN_PAGES} pages ({os.path.getsize(manifest) >> 20} MiB)"), 0
    return kind


def backup_picture(files):
    """A picture of the backup: the first file whose name ends in .jpg or .jpeg."""
    return next(p for k, p in sorted(files.items()) if k.lower().endswith((".jpg", ".jpeg")))


SHARED_CHAIN_KINDS = {"manifest cells sharing one chain": manifest_shared_chain(20_000),
                      "manifest cells sharing one chain, 200,000 rows": manifest_shared_chain(200_000)}
KINDS.update(SHARED_CHAIN_KINDS)
CRAFTED_KINDS.update(SHARED_CHAIN_KINDS)
PREPARED_KINDS.update(SHARED_CHAIN_KINDS)


def chat_storage(files):
    return next(p for k, p in sorted(files.items()) if k.endswith("ChatStorage.sqlite") and is_sqlite(p))


def link_onto_other_interior(rng, folder, outside, files, prepare=False):
    """ChatStorage grown by 40,000 chats and 60,000 messages; then the first child link of
    ZWACHATSESSION's root leads to the first interior page under ZWAMESSAGE's root, whose leaves
    hold records wider than a chat's. No row of either table may be lost or shown deleted."""
    path = chat_storage(files)
    if prepare:
        grow_table(path, "ZWACHATSESSION", 40000)
        grow_table(path, "ZWAMESSAGE", 60000)
        return path
    chats, _ = table_pages(path, "ZWACHATSESSION")
    messages, _ = table_pages(path, "ZWAMESSAGE")
    ps = page_size(path)
    head, under = page_bytes(path, chats), page_bytes(path, messages)
    first = struct.unpack_from(">I", under, struct.unpack_from(">H", under, 12)[0])[0]
    if head[0] != 0x05 or under[0] != 0x05 or page_bytes(path, first)[0] != 0x05:
        return path, "ZWACHATSESSION: no interior page of ZWAMESSAGE to link to", 0
    patch(path, (chats - 1) * ps + struct.unpack_from(">H", head, 12)[0], struct.pack(">I", first))
    return path, f"ZWACHATSESSION: its root's first link onto page {first}, an interior page of ZWAMESSAGE", 0


KINDS["link onto another table's interior page"] = link_onto_other_interior
PREPARED_KINDS.add("link onto another table's interior page")


# ---- the free list lost with its trunk: freed leaves that no page names as free -------------------

def first_trunk(path):
    """The free list's first trunk page (header bytes 32-35); 0: no free page."""
    with open(path, "rb") as f:
        f.seek(32)
        return struct.unpack(">I", f.read(4))[0]


def purge(db, table):
    """The statements that delete 10 % of the table's rows: half of them one run of rowids a quarter
    in (a purge of old rows, which sends whole leaves to the free list with their rows), half
    scattered (every 19th row)."""
    rows = db.execute(f'SELECT count(*) FROM "{table}"').fetchone()[0]
    run = rows // 20
    return [f'DELETE FROM "{table}" WHERE rowid IN (SELECT rowid FROM "{table}" ORDER BY rowid '
            f'LIMIT {run} OFFSET {rows // 4})',
            f'DELETE FROM "{table}" WHERE rowid IN (SELECT rowid FROM "{table}" WHERE rowid % 19 = 7 '
            f'LIMIT {run})']


def prepare_purged(rng, folder, files, state, page=None, indexed=False):
    """Prepares a copy for a kind that damages a purged table: one table of GROWN_TABLES (one with an
    index, with `indexed`) grown by 20,000 rows, then purged (see purge) with secure delete off; its
    database first made one of `page`-byte pages, when one is given."""
    return prepare_grown(rng, folder, files, state, purge, rows=20000, page=page, indexed=indexed)


def trunk_lost(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table of GROWN_TABLES grown by 20,000 rows, 10 % of them then deleted by ordinary DELETE
    statements with secure delete off (see purge); then two pages zeroed, as a disk that lost them
    leaves them: the free list's first trunk page and the table's middle leaf. No deleted row may
    come back as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    ps, trunk = page_size(path), first_trunk(path)
    _, leaves = table_pages(path, table)
    at, _, cells = leaves[len(leaves) // 2]
    if trunk:
        patch(path, (trunk - 1) * ps, b"\0" * ps)
    patch(path, at, b"\0" * ps)
    return path, f"{table}: the free list's first trunk (page {trunk}) and leaf page {at // ps + 1} zeroed", cells


KINDS["free list trunk lost"] = trunk_lost
PREPARED_KINDS.add("free list trunk lost")


# ---- a purged table's interior pages: one key's bit flipped, one link onto a freed leaf ----------

def interior_key_bit(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then one bit of
    one key of an interior page flipped, as a disk's bit error leaves it: the page its root or an
    interior page under it, the bit any of the key's varint (a continuation bit too). No row may be
    lost or shown deleted, no deleted row read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    ps, top = page_size(path), page_bytes(path, root)
    if top[0] != 0x05:
        return path, f"{table}: its root is a leaf", 0
    pages = [root] + [child for _, child, _ in interior_links(top) if page_bytes(path, child)[0] == 0x05]
    page = pages[rng.randrange(len(pages))]
    # the page and the 8 bytes after it: a key whose last continuation bit is set reads on past the page
    data = bytearray(page_bytes(path, page) + page_bytes(path, page + 1)[:8]).ljust(ps + 8, b"\0")
    cells = interior_links(data)[:-1]
    cell = rng.randrange(len(cells))
    key_at = cells[cell][0] + 4
    before, end = varint_at(data, key_at)
    bit = rng.randrange(8 * (end - key_at))
    at = key_at + bit // 8
    data[at] ^= 1 << bit % 8
    patch(path, (page - 1) * ps + at, data[at:at + 1])
    where = "its root" if page == root else "one level below its root"
    return path, (f"{table}: page {page} ({where}), cell {cell} of {len(cells)}: key {before} -> "
                  f"{varint_at(data, key_at)[0]} (byte {bit // 8 + 1} of {end - key_at}, bit 0x{1 << bit % 8:02x})"), 0


def free_trunks(path):
    """(page number, bytes) of each trunk page of the free list, walked from its first trunk (each:
    the next trunk, a leaf count, the leaves' page numbers), each once."""
    trunk, seen = first_trunk(path), set()
    while 0 < trunk <= page_count(path) and trunk not in seen:
        seen.add(trunk)
        data = page_bytes(path, trunk)
        yield trunk, data
        trunk = struct.unpack_from(">I", data)[0]


def trunk_entries(data):
    """The leaf page numbers a trunk page names (no more than the page holds)."""
    count = struct.unpack_from(">I", data, 4)[0]
    return struct.unpack_from(f">{min(count, len(data) // 4 - 2)}I", data, 8)


def free_leaves(path):
    """The leaf pages the free list names."""
    return [leaf for _, data in free_trunks(path) for leaf in trunk_entries(data)]


def leaf_rowids(page):
    """The rowids of a table leaf page's cells."""
    rowids = []
    for i in range(struct.unpack_from(">H", page, 3)[0]):
        _, at = varint_at(page, struct.unpack_from(">H", page, 8 + 2 * i)[0])
        rowids.append(varint_at(page, at)[0])
    return rowids


def deleted_run(path, table):
    """(first, last) rowid of the widest gap between the table's rows: the run a purge deleted."""
    db = sqlite3.connect(path)
    rowids = [r for (r,) in db.execute(f'SELECT rowid FROM "{table}" ORDER BY rowid')]
    db.close()
    before, after = max(zip(rowids, rowids[1:]), key=lambda pair: pair[1] - pair[0])
    return before + 1, after - 1


def link_onto_freed_leaf(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then the link of
    an interior page (the root where one of its links will do) whose key range holds rows of the
    deleted run set to a leaf the free list names that still holds rows of that run, all in the
    link's range (one 4-byte change). No row under the old link may be lost or shown deleted, no row
    of the freed leaf read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    ps, (first, last) = page_size(path), deleted_run(path, table)
    freed = {}  # freed leaf: (its lowest rowid, its highest), all of the run
    for leaf in free_leaves(path):
        data = page_bytes(path, leaf)
        rowids = leaf_rowids(data) if data[0] == 0x0D else []
        if rowids and first <= min(rowids) and max(rowids) <= last:
            freed[leaf] = min(rowids), max(rowids)
    level = [(root, -math.inf, math.inf)]  # the pages of one level whose key range meets the run, with that range
    while level:
        fits, below = [], []
        for page, low, high in level:
            data = page_bytes(path, page)
            if data[0] != 0x05:
                continue
            for offset, child, key in interior_links(data):
                top = high if key is None else key
                fits += [(page, offset, child, leaf) for leaf, (a, b) in freed.items() if low < a and b <= top]
                if low < last and first <= top:
                    below.append((child, low, top))
                low = top
        if fits:
            page, offset, child, leaf = fits[rng.randrange(len(fits))]
            patch(path, (page - 1) * ps + offset, struct.pack(">I", leaf))
            rowids = freed[leaf]
            return path, (f"{table}: page {page} ({'its root' if page == root else 'below its root'}), its link "
                          f"to page {child} -> freed leaf page {leaf} (rowids {rowids[0]} to {rowids[1]})"), 0
        level = below
    return path, f"{table}: no freed leaf of the deleted run (rowids {first} to {last}) under a link that holds it", 0


KINDS.update({"interior key bit": interior_key_bit, "child link onto a freed leaf": link_onto_freed_leaf})
PREPARED_KINDS.update({"interior key bit", "child link onto a freed leaf"})


# ---- a purged table's leaf beside the deleted run lost with the free list's trunk ----------------

def beside_run(path, table):
    """(first, last) rowid of the run a purge deleted (see deleted_run), {page number: cell count} of
    the table's leaves in key order, and the leaf just before the run and the one just after it (the
    last whose lowest rowid lies below the run, the first whose lowest rowid lies above it; None
    where there is none or no run)."""
    (first, last), (_, leaves) = deleted_run(path, table), table_pages(path, table)
    ps, cells, before, after = page_size(path), {}, None, None
    for at, _, count in leaves:
        page = at // ps + 1
        cells[page] = count
        rowids = leaf_rowids(page_bytes(path, page))
        if not rowids or first > last:
            continue
        if min(rowids) < first:
            before = page
        elif min(rowids) > last and after is None:
            after = page
    return (first, last), cells, before, after


def spans(pages):
    """Sorted page numbers told as runs: "5 to 8, 12"."""
    runs = []
    for page in pages:
        if runs and runs[-1][1] + 1 == page:
            runs[-1][1] = page
        else:
            runs.append([page, page])
    return ", ".join(f"{a}" if a == b else f"{a} to {b}" for a, b in runs)


def leaf_after_run_lost(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then the table's
    leaf just after the deleted run and the free list's first trunk zeroed, as a disk that lost them
    leaves them: those two pages, or every page from the lower of them to the higher (a failed flash
    block: index pages, other leaves and freed leaves between them too), or where they lie more than
    32 pages apart 4 pages from each. No deleted row may come back as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    (first, last), cells, _, after = beside_run(path, table)
    trunk = first_trunk(path)
    if first > last:
        return path, f"{table}: no deleted run", 0
    if after is None:
        return path, f"{table}: no leaf after the deleted run (rowids {first} to {last})", 0
    if not trunk:
        return path, f"{table}: no free list trunk", 0
    low, high = sorted((after, trunk))
    if rng.randrange(2):
        pages, how = {after, trunk}, "both"
    elif high - low <= 32:
        pages, how = set(range(low, high + 1)), "the pages from one to the other"
    else:
        pages, how = set(range(low, low + 4)) | set(range(high, high + 4)), f"4 pages from each ({high - low} apart)"
    ps, pages = page_size(path), sorted(p for p in pages if 1 < p <= page_count(path))
    for page in pages:
        patch(path, (page - 1) * ps, b"\0" * ps)
    leaves = [page for page in pages if page in cells]
    return path, (f"{table}: the leaf just after the deleted run (rowids {first} to {last}), page {after}, and the "
                  f"free list's first trunk, page {trunk}: {how} zeroed, pages {spans(pages)} ({len(leaves)} of "
                  f"them the table's leaves)"), sum(cells[page] for page in leaves)


KINDS["leaf next to a purged run lost"] = leaf_after_run_lost
PREPARED_KINDS.add("leaf next to a purged run lost")


# ---- a free list entry that names a live leaf of a purged table ---------------------------------

def free_entry_onto_leaf(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then one bit of
    one leaf entry of a free list trunk flipped so that the entry names a live leaf of the table, as
    a disk's bit error leaves it: the leaf just before or just after the deleted run where one flip
    reaches it, else any. No live row may be lost or shown deleted, no deleted row read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    (first, last), cells, before, after = beside_run(path, table)
    flips = [(trunk, entry, old, old ^ (1 << bit)) for trunk, data in free_trunks(path)
             for entry, old in enumerate(trunk_entries(data)) for bit in range(32) if old ^ (1 << bit) in cells]
    flips = [flip for flip in flips if flip[3] in (before, after)] or flips
    if not flips:
        return path, f"{table}: no free list entry one bit away from a leaf of the table", 0
    trunk, entry, old, new = flips[rng.randrange(len(flips))]
    patch(path, (trunk - 1) * page_size(path) + 8 + 4 * entry, struct.pack(">I", new))
    where = {before: "just before", after: "just after"}.get(new)
    where = f"the leaf {where} the deleted run (rowids {first} to {last})" if where else "a leaf of the table"
    rowids = leaf_rowids(page_bytes(path, new))
    held = f"rowids {rowids[0]} to {rowids[-1]}" if rowids else "no rows"
    return path, (f"{table}: trunk page {trunk}, entry {entry}: page {old} -> {new} (bit {(old ^ new).bit_length() - 1}), "
                  f"{where}, holding {held} ({len(rowids)} rows)"), 0


KINDS["free-list entry onto a leaf"] = free_entry_onto_leaf
PREPARED_KINDS.add("free-list entry onto a leaf")


# ---- an auto-vacuum file's pointer-map entry of a live leaf bent, with the leaf's link ------------

def pointer_map_entry_at(path, page):
    """Where in the file the pointer-map entry of the page lies: a map page maps the usable size / 5
    pages after it, the first is page 2, and one that would be the lock-byte page is the page after
    it; each entry is a type byte and a parent page number (u32)."""
    ps, step = page_size(path), usable_size(path) // 5 + 1
    base = (page - 2) // step * step + 2
    if base == 0x40000000 // ps + 1:
        base += 1
    return (base - 1) * ps + 5 * (page - base - 1)


def tree_walk(path, root):
    """(page, its type byte, where in the file the link to it lies: None for the root) of every page
    of the b-tree rooted at `root`, a table's or an index's, in key order, walked from its root, each
    page once; a page of no b-tree type is passed over with what lies below it."""
    ps, stack, seen = page_size(path), [(root, None)], set()
    while stack:
        page, link = stack.pop()
        if page in seen or not 0 < page <= page_count(path):
            continue
        seen.add(page)
        data = page_bytes(path, page)
        head = 100 if page == 1 else 0
        if data[head] not in (0x02, 0x05, 0x0A, 0x0D):
            continue
        yield page, data[head], link
        if data[head] in (0x0A, 0x0D):
            continue
        cells = struct.unpack_from(">H", data, head + 3)[0]
        at = [struct.unpack_from(">H", data, head + 12 + 2 * i)[0] for i in range(cells)]
        at = [offset for offset in at if offset + 4 <= ps] + [head + 8]
        stack += reversed([(struct.unpack_from(">I", data, offset)[0], (page - 1) * ps + offset)
                           for offset in at])  # popped in key order


def parents_of_leaves(path, root):
    """{leaf page: where in the file its link lies} of the table whose b-tree is rooted at `root`."""
    return {page: link for page, kind, link in tree_walk(path, root) if kind == 0x0D and link is not None}


def prepare_purged_auto_vacuum(rng, folder, files, state, page=None, indexed=False):
    """As prepare_purged, the database first made an auto-vacuum one (FULL or INCREMENTAL: a purge
    of the first leaves no freed page behind, of the second it does)."""
    return prepare_grown(rng, folder, files, state, purge, rows=20000,
                         auto_vacuum=("FULL", "INCREMENTAL")[rng.randrange(2)], page=page, indexed=indexed)


def pointer_map_entry_bent(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost" in an auto-vacuum database (FULL or
    INCREMENTAL); then one bit of the pointer-map entry of one of its live leaves flipped (its type
    5 -> 4, a later overflow page, or one bit of its parent's number that still names a page of the
    file), and one bit of that leaf's link from its parent, so that the link leads past the end or
    onto a leaf the free list names, as two bit errors leave them. The leaf itself is intact: no
    live row may be lost or shown deleted, no deleted row read as live but the rows of the page the
    bent link reaches."""
    if prepare:
        return prepare_purged_auto_vacuum(rng, folder, files, state, page)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    with open(path, "rb") as f:
        head = f.read(100)
    mode = "INCREMENTAL" if struct.unpack_from(">I", head, 64)[0] else "FULL"
    if not struct.unpack_from(">I", head, 52)[0]:
        return path, f"{table}: not an auto-vacuum database", 0
    pages, freed = page_count(path), set(free_leaves(path))
    links = parents_of_leaves(path, root)
    if not links:
        return path, f"{table}: its root is a leaf", 0
    # Of each leaf, the bits of its link that lead past the end or onto a freed leaf.
    bends = []
    for leaf, at in sorted(links.items()):
        for bit in range(32):
            onto = leaf ^ (1 << bit)
            if onto > pages or onto in freed:
                bends.append((leaf, at, bit, onto))
    onto_freed = [b for b in bends if b[3] <= pages]
    leaf, link_at, bit, onto = rng.choice(onto_freed if onto_freed and rng.randrange(2) else bends)
    entry_at = pointer_map_entry_at(path, leaf)
    with open(path, "rb") as f:
        f.seek(entry_at)
        kind, parent = struct.unpack(">BI", f.read(5))
    if kind != 5:
        return path, f"{table}: the pointer-map entry of leaf page {leaf} is of type {kind}", 0
    parent_bits = [b for b in range(32) if 0 < parent ^ (1 << b) <= pages]
    if rng.randrange(2) or not parent_bits:
        patch(path, entry_at, bytes([4]))
        entry = "type 5 -> 4"
    else:
        b = rng.choice(parent_bits)
        patch(path, entry_at + 1, struct.pack(">I", parent ^ (1 << b)))
        entry = f"parent {parent} -> {parent ^ (1 << b)}"
    patch(path, link_at, struct.pack(">I", onto))
    where = f"freed leaf page {onto}" if onto <= pages else f"page {onto}, past the end"
    return path, (f"{table} ({mode}): leaf page {leaf}: its pointer-map entry {entry}, its link -> {where} "
                  f"(bit {bit})"), 0


# ---- a torn write: one sector of a table's root zeroed, the free list not whole -------------------

def root_sector_torn(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then one 512-byte
    sector of the table's root page zeroed, as a torn write leaves it (a cell whose bytes lay there
    then reads child 0, key 0), and the free list made not whole: its first trunk zeroed, or one bit
    of the header's free-page count (offset 36) or of the trunk's leaf count flipped. No live row may
    be lost or shown deleted, no deleted row read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    ps, trunk = page_size(path), first_trunk(path)
    sector = rng.randrange(ps // 512)
    patch(path, (root - 1) * ps + 512 * sector, b"\0" * 512)
    how = rng.randrange(3) if trunk else 1
    if how == 0:
        patch(path, (trunk - 1) * ps, b"\0" * ps)
        free = f"the free list's first trunk, page {trunk}, zeroed"
    else:
        at = 36 if how == 1 else (trunk - 1) * ps + 4
        with open(path, "rb") as f:
            f.seek(at)
            count = struct.unpack(">I", f.read(4))[0]
        bit = rng.randrange(max(count.bit_length(), 1) + 1)
        patch(path, at, struct.pack(">I", count ^ (1 << bit)))
        free = (f"{'the header' if how == 1 else f'trunk page {trunk}'}'s free-page count {count} -> "
                f"{count ^ (1 << bit)}")
    return path, f"{table}: sector {sector} of {ps // 512} of its root, page {root}, zeroed; {free}", 0


KINDS.update({"pointer-map entry bent": pointer_map_entry_bent, "root sector torn": root_sector_torn})
PREPARED_KINDS.update({"pointer-map entry bent", "root sector torn"})


# ---- an older version of a live leaf on a freed page, the leaf's link bent --------------------------

def older_version_freed(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table grown and purged as for "free list trunk lost", its free list whole; then an older
    version of one of its live leaves (the leaf less its two lowest cells, as a page was before it
    took in rows from its neighbour when the pages were balanced) written over a leaf the free list
    names, and one bit of the live leaf's link flipped so that it leads onto that older version where
    one bit reaches it (half the copies where it can), else past the end. The live leaf is intact:
    no live row may be lost or shown deleted, no deleted row read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page)
    path, table = state.pop(folder)
    root, _ = table_pages(path, table)
    pages, freed = page_count(path), [leaf for leaf in free_leaves(path) if 1 < leaf <= page_count(path)]
    links = [(leaf, at) for leaf, at in sorted(parents_of_leaves(path, root).items())
             if struct.unpack_from(">H", page_bytes(path, leaf), 3)[0] >= 4]
    if not links or not freed:
        return path, f"{table}: {'no leaf of four rows under a link' if freed else 'no freed leaf'}", 0
    near = [(leaf, at, onto) for leaf, at in links for onto in freed if bin(leaf ^ onto).count("1") == 1]
    if near and rng.randrange(2):
        leaf, link_at, onto = rng.choice(near)
        bent, where = onto, f"onto it (page {onto})"
    else:
        leaf, link_at = rng.choice(links)
        onto = rng.choice(freed)
        bit = next(b for b in range(32) if leaf ^ (1 << b) > pages)
        bent, where = leaf ^ (1 << bit), f"past the end (page {leaf ^ (1 << bit)})"
    data = bytearray(page_bytes(path, leaf))
    cells = struct.unpack_from(">H", data, 3)[0]
    data[8:8 + 2 * cells] = data[12:8 + 2 * cells] + b"\0\0\0\0"  # the two lowest cells' pointers gone
    struct.pack_into(">H", data, 3, cells - 2)
    patch(path, (onto - 1) * page_size(path), bytes(data))
    patch(path, link_at, struct.pack(">I", bent))
    rowids = leaf_rowids(page_bytes(path, onto))
    return path, (f"{table}: leaf page {leaf}, its older version (rowids {rowids[0]} to {rowids[-1]}) written over "
                  f"freed leaf page {onto}, its link bent {where}"), 0


KINDS["older version of a leaf freed"] = older_version_freed
PREPARED_KINDS.add("older version of a leaf freed")


# ---- a purged table's index pages lost: a run of pages over one, or one leaf with the trunk --------

def tree_pages(path, root):
    """(every page of the b-tree rooted at `root`, a table's or an index's, its leaves in key
    order), walked from its root, each page once (see tree_walk)."""
    walked = list(tree_walk(path, root))
    return [page for page, _, _ in walked], [page for page, kind, _ in walked if kind in (0x0A, 0x0D)]


def page_roles(path, table):
    """{page: what it is} of the pages of the database that are the table's leaves ("table leaf"),
    free list trunks ("trunk"), pages of the table's indexes ("index") or leaves the free list names
    ("freed leaf"); with {table leaf: its cell count}."""
    ps, (_, leaves) = page_size(path), table_pages(path, table)
    roles = {leaf: "freed leaf" for leaf in free_leaves(path)}
    roles.update((trunk, "trunk") for trunk, _ in free_trunks(path))
    for _, root, _ in table_indexes(path, table):
        roles.update((page, "index") for page in tree_pages(path, root)[0])
    cells = {at // ps + 1: count for at, _, count in leaves}
    roles.update((leaf, "table leaf") for leaf in cells)
    return roles, cells


ROLES = ["table leaf", "trunk", "index", "freed leaf", "other"]


def told_roles(pages, roles):
    """The pages told by what each is: "table leaf 5, 7; index 6; other 8"."""
    by_role = collections.defaultdict(list)
    for page in pages:
        by_role[roles.get(page, "other")].append(page)
    return "; ".join(f"{role} {spans(by_role[role])}" for role in ROLES if by_role[role])


def run_over_index(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table with an index grown and purged as for "free list trunk lost", its free list whole;
    then a run of 8 pages zeroed, as a failed flash block leaves it: from the table's last leaf
    before the free list's first trunk where those 8 pages hold a page of one of its indexes, else
    the first run from one of its leaves on (then from the file's start) that holds an index page
    of the table and the trunk or another of its leaves. Only the rows of the zeroed leaves may be
    lost; no deleted row may come back as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page, indexed=True)
    path, table = state.pop(folder)
    ps, trunk, last = page_size(path), first_trunk(path), page_count(path)
    roles, cells = page_roles(path, table)
    if not trunk:
        return path, f"{table}: no free list trunk", 0
    before = [leaf for leaf in cells if leaf < trunk]
    start = max(before) if before else min(cells)

    def run(first):
        return range(first, min(first + 8, last + 1))

    def holds(first, *wanted):
        return any(roles.get(p) in wanted for p in run(first))

    if before and holds(start, "index"):
        how = "from the table's last leaf before the trunk"
    else:
        order = sorted(cells)
        onward = [p for p in order if p >= start] + [p for p in order if p < start]
        fits = [p for p in onward if holds(p, "index") and
                (trunk in run(p) or any(roles.get(q) == "table leaf" for q in run(p) if q != p))]
        if not fits:
            return path, f"{table}: no 8 pages from one of its leaves hold one of its index pages", 0
        how = (f"the 8 from its last leaf before the trunk, page {start}, hold no index page" if before else
               "no leaf of it lies before the trunk")
        where = "on" if fits[0] >= start else "from the file's start"
        how += f"; from the first leaf {where} whose 8 do"
        start = fits[0]
    pages = list(run(start))
    for p in pages:
        patch(path, (p - 1) * ps, b"\0" * ps)
    return path, (f"{table}: pages {spans(pages)} zeroed ({how}; the free list's first trunk is page {trunk}): "
                  f"{told_roles(pages, roles)}"), sum(cells.get(p, 0) for p in pages)


def trunk_and_index_leaf(rng, folder, outside, files, prepare=False, state={}, page=None):
    """A table with an index grown and purged as for "free list trunk lost", its free list whole;
    then the free list's first trunk and the middle leaf of one of the table's indexes that list
    every row zeroed. The table's own pages are intact: no live row may be lost or shown deleted, no
    deleted row read as live."""
    if prepare:
        return prepare_purged(rng, folder, files, state, page, indexed=True)
    path, table = state.pop(folder)
    ps, trunk = page_size(path), first_trunk(path)
    full = [(name, root) for name, root, every in table_indexes(path, table) if every]
    if not full:
        return path, f"{table}: no index that lists every row", 0
    if not trunk:
        return path, f"{table}: no free list trunk", 0
    name, root = full[rng.randrange(len(full))]
    leaves = tree_pages(path, root)[1]
    if not leaves:
        return path, f"{table}: {name} has no leaf", 0
    leaf = leaves[len(leaves) // 2]
    for p in (trunk, leaf):
        patch(path, (p - 1) * ps, b"\0" * ps)
    return path, (f"{table}: the free list's first trunk (page {trunk}) and leaf page {leaf} of {name} "
                  f"({len(leaves)} leaves) zeroed"), 0


KINDS.update({"run of pages over an index page": run_over_index, "trunk and an index leaf": trunk_and_index_leaf})
PREPARED_KINDS.update({"run of pages over an index page", "trunk and an index leaf"})
# The kinds that damage a grown and purged table: --pairs puts two of them into one table.
PURGED_KINDS = ["free list trunk lost", "interior key bit", "child link onto a freed leaf",
                "leaf next to a purged run lost", "free-list entry onto a leaf", "pointer-map entry bent",
                "root sector torn", "older version of a leaf freed", "run of pages over an index page",
                "trunk and an index leaf"]
# What the preparation of a purged kind must give beside the purged table: an auto-vacuum
# database, or an index of the table that lists every row.
AUTO_VACUUM_KINDS = {"pointer-map entry bent"}
INDEXED_KINDS = {"run of pages over an index page", "trunk and an index leaf"}
# Each purged kind at 1 KiB pages: its database set to pages of 1,024 bytes and VACUUMed before
# the table is grown (more leaves, and interior pages, for the same rows).
SMALL_PAGES = " (1 KiB pages)"
for _kind in list(PURGED_KINDS):
    KINDS[_kind + SMALL_PAGES] = functools.partial(KINDS[_kind], page=1024)
    PREPARED_KINDS.add(_kind + SMALL_PAGES)
    PURGED_KINDS.append(_kind + SMALL_PAGES)


def prepare_pair(rng, folder, files, state, kinds):
    """Prepares a copy for two purged kinds of one page size: as prepare_purged, at that page size,
    the database made an auto-vacuum one where one of them needs it (as
    prepare_purged_auto_vacuum) and the table one with an index where one of them needs it."""
    plain = {kind.removesuffix(SMALL_PAGES) for kind in kinds}
    page = 1024 if kinds[0].endswith(SMALL_PAGES) else None
    prepare = prepare_purged_auto_vacuum if plain & AUTO_VACUUM_KINDS else prepare_purged
    return prepare(rng, folder, files, state, page, indexed=bool(plain & INDEXED_KINDS))

# ---- the run ------------------------------------------------------------------------------------

def digests(folder):
    """Size and SHA-1 (of the first 64 MiB) of every regular file, to see that nothing is written."""
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                out[path] = (os.path.getsize(path), hashlib.sha1(f.read(64 << 20)).hexdigest())
    return out


def records_in(stdout):
    """How many records a scan-dump run delivered (one JSON line each)."""
    return sum(1 for line in stdout.splitlines() if line.startswith(b'{"kind"'))


def live_in(stdout):
    """How many of them are live (not deleted) records."""
    return sum(live_lines(stdout).values())


def alike(line):
    """A record's line, the scan's work folders (where contact pictures go) named alike and without
    the names the scan numbers its files by (a file more or less renumbers the rest), nor the
    numbers it gives chats without a name (a carved chat more or less renumbers the rest)."""
    line = re.sub(rb"scan-temp-[^/]*/recory-scan-[A-Za-z0-9]+", b"scan-temp/recory-scan", line)
    line = re.sub(rb'("Partner":"Qun)[0-9]+"', rb'\1"', line)
    line = re.sub(rb'(\\u0001unnamed-)[0-9]+"', rb'\1"', line)
    return re.sub(rb'"FileName":"[^"]*",', b"", line)


def live_lines(stdout):
    """The live records' lines, made alike (see alike)."""
    return collections.Counter(alike(line) for line in stdout.splitlines()
                               if line.startswith(b'{"kind"') and b'"deleted":false' in line)


# The fields of a record that tell where it is filed (its conversation, the contact name looked up
# for it), not what row it is: a row filed under another chat is no row lost.
FILING_FIELDS = ("Partner", "PartnerKey", "csNicek", "Chat", "ChatNumber", "nChatID", "Name")


def record_lines(stdout):
    """Every record's line, made alike (see alike) and without its deleted flag and the fields that
    tell where it is filed: a row shown deleted, or under another conversation, reads as the same
    row."""
    def row(line):
        line = re.sub(rb',"deleted":(?:true|false)', b"", alike(line))
        try:
            record = json.loads(line)
        except ValueError:
            return line
        for key in FILING_FIELDS:
            record.pop(key, None)
        return json.dumps(record, sort_keys=True, ensure_ascii=False).encode()
    return collections.Counter(row(line) for line in stdout.splitlines() if line.startswith(b'{"kind"'))


def text_fields(line):
    """The string values of a record's line (at any depth, but its kind) of 6 bytes or more in
    UTF-8: what a page of its database may hold of it as it is; but a value another of them holds
    (a chat partner's name that its message text quotes), which tells no row from another."""
    try:
        values, fields = [value for key, value in json.loads(line).items() if key != "kind"], []
    except (ValueError, AttributeError):
        return []
    while values:
        value = values.pop()
        if isinstance(value, dict):
            values += value.values()
        elif isinstance(value, list):
            values += value
        elif isinstance(value, str) and len(value.encode("utf-8", "replace")) >= 6:
            fields.append(value)
    return [f for i, f in enumerate(fields) if not any(j != i and f in g and f != g for j, g in enumerate(fields))]


def changed_pages(before, after):
    """The bytes `before` held of each of its pages that `after` does not hold alike (a database's
    own pages, else 4 KiB ones; pages past the end of `after` too), with the codec of its text."""
    ps, codec = 4096, "utf-8"
    if len(before) >= 100 and before.startswith(b"SQLite format 3\0"):
        size = struct.unpack_from(">H", before, 16)[0]
        ps = 65536 if size == 1 else max(size, 512)
        codec = {2: "utf-16-le", 3: "utf-16-be"}.get(struct.unpack_from(">I", before, 56)[0], "utf-8")
    return [before[at:at + ps] for at in range(0, len(before), ps) if before[at:at + ps] != after[at:at + ps]], codec


def off_damage(before, after):
    """A test of a record's line (made alike) against the damage that made `after` of `before`: true
    when the record has text fields (see text_fields) and none of them occurs in what a page the
    damage changed held before it, so that the page the record lay on is intact. A record without
    text fields cannot be placed: false."""
    pages, codec = changed_pages(before, after)
    found = {}  # text field: whether a changed page held it

    def test(line):
        fields = text_fields(line)
        for field in fields:
            if field not in found:
                text = field.encode(codec, "replace")
                found[field] = any(text in page for page in pages)
            if found[field]:
                return False
        return bool(fields)
    return test


def file_bytes(folder):
    """{path: bytes} of every regular file below the folder (of 512 MiB or less), to tell later
    which of its pages a damage changed."""
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if not os.path.islink(path) and os.path.isfile(path) and os.path.getsize(path) <= 512 << 20:
                with open(path, "rb") as f:
                    out[path] = f.read()
    return out


def allocated(folder):
    """The bytes the files below the folder take on disk."""
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.lstat(os.path.join(root, name)).st_blocks * 512
            except OSError:
                pass
    return total


Scan = collections.namedtuple("Scan", "outcome seconds peak stdout written left disk")


def proc_value(pid, name, key):
    """A number of the process's /proc/<pid>/<name> ("wchar:" of io: bytes written through its
    write calls; "VmHWM:" of status: its peak resident kB since its program started); 0 once it
    is gone."""
    try:
        with open(f"/proc/{pid}/{name}") as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def bytes_below(folder):
    return sum(os.path.getsize(os.path.join(root, n)) for root, _, names in os.walk(folder) for n in names
               if not os.path.islink(os.path.join(root, n)))


def scan(args, folder, scan_dump=None):
    """One scan-dump run (of the build's given, else --build's) under the limits, with a temporary
    folder of its own (where its rebuilt copies go): its outcome, seconds, peak resident MiB,
    stdout, MiB written, MiB left in its temporary folder and the most its folder took on disk (seen
    every 20 ms). The peak is read while it runs: what wait4 tells counts this process's own memory
    at the fork."""
    started = time.monotonic()
    temp = tempfile.mkdtemp(prefix="scan-temp-", dir=args.work)
    command = ["prlimit", f"--as={args.memory_limit << 20}", f"--fsize={args.file_limit << 20}", "--",
               scan_dump or args.scan_dump, folder]
    written = peak = disk = 0
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen(command, stdout=out, stderr=err, env=dict(os.environ, TMPDIR=temp))
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            written = max(written, proc_value(child.pid, "io", "wchar:"))
            peak = max(peak, proc_value(child.pid, "status", "VmHWM:"))
            disk = max(disk, allocated(temp))
            if time.monotonic() - started > args.timeout:
                os.kill(child.pid, signal.SIGKILL)  # our own child, by its id
                pid, status, usage = os.wait4(child.pid, 0)
                child.returncode = -1
                break
            time.sleep(0.02)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    left = bytes_below(temp) / (1 << 20)
    shutil.rmtree(temp)
    seconds = time.monotonic() - started
    code = os.waitstatus_to_exitcode(status)
    if seconds > args.timeout:
        outcome, stdout = "hang", b""
    elif code == 0:
        outcome = "clean"
    elif code == 1 and b"could not be read" in stderr:
        outcome = "refused"
    else:
        outcome = "crash"
    return Scan(outcome, seconds, peak / 1024, stdout, written / (1 << 20), left, disk / (1 << 20))


TALLY_LOCK = threading.Lock()


def changed_runs(before, after):
    """([(offset, bytes)] of the runs where `after` differs from `before`, the length of `after`):
    compared a block at a time, then byte by byte within the blocks that differ."""
    runs, common, block = [], min(len(before), len(after)), 4096
    for start in range(0, common, block):
        end = min(start + block, common)
        if before[start:end] == after[start:end]:
            continue
        at = start
        while at < end:
            if before[at] == after[at]:
                at += 1
                continue
            first = at
            while at < end and before[at] != after[at]:
                at += 1
            runs.append((first, after[first:at]))
    if len(after) > common:
        runs.append((common, after[common:]))
    return runs, len(after)


BASIS = ("live_lost_intact", "newly_live", "vanished")  # the figures --compare holds builds against each other by


def figures(result, outcome, base, placed, baseline):
    """The figures of one build's scan of a copy: outcome, records, live records; against the
    build's scan of the copy before the damage (`base`, None where there is none) the live records
    lost (live before, not live once after), those of them off the changed pages (see off_damage),
    the records newly live (live after, not before: a deleted row read as live) and the vanished
    ones (records of the scan before, neither live nor deleted after, off the changed pages); with
    the records of the scan the copy is counted against (`baseline`) and the share kept."""
    stdout = result.stdout if outcome == "clean" else b""
    lines, was_live = live_lines(stdout), live_lines(base.stdout) if base else collections.Counter()
    lost = was_live - lines
    out = {"outcome": outcome, "records": records_in(stdout), "live": sum(lines.values()), "baseline": baseline,
           "live_lost": sum(lost.values()), "live_lost_intact": None, "newly_live": sum((lines - was_live).values()),
           "vanished": None}
    if base and base.outcome == "clean":
        out["live_lost_intact"] = sum(n for line, n in lost.items() if placed(line))
        out["vanished"] = sum(n for line, n in (record_lines(base.stdout) - record_lines(stdout)).items() if placed(line))
    elif base:
        out["baseline_outcome"] = base.outcome
    out["kept"] = out["records"] / baseline if baseline else 0.0
    out["seconds"], out["peak"], out["written"], out["left"], out["disk"] = (
        result.seconds, result.peak, result.written, result.left, result.disk)
    return out


Copy = collections.namedtuple("Copy", "number layout kind target detail outcome seconds peak kept builds based")


def one_copy(args, pristine, undamaged, number, kind):
    """Writes copy `number` with one damage of the kind (two, for a pair of kinds), scans it with
    every build (for the kinds counted against the copy before the damage, that one too) and tells
    it: a Copy, its outcome, seconds, peak and share kept those of the first build, `builds` every
    build's figures (see figures), `based` whether they were counted against a scan before the
    damage."""
    rng = random.Random(f"{args.seed}-{number}")
    layout = "mbdb" if number % 2 else "db"
    copy = os.path.join(args.work, f"copy-{number:04d}-{layout}")
    outside = copy + "-outside"
    shutil.copytree(pristine[layout], copy, symlinks=True)
    os.makedirs(outside)
    files = backup_files(copy)
    detail, taken = "", 0
    # Each build's scan of the copy before the damage, and the damaged file's bytes before it, for
    # the kinds counted against that scan.
    bases, original, baselines = None, b"", {name: undamaged[name][layout] for name, _ in args.builds}
    if isinstance(kind, tuple):  # --pairs: two kinds of damage in one grown and purged table
        state = {}
        prepare_pair(rng, copy, files, state, kind)
        grown = state[copy]
        bases = {name: scan(args, copy, tool) for name, tool in args.builds}
        # Each damage is chosen on the undamaged file (the second may read it with SQL, which the
        # first could keep from reading it), and both are then written into it.
        with open(grown[0], "rb") as f:
            original = f.read()
        details, changes = [], []
        for one in kind:
            state[copy] = grown
            target, what, took = KINDS[one](rng, copy, outside, files, state=state)
            with open(target, "rb") as f:
                changes.append(changed_runs(original, f.read()))
            with open(target, "wb") as f:
                f.write(original)
            details.append(what)
            taken += took
        for runs, length in changes:
            with open(target, "r+b") as f:
                if length > os.path.getsize(target):
                    f.truncate(length)
                for at, data in runs:
                    f.seek(at)
                    f.write(data)
        detail = "; then ".join(details)
        kind = " + ".join(kind)
    elif kind in PREPARED_KINDS:
        KINDS[kind](rng, copy, outside, files, prepare=True)
        bases = {name: scan(args, copy, tool) for name, tool in args.builds}
        before_damage = file_bytes(copy)
        target, detail, taken = KINDS[kind](rng, copy, outside, files)
        original = before_damage.get(target, b"")
        del before_damage
    elif kind in NUMBERED_KINDS:
        KINDS[kind](rng, copy, outside, files, number, prepare=True)
        baselines = {name: records_in(scan(args, copy, tool).stdout) for name, tool in args.builds}
        target, detail = KINDS[kind](rng, copy, outside, files, number)
    else:
        target = KINDS[kind](rng, copy, outside, files)
    placed = None
    if bases:
        baselines = {name: records_in(base.stdout) for name, base in bases.items()}
        damaged = b""
        if os.path.isfile(target) and not os.path.islink(target):
            with open(target, "rb") as f:
                damaged = f.read()
        placed = off_damage(original, damaged)
        del original, damaged
    # The builds scan the copy one after the other; one whose scan changed a file of the copy is told
    # "wrote", and the builds after it scan the copy as that scan left it.
    builds, listing, before = {}, None, digests(copy)
    for name, tool in args.builds:
        result = scan(args, copy, tool)
        if listing is None and kind in LIST_KINDS and os.path.exists(args.screenshot):
            listing = list_read(args, copy)
        outcome, after = result.outcome, digests(copy)
        if outcome in ("clean", "refused"):
            if after != before:
                outcome = "wrote"
            elif MARKER.encode() in result.stdout:
                outcome = "outside"
        before = after
        builds[name] = figures(result, outcome, bases[name] if bases else None, placed, baselines[name])
    first = builds[args.builds[0][0]]
    keep = args.keep_all or any(b["outcome"] not in ("clean", "refused") for b in builds.values())
    if not keep:
        shutil.rmtree(copy)
        shutil.rmtree(outside)
    if args.tally:
        line = {"copy": number, "layout": layout, "kind": kind}
        line.update((key, first[key]) for key in ("outcome", "records", "live", "baseline", "live_lost",
                                                  "live_lost_intact", "newly_live", "vanished"))
        line.update((key, first[key]) for key in ("baseline_outcome",) if key in first)
        line["detail"] = detail
        if args.compare:
            line["builds"] = {name: {key: value for key, value in b.items()
                                     if key not in ("kept", "seconds", "peak", "written", "left", "disk")}
                              for name, b in builds.items()}
        with TALLY_LOCK, open(args.tally, "a") as tally:
            tally.write(json.dumps(line) + "\n")
    told = []
    for name, b in builds.items():
        who = f" [{name}]" if args.compare else ""
        records, baseline, outcome = b["records"], b["baseline"], b["outcome"]
        seconds, peak = b["seconds"], b["peak"]
        if kind in NUMBERED_KINDS:
            told.append(f"copy {number} ({layout}){who} {detail}: {outcome} in {seconds:.1f} s, {peak:.0f} MiB peak, "
                        f"{b['written']:.0f} MiB written, {b['left']:.0f} MiB left, {records} of {baseline} records")
        elif detail:
            # The rows the damaged page held cannot come back: the share of the others kept. A
            # deleted row or a row of a dropped table read as live is a live record that was none
            # before; a record of the scan before the damage that is neither live nor deleted after
            # it, though no changed page held it, vanished.
            base_live = live_in(bases[name].stdout) if bases else 0
            intact = "-" if b["live_lost_intact"] is None else b["live_lost_intact"]
            vanished = "-" if b["vanished"] is None else b["vanished"]
            told.append(f"copy {number} ({layout}){who} {detail}: {records} of {baseline} records, "
                        f"{100 * min(records / max(baseline - taken, 1), 1):.1f}% of those outside the damaged page; "
                        f"{b['live']} of {base_live} live, {b['newly_live']} of them not live before the damage, "
                        f"{b['live_lost']} live before it not live ({intact} of them off the changed pages); "
                        f"{vanished} vanished")
        if kind in CRAFTED_KINDS:
            told.append(f"copy {number} ({layout}){who} {kind}: {outcome} after {seconds:.1f} s, peak memory "
                        f"{peak:.0f} MiB, temporary folder (the copy) up to {b['disk']:.0f} MiB, {records} of "
                        f"{baseline} records")
        if kind in LARGE_ITEM_KINDS:
            told.append(f"copy {number} ({layout}){who} {kind}: {outcome} after {seconds:.1f} s, peak memory "
                        f"{peak:.0f} MiB, {records} of {baseline} records")
    if listing:
        listed, list_seconds, list_peak = listing
        told.append(f"copy {number} ({layout}) {kind}: the backup list's reading and a scan {listed} after "
                    f"{list_seconds:.1f} s, peak memory {list_peak:.0f} MiB")
    if told:
        print("\n".join(told), flush=True)
    return Copy(number, layout, kind, os.path.relpath(target, copy), detail, first["outcome"], first["seconds"],
                first["peak"], first["kept"], builds, bool(bases))


def against(x, y):
    """How build figures `x` of a copy stand against `y`: "worse" where x has more of one of BASIS
    and fewer of none, "better" the other way round, "differ" where it has more of one and fewer of
    another, "same" where all are alike; "not comparable" where either lacks them (a scan before
    the damage that did not end clean)."""
    if any(f[key] is None for f in (x, y) for key in BASIS):
        return "not comparable"
    more, fewer = any(x[key] > y[key] for key in BASIS), any(x[key] < y[key] for key in BASIS)
    return "differ" if more and fewer else "worse" if more else "better" if fewer else "same"


def tell_builds(args, results):
    """Per build, the vanished records, the live ones lost off the changed pages and the deleted ones
    shown live over the copies counted against the scan before their damage; with --compare, each
    other build against the first (copies better, worse, same, differ), and every copy one of them
    does not tell as the first does (or ends otherwise), with every build's figures."""
    counted = [r for r in results if r.based]
    print(f"copies counted against the scan before their damage: {len(counted)}")
    for name, _ in args.builds:
        totals = {key: sum(r.builds[name][key] or 0 for r in counted) for key in BASIS}
        print(f"  {name + ': ' if args.compare else ''}vanished {totals['vanished']} (neither live nor deleted "
              f"after the damage, no changed page held them), live lost off the changed pages "
              f"{totals['live_lost_intact']}, deleted shown live {totals['newly_live']}")
    if not args.compare:
        return
    first = args.builds[0][0]
    told = set()
    for name, _ in args.builds[1:]:
        verdicts = collections.Counter()
        for r in counted:
            verdict = against(r.builds[name], r.builds[first])
            verdicts[verdict] += 1
            if verdict != "same":
                told.add(r.number)
        print(f"  {name} against {first}: " + ", ".join(
            f"{verdict} {verdicts[verdict]}" for verdict in ("better", "worse", "same", "differ", "not comparable")
            if verdicts[verdict] or verdict != "not comparable"))
    told |= {r.number for r in results if len({b["outcome"] for b in r.builds.values()}) > 1}
    if told:
        print("copies the builds do not tell alike:")
    for r in results:
        if r.number not in told:
            continue
        print(f"  copy {r.number} ({r.layout}) {r.kind}" + (f": {r.detail}" if r.detail else ""))
        for name, b in r.builds.items():
            figures_told = ", ".join(f"{key} {'-' if b[key] is None else b[key]}" for key in BASIS)
            print(f"      {name}: {b['outcome']}, {b['records']} of {b['baseline']} records, {figures_told}"
                  + (f" (the scan before the damage: {b['baseline_outcome']})" if "baseline_outcome" in b else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=None, help="the build whose scan-dump scans and whose make-sample-backup "
                        "makes the sample backups (default: build, or with --compare the first build compared)")
    parser.add_argument("--copies", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3, help="copies made and scanned at once (each copy's scans run "
                        "one after the other: no more scans than this run at once, over all builds)")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--work", default=None)
    parser.add_argument("--keep-all", action="store_true")
    parser.add_argument("--kind", action="append", choices=list(KINDS), help="only these kinds (default: all)")
    parser.add_argument("--memory-limit", type=int, default=4096, help="MiB of address space a scan may take")
    parser.add_argument("--file-limit", type=int, default=2048, help="MiB a file a scan writes may grow to")
    parser.add_argument("--tally", default=None, help="a file to add one JSON line per copy to: its kind, layout, "
                        "outcome, records, live records, live records lost (and of them those off the changed "
                        "pages), newly live ones and vanished ones; with --compare, those of every build")
    parser.add_argument("--pairs", action="store_true", help="put two damages of different kinds (of PURGED_KINDS, "
                        "or of those given by --kind; both of one page size) into one grown and purged table of "
                        "each copy")
    parser.add_argument("--compare", action="append", default=[], metavar="NAME=BUILD_DIR",
                        help="scan every copy with this build's scan-dump (give it twice or more; --build's then scans "
                        "none): the copies are made once, the sample backups by --build's make-sample-backup "
                        "(default: the first build's), and each other build is held against the first")
    args = parser.parse_args()
    args.builds = []
    for given in args.compare:
        name, _, folder = given.partition("=")
        if not name or not folder or name in dict(args.builds):
            parser.error(f"--compare {given}: NAME=BUILD_DIR, each name once")
        args.builds.append((name, os.path.join(folder, "tools", "scan-dump", "scan-dump")))
    args.build = args.build or (args.compare[0].partition("=")[2] if args.compare else "build")
    args.scan_dump = os.path.join(args.build, "tools", "scan-dump", "scan-dump")
    args.screenshot = os.path.join(args.build, "tools", "screenshot", "screenshot")
    if not args.builds:
        args.builds = [("build", args.scan_dump)]
    for name, tool in args.builds:
        if not os.access(tool, os.X_OK):
            print(f"{name}: no scan-dump at {tool}")
            return 1
    make_sample = os.path.join(args.build, "tools", "make-sample-backup", "make-sample-backup")
    args.work = args.work or tempfile.mkdtemp(prefix="damaged-backups-")
    pristine = {"db": os.path.join(args.work, "pristine-db"), "mbdb": os.path.join(args.work, "pristine-mbdb")}
    subprocess.run([make_sample, pristine["db"]], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([make_sample, "--ios9", pristine["mbdb"]], check=True, stdout=subprocess.DEVNULL)
    undamaged = {}
    for name, tool in args.builds:
        undamaged[name] = {}
        for layout, folder in pristine.items():
            result = scan(args, folder, tool)
            undamaged[name][layout] = records_in(result.stdout)
            if result.outcome != "clean" or not undamaged[name][layout]:
                print(f"the undamaged {layout} backup does not scan cleanly ({result.outcome})"
                      + (f" with {name}" if args.compare else ""))
                return 1

    kinds = args.kind or list(KINDS)
    if args.pairs:  # every ordered pair of two kinds of one page size, in both layouts
        pool = [k for k in kinds if k in PURGED_KINDS] if args.kind else PURGED_KINDS
        kinds = [(a, b) for a in pool for b in pool if a != b and a.endswith(SMALL_PAGES) == b.endswith(SMALL_PAGES)]
        if not kinds:
            print("--pairs needs two kinds of one page size of " + ", ".join(PURGED_KINDS))
            return 1
    plan = [(n, kinds[n // 2 % len(kinds)]) for n in range(args.copies)]  # every kind in both layouts
    from concurrent.futures import ThreadPoolExecutor
    results = []
    with ThreadPoolExecutor(args.jobs) as pool:
        for r in pool.map(lambda p: one_copy(args, pristine, undamaged, *p), plan):
            results.append(r)
            for name, b in r.builds.items():
                if b["outcome"] not in ("clean", "refused"):
                    print(f"copy {r.number} ({r.layout}, {r.kind}, {r.target}){' [' + name + ']' if args.compare else ''}: "
                          f"{b['outcome']} after {b['seconds']:.1f} s", flush=True)

    names = [name for name, _ in args.builds]
    by_kind = collections.defaultdict(collections.Counter)  # (kind, build) -> outcomes
    kept = collections.defaultdict(list)  # (kind, layout) -> share of the undamaged records, per copy (first build)
    for r in results:
        for name, b in r.builds.items():
            by_kind[r.kind, name][b["outcome"]] += 1
        kept[r.kind, r.layout].append(r.kept)
    scans = [(r, name, b) for r in results for name, b in r.builds.items()]
    peak = max(scans, key=lambda s: s[2]["peak"])
    slowest = max(scans, key=lambda s: s[2]["seconds"])

    def shares(values):
        if not values:
            return "-"
        return f"{100 * sum(values) / len(values):3.0f}% (min {100 * min(values):3.0f}%)"

    def outcomes(counts):
        return ", ".join(f"{o} {n}" for o, n in sorted(counts.items()))

    print(f"\n{len(results)} copies in {args.work}; undamaged records: "
          + "; ".join((f"{name}: " if args.compare else "") + ", ".join(f"{layout} {n}" for layout, n in u.items())
                      for name, u in undamaged.items()))
    named = [k if isinstance(k, str) else " + ".join(k) for k in kinds]
    named = [kind for kind in named if kept[kind, "db"] or kept[kind, "mbdb"]]  # the kinds a copy had
    width = max([36] + [len(kind) for kind in named if not kind.count(" + ")])
    print(f"  {'kind':{width}} {'records kept: db':22} {'mbdb':22} outcomes")
    for kind in named:
        print(f"  {kind:{width}} {shares(kept[kind, 'db']):22} {shares(kept[kind, 'mbdb']):22} "
              + "; ".join((f"{name}: " if args.compare else "") + outcomes(by_kind[kind, name]) for name in names))
    for name in names:
        total = collections.Counter(r.builds[name]["outcome"] for r in results)
        print(f"outcomes{' (' + name + ')' if args.compare else ''}: {outcomes(total)}")
    for layout in undamaged[names[0]]:
        values = [r.kept for r in results if r.layout == layout]
        print(f"records kept ({layout}, all copies{', ' + names[0] if args.compare else ''}): {shares(values)}")

    def told(scan_of):
        r, name, _ = scan_of
        return f"copy {r.number}, {r.kind}" + (f", {name}" if args.compare else "")

    print(f"peak memory: {peak[2]['peak']:.0f} MiB ({told(peak)}); slowest scan: {slowest[2]['seconds']:.1f} s "
          f"({told(slowest)})")
    tell_builds(args, results)
    return 0 if all(b["outcome"] in ("clean", "refused") for r in results for b in r.builds.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
