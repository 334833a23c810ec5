#!/usr/bin/env python3
"""Writes the C++ asset table of the UI build output.

Every file of the output folder becomes one row, keyed by its absolute path
("/index.html"), holding one brotli stream (quality 11, window 22 bits), sorted by
key. Beside the table: the SHA-256 source expression of every script file and of
every inline script of index.html, for the content-security policy.
"""
import base64
import hashlib
import pathlib
import re
import subprocess
import sys


def source_expression(data: bytes) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode() + "'"


def inline_scripts(page: str) -> list[bytes]:
    scripts = re.findall(r"<script(?![^>]*\bsrc=)[^>]*>(.*?)</script>", page, re.DOTALL)
    return [s.encode() for s in scripts]


def byte_lines(data: bytes) -> str:
    return "\n".join(
        "    " + ",".join(str(b) for b in data[i:i + 32]) + ","
        for i in range(0, len(data), 32))


def cpp_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main(dist: pathlib.Path, brotli: str, output: pathlib.Path) -> None:
    files = sorted((("/" + p.relative_to(dist).as_posix(), p) for p in dist.rglob("*") if p.is_file()))
    if not any(key == "/index.html" for key, _ in files):
        sys.exit(f"embed_assets: {dist} has no index.html")
    parts = ['#include "config/embedded_asset.hpp"', "", "namespace lumora {", "namespace {", ""]
    rows, script_hashes = [], []
    for n, (key, path) in enumerate(files):
        raw = path.read_bytes()
        compressed = subprocess.run([brotli, "-c", "-q", "11", "-w", "22", str(path)],
                                    check=True, capture_output=True).stdout
        if key.endswith(".js"):
            script_hashes.append(source_expression(raw))
        parts += [f"// {key}: {len(raw)} bytes", f"const std::uint8_t asset_{n}[] = {{",
                  byte_lines(compressed), "};", ""]
        rows.append(f"    {{{cpp_string(key)}, asset_{n}}},")
    page = (dist / "index.html").read_text(encoding="utf-8")
    inline_hashes = [source_expression(s) for s in inline_scripts(page)]
    parts += ["const EmbeddedAsset table[] = {", *rows, "};", ""]
    for name, hashes in (("script_hashes", script_hashes), ("inline_hashes", inline_hashes)):
        items = "".join(f"    {cpp_string(h)},\n" for h in hashes)
        parts += [f"const std::string_view {name}[] = {{", items + '    "",', "};", ""]
    parts += [
        "}  // namespace", "",
        "std::span<const EmbeddedAsset> embedded_assets() { return table; }",
        # The arrays end in an empty entry so that none of them is of size zero.
        "std::span<const std::string_view> embedded_script_hashes() {",
        "    return std::span(script_hashes).first(std::size(script_hashes) - 1);", "}",
        "std::span<const std::string_view> embedded_inline_script_hashes() {",
        "    return std::span(inline_hashes).first(std::size(inline_hashes) - 1);", "}", "",
        "}  // namespace lumora", ""]
    text = "\n".join(parts)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3]))
