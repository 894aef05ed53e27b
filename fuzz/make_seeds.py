#!/usr/bin/env python3
"""Writes the seed corpora of the settings-store and sound-rewrite harnesses.

The seeds are committed; run this again only to change them:
    python3 fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- the settings store ---

HEAD = "; Pelmora settings\n[Software]\n[Software\\Lanternix]\n[Software\\Lanternix\\PelmoraGame]\n"


def store(value):
    return HEAD + '"IsFukidashi"="%s"\n' % value


def settings():
    write("fuzz_settings", "empty", "")
    for name, value in [("on", "1"), ("off", "0"), ("hex_on", "0x1"), ("hex_upper", "0XfF"),
                        ("text", "abc"), ("negative", "-1"), ("bare_hex_prefix", "0x"),
                        ("too_large", "4294967296"), ("spaced", " 1")]:
        write("fuzz_settings", "value_" + name, store(value))
    write("fuzz_settings", "crlf", store("1").replace("\n", "\r\n"))
    write("fuzz_settings", "escapes",
          HEAD + '"IsFukidashi"="\\x31"\n"Other"="a\\"b\\\\c\\n\\r\\t\\x7F"\n')
    write("fuzz_settings", "other_keys_kept",
          "[a]\n\"\"=\"empty name\"\n[a\\b]\n\"x\"=\"keep\"\n"
          "[Software\\Lanternix]\n\"IsFukidashi\"=\"parent\"\n"
          "[Software\\Lanternix\\PelmoraGame]\n\"Other\"=\"ぺ\"\n")
    write("fuzz_settings", "case_differs",
          "[SOFTWARE\\LANTERNIX\\PELMORAGAME]\n\"isfukidashi\"=\"1\"\n")
    write("fuzz_settings", "broken_no_bracket", "[Software\\Lanternix\n\"IsFukidashi\"=\"1\"\n")
    write("fuzz_settings", "broken_value_before_key", "\"IsFukidashi\"=\"1\"\n" + store("1"))
    write("fuzz_settings", "broken_open_quote", HEAD + "\"IsFukidashi\"=\"1\n")
    write("fuzz_settings", "broken_empty_key_part", "[Software\\\\Lanternix]\n")
    write("fuzz_settings", "broken_bad_escape", HEAD + "\"IsFukidashi\"=\"\\q\"\n")


# --- the sound rewrites ---


def wave(samples, rate=22050, channels=1, bits=8, data_size=None, tag=1, align=None):
    if align is None:
        align = channels * bits // 8
    if data_size is None:
        data_size = len(samples)
    header = b"RIFF" + struct.pack("<I", data_size + 36) + b"WAVEfmt "
    header += struct.pack("<IHHIIHH", 16, tag, channels, rate, rate * align, align, bits)
    header += b"data" + struct.pack("<I", data_size)
    return header + bytes(samples)


def ramp(n, start=0, step=7):
    return [(start + step * i) % 256 for i in range(n)]


def pair_input(flags, first, second, backing):
    return struct.pack("<BHH", flags, len(first), len(second)) + first + second + backing


def sounds():
    voice0 = wave(ramp(300))
    voice1 = wave(ramp(200, 60, 13))
    backing = wave([128, 0, 255, 64] * 100)
    write("fuzz_wave", "pair_left", pair_input(0, voice0, voice1, backing))
    write("fuzz_wave", "pair_right", pair_input(1, voice1, voice0, backing))
    write("fuzz_wave", "pair_right_silent", pair_input(2, voice0, voice1, backing))
    write("fuzz_wave", "pair_loud_clipped",
          pair_input(0, wave([255] * 64), wave([0] * 64), wave([255, 0] * 40)))
    write("fuzz_wave", "rate_44k_even",
          pair_input(0, wave(ramp(1000), rate=44100), voice1, backing))
    write("fuzz_wave", "rate_44k_odd",
          pair_input(1, wave(ramp(1001), rate=44100), voice1, backing))
    write("fuzz_wave", "rates_differ",
          pair_input(0, voice0, wave(ramp(50), rate=11025), backing))
    write("fuzz_wave", "data_size_past_end",
          pair_input(0, wave(ramp(40), rate=44100, data_size=4000), voice1, backing))
    write("fuzz_wave", "data_size_short_of_block",
          pair_input(0, wave(ramp(400), data_size=10), wave(ramp(100)), backing))
    write("fuzz_wave", "header_only", pair_input(0, wave([]), wave([]), wave([])))
    write("fuzz_wave", "shorter_than_header",
          pair_input(0, wave(ramp(10))[:30], voice1, backing))
    write("fuzz_wave", "stereo_source",
          pair_input(0, wave(ramp(64), channels=2), voice1, backing))
    write("fuzz_wave", "sixteen_bit_44k",
          pair_input(0, wave(ramp(64), rate=44100, bits=16), voice1, backing))
    write("fuzz_wave", "not_pcm_44k",
          pair_input(0, wave(ramp(64), rate=44100, tag=3), voice1, backing))
    write("fuzz_wave", "absent_sounds", pair_input(0, b"", b"", b""))


if __name__ == "__main__":
    settings()
    sounds()
