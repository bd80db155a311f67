#!/usr/bin/python3
"""Builds the test PC's initial RAM disk: the given programs, the shared
libraries they link (as ldd finds them), busybox, the terminfo entry of the
console's terminal type (qemu_pc.TERM), the C.UTF-8 locale, the guest's init
and the modules of the kernel the PC boots that the cases load
(qemu_pc.GUEST_MODULES), from its unpacked package (debian_kernel.py),
uncompressed for busybox's insmod."""
import argparse
import gzip
import lzma
import os
import re
import shutil
import subprocess
import sys
import tempfile

from debian_kernel import Kernel
from qemu_pc import GUEST_MODULES, TERM

TERMINFO_DIRS = ["/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"]
LOCALE = "/usr/lib/locale/C.utf8"
DECOMPRESS = {".ko": lambda path: open(path, "rb"), ".ko.xz": lzma.open, ".ko.gz": gzip.open}


def linked_libraries(program):
    """The absolute paths of the libraries and the loader a program needs."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    return sorted({m.group(1) for m in re.finditer(r"(/\S+) \(0x", listing)})


def terminfo_entry(term):
    for folder in TERMINFO_DIRS:
        path = os.path.join(folder, term[0], term)
        if os.path.exists(path):
            return path
    sys.exit(f"make_initramfs: no terminfo entry for {term}")


def copy_modules(root, kernel, names):
    """Copies the modules to their place under /lib/modules/RELEASE, each
    uncompressed; every one must follow the modules it depends on."""
    loaded = []
    for name in names:
        path = kernel.module(name)
        missing = [n for n in kernel.depends(path) if n.replace("-", "_") not in loaded]
        if missing:
            sys.exit(f"make_initramfs: {name} needs {', '.join(missing)} loaded before it")
        loaded.append(name.replace("-", "_"))
        suffix = next((s for s in DECOMPRESS if path.endswith(s)), None)
        if suffix is None:
            sys.exit(f"make_initramfs: {path}: a compression insmod cannot take and this cannot undo")
        inside = os.path.relpath(path, kernel.modules)
        destination = f"{root}/lib/modules/{kernel.release}/{inside[:-len(suffix)]}.ko"
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        with DECOMPRESS[suffix](path) as source, open(destination, "wb") as target:
            shutil.copyfileobj(source, target)


def copy_into(root, source, target=None):
    """Copies a file (following links) or a folder to the same path under root."""
    destination = root + (target or source)
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    if os.path.isdir(source):
        shutil.copytree(source, destination, dirs_exist_ok=True)
    else:
        shutil.copy2(source, destination)


def build(output, init, kernel_tree, programs, busybox="/bin/busybox"):
    """Writes the initramfs to output, in place once whole."""
    with tempfile.TemporaryDirectory() as root:
        os.chmod(root, 0o755)  # the guest's / , which an unprivileged user must traverse
        for folder in ("bin", "dev", "proc", "sys", "tmp"):
            os.makedirs(os.path.join(root, folder))
        copy_into(root, init, "/init")
        os.chmod(root + "/init", 0o755)
        copy_into(root, busybox, "/bin/busybox")
        for program in programs:
            copy_into(root, program, "/opt/pcsuite/bin/" + os.path.basename(program))
            for library in linked_libraries(program):
                copy_into(root, library)
        copy_into(root, terminfo_entry(TERM))
        copy_into(root, LOCALE)
        copy_modules(root, Kernel(kernel_tree), GUEST_MODULES)

        files = subprocess.run(["find", "."], cwd=root, check=True, capture_output=True).stdout
        partial = output + ".part"
        with open(partial, "wb") as archive:
            subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=root,
                           input=files, stdout=archive, check=True)
        os.replace(partial, output)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output", required=True)
    parser.add_argument("--init", required=True)
    parser.add_argument("--kernel-tree", required=True, help="the unpacked kernel package the PC boots")
    parser.add_argument("--busybox", default="/bin/busybox")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    build(args.output, args.init, args.kernel_tree, args.programs, args.busybox)


if __name__ == "__main__":
    main()
