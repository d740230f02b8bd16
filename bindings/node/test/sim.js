'use strict';
// velquin-sim on a free loopback port for the tests and the examples, and a fresh working
// folder (the library writes its log there and reads ./commsetting.ini from it).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const LISTENING = /^velquin-sim: TCP listening on 127\.0\.0\.1:(\d+)$/m;
const START_BOUND_MS = 10000; // for the simulator to start listening

/** Starts `velquin-sim --tcp 127.0.0.1:0 ...flags` (VELQUIN_SIM, else velquin-sim on PATH);
 * resolves to { port, stop() } once it listens. */
function startSim(...flags) {
    const program = process.env.VELQUIN_SIM || 'velquin-sim';
    const child = spawn(program, ['--tcp', '127.0.0.1:0', ...flags], {
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let seen = '';
    const stop = () =>
        new Promise((resolve) => {
            if (child.exitCode !== null || child.signalCode !== null) return resolve();
            child.once('exit', () => resolve());
            child.kill('SIGTERM');
        });
    return new Promise((resolve, reject) => {
        const fail = (why) => {
            clearTimeout(timer);
            stop().then(() =>
                reject(new Error(`velquin-sim did not start (${program}): ${why}\n${seen}`)),
            );
        };
        const timer = setTimeout(() => fail('no port within the bound'), START_BOUND_MS);
        const take = (chunk) => {
            seen += chunk;
            const match = LISTENING.exec(seen);
            if (match) {
                clearTimeout(timer);
                child.stdout.off('data', take);
                // Keep reading so that a chatty simulator never blocks on a full pipe.
                child.stdout.resume();
                resolve({ port: Number(match[1]), stop });
            }
        };
        child.stdout.setEncoding('utf8').on('data', take);
        child.stderr.setEncoding('utf8').on('data', (chunk) => (seen += chunk));
        child.once('error', (error) => fail(error.message));
        child.once('exit', (code, signal) => fail(`exited (${code ?? signal})`));
    });
}

/** Makes a fresh temporary folder the working directory, removed when the process exits;
 * returns its path. */
function inTempDir() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velquin-node-'));
    process.chdir(dir);
    process.once('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
}

module.exports = { startSim, inTempDir };
