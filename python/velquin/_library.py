"""Finding and declaring the C API of libvelquin."""

import ctypes
import ctypes.util
import os
from pathlib import Path

EVENT_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)

# Name, result type, argument types of every C function used.
_FUNCTIONS = [
    ("velquin_client_new", ctypes.c_void_p, []),
    ("velquin_client_free", None, [ctypes.c_void_p]),
    ("velquin_set_comm", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]),
    ("velquin_set_log", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]),
    ("velquin_save_log", ctypes.c_int, [ctypes.c_void_p]),
    ("velquin_begin", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
    ("velquin_set", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]),
    ("velquin_process", ctypes.c_int, [ctypes.c_void_p]),
    ("velquin_result_msg", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_result_outcome", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_result_detail", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_result_ecr_refnum", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_get", ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_char_p]),
    ("velquin_response_json", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_response_json_clear", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_cancel", None, [ctypes.c_void_p]),
    ("velquin_reported_status", ctypes.c_int, [ctypes.c_void_p]),
    ("velquin_set_event_callback", None, [ctypes.c_void_p, EVENT_CALLBACK, ctypes.c_void_p]),
    ("velquin_pending_json", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_unacknowledged_json", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_recover_json", ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_char_p]),
    ("velquin_acknowledge", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
    ("velquin_is_amount", ctypes.c_int, [ctypes.c_char_p]),
    ("velquin_last_error", ctypes.c_char_p, [ctypes.c_void_p]),
    ("velquin_version", ctypes.c_char_p, []),
]

# The library's file name: its soname on Linux, the DLL on Windows.
_FILE_NAMES = {"posix": "libvelquin.so.1", "nt": "velquin.dll"}


def _candidates(os_name=os.name, environ=os.environ):
    """Where the library may be, in the order tried."""
    given = environ.get("VELQUIN_LIBRARY")
    if given:
        yield given
        return
    file_name = _FILE_NAMES.get(os_name, _FILE_NAMES["posix"])
    here = Path(__file__).resolve().parent
    try:
        from . import _installed  # written by cmake --install

        yield str((here / _installed.LIBRARY).resolve())
    except ImportError:
        pass
    yield str(here / file_name)
    if os_name == "nt":
        # Python 3.8 and later load a DLL named without a folder from the application's
        # and the system's folders only, not from PATH; a DLL named by its path has its
        # dependencies (the OpenSSL DLLs of the package) found in its own folder.
        for folder in environ.get("PATH", "").split(";"):
            if folder and (Path(folder) / file_name).is_file():
                yield str(Path(folder) / file_name)
    yield file_name  # the system loader: LD_LIBRARY_PATH, ld.so.cache; Windows' own folders
    found = ctypes.util.find_library("velquin")
    if found:
        yield found


def load():
    """The C library with its functions declared; OSError naming what was tried."""
    tried = []
    for path in _candidates():
        try:
            lib = ctypes.CDLL(path)
        except OSError as error:
            tried.append(f"{path}: {error}")
            continue
        for name, restype, argtypes in _FUNCTIONS:
            function = getattr(lib, name)
            function.restype = restype
            function.argtypes = argtypes
        return lib
    raise OSError(
        "libvelquin not found (set VELQUIN_LIBRARY to its path); tried:\n  " + "\n  ".join(tried)
    )
