#!/usr/bin/env python3
"""An archive split as 4 shards under GNU parallel (through dist/duosplit-shard), one
shard's duosplit-cli killed with SIGKILL in the middle of a file, the array run again:
every output must then match a single-process run byte for byte (the ICRD date aside),
with nothing missing, nothing extra and no temporary file left; the rerun skips what the
first run finished."""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

SHARDS = 4


def write_wav(path, channels, frames, seed):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(bytes((seed * 7 + i) % 251 for i in range(channels * frames * 2)))


def write_big(path, megabytes):
    """A stereo file long enough that a kill lands while it is split."""
    data = megabytes << 20
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, 8000, 32000, 4, 16) + b"data" + struct.pack("<I", data))
        f.write(bytes(range(256)) * (data // 256))


def masked(path):
    """The file's bytes with the ICRD text of its LIST/INFO chunk zeroed."""
    data = bytearray(open(path, "rb").read())
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"LIST" and data[at + 8:at + 12] == b"INFO":
            sub = at + 12
            while sub + 8 <= at + 8 + size:
                sub_size = struct.unpack("<I", data[sub + 4:sub + 8])[0]
                if data[sub:sub + 4] == b"ICRD":
                    data[sub + 8:sub + 8 + sub_size] = bytes(sub_size)
                sub += 8 + sub_size + (sub_size & 1)
        at += 8 + size + (size & 1)
    return bytes(data)


def tree(root):
    found = set()
    for folder, _, files in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, f), root) for f in files)
    return found


def pid_of_shard(shard):
    """This test's duosplit-cli process writing the shard's report, or None: one of its
    own, working in its folder, never another run's (other tests run at the same time)."""
    mark = ("shard-%d-of-%d.jsonl" % (shard, SHARDS)).encode()
    here = os.getcwd()
    for entry in os.listdir("/proc"):
        try:
            args = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")
            cwd = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if cwd == here and args and args[0].endswith(b"duosplit-cli") and any(a.endswith(mark) for a in args):
            return int(entry)
    return None


def run_shards(shard_script, cli, kill_big=False):
    """The 4 shards under parallel; with kill_big, shard 2's process is stopped as soon as
    the big file's output shows under its temporary name, and killed. Returns whether
    the kill landed inside the big file."""
    env = dict(os.environ, DUOSPLIT_CLI=cli)
    command = ["parallel", "-j", str(SHARDS), "SHARD={} " + shard_script +
               " --null list %d reports -q --tree -d par/" % SHARDS, ":::"] + [str(k) for k in range(SHARDS)]
    runner = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    landed = False
    if kill_big:
        deadline = time.monotonic() + 60   # a hang guard, not a time check
        while runner.poll() is None and time.monotonic() < deadline and not landed:
            parts = [n for n in os.listdir("par/arch") if n.startswith(".big_")] if os.path.isdir("par/arch") else []
            pid = pid_of_shard(2) if parts else None
            if pid is not None:
                os.kill(pid, signal.SIGSTOP)
                landed = not os.path.exists("par/arch/big_L.WAV")
                os.kill(pid, signal.SIGKILL)
                break
            time.sleep(0.001)
    runner.communicate(timeout=300)
    return landed


def reports():
    lines = []
    for name in sorted(os.listdir("reports")):
        lines += [json.loads(line) for line in open(os.path.join("reports", name), encoding="utf-8")]
    return lines


def check(cli, shard_script, big_megabytes):
    sources = []
    for i in range(300):
        name = "arch/d%02d/take%02d.wav" % (i % 12, i // 12)   # names repeat across folders
        write_wav(name, 1 + i % 3, 20 + i % 50, i)
        sources.append(name)
    sources.sort()
    write_big("arch/big.wav", big_megabytes)
    # split -n r/K/N deals the K-th of every N paths to shard K: the big one goes to shard 2,
    # with files of its shard before and after it.
    sources.insert(SHARDS * 20 + 1, "arch/big.wav")
    with open("list", "wb") as f:
        f.write(b"".join(s.encode() + b"\0" for s in sources))

    os.mkdir("ref")
    os.mkdir("par")
    subprocess.run([cli, "-q", "--tree", "-d", "ref/", "--null", "--files-from", "list"], check=True,
                   stdout=subprocess.DEVNULL)
    if not run_shards(shard_script, cli, kill_big=True):
        return False
    first = {r["path"] for r in reports() if r["status"] == "split"}
    assert "arch/big.wav" not in first and len(first) < len(sources), "shard 2 was killed part-way"
    run_shards(shard_script, cli)

    expected = tree("ref")
    assert tree("par") == expected, (sorted(tree("par") ^ expected))[:10]
    for name in expected:
        assert masked(os.path.join("par", name)) == masked(os.path.join("ref", name)), name
    hidden = [n for n in tree("par") if os.path.basename(n).startswith(".")]
    assert not hidden, hidden
    rerun = reports()
    assert sorted(r["path"] for r in rerun) == sorted(sources), "one line per source in the rerun"
    skipped = {r["path"] for r in rerun if r["status"] == "skipped"}
    assert skipped == first, sorted(skipped ^ first)[:10]
    assert all(r["status"] in ("split", "skipped") for r in rerun), [r for r in rerun if r["status"] == "failed"]
    return True


def main():
    cli, shard_script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("parallel") is None:
        print("GNU parallel is missing: the sharded run is not tested (scripts/setup installs it)")
        return 77   # ctest's skip
    for megabytes in (32, 128, 512):   # a bigger file when the kill came too late
        with tempfile.TemporaryDirectory(prefix="duosplit-shards-") as folder:
            os.chdir(folder)
            if check(cli, shard_script, megabytes):
                print("4 shards, one killed and resumed: every output as a single run's")
                return 0
            os.chdir("/")
    print("the kill never landed inside the big file")
    return 1


if __name__ == "__main__":
    sys.exit(main())
