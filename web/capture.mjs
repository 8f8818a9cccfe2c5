// Recording a board's serial output, for the page's Capture tab.
//
// The core knows no browser API: it takes the port's streams ({readable, writable},
// as a Web Serial port has them once open) and a sink for the log (a WritableStream,
// such as the file the user picked, or anything with write() and close()). Every
// byte is written to the sink as received, nothing added or changed, so the log on
// disk is what the board sent.

// The board's own settings: 115200 baud, 8 data bits, no parity, 1 stop bit.
export const kDefaultSerial = Object.freeze({
    baudRate: 115200,
    dataBits: 8,
    parity: 'none',
    stopBits: 1,
});

// The commands the page offers as buttons; the board reads a command up to "\r".
export const kBoardCommands = Object.freeze(['V1', 'DG', 'ST', 'CE', 'CD']);

// Read errors after which the port goes on giving data: the line was disturbed,
// not lost.
const kRecoverableReadErrors = new Set(['BufferOverrunError', 'FramingError', 'ParityError',
                                        'BreakError']);

// "run-20261213-1925.txt" for a capture started then (UTC), as the desktop names it.
export function logFileName(when = new Date()) {
    const two = (n) => String(n).padStart(2, '0');
    return `run-${when.getUTCFullYear()}${two(when.getUTCMonth() + 1)}${two(when.getUTCDate())}-` +
           `${two(when.getUTCHours())}${two(when.getUTCMinutes())}.txt`;
}

// The bytes of a command as the board wants it: its text and a carriage return.
export function commandBytes(command) {
    return new TextEncoder().encode(`${command}\r`);
}

// How often a picked file is made to hold what was recorded so far.
export const kCommitEveryMs = 60_000;

// A file the user picked, written through the File System Access API. Such a
// stream reaches the file only when it closes: until then the bytes sit in a
// scratch file that a closed tab or a crash throws away. So the stream is closed
// and opened again at its end about once a minute, and a capture of days loses at
// most its last minute. Writes are taken in order, one at a time, because the
// stream changes under them.
export class CommittedFile {
    #handle;
    #writer = null;
    #size = 0;
    #lastCommit = 0;
    #everyMs;
    #now;
    #queue = Promise.resolve();

    constructor(handle, {everyMs = kCommitEveryMs, now = () => Date.now()} = {}) {
        this.#handle = handle;
        this.#everyMs = everyMs;
        this.#now = now;
    }

    static async open(handle, options) {
        const file = new CommittedFile(handle, options);
        file.#writer = await handle.createWritable();
        file.#lastCommit = file.#now();
        return file;
    }

    write(chunk) {
        return this.#inTurn(async () => {
            await this.#writer.write(chunk);
            this.#size += chunk.length;
            if (this.#now() - this.#lastCommit >= this.#everyMs)
                await this.#commit();
        });
    }

    close() {
        return this.#inTurn(() => this.#writer.close());
    }

    abort() {
        return this.#inTurn(() => this.#writer.abort());
    }

    async #commit() {
        await this.#writer.close();
        this.#writer = await this.#handle.createWritable({keepExistingData: true});
        await this.#writer.seek(this.#size);
        this.#lastCommit = this.#now();
    }

    #inTurn(step) {
        const done = this.#queue.then(step);
        this.#queue = done.catch(() => {});
        return done;
    }
}

function writerOf(sink) {
    return typeof sink.getWriter === 'function' ? sink.getWriter() : sink;
}

export class Capture {
    #port;
    #sink;
    #onBytes;
    #onProblem;
    #reader = null;
    #loop = null;
    #stopping = false;
    #bytes = 0;
    #lastWrite = Promise.resolve();
    #writeError = null;

    // port: {readable, writable} (readable may be replaced after a recoverable read
    // error, as Web Serial does); sink: where the log goes. onBytes(chunk) sees each
    // chunk after it was handed to the sink; onProblem(text) hears of read errors.
    constructor(port, sink, {onBytes = () => {}, onProblem = () => {}} = {}) {
        this.#port = port;
        this.#sink = writerOf(sink);
        this.#onBytes = onBytes;
        this.#onProblem = onProblem;
    }

    get bytes() {
        return this.#bytes;
    }

    get running() {
        return this.#loop !== null && !this.#stopping;
    }

    // Starts reading; the promise returned settles when the port ends or stop() is called.
    start() {
        if (this.#loop === null)
            this.#loop = this.#readAll();
        return this.#loop;
    }

    async send(command) {
        const writer = this.#port.writable.getWriter();
        try {
            await writer.write(commandBytes(command));
        } finally {
            writer.releaseLock();
        }
    }

    // Stops reading, waits until every byte read is in the sink, and closes it.
    async stop() {
        this.#stopping = true;
        if (this.#reader !== null)
            await this.#reader.cancel().catch(() => {});
        await this.#loop;
        await this.#lastWrite;
        await Promise.resolve(this.#sink.close());
        if (this.#writeError !== null)
            throw this.#writeError;
        return this.#bytes;
    }

    // After a recoverable error the port gives a new stream; the broken one is
    // never read again.
    async #readAll() {
        while (!this.#stopping && this.#port.readable) {
            const stream = this.#port.readable;
            try {
                if (await this.#readUntilEnd(stream))
                    return;
            } catch (error) {
                if (this.#stopping)
                    return;
                if (!kRecoverableReadErrors.has(error?.name) || this.#port.readable === stream)
                    throw error;
                this.#onProblem(`${error.name}: ${error.message}`);
            }
        }
    }

    // True when the stream ended; throws a read error.
    async #readUntilEnd(stream) {
        this.#reader = stream.getReader();
        try {
            for (;;) {
                const {value, done} = await this.#reader.read();
                if (done)
                    return true;
                if (value && value.length > 0)
                    this.#take(value);
            }
        } finally {
            this.#reader.releaseLock();
            this.#reader = null;
        }
    }

    #take(chunk) {
        this.#bytes += chunk.length;
        this.#lastWrite = Promise.resolve(this.#sink.write(chunk));
        this.#lastWrite.catch((error) => {
            if (this.#writeError === null) {
                this.#writeError = error;
                this.#onProblem(`The log could not be written: ${error.message}`);
            }
        });
        this.#onBytes(chunk);
    }
}
