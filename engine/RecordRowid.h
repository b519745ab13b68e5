// RecordRowid: recovers the rowid of a carved record from the bytes just before its serial
// types, where a table-leaf cell keeps its prefix. Pure function over one page; any thread.
//
// Cell prefix, read backwards from the first stored serial type at `offset`:
//   payload length varint | rowid varint | header length varint | [0x00 key column] | serial types
// Rules (any failure leaves the rowid 0; the record is still reported):
//   R1 offset below 3: no room for a prefix.
//   R2 a table whose first column is its INTEGER PRIMARY KEY stores it as NULL: the byte just
//      before the offset must be 0.
//   R3 the header length varint ends before that, has the length its value needs, and its
//      value is the whole header: serial types + key byte + itself.
//   R4 the rowid is the varint (1..9 bytes) ending just before the header length.
//   R5 the payload length varint ending before the rowid, when one lies inside the page, must
//      equal header + body; a cell that starts the page has none to check.
#pragma once

#include <cstdint>
#include <span>

int64_t EstablishRowid(std::span<const uint8_t> page, uint32_t offset, uint64_t serialTypeBytes,
                       uint64_t bodyBytes, uint32_t keyColumns);

// Length of the header-length varint of a record header of `rest` bytes besides it.
uint32_t HeaderLengthVarintSize(uint64_t rest);
