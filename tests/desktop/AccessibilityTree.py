#!/usr/bin/python3
"""The desktop program as a screen reader sees it over AT-SPI.

    AccessibilityTree.py PROGRAM

On an X server and session bus of its own (XSession), starts the program with three WAV
files; reads its tree, drives it with real keys, reads the Channels view's meters, runs an
extraction and reads the progress window. Exits 0 when everything is as it must be, 1 with
the reasons.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

import XSession

PROGRAM = sys.argv[-1]
FAILURES = []


if "--on-bus" not in sys.argv:
    sys.exit(XSession.rerun_on_own_display(__file__, [PROGRAM], "1280x1024x24"))

try:
    import pyatspi  # noqa: E402  (needs the bus above)
except ImportError:
    print("pyatspi is missing: install python3-pyatspi (scripts/setup does)")
    sys.exit(1)


def check(condition, what):
    if not condition:
        FAILURES.append(what)
    return condition


def wait_for(find, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes under us while the program works
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def descendants(acc, depth=0):
    for child in children(acc):
        yield child
        if depth < 3 and child.getRole() != pyatspi.ROLE_TABLE:
            yield from descendants(child, depth + 1)


def find_role(acc, role, name=None):
    for child in descendants(acc):
        if child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def write_wav(path, channels, frames):
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(bytes(2 * channels * frames))


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


# Three 16-bit tracks named in an iXML chunk: a square wave at half of full scale, silence,
# and the first track again.
TAKE_TRACKS = ("Boom", "Lav", "Boom copy")


def write_take(path, frames):
    square = [16384 if (i // 4) % 2 else -16384 for i in range(frames)]
    data = b"".join(struct.pack("<hhh", s, 0, s) for s in square)
    tracks = "".join("<TRACK><CHANNEL_INDEX>%d</CHANNEL_INDEX><INTERLEAVE_INDEX>%d</INTERLEAVE_INDEX>"
                     "<NAME>%s</NAME></TRACK>" % (k + 1, k + 1, name) for k, name in enumerate(TAKE_TRACKS))
    ixml = ("<?xml version=\"1.0\"?><BWFXML><TRACK_LIST><TRACK_COUNT>3</TRACK_COUNT>%s"
            "</TRACK_LIST></BWFXML>" % tracks).encode()
    body = (b"WAVE" + chunk(b"fmt ", struct.pack("<HHIIHH", 1, 3, 8000, 8000 * 6, 6, 16))
            + chunk(b"iXML", ixml) + chunk(b"data", data))
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)


ALT_KEYCODE = 64  # Alt_L in the X server's default keymap
CONTROL_KEYCODE = 37  # Control_L


def press(keysym, alt=False, control=False):
    registry = pyatspi.Registry
    held = ([ALT_KEYCODE] if alt else []) + ([CONTROL_KEYCODE] if control else [])
    for keycode in held:
        registry.generateKeyboardEvent(keycode, None, pyatspi.KEY_PRESS)
    registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    for keycode in reversed(held):
        registry.generateKeyboardEvent(keycode, None, pyatspi.KEY_RELEASE)
    time.sleep(0.3)


def focused_cell(table):
    for row in range(table.queryTable().nRows):
        for column in range(table.queryTable().nColumns):
            cell = table.queryTable().getAccessibleAt(row, column)
            if cell.getState().contains(pyatspi.STATE_FOCUSED):
                return row, column
    return None


def check_main_window(window, files):
    for child in descendants(window):
        check(child.name.strip() != "", "a control without a name: %s" % child.getRoleName())
    edit = find_role(window, pyatspi.ROLE_TEXT, "Destination Folder")
    check(edit is not None, "no edit box named 'Destination Folder'")
    check(find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Choose destination folder") is not None,
          "no button named 'Choose destination folder'")
    table = find_role(window, pyatspi.ROLE_TABLE, "Source Files List")
    if not check(table is not None, "no table named 'Source Files List'"):
        return None, edit
    grid = table.queryTable()
    check(grid.nRows == len(files) and grid.nColumns == 4,
          "table of %d x %d, not %d x 4" % (grid.nRows, grid.nColumns, len(files)))
    headings = [grid.getColumnDescription(c) for c in range(grid.nColumns)]
    check(headings == ["File Folder", "Filename", "WAV Format", "Nb Bytes"], "headings %r" % headings)
    names = [grid.getAccessibleAt(r, 1).name for r in range(grid.nRows)]
    check(names == [os.path.basename(f) for f in files], "file name cells %r" % names)
    check(grid.getAccessibleAt(0, 0).name == os.path.dirname(files[0]) + "/",
          "folder cell %r" % grid.getAccessibleAt(0, 0).name)
    check(grid.getAccessibleAt(0, 2).name.startswith("16 Bits, 2 Channels, 8000 Hz"),
          "format cell %r" % grid.getAccessibleAt(0, 2).name)
    return table, edit


def check_keys_and_selection(table):
    grid = table.queryTable()
    press(0x73, alt=True)  # Alt+S: the list's label's access key
    check(wait_for(lambda: table.getState().contains(pyatspi.STATE_FOCUSED), 5),
          "Alt+S did not move the focus to the list")
    check(focused_cell(table) == (0, 0), "focused cell %r, not (0, 0)" % (focused_cell(table),))
    press(0x20)      # Space: row 0 selected, the cursor goes down
    press(0xFF53)    # Right
    check(focused_cell(table) == (1, 1), "focused cell %r, not (1, 1)" % (focused_cell(table),))
    check(grid.isRowSelected(0) and not grid.isRowSelected(1), "Space did not select row 0 alone")
    check(grid.getAccessibleAt(0, 3).getState().contains(pyatspi.STATE_SELECTED),
          "the cells of a selected row are not selected")
    check(grid.addRowSelection(2) and grid.nSelectedRows == 2 and list(grid.getSelectedRows()) == [0, 2],
          "selecting row 2 through the table: %r" % list(grid.getSelectedRows()))
    check(grid.removeRowSelection(0) and list(grid.getSelectedRows()) == [2],
          "unselecting row 0 through the table: %r" % list(grid.getSelectedRows()))


def check_channels_view(app):
    """Ctrl+K on the list's cursor row, the take: its meters read as text; Space takes the
    second channel out and Enter closes the view."""
    press(0x6B, control=True)  # Ctrl+K
    view = wait_for(lambda: next((top for top in children(app) if top.name == "Channels: b take.wav"), None), 10)
    if not check(view is not None, "Ctrl+K opened no window 'Channels: b take.wav'"):
        return
    table = find_role(view, pyatspi.ROLE_TABLE, "Channels")
    if not check(table is not None, "no table named 'Channels' in the Channels view"):
        return
    grid = table.queryTable()
    expected = ["channel 1, Boom, peak -6.0 dB, RMS -6.0 dB",
                "channel 2, Lav, peak -inf dB, RMS -inf dB, silent",
                "channel 3, Boom copy, peak -6.0 dB, RMS -6.0 dB, same as 1"]
    meters = wait_for(lambda: [grid.getAccessibleAt(r, 2).name for r in range(grid.nRows)]
                      if grid.getAccessibleAt(0, 2).name == expected[0] else None, 10)
    check(meters == expected, "meters read %r" % ([grid.getAccessibleAt(r, 2).name for r in range(grid.nRows)],))
    check(grid.getColumnDescription(0) == "Channel", "first heading %r" % grid.getColumnDescription(0))
    bar = find_role(view, pyatspi.ROLE_PROGRESS_BAR)
    check(bar is not None and bar.queryValue().currentValue == bar.queryValue().maximumValue,
          "no progress bar at its end in the Channels view")
    for child in descendants(view):
        if child.getRole() != pyatspi.ROLE_TABLE_CELL and child.getState().contains(pyatspi.STATE_SHOWING):
            check(child.name.strip() != "", "a Channels view control without a name: %s" % child.getRoleName())
    press(0xFF54)  # Down
    press(0x20)    # Space
    checked = [grid.getAccessibleAt(r, 0).getState().contains(pyatspi.STATE_CHECKED) for r in range(grid.nRows)]
    check(checked == [True, False, True], "check boxes after Down, Space: %r" % checked)
    press(0xFF0D)  # Return: OK
    check(wait_for(lambda: all(top.name != view.name for top in children(app)), 5),
          "Enter did not close the Channels view")


def check_progress_window(app, window, edit, destination):
    edit.queryEditableText().setTextContents(destination + "/")
    extract = find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Extract Audio Channels To Files")
    extract.queryAction().doAction(0)

    def progress_window():
        for top in children(app):
            bar = find_role(top, pyatspi.ROLE_PROGRESS_BAR)
            if bar is not None and bar.queryValue().currentValue >= 100.0:
                return top, bar
        return None

    found = wait_for(progress_window)
    if not check(found is not None, "no progress window with a progress bar at 100"):
        return
    top, bar = found
    value = bar.queryValue()
    check(value.minimumValue == 0.0 and value.maximumValue == 100.0, "bar range")
    check(bar.name == "Progress", "bar named %r" % bar.name)
    heading = [c.name for c in descendants(top) if c.getRole() == pyatspi.ROLE_LABEL]
    check(top.name != "" and top.name in heading, "progress window named %r" % top.name)
    for child in children(top):
        if child.getState().contains(pyatspi.STATE_SHOWING):
            check(child.name.strip() != "", "a progress window control without a name: %s" % child.getRoleName())
    close = find_role(top, pyatspi.ROLE_PUSH_BUTTON, "Close")
    if close is not None:
        close.queryAction().doAction(0)


def main():
    with tempfile.TemporaryDirectory() as folder:
        files = [os.path.join(folder, name) for name in ("a one.wav", "b take.wav", "c.wav")]
        for path in files:
            write_wav(path, 2, 800)
        write_take(files[1], 800)
        destination = os.path.join(folder, "out")
        os.mkdir(destination)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # The registry runs before the program starts, so that the program finds it to
        # announce itself to.
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
        program = subprocess.Popen([PROGRAM] + files, env=env)
        try:
            app = wait_for(lambda: next((a for a in children(desktop)
                                         if a is not None and a.name == "duosplit" and a.childCount), None))
            if not check(app is not None, "the program never showed on the bus"):
                return
            window = wait_for(lambda: find_role(app, pyatspi.ROLE_DIALOG, "Duosplit")
                              or next((w for w in children(app) if w.name == "Duosplit"), None))
            table, edit = check_main_window(window, files)
            if table is not None:
                check_keys_and_selection(table)
                check_channels_view(app)
            if edit is not None:
                check_progress_window(app, window, edit, destination)
                # The take's run wrote the channels the Channels view left chosen.
                outputs = sorted(n for n in os.listdir(destination) if n.startswith("b take"))
                check(outputs == ["b take_1.WAV", "b take_3.WAV"], "the take's outputs %r" % outputs)
        finally:
            program.kill()
            program.wait()


main()
for failure in FAILURES:
    print("FAILED:", failure)
sys.exit(1 if FAILURES else 0)
