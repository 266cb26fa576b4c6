"""Sounds of the drawn windows: tunes of plain sine notes written as 16-bit
mono WAV files (the standard library only)."""
import math
import struct
import wave


def tone(path, notes, rate=22050, attack=150, release=300):
    """Writes the notes, (frequency in Hz, length in ms) pairs, one after the
    other; each rises over `attack` samples and fades over `release`."""
    frames = bytearray()
    for freq, ms in notes:
        n = rate * ms // 1000
        for i in range(n):
            env = min(1.0, i / float(attack), (n - i) / float(release))
            frames += struct.pack("<h", int(9000 * env * math.sin(2 * math.pi * freq * i / rate)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
