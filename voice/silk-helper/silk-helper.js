// SILK decoding helper of the voice converter. Started once per export or preview session with
// no arguments; speaks a length-prefixed protocol over standard input and output:
//   request : u32 LE length | SILK stream (0x02 "#!SILK_V3", then u16 LE length + packet, ...)
//   reply   : u8 status (0 ok, 1 error) | u32 LE length | 24000 Hz mono s16le PCM, or a UTF-8 message
// The first reply, sent unasked at start, tells whether the decoder loaded ("ready <version>").
// Requests are answered one at a time, in order; the end of input ends the helper.
'use strict';

function reply(status, payload) {
    const head = Buffer.alloc(5);
    head.writeUInt8(status, 0);
    head.writeUInt32LE(payload.length, 1);
    process.stdout.write(Buffer.concat([head, payload]));
}

function loadDecoder() {
    try {
        return require('silk-wasm');
    } catch (e) {
        return null;
    }
}

async function decodeOne(silk, stream) {
    try {
        const result = await silk.decode(stream, 24000);
        reply(0, Buffer.from(result.data.buffer, result.data.byteOffset, result.data.byteLength));
    } catch (e) {
        reply(1, Buffer.from(String(e && e.message ? e.message : e)));
    }
}

function serve(silk) {
    let pending = Buffer.alloc(0);
    let queue = Promise.resolve();
    process.stdin.on('data', (chunk) => {
        pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
        while (pending.length >= 4) {
            const size = pending.readUInt32LE(0);
            if (pending.length < 4 + size) break;
            const stream = Buffer.from(pending.subarray(4, 4 + size));
            pending = pending.subarray(4 + size);
            queue = queue.then(() => decodeOne(silk, stream));
        }
    });
    // Once the last reply is written and input has ended, nothing keeps the helper alive.
    process.stdin.on('end', () => { queue.then(() => process.stdin.destroy()); });
}

const silk = loadDecoder();
if (silk) {
    reply(0, Buffer.from('ready silk-wasm ' + require('silk-wasm/package.json').version));
    serve(silk);
} else {
    reply(1, Buffer.from('the package silk-wasm is not installed beside the helper (run "npm ci" in ' + __dirname + ')'));
}
