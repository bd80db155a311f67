#!/usr/bin/python3
"""Debian's kernel for the test PC, taken out of its package into a cache
folder of the build, never installed on this machine.

Principles of operation:
  - linux-image-amd64 is a metapackage: the kernel is the versioned
    linux-image-RELEASE it depends on, as the archive's lists (apt-cache)
    name it.
  - The package is fetched with `apt-get download` (no root needed) and
    unpacked with `dpkg-deb -x` into CACHE/RELEASE; a link CACHE/current
    names the tree the cases boot. A tree already there is used as it is;
    an older one goes once the new one is whole.
  - The image is TREE/boot/vmlinuz-RELEASE, its modules under
    TREE/lib/modules/RELEASE, as the package lays them out.

  fetch(cache)          the current tree, fetched and unpacked when missing
  Kernel(tree)          a tree's image, release and modules
  Kernel.module(name)   the path of a module, by name (- and _ alike)
  Kernel.depends(path)  the modules a module needs, by name (modinfo)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

METAPACKAGE = "linux-image-amd64"
MODINFO = shutil.which("modinfo") or "/usr/sbin/modinfo"  # not on a user's PATH


def _run(*command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: {(done.stderr or done.stdout).strip()}")
    return done.stdout


def current_package():
    """The versioned kernel package the metapackage depends on now."""
    listing = _run("apt-cache", "depends", METAPACKAGE)
    match = re.search(r"Depends: (linux-image-\S+-amd64)\b", listing)
    if not match:
        raise RuntimeError(f"apt-cache names no kernel package that {METAPACKAGE} depends on "
                           "(run apt-get update: .ci/install-deps --tests does)")
    return match.group(1)


def fetch(cache):
    """The unpacked tree of the current kernel package in cache, fetched and
    unpacked first when it is not there."""
    package = current_package()
    tree = os.path.join(cache, package)
    if not os.path.isdir(tree):
        os.makedirs(cache, exist_ok=True)
        with tempfile.TemporaryDirectory(dir=cache) as work:
            try:
                _run("apt-get", "download", "-q", package, cwd=work)
            except RuntimeError as error:
                raise RuntimeError(f"{error} (old package lists? apt-get update renews them)") from None
            (deb,) = glob.glob(os.path.join(work, "*.deb"))
            unpacked = os.path.join(work, "tree")
            _run("dpkg-deb", "-x", deb, unpacked)
            try:
                os.rename(unpacked, tree)
            except OSError:
                if not os.path.isdir(tree):  # else a run beside this one unpacked it first
                    raise
    link = os.path.join(cache, "current")
    partial = f"{link}.{os.getpid()}"
    os.symlink(package, partial)
    os.replace(partial, link)
    for old in glob.glob(os.path.join(cache, "linux-image-*")):
        if os.path.basename(old) != package:
            shutil.rmtree(old)
    return link


class Kernel:
    def __init__(self, tree):
        images = glob.glob(os.path.join(tree, "boot", "vmlinuz-*"))
        if len(images) != 1:
            raise RuntimeError(f"{tree}: not one boot/vmlinuz-* but {len(images)}")
        self.image = images[0]
        self.release = os.path.basename(self.image)[len("vmlinuz-"):]
        self.modules = os.path.join(tree, "lib", "modules", self.release)
        self._paths = None

    def module(self, name):
        if self._paths is None:
            self._paths = {}
            for folder, _, files in os.walk(self.modules):
                for file in files:
                    if ".ko" in file:
                        self._paths[file.split(".ko")[0].replace("-", "_")] = os.path.join(folder, file)
        try:
            return self._paths[name.replace("-", "_")]
        except KeyError:
            raise RuntimeError(f"{self.modules} has no module {name}") from None

    def depends(self, path):
        return [n for n in _run(MODINFO, "-F", "depends", path).strip().split(",") if n]


if __name__ == "__main__":
    # debian_kernel.py CACHE: fetches the current kernel into CACHE.
    try:
        print(Kernel(fetch(sys.argv[1])).image)
    except RuntimeError as error:
        sys.exit(f"debian_kernel: {error}")
