#!/usr/bin/env python3
"""Qt's ICU data library with what Qt never asks ICU for left out.

Usage: trim-icu-data.py LIBQT6CORE_SO LIBICUDATA_SO OUTPUT_SO

Qt Core is the only user of this ICU, and it calls it for casing, time zones (ucal), codecs (ucnv)
and collation (ucol) alone; that is checked against the functions Qt Core imports, so a Qt that
starts using more of ICU stops the build here. ICU's data library holds every locale of every
language for every service (some 32 MB, a tenth of the Linux download). Kept: root, German and
English in each locale tree (ICU falls back to root for any other locale), time zones and their
names, collation, the codec aliases and the small codec tables, normalisation. Left out: the other
locales, break iteration, transliteration, number spelling, measurement units, character names,
spoof checks, string preparation and the large East Asian codec tables. The web engine has an ICU of
its own (resources/icudtl.dat) and is not touched.

The data is ICU's common package exported as `icudtNN_dat`; it is taken out of the library,
trimmed with ICU's `icupkg` (Debian's icu-devtools; its package format is the same across versions)
and linked into a library of the same name again.
"""

import os
import re
import subprocess
import sys
import tempfile

QT_ICU_IMPORTS = re.compile(r"^(u_strToLower|u_strToUpper|ucal_\w+|ucnv_\w+|UCNV_\w+|ucol_\w+)_\d+$")
DROPPED_FOLDERS = {"brkitr", "translit", "rbnf", "unit"}
DROPPED_FILE = re.compile(r"^(unames\.icu|confusables\.cfu|\w+\.spp)$")
LOCALE_ITEM = re.compile(r"^[a-z]{2,3}(_[A-Za-z0-9]*)*\.res$")
KEPT_LOCALE = re.compile(r"^(root|pool|res_index|de|de_.*|en|en_.*)\.res$")
LARGE_CODEC_BYTES = 50_000


def data_symbol(library):
    """Name, file offset and size of the exported `icudtNN_dat`."""
    symbols = subprocess.run(["readelf", "--dyn-syms", "-W", library], capture_output=True,
                             text=True, check=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) >= 8 and re.fullmatch(r"icudt\d+_dat", fields[7]):
            address, size, section = int(fields[1], 16), int(fields[2], 0), int(fields[6])
            return fields[7], address - section_bias(library, section), size
    raise SystemExit(f"{library}: no icudtNN_dat symbol")


def section_bias(library, index):
    """Address minus file offset of section `index`."""
    sections = subprocess.run(["readelf", "-S", "-W", library], capture_output=True, text=True,
                              check=True).stdout
    for line in sections.splitlines():
        match = re.match(r"\s*\[\s*(\d+)\]\s+\S+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if match and int(match.group(1)) == index:
            return int(match.group(2), 16) - int(match.group(3), 16)
    raise SystemExit(f"{library}: no section {index}")


def check_qt_needs_no_more(qt_core):
    imports = subprocess.run(["nm", "-D", "--undefined-only", qt_core], capture_output=True,
                             text=True, check=True).stdout.split()
    icu = [name for name in imports if re.search(r"_\d+$", name) and not name.startswith("GLIBC")]
    unknown = [name for name in icu if not QT_ICU_IMPORTS.match(name)]
    if not icu or unknown:
        raise SystemExit(f"Qt Core uses ICU beyond what the trimmed data keeps: {unknown or 'nothing?'}")


def dropped(items, sizes):
    out = []
    for item in items:
        folder, _, base = item.rpartition("/")
        if folder in DROPPED_FOLDERS or DROPPED_FILE.match(base):
            out.append(item)
        elif base.endswith(".cnv") and sizes[item] > LARGE_CODEC_BYTES:
            out.append(item)
        elif LOCALE_ITEM.match(base) and not KEPT_LOCALE.match(base):
            out.append(item)
    return out


def icupkg(*args):
    return subprocess.run(["icupkg", *args], capture_output=True, text=True)


def trimmed_package(package, work):
    """The package without the dropped items (and what depended on them)."""
    items = icupkg("-l", package).stdout.split()
    listing = os.path.join(work, "all.txt")
    with open(listing, "w") as f:
        f.write("\n".join(items) + "\n")
    extracted = os.path.join(work, "items")
    os.mkdir(extracted)
    if icupkg("-x", listing, "-d", extracted, package).returncode != 0:
        raise SystemExit("icupkg could not read Qt's ICU data")
    sizes = {item: os.path.getsize(os.path.join(extracted, item)) for item in items}
    drop = dropped(items, sizes)
    out_dir = os.path.join(work, "out")
    os.mkdir(out_dir)
    out = os.path.join(out_dir, os.path.basename(package))
    # icupkg refuses to leave an item whose dependency is gone: drop those too, until it agrees.
    for _ in range(20):
        drop_list = os.path.join(work, "drop.txt")
        with open(drop_list, "w") as f:
            f.write("\n".join(drop) + "\n")
        result = icupkg("-r", drop_list, package, out)
        dependents = re.findall(r"Item (\S+) depends on missing item", result.stderr)
        if not dependents and result.returncode == 0:
            return out
        if not dependents:
            raise SystemExit(f"icupkg failed: {result.stderr}")
        drop += sorted(set(dependents) - set(drop))
    raise SystemExit("icupkg kept finding dependents")


def link_library(symbol, package, output, soname, work):
    """A shared library exporting `symbol` with the package's bytes, named like ICU's own."""
    assembly = os.path.join(work, "data.s")
    with open(assembly, "w") as f:
        f.write(f'\t.section .rodata\n\t.globl {symbol}\n\t.type {symbol}, @object\n'
                f'\t.balign 16\n{symbol}:\n\t.incbin "{package}"\n'
                f'\t.size {symbol}, .-{symbol}\n\t.section .note.GNU-stack,"",@progbits\n')
    subprocess.run(["gcc", "-shared", "-nostdlib", f"-Wl,-soname,{soname}", "-Wl,--build-id",
                    "-o", output, assembly], check=True)


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    qt_core, library, output = sys.argv[1:]
    check_qt_needs_no_more(qt_core)
    symbol, offset, size = data_symbol(library)
    with tempfile.TemporaryDirectory() as work:
        # The package's own name (icudtNNl) is the prefix of every item inside it.
        package = os.path.join(work, symbol.replace("_dat", "l.dat"))
        with open(library, "rb") as f:
            f.seek(offset)
            data = f.read(size)
        with open(package, "wb") as f:
            f.write(data)
        trimmed = trimmed_package(package, work)
        link_library(symbol, trimmed, output, os.path.basename(library), work)
    print(f"{os.path.basename(output)}: {size} -> {os.path.getsize(output)} bytes")


if __name__ == "__main__":
    main()
