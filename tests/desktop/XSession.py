"""An X server (Xvfb) and a session bus of a test's own, for the scripts that drive the
desktop program as a user's desktop would run it.

    if "--on-bus" not in sys.argv:
        sys.exit(XSession.rerun_on_own_display(__file__, [PROGRAM], "1280x800x24"))

runs the script again with DISPLAY set to a new server of that screen size, under
dbus-run-session, with "--on-bus" first among its arguments, and returns its status. The
bus is started under the X server, so that the AT-SPI registry it starts can send keys.
"""
import os
import shutil
import subprocess
import sys

TOOLS = (("Xvfb", "xvfb"), ("dbus-run-session", "dbus-daemon"),
         ("/usr/libexec/at-spi2-registryd", "at-spi2-core"))


def rerun_on_own_display(script, arguments, screen):
    for tool, package in TOOLS:
        if shutil.which(tool) is None:
            print("%s is missing: install %s (scripts/setup does)" % (tool, package))
            return 1
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", screen], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = numbers.readline().strip()
    if not display:
        print("Xvfb did not start")
        return 1
    try:
        env = dict(os.environ, DISPLAY=":" + display)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        return subprocess.call(["dbus-run-session", "--", sys.executable, script, "--on-bus"]
                               + arguments, env=env)
    finally:
        server.terminate()
        server.wait()
