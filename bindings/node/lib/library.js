'use strict';
// Finding libvelquin and declaring its C API (include/velquin/velquin_c.h) through koffi.

const path = require('node:path');
const koffi = require('koffi');

// The file name the loader knows the library by, per platform.
const SONAME = process.platform === 'win32' ? 'velquin.dll' : 'libvelquin.so.1';

// The event callback: void (*cb)(void* user, const char* event_json).
const EventCallback = koffi.proto('void VelquinEventCallback(void *user, const char *event_json)');

// Every C function used, as prototypes koffi parses. Strings the library returns are
// copied into JS strings by koffi at once (they live only until the next call).
const PROTOTYPES = [
    'void *velquin_client_new(void)',
    'void velquin_client_free(void *c)',
    'int velquin_set_comm(void *c, const char *key, const char *value)',
    'int velquin_set_log(void *c, const char *key, const char *value)',
    'int velquin_save_log(void *c)',
    'int velquin_begin(void *c, const char *family)',
    'int velquin_set(void *c, const char *property, const char *value)',
    'int velquin_is_amount(const char *property)',
    'int velquin_process(void *c)',
    'const char *velquin_result_msg(void *c)',
    'const char *velquin_result_outcome(void *c)',
    'const char *velquin_result_detail(void *c)',
    'const char *velquin_result_ecr_refnum(void *c)',
    'const char *velquin_get(void *c, const char *property)',
    'const char *velquin_response_json(void *c)',
    'const char *velquin_response_json_clear(void *c)',
    'void velquin_cancel(void *c)',
    'int velquin_reported_status(void *c)',
    'void velquin_set_event_callback(void *c, VelquinEventCallback *cb, void *user)',
    'const char *velquin_pending_json(void *c)',
    'const char *velquin_unacknowledged_json(void *c)',
    'const char *velquin_recover_json(void *c, const char *which)',
    'int velquin_acknowledge(void *c, const char *which)',
    'const char *velquin_last_error(void *c)',
    'const char *velquin_version(void)',
];

/** Where the library may be, in the order tried: the path given, VELQUIN_LIBRARY, the
 * package's own folder, then the system loader (LD_LIBRARY_PATH, ld.so.cache; PATH and the
 * program's folder on Windows). */
function candidates(given) {
    if (given) return [given];
    if (process.env.VELQUIN_LIBRARY) return [process.env.VELQUIN_LIBRARY];
    return [path.join(__dirname, '..', SONAME), SONAME];
}

let loaded = null; // { path, functions }

/** The C functions, loading the library on first use. `given` names the file to load; once
 * one is loaded, another path is refused (a process has one libvelquin). */
function load(given) {
    if (loaded) {
        if (given && path.resolve(given) !== path.resolve(loaded.path)) {
            throw new Error(
                `libvelquin is loaded from ${loaded.path} already; cannot load ${given}`,
            );
        }
        return loaded.functions;
    }
    const tried = [];
    for (const candidate of candidates(given)) {
        let lib;
        try {
            lib = koffi.load(candidate);
        } catch (error) {
            tried.push(`${candidate}: ${error.message}`);
            continue;
        }
        const functions = { EventCallback };
        for (const prototype of PROTOTYPES) {
            const name = /(velquin_\w+)\(/.exec(prototype)[1];
            functions[name] = lib.func(prototype);
        }
        loaded = { path: candidate, functions };
        return functions;
    }
    throw new Error(
        `libvelquin not found (set VELQUIN_LIBRARY to its path); tried:\n  ${tried.join('\n  ')}`,
    );
}

/** The file the library was loaded from, null before. */
function loadedPath() {
    return loaded ? loaded.path : null;
}

module.exports = { load, loadedPath, koffi };
