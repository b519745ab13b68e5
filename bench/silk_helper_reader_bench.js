// The SILK helper's request reader: a request of the largest voice file the converter sends
// (4 MiB) and one four times that, fed in the 64 KiB chunks a pipe delivers; prints the time and
// throughput of each. Run by hand: node bench/silk_helper_reader_bench.js
'use strict';
const path = require('path');
const { RequestReader } = require(path.join(__dirname, '..', 'voice', 'silk-helper', 'silk-helper.js'));

const kChunk = 64 * 1024;
for (const mib of [4, 16]) {
    const size = mib * 1024 * 1024;
    const request = Buffer.alloc(4 + size, 1);
    request.writeUInt32LE(size, 0);
    const chunks = [];
    for (let at = 0; at < request.length; at += kChunk) chunks.push(request.subarray(at, at + kChunk));
    let received = 0;
    const reader = new RequestReader(size, (body) => { received += body.length; });
    const start = process.hrtime.bigint();
    for (const chunk of chunks) reader.push(chunk);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (received !== size) throw new Error('request not read whole');
    console.log(`request of ${mib} MiB in ${chunks.length} chunks: ${ms.toFixed(1)} ms, ${(mib / (ms / 1000)).toFixed(0)} MiB/s`);
}
