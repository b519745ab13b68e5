// The SILK helper's request reader: requests come out whole and in order however standard input
// cuts them (every split point of a stream of requests, one byte at a time, all at once), empty
// requests included; a request announced larger than the limit stops the reader.
//   node silk_helper_reader_test.js <folder of silk-helper.js>
'use strict';
const assert = require('assert');
const path = require('path');
const { RequestReader } = require(path.resolve(process.argv[2], 'silk-helper.js'));

function request(bytes) {
    const head = Buffer.alloc(4);
    head.writeUInt32LE(bytes.length, 0);
    return Buffer.concat([head, bytes]);
}

function readAll(chunks, limit = 1 << 20) {
    const got = [];
    const reader = new RequestReader(limit, (body) => got.push(Buffer.from(body).toString('hex')));
    for (const chunk of chunks) reader.push(chunk);
    return got;
}

const bodies = [Buffer.from('0102030405', 'hex'), Buffer.alloc(0), Buffer.alloc(3000, 7), Buffer.alloc(0)];
const stream = Buffer.concat(bodies.map(request));
const expected = bodies.map((b) => b.toString('hex'));

assert.deepStrictEqual(readAll([stream]), expected, 'all at once');
for (let cut = 0; cut <= stream.length; ++cut)
    assert.deepStrictEqual(readAll([stream.subarray(0, cut), stream.subarray(cut)]), expected, 'cut at ' + cut);
const bytes = [];
for (let i = 0; i < stream.length; ++i) bytes.push(stream.subarray(i, i + 1));
assert.deepStrictEqual(readAll(bytes), expected, 'one byte at a time');

assert.throws(() => readAll([request(Buffer.alloc(11))], 10), /request of 11 bytes, more than 10/);
assert.deepStrictEqual(readAll([request(Buffer.alloc(10))], 10).length, 1, 'a request of the limit itself');
console.log('request reader: all cases passed');
