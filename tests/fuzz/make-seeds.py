#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the unit tests' cases: the shared node
corpus (tests/corpus/nodes.txt), the node formats of the library's sources, and the
number and address texts of the support tests. Node bytes come from the built devpath
tool's batch protocol. Run from the repository root after a default build:

    python3 tests/fuzz/make-seeds.py build/default/tools/devpath
"""
import hashlib
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests/fuzz/corpus"


def ucs2(text):
    return text.encode("utf-16-le")


def write(target, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def format_directive_seeds():
    for kind in range(12):
        for shape in (0x00, 0x41, 0x06, 0x4A, 0x9E, 0x2B):
            for width in (0, 3):
                yield bytes([4 | width, (kind * 7 + shape) % 40, kind | 0x30, shape, kind * 3, 0xE0 - kind, 0xC5,
                             (kind + 1) % 12, 0x4A, 0x19, 0x1A, 0xFF])


def node_texts():
    for line in (ROOT / "tests/corpus/nodes.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            yield line


def table_keywords():
    source = (ROOT / "devicepath/NodeTables.cpp").read_text()
    return re.findall(r'\{u"([^"]+)", Parse', source)


def table_pairs():
    source = (ROOT / "devicepath/NodeTables.cpp").read_text()
    return [(int(t, 0), int(s, 0)) for t, s in re.findall(r"\{(0x[0-9A-F]+|\d+), (\d+), Format", source)]


def main():
    tool = sys.argv[1]
    keywords = table_keywords()
    pairs = table_pairs()
    texts = list(node_texts())
    requests = []
    for text in texts:
        keyword, params = text.split("(", 1)
        requests.append(f"parse\t{keyword}\t{params[:-1]}")
    answers = subprocess.run([tool, "batch"], input="\n".join(requests) + "\n", capture_output=True, text=True,
                             check=True).stdout.splitlines()
    nodes = []
    for text, answer in zip(texts, answers):
        keyword, params = text.split("(", 1)
        write("fuzz_parsers", bytes([keywords.index(keyword), 0]) + ucs2(params[:-1]))
        if answer.startswith("node\t"):
            nodes.append(bytes.fromhex(answer.split("\t")[1]))
    nodes.append(bytes.fromhex("04040c005c00410042000000"))  # the file path \AB
    nodes.append(bytes.fromhex("7f010400"))
    for node in nodes:
        pair = (node[0], node[1])
        if pair in pairs:
            for flags in range(4):
                write("fuzz_formatters", bytes([(pairs.index(pair) << 2) | flags, 0]) + node)
    # Whole paths: each node alone and a few joined, in both directions.
    paths = texts + ["PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT,12345678-9ABC-DEF0-1122-334455667788,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
                     "PciRoot(0x0)/Pci(0x2,0x0)/MAC(525400123456,0x1)/IPv4(0.0.0.0,TCP,DHCP,0.0.0.0)/Uri(http://example.com/a(b))",
                     "VenHw(12345678-9ABC-DEF0-1122-334455667788),PciRoot(0x1)/USB(0x1,0x0)"]
    for path in paths:
        write("fuzz_devpath", bytes([0]) + ucs2(path))
        encoded = subprocess.run([tool, "encode", "--", path], capture_output=True, text=True)
        if encoded.returncode == 0:
            write("fuzz_devpath", bytes([1]) + bytes.fromhex(encoded.stdout.strip()))
    # Formats: every node format of the library, and the engine's own directives.
    formats = set()
    for source in (ROOT / "devicepath").glob("*.cpp"):
        formats.update(f for f in re.findall(r'u"((?:[^"\\]|\\.)*%(?:[^"\\]|\\.)*)"', source.read_text()))
    formats.update(["%d %u %x %X %p %a %s %S %c %g %t %r", "%-8d|%+5d|% d|%,d|%08X|%.3s|%*d|%.*s|%,15ld",
                    "%lx %Lu %ld %5.2d %-+05d", "line\n\r\r\n\rend%", "%%%i%"])
    for index, fmt in enumerate(sorted(formats)):
        text = fmt.encode().decode("unicode_escape")
        write("fuzz_format_core", bytes([3, index % 40]) + ucs2(text))
        write("fuzz_format_core", bytes([0, (index * 7) % 40]) + text.encode("latin-1", "replace"))
    # Directives written by the target with fitting arguments (bit 2 of the first byte):
    # per directive a kind-and-flags byte and a shape byte (width, precision, 'l'), then
    # one byte per integer it reads (a boundary value, or -32 to 31 from 0xC0 on).
    for seed in format_directive_seeds():
        write("fuzz_format_core", seed)
    # Support parsers: selector (0 decimal, 1 hex, 2 IPv4, 3 IPv6, 4 GUID, 5 hex bytes, 6 length).
    support = {
        0: ["", "   ", "\t42", "007", "12ab", "18446744073709551615", "18446744073709551616"],
        1: ["0x1F", "0X1f", " 0x1f", "0x", "0x1G", "x10", "0 x10", "FFFFFFFFFFFFFFFF", "0000FFFFFFFFFFFFFFFF"],
        2: ["192.168.0.1", "010.001.000.255", "1.2.3.4/24", "1.2.3.4/24/8", "1.2.3.4/33", "256.1.1.1", "1.2.3.4:80"],
        3: ["::", "::1", "1::", "fe80::1:2", "1:2:3:4:5:6:7:8:", "::/64", "1::2::3", "0x1::", "1:::2", "::ffff:1.2.3.4",
            "1:2:3:4:5:6:1.2.3.4", "::1.2.3.256", "1:2:3:4:5:6:7:1.2.3.4", "::ffff:1.2.3.4/96"],
        4: ["12345678-9ABC-DEF0-1122-334455667788", "12345678_9ABC-DEF0-1122-334455667788", "12345678-9ABC-DEF0-11"],
        5: ["0aFf", "0a g", "0a"],
        6: ["abcdef"],
    }
    for selector, samples in support.items():
        for sample in samples:
            write("fuzz_support_parsers", bytes([selector, 4 if selector == 5 else 8]) + ucs2(sample))


if __name__ == "__main__":
    main()
