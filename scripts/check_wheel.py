"""Checks a wheel of vandrel before it leaves dist/, and an installation of it.

    python scripts/check_wheel.py WHEEL               the wheel itself
    VENV/bin/python scripts/check_wheel.py --installed WHEEL

The first checks that the wheel carries a manylinux platform tag that auditwheel confirms for every
native file in it, and that it holds the files an installation needs besides the modules. The
second, run by the Python of an environment the wheel is installed in, imports every module of the
wheel, each extension module found among its files included, and checks that each comes from that
environment and not from a source tree.
"""

from __future__ import annotations

import argparse
import importlib
import importlib.machinery
import pathlib
import re
import subprocess
import sys
import sysconfig
import zipfile

# What an installation needs besides the modules: the type stubs and the mark that the package is
# typed, the example market, the launcher of the command, the license.
REQUIRED = ["vandrel-stubs/__init__.pyi", "vandrel_book/py.typed", "vandrel_book/data/ust_2024-03-28.csv",
            "_vandrel_risk.py"]
# An extension module's file name ends in one of these (a bare ".so" is a library auditwheel grafted).
EXTENSION_SUFFIXES = [suffix for suffix in importlib.machinery.EXTENSION_SUFFIXES if suffix != ".so"]


def extension_modules(files: list[str]) -> list[str]:
    """The dotted names of the extension modules among the wheel's files."""
    return sorted(path.removesuffix(suffix).replace("/", ".")
                  for path in files for suffix in EXTENSION_SUFFIXES if path.endswith(suffix))


def pure_modules(files: list[str]) -> list[str]:
    """The top-level pure-Python packages and modules of the wheel."""
    return sorted({path.split("/")[0] for path in files if path.count("/") == 1 and path.endswith("/__init__.py")}
                  | {path.removesuffix(".py") for path in files if "/" not in path and path.endswith(".py")})


def check_wheel(wheel: pathlib.Path) -> list[str]:
    """What is wrong with the wheel; prints what it found."""
    problems = []
    tag = wheel.stem.split("-")[-1]
    if not all(part.startswith("manylinux_") for part in tag.split(".")):
        problems.append(f"the platform tag {tag} is not a manylinux tag")
    shown = subprocess.run([sys.executable, "-m", "auditwheel", "show", str(wheel)], capture_output=True, text=True)
    report = " ".join(shown.stdout.split())
    consistent = re.search(r'consistent with the following platform tag: "([^"]+)"', report)
    if shown.returncode or not consistent or consistent.group(1) != tag.split(".")[0]:
        problems.append(f"auditwheel show does not confirm {tag}:\n{shown.stdout}{shown.stderr}")
    symbols = re.findall(r"\b(GLIBC(?:XX)?)_([0-9.]+)", report)
    highest = {name: max((v for n, v in symbols if n == name), key=lambda v: tuple(map(int, v.split("."))))
               for name in {n for n, _ in symbols}}
    with zipfile.ZipFile(wheel) as archive:
        files = archive.namelist()
        metadata = next(archive.read(path).decode() for path in files if path.endswith(".dist-info/METADATA"))
    extensions = extension_modules(files)
    if not extensions:
        problems.append("no extension module")
    missing = [path for path in REQUIRED if path not in files]
    if not any(re.fullmatch(r"[^/]+\.dist-info/licenses/LICENSE", path) for path in files):
        missing.append("*.dist-info/licenses/LICENSE")
    if missing:
        problems.append(f"missing files: {', '.join(missing)}")
    if "License-Expression: MIT" not in metadata.splitlines():
        problems.append("the metadata has no License-Expression: MIT")
    print(f"   platform tag {tag}, confirmed by auditwheel; newest symbol versions: "
          + ", ".join(f"{name}_{version}" for name, version in sorted(highest.items())))
    print(f"   extension modules: {', '.join(extensions)}; Python: {', '.join(pure_modules(files))}; "
          f"{len(files)} files")
    return problems


def check_installed(wheel: pathlib.Path) -> list[str]:
    """What of the wheel does not import from this environment; prints where each module came from."""
    with zipfile.ZipFile(wheel) as archive:
        files = archive.namelist()
    installed = {pathlib.Path(sysconfig.get_paths()[key]).resolve() for key in ("purelib", "platlib")}
    problems = []
    for name in extension_modules(files) + pure_modules(files):
        origin = pathlib.Path(importlib.import_module(name).__file__).resolve()
        print(f"   {name}: {origin}")
        if not any(origin.is_relative_to(directory) for directory in installed):
            problems.append(f"{name} was imported from {origin}, not from {' or '.join(map(str, installed))}")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("wheel", type=pathlib.Path)
    parser.add_argument("--installed", action="store_true",
                        help="import every module of the wheel from the environment of this Python")
    args = parser.parse_args()
    problems = (check_installed if args.installed else check_wheel)(args.wheel)
    for problem in problems:
        print(f"{args.wheel.name}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
