#!/usr/bin/env python3
"""Writes the lamp-wheel table's eight sounds as 16-bit mono PCM waves at
22,050 Hz, each a tone of its own pitch, so a recording of what the table
played tells which sound it was.

    sounds.py SOUNDDIR

Every tone starts and ends with a 5 ms ramp (no clicks); the looping
background holds a whole number of periods, so its loop is seamless.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# file, pitch in Hz, length in ms, number of beeps (with equal gaps)
SOUNDS = [
    ("GameStart1.wav", 523, 600, 1),
    ("GameStart2.wav", 587, 600, 1),
    ("GameStart3.wav", 659, 600, 1),
    ("game01.wav", 1568, 40, 1),
    ("bet.wav", 1047, 150, 1),
    ("timer_over.wav", 784, 500, 2),
    ("ALARM5.WAV", 1319, 800, 4),
    ("Default.wav", 262, 2000, 0),  # background, looped: no ramps, 524 whole periods
]


def tone(freq, ms, beeps):
    n = RATE * ms // 1000
    ramp = RATE * 5 // 1000
    out = []
    if beeps == 0:
        for i in range(n):
            out.append(0.30 * math.sin(2 * math.pi * freq * i / RATE))
        return out
    slot = n // (2 * beeps - 1)
    for i in range(n):
        k, pos = divmod(i, slot)
        if k % 2 or k >= 2 * beeps - 1:
            out.append(0.0)
            continue
        env = min(1.0, pos / ramp, (slot - 1 - pos) / ramp)
        out.append(0.6 * env * math.sin(2 * math.pi * freq * i / RATE))
    return out


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: sounds.py SOUNDDIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, freq, ms, beeps in SOUNDS:
        samples = tone(freq, ms, beeps)
        with wave.open(os.path.join(argv[1], name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
