"""Where the package looks for the C library, on Linux and on Windows (the choice of names
and folders only: this runs on Linux)."""

from pathlib import Path

from velquin import _library

_PACKAGE = Path(_library.__file__).resolve().parent


def candidates(os_name, environ):
    return list(_library._candidates(os_name=os_name, environ=environ))


def test_velquin_library_names_the_library_on_every_system():
    for os_name in ("posix", "nt"):
        assert candidates(os_name, {"VELQUIN_LIBRARY": "x/lib.so"}) == ["x/lib.so"]


def test_linux_looks_beside_the_package_then_asks_the_loader_for_the_soname():
    found = candidates("posix", {})
    assert str(_PACKAGE / "libvelquin.so.1") in found
    assert found.index(str(_PACKAGE / "libvelquin.so.1")) < found.index("libvelquin.so.1")
    assert not any(name.endswith(".dll") for name in found)


def test_windows_looks_for_velquin_dll_beside_the_package_then_on_path(tmp_path):
    on_path = tmp_path / "bin"
    on_path.mkdir()
    (on_path / "velquin.dll").write_bytes(b"")
    elsewhere = tmp_path / "empty"
    elsewhere.mkdir()
    found = candidates("nt", {"PATH": f"{elsewhere};;{on_path}"})
    beside, from_path = str(_PACKAGE / "velquin.dll"), str(on_path / "velquin.dll")
    # By its path, so that the OpenSSL DLLs beside it are found; a folder on PATH without it
    # is not named; last the bare name for the loader's own folders.
    assert found.index(beside) < found.index(from_path) < found.index("velquin.dll")
    assert str(elsewhere / "velquin.dll") not in found
    # (What ctypes.util.find_library adds after them is this machine's own.)
    assert "libvelquin.so.1" not in found[: found.index("velquin.dll") + 1]
