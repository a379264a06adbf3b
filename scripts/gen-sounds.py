#!/usr/bin/python3
"""Writes the hub's two shipped sounds into resources/wav/.

Broad.wav   the hourly chime: a soft two-note bell ("ding-dong").
闹铃1.wav    the reminder alarm: a short, bright three-beep phrase that the
            pop-up repeats until it is closed.

Only the standard library is used, so the files can be rebuilt anywhere:
    /usr/bin/python3 scripts/gen-sounds.py
"""
import math
import os
import struct
import wave

RATE = 16000
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "wav")


def bell(freq, start, length, total, gain):
    """A bell partial stack with an exponential decay, mixed into `total`."""
    partials = ((1.0, 1.0), (2.0, 0.45), (3.01, 0.22), (4.2, 0.12))
    first = int(start * RATE)
    for i in range(int(length * RATE)):
        t = i / RATE
        attack = min(1.0, t / 0.006)
        value = 0.0
        for ratio, amp in partials:
            value += amp * math.exp(-t * (2.2 + ratio)) * math.sin(2 * math.pi * freq * ratio * t)
        if first + i < len(total):
            total[first + i] += gain * attack * value


def beep(freq, start, length, total, gain):
    """A clean tone with soft edges so the repeat does not click."""
    first = int(start * RATE)
    n = int(length * RATE)
    edge = int(0.012 * RATE)
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / edge, (n - 1 - i) / edge)
        value = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(2 * math.pi * 2 * freq * t)
        if first + i < len(total):
            total[first + i] += gain * env * value


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.8 * 32767 / peak
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))


def main():
    os.makedirs(OUT, exist_ok=True)

    chime = [0.0] * int(2.2 * RATE)
    bell(659.25, 0.0, 2.2, chime, 1.0)    # E5
    bell(523.25, 0.55, 1.65, chime, 0.9)  # C5
    write("Broad.wav", chime)

    alarm = [0.0] * int(1.0 * RATE)
    for k, start in enumerate((0.0, 0.16, 0.32)):
        beep(1046.5 if k < 2 else 1318.5, start, 0.11, alarm, 1.0)  # C6 C6 E6
    write("闹铃1.wav", alarm)


if __name__ == "__main__":
    main()
