#!/usr/bin/python3
"""The main window at 200 % on a screen 800 pixels high.

    ScaledScreenFit.py PROGRAM

On an X server of its own with a 1280 x 800 screen (XSession) and a window manager
(openbox) that gives the window a title bar, starts the program with QT_SCALE_FACTOR=2,
where the designed window (518 x 406 at 100 %) would be 812 pixels high. The window with
its frame, title bar included, must lie wholly on the screen (read from the X server), and
the list, the Extract button and the Exit button inside the window without overlapping
(read over AT-SPI, in the program's own pixels: half the screen's at 200 %). Exits 0 when so, 1 with
the reasons.
"""
import os
import re
import shutil
import subprocess
import sys
import time

import XSession

PROGRAM = sys.argv[-1]
SCREEN = (1280, 800)

if "--on-bus" not in sys.argv:
    for tool, package in (("openbox", "openbox"), ("xwininfo", "x11-utils")):
        if shutil.which(tool) is None:
            print("%s is missing: install %s (scripts/setup does)" % (tool, package))
            sys.exit(1)
    sys.exit(XSession.rerun_on_own_display(__file__, [PROGRAM], "%dx%dx24" % SCREEN))

try:
    import pyatspi  # noqa: E402  (needs the bus above)
except ImportError:
    print("pyatspi is missing: install python3-pyatspi (scripts/setup does)")
    sys.exit(1)

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
    return condition


def wait_for(find, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = find()
        except Exception:  # the tree is still being built
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def extents(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and
            inner[0] + inner[2] <= outer[0] + outer[2] and inner[1] + inner[3] <= outer[1] + outer[3])


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def framed_place(title):
    """The window's frame on the screen, title bar included: x, y, width, height."""
    info = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True).stdout
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    window = re.search(r"Window id: (0x[0-9a-f]+)", info).group(1)
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"],
                             capture_output=True, text=True).stdout
    left, right, top, bottom = (int(n) for n in re.findall(r"\d+", extents.split("=")[1]))
    return (field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
            field("Width") + left + right, field("Height") + top + bottom)


def main():
    manager = subprocess.Popen(["openbox"], stderr=subprocess.DEVNULL)
    try:
        run_program()
    finally:
        manager.terminate()
        manager.wait()


def run_program():
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.childCount  # the registry runs before the program announces itself
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_SCALE_FACTOR="2")
    program = subprocess.Popen([PROGRAM], env=env)
    try:
        app = wait_for(lambda: next((a for a in children(desktop)
                                     if a is not None and a.name == "duosplit" and a.childCount), None))
        if not check(app is not None, "the program never showed on the bus"):
            return
        window = wait_for(lambda: next((w for w in children(app) if w.name == "Duosplit"), None))
        time.sleep(1)  # the window fits itself once it is shown
        framed = wait_for(lambda: framed_place("Duosplit"), 5)
        check(framed is not None and framed[3] > 700, "no framed window at 200 %%: %r" % (framed,))
        check(framed is not None and inside(framed, (0, 0) + SCREEN),
              "the framed window at %r is not on the %r screen" % (framed, SCREEN))
        box = extents(window)
        check(box[2] == 518, "window %d wide, not the designed 518" % box[2])
        controls = {c.name: extents(c) for c in children(window)
                    if c.name in ("Source Files List", "Extract Audio Channels To Files", "Exit")}
        check(len(controls) == 3, "controls found: %r" % sorted(controls))
        for name, place in controls.items():
            check(inside(place, box), "%s at %r lies outside the window %r" % (name, place, box))
        names = sorted(controls)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                check(not overlap(controls[a], controls[b]), "%s overlaps %s" % (a, b))
    finally:
        program.kill()
        program.wait()


main()
for failure in FAILURES:
    print("FAILED:", failure)
sys.exit(1 if FAILURES else 0)
