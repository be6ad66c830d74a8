#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzer's seed corpus: small WAV files, good and broken in the usual ways.

    python3 tests/data/make_fuzz_seeds.py tests/data/fuzz-seeds
"""
import math
import struct
import sys
from pathlib import Path


def fmt_chunk(tag=1, channels=1, rate=8000, bits=16, extra=b""):
    block = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, (rate * block) & 0xFFFFFFFF, block & 0xFFFF, bits) + extra
    return b"fmt " + struct.pack("<I", len(body)) + body


def riff(chunks, size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def data_chunk(payload, size=None):
    return b"data" + struct.pack("<I", len(payload) if size is None else size) + payload


def pcm16(frames=64, channels=1):
    out = bytearray()
    for i in range(frames):
        for c in range(channels):
            out += struct.pack("<h", int(12000 * math.sin(2 * math.pi * (440 + 110 * c) * i / 8000)))
    return bytes(out)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "fuzz-seeds")
    out.mkdir(parents=True, exist_ok=True)
    good = riff([fmt_chunk(), data_chunk(pcm16())])
    seeds = {
        "good-pcm16-mono.wav": good,
        "good-pcm16-stereo.wav": riff([fmt_chunk(channels=2), data_chunk(pcm16(channels=2))]),
        "good-u8.wav": riff([fmt_chunk(bits=8), data_chunk(bytes(range(0, 256, 4)))]),
        "good-float.wav": riff([fmt_chunk(tag=3, bits=32), data_chunk(struct.pack("<16f", *[0.25] * 16))]),
        "float-not-finite.wav": riff([fmt_chunk(tag=3, bits=32), data_chunk(struct.pack(
            "<8f", math.nan, math.inf, -math.inf, 3.0, -1e30, 0.5, -math.nan, 1e-45))]),
        "good-mulaw.wav": riff([fmt_chunk(tag=7, bits=8), data_chunk(bytes(range(64)))]),
        "truncated-header.wav": good[:30],
        "chunk-past-end.wav": riff([fmt_chunk(), data_chunk(pcm16(8), size=0x7FFFFFF0)]),
        "fmt-past-end.wav": b"RIFF\x40\x00\x00\x00WAVEfmt \xff\xff\x00\x00\x01\x00",
        "zero-channels.wav": riff([fmt_chunk(channels=0), data_chunk(pcm16(8))]),
        "zero-rate.wav": riff([fmt_chunk(rate=0), data_chunk(pcm16(8))]),
        "huge-channels.wav": riff([fmt_chunk(channels=65535), data_chunk(pcm16(8))]),
        "frame-count-overflow.wav": b"RF64\xff\xff\xff\xffWAVEds64" + struct.pack("<IQQQI", 28, 2**63 - 1, 2**63 - 1, 2**62, 0)
        + fmt_chunk() + data_chunk(pcm16(8), size=0xFFFFFFFF),
        "garbage-after-riff.wav": b"RIFF\x24\x00\x00\x00" + bytes((i * 37) & 0xFF for i in range(64)),
        "riff-size-small.wav": riff([fmt_chunk(), data_chunk(pcm16())], size=4),
        "no-data-chunk.wav": riff([fmt_chunk()]),
        "odd-bits.wav": riff([fmt_chunk(bits=13), data_chunk(pcm16(8))]),
        "adpcm-tag-no-extra.wav": riff([fmt_chunk(tag=0x11, bits=4), data_chunk(bytes(256))]),
        "extensible-short.wav": riff([fmt_chunk(tag=0xFFFE, extra=b"\x16\x00"), data_chunk(pcm16(8))]),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
