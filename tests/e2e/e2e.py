"""Drives the running calculator from outside: xdotool for input, AT-SPI
(what screen readers use) for reading, the window manager for closing."""
import os
import subprocess
import sys
import time
import unittest

import pyatspi

EXE = sys.argv[1]
ARTIFACTS = sys.argv[2]
DESKTOP_ENTRY = sys.argv[3]
TITLE = "RF Link Budget Calculator"


def window_texts():
    """The window's texts by control, as the window tests read them."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                        "window_texts.tsv")
    rows = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            cells = line.rstrip("\n").split("\t")
            if not line.startswith("#") and len(cells) == 5:
                control, start_up, english, chinese, field = cells
                rows[control] = {"start_up": start_up, "english": english,
                                 "chinese": chinese, "field": field}
    return rows


TEXTS = window_texts()
# The fields in field order, by their accessible names (their captions).
FIELDS = [row["start_up"] for row in sorted(
    (r for r in TEXTS.values() if r["field"] != "-"), key=lambda r: r["field"])]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def search_window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                           capture_output=True, text=True)
    return found.stdout.split()


def wait_for(predicate, timeout=15.0, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class Calculator:
    """One run of the program."""

    def __init__(self):
        self.process = subprocess.Popen([EXE], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = wait_for(search_window, what="the window")[0]
        wait_for(lambda: self.frame_extents() is not None, what="the frame")
        run("xdotool", "windowactivate", "--sync", self.window)
        wait_for(lambda: run("xdotool", "getactivewindow").strip() == self.window,
                 what="the window to be active")
        time.sleep(0.5)  # let the window settle at its outer size

    def frame_extents(self):
        out = run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS")
        if "=" not in out:
            return None
        return [int(v) for v in out.split("=")[1].split(",")]

    def client_origin(self):
        info = run("xwininfo", "-id", self.window)
        x = int(info.split("Absolute upper-left X:")[1].split()[0])
        y = int(info.split("Absolute upper-left Y:")[1].split()[0])
        return x, y

    def client_size(self):
        info = run("xwininfo", "-id", self.window)
        return (int(info.split("Width:")[1].split()[0]),
                int(info.split("Height:")[1].split()[0]))

    def click(self, node, across=0.5, button=1):
        """Clicks a control where it is on the screen: `across` of the way
        from its left edge, half way down."""
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        run("xdotool", "mousemove", "--sync", str(int(box.x + box.width * across)),
            str(int(box.y + box.height / 2)), "click", str(button))

    def type_into(self, name, text):
        """Clicks into a field, empties it and types the text."""
        self.click(field(name), across=0.2)
        time.sleep(0.1)
        run("xdotool", "key", "End")
        run("xdotool", "key", "--delay", "10", *(["BackSpace"] * 12))
        if text:
            run("xdotool", "type", "--delay", "30", "--", text)
        time.sleep(0.1)

    def wait_exit(self, timeout=10):
        return self.process.wait(timeout=timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def accessible_app():
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name in ("linkbudget", TITLE):
                return app
        return None
    return wait_for(find, what="the application on the accessibility bus")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_accessible(predicate):
    return wait_for(lambda: next((n for n in walk(accessible_app()) if predicate(n)), None),
                    what="an accessible object")


def text_of(node):
    if node.getRole() == pyatspi.ROLE_TEXT or node.getRole() == pyatspi.ROLE_ENTRY:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    return node.name


def result(description):
    return find_accessible(lambda n: n.description == description).name


def field(name):
    return find_accessible(lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                           and n.name == name)


def button(name):
    return find_accessible(lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                           and n.name == name)


class EndToEnd(unittest.TestCase):
    def setUp(self):
        self.app = Calculator()

    def tearDown(self):
        self.app.kill()

    def test_window_appears_with_caption_icon_and_geometry(self):
        left, right, top, bottom = self.app.frame_extents()
        x, y = self.app.client_origin()
        w, h = self.app.client_size()
        self.assertEqual((x - left, y - top), (303, 86))
        self.assertEqual((w + left + right, h + top + bottom), (690, 426))
        self.assertIn(TITLE, run("xprop", "-id", self.app.window, "_NET_WM_NAME"))
        icon = run("xprop", "-id", self.app.window, "_NET_WM_ICON")
        self.assertIn("Icon (34 x 37)", icon)
        run("import", "-window", self.app.window,
            os.path.join(ARTIFACTS, "window.png"))

    def test_window_class_is_the_menu_entrys(self):
        # A dock shows the entry's name and icon for a window whose class
        # is the entry's StartupWMClass.
        with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
            keys = dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)
        self.assertEqual(keys["StartupNotify"], "true")
        out = run("xprop", "-id", self.app.window, "WM_CLASS")
        instance, window_class = [part.strip().strip('"')
                                  for part in out.split("=", 1)[1].split(",")]
        self.assertEqual(window_class, keys["StartupWMClass"])

    def test_typed_figures_and_calculate_give_the_results(self):
        for name, text in zip(FIELDS, ["20", "-100", "2400", "-20", "0", "0"]):
            self.app.type_into(name, text)
        self.assertEqual(text_of(field(FIELDS[0])), "20")
        # The hint now covers the left of the button, as it does for a user.
        self.app.click(button("计算"), across=0.85)
        wait_for(lambda: result("free-space distance") == "9949", what="9949")
        self.assertEqual(result("estimated actual distance"), "995")
        run("import", "-window", self.app.window,
            os.path.join(ARTIFACTS, "results.png"))

    def test_field_discards_what_cannot_belong_to_a_number(self):
        self.app.type_into(FIELDS[2], "a-1.5e,+3")
        self.assertEqual(text_of(field(FIELDS[2])), "-1.53")

    def test_invisible_characters_are_discarded(self):
        self.app.type_into(FIELDS[2], "1\u200b2\u202e3\U0001F600")
        self.assertEqual(text_of(field(FIELDS[2])), "123")

    def test_ctrl_v_pastes_nothing(self):
        # xclip serves one paste request, then leaves by itself.
        subprocess.Popen(["xclip", "-loops", "1", "-display", os.environ["DISPLAY"],
                          "-selection", "clipboard"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         text=True).communicate("777")
        self.app.type_into(FIELDS[0], "12")
        run("xdotool", "key", "ctrl+v")
        time.sleep(0.3)
        self.assertEqual(text_of(field(FIELDS[0])), "12")

    def test_language_button_switches_captions_and_field_names(self):
        self.app.click(button("Chineses/English"))
        wait_for(lambda: any(n.name == TEXTS["Button1"]["english"] for n in walk(accessible_app())),
                 what="the English Calculate button")
        tx_power = TEXTS["Label1"]["english"]
        self.app.type_into(tx_power, "5")
        self.assertEqual(text_of(field(tx_power)), "5")
        self.app.click(button("Chineses/English"))
        self.assertEqual(text_of(field(FIELDS[0])), "5")
        wait_for(lambda: any(n.name == TEXTS["Label3"]["chinese"] for n in walk(accessible_app())),
                 what="the Chinese column")

    def test_exit_button_ends_with_code_0(self):
        self.app.click(button("退出"))
        self.assertEqual(self.app.wait_exit(), 0)

    def test_enter_right_after_start_presses_exit(self):
        run("xdotool", "key", "Return")
        self.assertEqual(self.app.wait_exit(), 0)

    def test_window_manager_close_ends_with_code_0(self):
        run("wmctrl", "-c", TITLE)
        self.assertEqual(self.app.wait_exit(), 0)

    def test_alt_f4_ends_with_code_0(self):
        run("xdotool", "key", "alt+F4")
        self.assertEqual(self.app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
