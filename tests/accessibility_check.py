"""A screen reader's view of the tour: runs `keldialogs tour --hold` on the Qt platform and, each
time a window first shows, reads the application's windows through AT-SPI. Fails when a window
is not a dialog or frame or has no name, when a control that takes the focus has no role or no
name, when a password field shows its text or is not a password field, or when the editor's text
interface does not give the line under the caret.

Usage: accessibility_check.py KELDIALOGS SHOTS_DIR SAMPLE_TEXT_FILE
Run inside a session bus (dbus-run-session) on an X display."""
import os
import select
import subprocess
import sys
import time

import pyatspi

keldialogs, shots, sample = sys.argv[1:4]
failures = []
checked = {"windows": 0, "controls": 0, "passwords": 0, "editors": 0}
NAMELESS_ROLES = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL}
WINDOW_ROLES = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME}


def fail(where, what):
    failures.append(f"{where}: {what}")
    print(f"FAIL {where}: {what}", flush=True)


def find_app(pid, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def check_editor(where, node, states):
    text = node.queryText()
    caret = text.caretOffset
    whole = text.getText(0, -1)
    start = whole.rfind("\n", 0, caret) + 1
    end = whole.find("\n", caret)
    expected = whole[start:] if end < 0 else whole[start:end]
    line, _, _ = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
    line = line.rstrip("\r\n")
    if line != expected:
        fail(where, f"the editor gives {line!r} as the line under the caret at {caret}, not {expected!r}")
    if whole and not line and caret < len(whole) and whole[caret] != "\n":
        fail(where, "the editor gives no line under the caret")
    if node.name == "Tour notes" or where.startswith("Tour notes"):
        with open(sample, encoding="utf-8") as f:
            first = f.readline().rstrip("\n")
        if caret == 0 and line != first:
            fail(where, f"the editor's first line is {line!r}, the file's {first!r}")
    checked["editors"] += 1


def check(app):
    windows = [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
               if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]
    if not windows:
        fail("application", "no window shows")
    for window in windows:
        where = window.name or "(a window without a name)"
        checked["windows"] += 1
        if window.getRole() not in WINDOW_ROLES:
            fail(where, f"the window's role is {window.getRoleName()!r}, not a dialog or frame")
        if not window.name:
            fail(where, "the window has no name")
        for node in walk(window):
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                continue
            role = node.getRole()
            here = f"{where} / {node.getRoleName()} {node.name!r}"
            if states.contains(pyatspi.STATE_FOCUSABLE) and node is not window:
                checked["controls"] += 1
                if role in NAMELESS_ROLES:
                    fail(here, "a control that takes the focus has no role")
                if not node.name:
                    fail(here, "a control that takes the focus has no name")
            if role == pyatspi.ROLE_PASSWORD_TEXT:
                checked["passwords"] += 1
                shown = node.queryText().getText(0, -1)
                if any(c.isalnum() for c in shown):
                    fail(here, f"the password field shows its text ({len(shown)} characters)")
            elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and "password" in (node.name or "").lower():
                fail(here, "a password is entered in a field that is not a password field")
            if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and states.contains(pyatspi.STATE_MULTI_LINE) \
                    and states.contains(pyatspi.STATE_FOCUSED):
                check_editor(here, node, states)


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", KEL_SILENT="1", LANG="C", LC_ALL="C")
    env.pop("QT_QPA_PLATFORM", None)
    pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before the program looks for it
    tour = subprocess.Popen([keldialogs, "tour", "--platform", "qt", "--hold", "--shots", shots],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, bufsize=0)
    app = None
    holds = 0
    transcript = []
    pending = b""
    deadline = time.time() + 240
    done = False
    while not done:
        # Read from the pipe itself: a buffered reader would hold lines that select() cannot see.
        ready, _, _ = select.select([tour.stdout], [], [], max(deadline - time.time(), 0))
        if not ready:
            fail("tour", "no progress for too long")
            tour.kill()
            break
        chunk = os.read(tour.stdout.fileno(), 65536)
        if not chunk:
            break
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            transcript.append(line + "\n")
            if line.strip() != "hold":
                continue
            holds += 1
            app = app or find_app(tour.pid)
            if app is None:
                fail("tour", "the program never appeared to screen readers")
                tour.kill()
                done = True
                break
            check(app)
            tour.stdin.write(b"\n")
            tour.stdin.flush()
    status = tour.wait()
    if status != 0:
        fail("tour", f"exit status {status}")
        sys.stdout.write("".join(transcript[-40:]))
    print(f"{holds} window(s) held; checked {checked['windows']} window(s), {checked['controls']} control(s), "
          f"{checked['passwords']} password field(s), {checked['editors']} editor(s)")
    if holds == 0 or checked["passwords"] == 0 or checked["editors"] == 0:
        fail("tour", "the tour showed no window, no password field or no editor to check")
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    return 0


sys.exit(main())
