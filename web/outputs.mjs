// The output files of a pass: events file, lifetimes file and events CSV, byte
// for byte those of velk-batch. Where the browser lets the page write a file the
// user picks, each chunk goes to that file as the pass makes it; elsewhere the
// chunks are kept and offered as downloads after the pass.

import { element } from './dom.mjs';

export const kOutputs = Object.freeze([
    {kind: 'events', caption: 'Event-Trigger Data', suffix: '.events.txt', mime: 'text/plain'},
    {kind: 'lifetimes', caption: 'Lifetime Data', suffix: '.lifetimes.txt', mime: 'text/plain'},
    {kind: 'csv', caption: 'Events CSV', suffix: '.events.csv', mime: 'text/csv'},
]);

export function canPickFiles() {
    return typeof window.showSaveFilePicker === 'function';
}

// "run.events.txt" beside "run.txt".
export function outputName(inputName, suffix) {
    const base = inputName.replace(/\.[^.]*$/, '');
    return `${base || 'log'}${suffix}`;
}

// Asks the user where an output goes; null when the user closed the picker.
export async function pickOutputFile(output, inputName) {
    try {
        return await window.showSaveFilePicker({
            suggestedName: outputName(inputName, output.suffix),
            types: [{description: output.caption,
                     accept: {[output.mime]: [output.suffix.slice(output.suffix.lastIndexOf('.'))]}}],
        });
    } catch (error) {
        if (error?.name === 'AbortError')
            return null;
        throw error;
    }
}

// One output of one pass: chunks to a picked file's stream, or kept for a download.
class OutputSink {
    #writer = null;
    #parts = [];
    #failed = null;

    constructor(output, writable) {
        this.output = output;
        if (writable) {
            this.#writer = writable.getWriter();
            this.#writer.closed.catch((error) => {
                this.#failed ??= error;
            });
        }
    }

    // The module may reuse the chunk's memory, so a copy is kept or written.
    take(chunk) {
        const copy = chunk.slice();
        if (this.#writer)
            this.#writer.write(copy).catch((error) => {
                this.#failed ??= error;
            });
        else
            this.#parts.push(copy);
    }

    async finish() {
        if (this.#writer)
            await this.#writer.close();
        if (this.#failed)
            throw this.#failed;
        return this.#writer ? null : new Blob(this.#parts, {type: this.output.mime});
    }

    // A pass cut short: a picked file is left as it was before.
    async abandon() {
        this.#parts = [];
        if (this.#writer)
            await this.#writer.abort().catch(() => {});
    }
}

// The outputs one pass writes. handles: {events: FileSystemFileHandle, ...} where
// the user picked files; kinds not in it are kept for downloads.
export async function openOutputs(kinds, handles) {
    const sinks = [];
    for (const output of kOutputs.filter((o) => kinds.includes(o.kind))) {
        const handle = handles[output.kind];
        sinks.push(new OutputSink(output, handle ? await handle.createWritable() : null));
    }
    return {
        hooks: Object.fromEntries(sinks.map((s) => [s.output.kind, (chunk) => s.take(chunk)])),
        async finish() {
            const blobs = {};
            for (const sink of sinks)
                blobs[sink.output.kind] = await sink.finish();
            return blobs;
        },
        async abandon() {
            await Promise.all(sinks.map((s) => s.abandon()));
        },
    };
}

let shownUrls = [];

// Links to the outputs kept in memory, and the names of those written to files.
export function showDownloads(container, blobs, handles, inputName) {
    for (const url of shownUrls)
        URL.revokeObjectURL(url);
    shownUrls = [];
    const items = [];
    for (const output of kOutputs) {
        if (!(output.kind in blobs))
            continue;
        const blob = blobs[output.kind];
        if (blob === null) {
            items.push(element('li', {}, `${output.caption} written to ${handles[output.kind].name}`));
            continue;
        }
        const url = URL.createObjectURL(blob);
        shownUrls.push(url);
        const name = outputName(inputName, output.suffix);
        items.push(element('li', {}, [
            element('a', {href: url, download: name, 'data-output': output.kind},
                    `Download ${output.caption} (${name}, ${blob.size} bytes)`)]));
    }
    container.replaceChildren(...(items.length ? [element('ul', {}, items)] : []));
}
