#!/usr/bin/env python3
"""duosplit-cli --report read back by Python's json module, with names that are not
UTF-8 and names with line ends: every path must come back byte for byte through the
surrogateescape convention, and the outputs named must be the files written."""
import json
import os
import subprocess
import sys
import tempfile
import wave


def write_wav(path, channels, frames):
    with wave.open(open(path, "wb"), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(bytes(range(256)) * (channels * frames * 2 // 256) + b"\x01" * (channels * frames * 2 % 256))


def read_report(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n"), data
    lines = data.split(b"\n")[:-1]
    return [json.loads(line.decode("utf-8")) for line in lines]   # strict: the text itself is UTF-8


def raw(text):
    return text.encode("utf-8", "surrogateescape")


def check(cli, folder):
    os.chdir(folder)
    os.mkdir(b"out")
    sources = [(b"caf\xe9.wav", 2, 100), (b"two\nlines.wav", 1, 50), ("Sz\u00e9ne \U0001f3a4.wav".encode(), 3, 7)]
    for name, channels, frames in sources:
        write_wav(name, channels, frames)
    with open(b"junk\xff.wav", "wb") as f:
        f.write(b"junk")
    names = [s[0] for s in sources] + [b"junk\xff.wav"]
    run = subprocess.run([cli, b"-q", b"-d", b"out/", b"--report", b"r\xe9port.jsonl"] + names,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    assert run.returncode == 1, run
    report = read_report(b"r\xe9port.jsonl")
    assert [raw(r["path"]) for r in report] == names, report
    for (name, channels, frames), entry in zip(sources, report):
        assert entry["status"] == "split" and "reason" not in entry, entry
        assert [o["channel"] for o in entry["outputs"]] == list(range(1, channels + 1)), entry
        for output in entry["outputs"]:
            path = raw(output["path"])
            assert path.startswith(b"out/" + name[:-4] + b"_"), (path, name)
            assert os.path.getsize(path) == output["bytes"], output
            assert output["frames"] == frames and output["track_name"] is None, output
    failed = report[-1]
    assert failed["status"] == "failed" and failed["reason"] and failed["outputs"] == [], failed
    assert "\\udcff" in open(b"r\xe9port.jsonl", "rb").read().decode("utf-8"), "the escape as written"

    # On stdout the report stands alone, in place of the log: the same lines.
    run = subprocess.run([cli, b"--dry-run", b"-d", b"out/", b"--report", b"-"] + names,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    assert [json.loads(line)["path"] for line in run.stdout.decode().splitlines()] == \
        [r["path"] for r in report], run.stdout

    # A dry run reports the same outputs, with nothing written.
    run = subprocess.run([cli, b"--dry-run", b"-d", b"plan/", b"--report", b"plan.jsonl"] + names,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 1 and not os.path.exists(b"plan"), run
    plan = read_report(b"plan.jsonl")
    assert [raw(r["path"]) for r in plan] == names, plan
    assert [[raw(o["path"]).replace(b"plan/", b"out/") for o in r["outputs"]] for r in plan] == \
        [[raw(o["path"]) for o in r["outputs"]] for r in report], plan
    assert all(o["bytes"] == 0 for r in plan for o in r["outputs"]), plan
    # The plan's lines name the same outputs, a line end in a name shown as '?'.
    assert run.stdout.count(b" -> plan/") == 2 + 1 + 3, run.stdout
    assert b"two?lines.wav -> plan/two?lines_M.WAV\n" in run.stdout, run.stdout


def main():
    cli = os.fsencode(os.path.abspath(sys.argv[1]))
    with tempfile.TemporaryDirectory(prefix="duosplit-report-") as folder:
        check(cli, os.fsencode(folder))
    print("report read back: every path byte for byte")


if __name__ == "__main__":
    main()
