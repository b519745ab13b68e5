// SILK decoding helper of the voice converter. Started once per export or preview session with
// no arguments; speaks a length-prefixed protocol over standard input and output:
//   request : u32 LE length | SILK stream (0x02 "#!SILK_V3", then u16 LE length + packet, ...)
//   reply   : u8 status (0 ok, 1 error) | u32 LE length | 24000 Hz mono s16le PCM, or a UTF-8 message
// The first reply, sent unasked at start, tells whether the decoder loaded ("ready <version>").
// Requests are answered one at a time, in order; the end of input ends the helper. A request
// larger than any the converter sends is answered with an error and ends the helper.
'use strict';

// The converter sends at most a 4 MiB voice file, re-framed; twice that is never ours.
const MAX_REQUEST = 8 * 1024 * 1024;

// Cuts standard input into requests. Each request is copied once into a buffer of its announced
// size, however its bytes are split into chunks, so reading it costs time in proportion to its
// size. A request announced larger than `maxRequest` cannot be from our converter: push() throws
// and reading must stop.
class RequestReader {
    constructor(maxRequest, onRequest) {
        this.maxRequest = maxRequest;
        this.onRequest = onRequest;
        this.head = Buffer.alloc(4);
        this.headFill = 0;
        this.body = null;
        this.bodyFill = 0;
    }

    push(chunk) {
        let at = 0;
        for (;;) {
            if (this.body === null) {
                const take = Math.min(4 - this.headFill, chunk.length - at);
                chunk.copy(this.head, this.headFill, at, at + take);
                this.headFill += take;
                at += take;
                if (this.headFill < 4) return;
                const size = this.head.readUInt32LE(0);
                this.headFill = 0;
                if (size > this.maxRequest) throw new Error('request of ' + size + ' bytes, more than ' + this.maxRequest);
                this.body = Buffer.allocUnsafe(size);
                this.bodyFill = 0;
            }
            const take = Math.min(this.body.length - this.bodyFill, chunk.length - at);
            chunk.copy(this.body, this.bodyFill, at, at + take);
            this.bodyFill += take;
            at += take;
            if (this.bodyFill < this.body.length) return;
            const body = this.body;
            this.body = null;
            this.onRequest(body);
            if (at === chunk.length && this.headFill === 0) return;
        }
    }
}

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
    let queue = Promise.resolve();
    const reader = new RequestReader(MAX_REQUEST, (stream) => {
        queue = queue.then(() => decodeOne(silk, stream));
    });
    let outOfStep = false;
    process.stdin.on('data', (chunk) => {
        if (outOfStep) return;
        try {
            reader.push(chunk);
        } catch (e) {
            outOfStep = true;
            queue.then(() => {
                reply(1, Buffer.from(String(e.message)));
                process.stdin.destroy();
            });
        }
    });
    // Once the last reply is written and input has ended, nothing keeps the helper alive.
    process.stdin.on('end', () => { queue.then(() => process.stdin.destroy()); });
}

function main() {
    const silk = loadDecoder();
    if (silk) {
        reply(0, Buffer.from('ready silk-wasm ' + require('silk-wasm/package.json').version));
        serve(silk);
    } else {
        reply(1, Buffer.from('the package silk-wasm is not installed beside the helper (run "npm ci" in ' + __dirname + ')'));
    }
}

// Run as the helper; required (by the helper's tests), it only lends its request reader.
if (require.main === module) main();
module.exports = { RequestReader };
