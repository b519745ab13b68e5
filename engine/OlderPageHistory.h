// OlderPageHistory: replays a private database copy and its write-ahead log, before the log is
// folded in, and keeps every table-leaf page version that the fold would lose (OlderPageVersions
// file beside the copy), each with the table that held it at the time. Reads the copy and its
// log only; writes only that file. A free function; any thread, one copy per call.
//
// Versions kept (rules V1 to V6; only table-leaf images, each identical image once per page and
// none equal to the page the fold leaves):
//   V1 the copy's own page where an applied frame of the log replaces it, or where the last
//      commit's database size ends before it (only pages that hold data: the holes of a sparse
//      copy read as zeros, no table leaf);
//   V2 every applied frame that a later applied frame of the same page replaces (or that lies
//      past that size);
//   V3 every valid frame after the last commit, and every frame read after the valid run
//      (WalLog rules W4, W5).
// The table that held a version is found by walking the tables' b-trees as they stood:
//   V4 the copy alone is the state before the log; each applied commit gives the next state, and
//      the walk is redone when a commit changes an interior table page (a leaf joins or leaves a
//      tree only so); the walk follows the tables' root pages (rules of InteriorChildren; no
//      page twice, at most 40 levels). All walks together meet at most 64 times the pages the
//      copy holds data in (and 64 × 1024 more); after that the last state walked stands for the
//      later ones.
//   V5 a version of V1 takes the state before the log, one of V2 the state of its commit, one
//      of V3 the last state, or the state before the log for frames of an earlier round.
//   V6 at most kMaxOlderVersionsPerPage versions of one page and kMaxOlderVersionBytes of images
//      in all are kept, the first met (the copy's pages, then the log's frames in order); the
//      images after them are passed over, and the engine log says how many.
#pragma once

#include "WalLog.h"

#include <cstdint>
#include <filesystem>
#include <span>

// The versions of one page that are kept: a page that every transaction rewrites (a counter, a
// queue) would give one a transaction, however long the log.
inline constexpr uint32_t kMaxOlderVersionsPerPage = 1024;
// No more than the largest log read.
inline constexpr uint64_t kMaxOlderVersionBytes = kMaxWalLogBytes;

// Writes "<database>-older-pages" (OlderPagesPath) unbound; returns the versions kept. 0 (and
// no file) when the log holds nothing to keep or cannot be read (WalLog rules). `read`, when
// given, is the log as ReadWalLog read it with the log's own page size (a copy's log, read as it
// was copied), and is not read again.
size_t KeepOlderPageVersions(const std::filesystem::path& database, const std::filesystem::path& log,
                             std::span<const uint32_t> tableRoots, const WalLog* read = nullptr);
