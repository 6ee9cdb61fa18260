#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A pupil with a screen reader plays: the game's window read through AT-SPI, as Orca reads it.

Run inside an X session with a session bus (screen_reader_game.sh sees to both). Starts a window
manager (which gives a window the keyboard back when a message box over it closes), the
accessibility bus and the game on stage files of its own, finds the controls by role and name,
presses them through the accessibility action interface, and listens to what is announced.
Exits 77 (skipped) when AT-SPI's Python client is missing."""

import os
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    print(f"skipped: no AT-SPI client for Python ({error}); install python3-pyatspi")
    sys.exit(77)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PROGRAM = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


# ---- the question files: five, six and four records; the right answer of question k is "верно k"


def stage_bytes(stage, count):
    lines = []
    for i in range(1, count + 1):
        key = f"{stage}.{i}"
        lines += [f"Вопрос {key}?", f"верно {key}", f"неверно {key} а", f"неверно {key} б",
                  f"неверно {key} в", "", "подсказка", ""]
    return "".join(line + "\r\n" for line in lines).encode("cp1251")


# ---- AT-SPI


heard = []  # names of notifications as they appeared


def on_showing(event):
    if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
        heard.append(event.source.name)


def pump(seconds):
    """Lets AT-SPI's events arrive for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(find, what, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # a window went or came while it was being read
            found = None
        if found:
            return found
        pump(0.1)
    raise AssertionError("not found: " + what)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find_all(app, role, test=lambda name: True):
    return [node for node in walk(app) if node.getRole() == role and showing(node) and test(node.name or "")]


def the_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "bravikon":
            return app


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"«{node.name}» can be pressed ({names})")
    action.doAction(names.index("Press"))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def alert_saying(app, part):
    for alert in find_all(app, pyatspi.ROLE_ALERT):
        texts = [node.name for node in walk(alert) if node.getRole() == pyatspi.ROLE_LABEL]
        if any(part in text for text in texts):
            return alert


def press_ok(alert):
    press(wait_for(lambda: find_all(alert, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "OK")[0], "OK"))


def answers(app):
    found = find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda name: name.startswith("Ответ ") and ": " in name)
    return found if len(found) == 4 else None


def key(keysym):
    """A key pressed on the keyboard, as the X server gets it."""
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pump(0.2)


def play(app):
    # The pupil presses Tab: the keyboard reaches «Игра», then Enter starts the game.
    start = wait_for(lambda: find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "Игра")[0], "«Игра»")
    key(0xFF09)  # Tab
    wait_for(lambda: start.getState().contains(pyatspi.STATE_FOCUSED), "the focus on «Игра»")
    key(0xFF0D)  # Return

    # Question 1: announced, its text readable, four answers by place and text.
    bars = wait_for(lambda: answers(app), "four answers")
    places = sorted(bar.name.split(":")[0] for bar in bars)
    check(places == ["Ответ 1", "Ответ 2", "Ответ 3", "Ответ 4"], f"answers by place: {places}")
    question = wait_for(lambda: find_all(app, pyatspi.ROLE_TEXT, lambda n: n == "Вопрос 1 из 15")[0],
                        "the question")
    asked = text_of(question)
    check(asked.startswith("Вопрос 1.") and asked.endswith("?"), f"question text: {asked!r}")
    number = asked[len("Вопрос "):-1]
    pump(0.5)
    check(f"Вопрос 1 из 15. {asked}" in heard, f"question 1 announced: {heard}")

    # The right answer chosen through the action interface: the grade is told in an alert.
    right = [bar for bar in bars if bar.name.endswith(": верно " + number)]
    check(len(right) == 1, f"one right answer among {[bar.name for bar in bars]}")
    press(right[0])
    alert = wait_for(lambda: alert_saying(app, "осенку"), "the right answer's alert")
    told = [node.name for node in walk(alert) if "осенку" in (node.name or "")]
    check(any(text.endswith("осенку -> 1-") for text in told), f"grade 1- told: {told}")
    press_ok(alert)
    wait_for(lambda: find_all(app, pyatspi.ROLE_LIST, lambda n: n == "Текущая оценка: 1-"), "current grade 1-")
    wait_for(lambda: any(text.startswith("Вопрос 2 из 15. ") for text in heard), "question 2 announced")

    # Fifty-fifty through the reader: its name says it is used, and what is left is said.
    press(find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "50:50")[0])
    wait_for(lambda: find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "50:50, использована"),
             "50:50 used")
    wait_for(lambda: any(text.startswith("Остались ответы ") for text in heard), "what 50:50 left")

    # A wrong answer: the alert, then the ending, with the focus on «ДА».
    wrong = [bar for bar in find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: ": неверно " in n)]
    check(len(wrong) == 1, f"one wrong answer left: {[bar.name for bar in wrong]}")
    press(wrong[0])
    press_ok(wait_for(lambda: alert_saying(app, "Наверное в школе этому не учат!!!"), "the wrong answer's alert"))
    wait_for(lambda: "Вы заработали оценку - 1-. Хотите начать снова?" in heard, "the ending announced")
    yes = wait_for(lambda: find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "ДА")[0], "«ДА»")
    wait_for(lambda: yes.getState().contains(pyatspi.STATE_FOCUSED), "the focus on «ДА»")
    press(find_all(app, pyatspi.ROLE_PUSH_BUTTON, lambda n: n == "НЕТ")[0])


def main():
    folder = tempfile.mkdtemp(prefix="bravikon-screen-reader-")
    for stage, count in ((1, 5), (2, 6), (3, 4)):
        with open(os.path.join(folder, f"Вопросы{stage}.txt"), "wb") as f:
            f.write(stage_bytes(stage, count))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL)
    game = None
    try:
        time.sleep(0.5)
        pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
        game = subprocess.Popen([PROGRAM], cwd=folder, env=env)
        play(wait_for(the_app, "the game on the accessibility bus", 20))
        # «НЕТ» ends the program.
        try:
            check(game.wait(10) == 0, "the game ended by «НЕТ»")
        except subprocess.TimeoutExpired:
            check(False, "the game ended by «НЕТ»")
    except AssertionError as error:
        failures.append(str(error))
        print("FAIL:", error)
    finally:
        if game and game.poll() is None:
            game.kill()
        for helper in (bus, manager):
            helper.terminate()
            helper.wait()
    print("heard:", heard)
    if failures:
        sys.exit(1)
    print("passed")


main()
