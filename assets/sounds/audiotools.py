"""Measuring helpers shared by make.py and the resource check: loudness, decoding and the loop seam."""

import array
import math
import re
import subprocess

RATE = 44100


def loudness(wav, pad_seconds=0.0):
    """(integrated LUFS, max momentary LUFS, true peak dBFS) from ffmpeg's ebur128 filter."""
    filt = "apad=pad_dur=%g," % pad_seconds if pad_seconds else ""
    filt = "adelay=%d:all=1," % int(pad_seconds * 1000) + filt if pad_seconds else filt
    r = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-loglevel", "verbose", "-i", wav, "-af",
                        filt + "ebur128=framelog=verbose:peak=true", "-f", "null", "-"],
                       capture_output=True, text=True, check=True)
    err = r.stderr
    moments = [float(m) for m in re.findall(r"\bM:\s*(-?[0-9.]+)", err)]
    integrated = float(re.findall(r"I:\s*(-?[0-9.]+) LUFS", err)[-1])
    peak = float(re.findall(r"Peak:\s*(-?[0-9.inf]+) dBFS", err)[-1])
    return integrated, max(moments) if moments else -70.0, peak


def decode(path, decoder="ffmpeg"):
    """Decodes to interleaved 16-bit samples; returns (channels, array of samples)."""
    if decoder == "ffmpeg":
        info = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                               "stream=channels", "-of", "csv=p=0", path],
                              capture_output=True, text=True, check=True)
        channels = int(info.stdout.strip().split(",")[0])
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec",
                              "pcm_s16le", "-"], capture_output=True, check=True).stdout
    else:  # mpg123: libmpg123, the decoder behind SDL_mixer's MP3 support
        raw = subprocess.run(["mpg123", "-q", "-s", path], capture_output=True, check=True).stdout
        info = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                               "stream=channels", "-of", "csv=p=0", path],
                              capture_output=True, text=True, check=True)
        channels = int(info.stdout.strip().split(",")[0])
    samples = array.array("h")
    samples.frombytes(raw)
    return channels, samples


def seam(channels, samples):
    """How the end of a loop joins its start, per channel, compared with the rest of the track.

    Returns (worst seam step, 99.9th percentile of all sample-to-sample steps, RMS of the last
    and first 10 ms in dBFS). A click at the seam shows as a step far above the percentile; a gap
    as silence at the end or the start."""
    worst = 0
    steps = []
    for c in range(channels):
        ch = samples[c::channels]
        worst = max(worst, abs(ch[0] - ch[-1]))
        steps.extend(abs(ch[i + 1] - ch[i]) for i in range(0, len(ch) - 1, 7))
    steps.sort()
    p999 = steps[int(len(steps) * 0.999)]
    n = RATE // 100 * channels

    def rms_db(part):
        if not part:
            return -120.0
        v = math.sqrt(sum(s * s for s in part) / len(part)) / 32768.0
        return 20 * math.log10(v) if v > 0 else -120.0
    return worst, p999, rms_db(samples[-n:]), rms_db(samples[:n])


def head_silence_ms(channels, samples, threshold_db=-40.0):
    """Milliseconds before the signal first reaches threshold_db."""
    limit = 32768 * 10 ** (threshold_db / 20.0)
    for i, s in enumerate(samples):
        if abs(s) >= limit:
            return (i // channels) * 1000.0 / RATE
    return float("inf")
