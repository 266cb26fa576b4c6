#!/usr/bin/env python3
"""Writes the loudspeaker bar's three sounds into a folder: short chimes,
one per loudspeaker kind, each with notes of its own so the user tells
them apart (16-bit mono PCM WAVE at 22,050 Hz). The output depends on
this script alone.

  tones.py OUTDIR      (writes x_s.wav, x_b.wav and x_m.wav)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# Each kind: its notes (frequency in Hz, length in seconds).
TONES = {
    "x_s": [(880.0, 0.12), (1174.7, 0.18)],
    "x_b": [(659.3, 0.10), (880.0, 0.10), (1318.5, 0.22)],
    "x_m": [(523.3, 0.10), (659.3, 0.10), (784.0, 0.10), (1046.5, 0.26)],
}


def note(freq, seconds, volume=0.45):
    """One note with a soft attack and an exponential fade, with a quieter
    octave above it for a bell-like colour."""
    n = int(RATE * seconds)
    attack = int(RATE * 0.005)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / attack) * math.exp(-4.0 * t / seconds)
        v = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out.append(int(max(-1.0, min(1.0, volume * env * v / 1.3)) * 32767))
    return out


def write(path, notes):
    samples = []
    for freq, seconds in notes:
        samples += note(freq, seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, notes in TONES.items():
        write(os.path.join(argv[1], name + ".wav"), notes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
