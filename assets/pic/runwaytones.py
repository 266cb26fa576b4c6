#!/usr/bin/env python3
"""Writes the runway's gift sounds pic/<gift id + 100>-2.wav into a folder:
short rising chimes, one per gift, so the user hears which big gift just
crossed the runway (16-bit mono PCM WAVE at 22,050 Hz). The output
depends on this script alone.

  runwaytones.py OUTDIR      (writes 105-2.wav and 107-2.wav)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

TONES = {
    "105-2": [(784.0, 0.10), (987.8, 0.10), (1174.7, 0.20)],
    "107-2": [(523.3, 0.08), (659.3, 0.08), (784.0, 0.08), (1046.5, 0.30)],
}


def note(freq, seconds, volume=0.4):
    n = int(RATE * seconds)
    attack = int(RATE * 0.004)
    out = []
    for i in range(n):
        env = min(1.0, i / attack if attack else 1.0) * math.exp(-3.0 * i / n)
        v = math.sin(2 * math.pi * freq * i / RATE) + 0.3 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(int(max(-1.0, min(1.0, v * volume * env / 1.3)) * 32767))
    return out


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: runwaytones.py OUTDIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, notes in TONES.items():
        samples = []
        for f, s in notes:
            samples += note(f, s)
        path = os.path.join(argv[1], name + ".wav")
        with wave.open(path + ".tmp", "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack("<%dh" % len(samples), *samples))
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
