// The Capture tab: a board on a serial port (Web Serial), recorded to a file the
// user picks, with the board's output, commands and live figures.

import { Capture, CommittedFile, kBoardCommands, kDefaultSerial, logFileName } from './capture.mjs';
import { byId, element } from './dom.mjs';
import { LiveRateChart, showLiveFigures } from './live.mjs';

const kTerminalChars = 20000;  // the end of the board's output that stays on screen

function serialSettings() {
    const baudRate = Number(byId('txtBaud').value.trim());
    if (!Number.isInteger(baudRate) || baudRate <= 0)
        return null;
    return {
        ...kDefaultSerial,
        baudRate,
        dataBits: Number(byId('cboDataBits').value),
        parity: byId('cboParity').value,
        stopBits: Number(byId('cboStopBits').value),
    };
}

// Leaving the page while it records would end the capture: the browser asks first.
function askBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
}

// Memory for the log where the browser cannot write a picked file.
class KeptLog {
    parts = [];
    write(chunk) {
        this.parts.push(chunk.slice());
    }
    close() {}
}

export class CapturePanel {
    #velk;
    #onProcess;
    #port = null;
    #capture = null;
    #live = null;
    #timer = null;
    #handle = null;
    #kept = null;
    #name = '';
    #terminalText = '';
    #decoder = null;
    #terminalDirty = false;
    #rateChart = new LiveRateChart(byId('liveRateChart'));

    constructor(velk, onProcess) {
        this.#velk = velk;
        this.#onProcess = onProcess;
        this.#buildCommandButtons();
        if (!('serial' in navigator)) {
            byId('lblNoSerial').hidden = false;
            byId('cmdChoosePort').disabled = true;
            return;
        }
        byId('cmdChoosePort').addEventListener('click', () => this.#choosePort());
        byId('cmdStart').addEventListener('click', () => this.#start());
        byId('cmdStop').addEventListener('click', () => this.#stop());
        byId('cmdSend').addEventListener('click', () => this.#sendTyped());
        byId('txtCommand').addEventListener('keydown', (event) => {
            if (event.key === 'Enter')
                this.#sendTyped();
        });
        byId('cmdProcessCapture').addEventListener('click', () => this.#processLog());
    }

    #buildCommandButtons() {
        const row = byId('commandButtons');
        for (const command of kBoardCommands) {
            const button = element('button', {type: 'button', id: `cmd${command}`,
                                              class: 'board-command', disabled: true}, command);
            button.addEventListener('click', () => this.#send(command));
            row.append(button);
        }
    }

    #status(text) {
        byId('lblCaptureStatus').textContent = text;
    }

    async #choosePort() {
        try {
            this.#port = await navigator.serial.requestPort();
        } catch (error) {
            if (error?.name !== 'NotFoundError')  // the user closed the chooser
                this.#status(`No port: ${error.message}`);
            return;
        }
        const info = this.#port.getInfo?.() ?? {};
        const hex = (n) => n.toString(16).padStart(4, '0');
        byId('lblPort').textContent = info.usbVendorId !== undefined
            ? `USB device ${hex(info.usbVendorId)}:${hex(info.usbProductId ?? 0)}`
            : 'Serial port chosen';
        byId('cmdStart').disabled = false;
    }

    // The log goes to a file the user picks, or is kept for a download.
    async #openLog() {
        this.#name = logFileName();
        this.#handle = null;
        this.#kept = null;
        if (typeof window.showSaveFilePicker === 'function') {
            this.#handle = await window.showSaveFilePicker({
                suggestedName: this.#name,
                types: [{description: 'Board log', accept: {'text/plain': ['.txt']}}],
            });
            this.#name = this.#handle.name;
            return CommittedFile.open(this.#handle);
        }
        this.#kept = new KeptLog();
        return this.#kept;
    }

    async #start() {
        const settings = serialSettings();
        if (settings === null) {
            this.#status('The baud rate must be a whole number above 0.');
            byId('txtBaud').focus();
            return;
        }
        let sink;
        try {
            sink = await this.#openLog();
        } catch (error) {
            if (error?.name !== 'AbortError')
                this.#status(`The log file could not be opened: ${error.message}`);
            return;
        }
        try {
            await this.#port.open(settings);
        } catch (error) {
            await sink.abort?.();
            this.#status(`The port could not be opened: ${error.message}`);
            return;
        }
        this.#begin(sink);
    }

    #begin(sink) {
        this.#live = this.#velk ? this.#velk.openLive() : null;
        this.#decoder = new TextDecoder('latin1');
        this.#terminalText = '';
        this.#rateChart.clear();
        this.#capture = new Capture(this.#port, sink, {
            onBytes: (chunk) => this.#received(chunk),
            onProblem: (text) => this.#status(text),
        });
        this.#capture.start().then(
            () => this.#stop(),
            (error) => {
                this.#status(`The port stopped: ${error.message}`);
                this.#stop();
            });
        this.#timer = setInterval(() => this.#showLive(), 1000);
        this.#setRunning(true);
        this.#status(`Recording to ${this.#name}`);
        byId('captureDownload').replaceChildren();
    }

    #received(chunk) {
        this.#live?.feed(chunk);
        this.#terminalText += this.#decoder.decode(chunk, {stream: true});
        if (this.#terminalText.length > 2 * kTerminalChars)
            this.#terminalText = this.#terminalText.slice(-kTerminalChars);
        if (!this.#terminalDirty) {
            this.#terminalDirty = true;
            requestAnimationFrame(() => this.#showTerminal());
        }
    }

    #showTerminal() {
        this.#terminalDirty = false;
        const terminal = byId('txtTerminal');
        terminal.textContent = this.#terminalText.slice(-kTerminalChars).replace(/\r\n?/g, '\n');
        terminal.scrollTop = terminal.scrollHeight;
    }

    #showLive() {
        if (!this.#live)
            return;
        const figures = this.#live.figures();
        showLiveFigures(byId('liveFigures'), figures);
        this.#rateChart.show(figures.events_per_minute);
    }

    #setRunning(running) {
        if (running)
            window.addEventListener('beforeunload', askBeforeLeaving);
        else
            window.removeEventListener('beforeunload', askBeforeLeaving);
        byId('cmdStop').disabled = !running;
        byId('cmdStart').disabled = running || this.#port === null;
        byId('cmdChoosePort').disabled = running;
        byId('txtCommand').disabled = !running;
        byId('cmdSend').disabled = !running;
        for (const button of document.querySelectorAll('.board-command'))
            button.disabled = !running;
        byId('cmdProcessCapture').disabled = running || (!this.#handle && !this.#kept);
    }

    #sendTyped() {
        const box = byId('txtCommand');
        const command = box.value.trim();
        if (command === '')
            return;
        box.value = '';
        this.#send(command);
    }

    async #send(command) {
        if (!this.#capture?.running) {
            this.#status(`"${command}" was not sent: the port is not open.`);
            return;
        }
        try {
            await this.#capture.send(command);
        } catch (error) {
            this.#status(`"${command}" was not sent: ${error.message}`);
        }
    }

    async #stop() {
        const capture = this.#capture;
        if (capture === null)
            return;
        this.#capture = null;
        clearInterval(this.#timer);
        let bytes = capture.bytes;
        try {
            bytes = await capture.stop();
        } catch (error) {
            this.#status(`The log could not be written completely: ${error.message}`);
        }
        await this.#port.close().catch(() => {});
        this.#live?.finish();
        this.#showLive();
        this.#live?.dispose();
        this.#live = null;
        this.#setRunning(false);
        this.#status(`Stopped: ${bytes} bytes recorded in ${this.#name}.`);
        this.#offerKeptLog();
    }

    #offerKeptLog() {
        if (!this.#kept)
            return;
        const url = URL.createObjectURL(new Blob(this.#kept.parts, {type: 'text/plain'}));
        byId('captureDownload').replaceChildren(
            element('a', {href: url, download: this.#name}, `Download ${this.#name}`));
    }

    async #processLog() {
        const file = this.#handle ? await this.#handle.getFile()
                                  : new File(this.#kept.parts, this.#name, {type: 'text/plain'});
        this.#onProcess(file);
    }
}
