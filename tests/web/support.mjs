// What the tests of the browser edition share: the module built by
// `bash tools/web.sh build`, the native velk-batch and velk-loggen built in build/,
// and temporary folders. A missing build fails the tests, saying what to run.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const goldenDir = join(root, 'tests', 'data', 'golden');
const moduleFile = join(root, 'build-web', 'velk.mjs');
const batchProgram = join(root, 'build', 'velk-batch');
const loggenProgram = join(root, 'build', 'tools', 'velk-loggen');

function need(file, howToMake) {
  if (!existsSync(file)) throw new Error(`${file} is missing: run ${howToMake} first`);
}

let velkPromise;
export function velk() {
  need(moduleFile, '`bash tools/web.sh build`');
  velkPromise ??= import(moduleFile).then((m) => m.loadVelk());
  return velkPromise;
}

// A folder that is removed when the process ends.
export function tempDir() {
  const dir = mkdtempSync(join(tmpdir(), 'velk-web-test-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// velk-batch run in `cwd` (so that the log is named as the module is told):
// {status, stdout, stderr}. // `stdin`, when given, is the standard input's bytes.
export function runBatch(args, cwd, stdin = undefined) {
  need(batchProgram, 'the README\'s test command (it builds build/velk-batch)');
  const run = spawnSync(batchProgram, args, { cwd, input: stdin, encoding: 'utf8', maxBuffer: 1 << 28 });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// A generated log written to `dir`/`name`; its bytes.
export function generateLog(dir, name, args) {
  need(loggenProgram, 'the README\'s test command (it builds build/tools/velk-loggen)');
  const bytes = execFileSync(loggenProgram, args, { maxBuffer: 1 << 28 });
  writeFileSync(join(dir, name), bytes);
  return bytes;
}

// velk-batch's long options for the module's options: {fixTime: true, min: 300}
// -> ['--fix-time', '--min', '300'].
export function batchArgs(options) {
  const args = [];
  for (const [key, value] of Object.entries(options)) {
    const name = '--' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    if (value === true) args.push(name);
    else args.push(name, String(value));
  }
  return args;
}

// The bytes a hook gathered, as one buffer.
export function gathered(chunks) {
  return Buffer.concat(chunks.map((c) => Buffer.from(c.buffer, c.byteOffset, c.byteLength)));
}

export function readBytes(file) {
  return readFileSync(file);
}
