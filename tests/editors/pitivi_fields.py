"""Pitivi's panel of Veilwash Fade, as a user meets it, with veilwash's
Pitivi plug-in turned on: the running Pitivi's clip selected on the
timeline, its effects opened, their fields read through the accessibility
tree (as a screen reader reads them) and typed into with the keyboard
(xdotool). Prints one line per check and exits 1 if any fails.

The project open in Pitivi is tests/editors/projects/pitivi-fades.xges: a
fade-in whose start was typed as the timecode 00:01.000 and duration as
0.4, and a fade-out counted from the clip's end, 0.44 s long. Here the
fade-in's duration is typed as "abc" (refused: the field keeps the text and
the stored time, and shows that time again when left), then as the
timecode 0:00:01.000, read back as 1.00 seconds, and the project is saved.
Then the clip is split at 1.2 s: the left piece must keep only the fade
counted from the start, the right one only the fade counted from the end;
one undo must give back the clip with both.

Usage: pitivi_fields.py PROJECT (the file Pitivi has open)
"""
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

import pyatspi

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def nodes(accessible, depth=0):
    """Every accessible object below `accessible`, depth first."""
    if depth > 60:
        return
    yield accessible
    try:
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # an object gone while it was read
        return
    for child in children:
        if child is not None:
            yield from nodes(child, depth + 1)


def pitivi():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "pitivi":
            return application
    return None


def find(role, name=None, within=None):
    found = []
    for node in nodes(within or pitivi()):
        try:
            if node.getRoleName() == role and (name is None or node.name == name):
                found.append(node)
        except Exception:
            pass
    return found


def wait_for(what, seconds=60):
    for _ in range(seconds * 2):
        try:
            result = what()
        except Exception:
            result = None
        if result:
            return result
        time.sleep(0.5)
    return None


def text_of(node):
    return node.queryText().getText(0, -1)


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)
    time.sleep(0.4)


def click(x, y):
    xdotool("mousemove", str(x), str(y))
    xdotool("click", "1")


def type_into(field, text):
    click(*centre(field))
    # Without a window manager the first click may only give the window
    # the keyboard; the field then asks for it too.
    field.queryComponent().grabFocus()
    time.sleep(0.3)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "40", text)
    xdotool("key", "Return")
    time.sleep(0.5)


def fields(effect_panel):
    """The effect's fields by their labels: Pitivi puts each label after
    the widget it names."""
    children = [effect_panel.getChildAtIndex(i) for i in range(effect_panel.childCount)]
    out = {}
    for before, label in zip(children, children[1:]):
        if label.getRoleName() != "label":
            continue
        for node in nodes(before):
            role = node.getRoleName()
            if role == "text":
                out[label.name] = node
            elif role == "combo box":
                out[label.name] = node
    return out


def effect_panels():
    """The panels of the clip's Veilwash Fade effects, opened."""
    toggles = find("toggle button", "Veilwash Fade")
    panels = []
    for toggle in toggles:
        if not toggle.getState().contains(pyatspi.STATE_CHECKED):
            toggle.queryAction().doAction(0)
            time.sleep(1)
        # The toggle's row, then the revealer that holds the panel.
        row = toggle.parent.parent.parent
        candidates = [n for n in nodes(row) if n.getRoleName() == "panel" and fields(n)]
        if candidates:
            panels.append(candidates[0])
    return panels if len(panels) == len(toggles) else None


def main():
    if not wait_for(lambda: find("panel", "timeline canvas"), 90):
        check(False, "Pitivi shows its timeline")
        return
    # Fit the timeline to the window, then pick the clip, which then fills
    # most of the layer's row.
    find("push button", "Zoom")[0].queryAction().doAction(0)
    time.sleep(1)
    canvas = find("panel", "timeline canvas")[0]
    layer = find("text", None, canvas)
    layer_row = [n for n in layer if text_of(n) == "Layer 0"][0]
    box = canvas.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    _, row_y = centre(layer_row)
    click(box.x + box.width * 3 // 4, row_y)
    panels = wait_for(lambda: len(find("toggle button", "Veilwash Fade")) == 2 and effect_panels())
    check(bool(panels), "the clip shows its two Veilwash Fade effects")
    if not panels:
        return
    fade_in, fade_out = [fields(panel) for panel in panels]
    labels = set(fade_in) | set(fade_out)
    check("Threads" not in labels, "no Threads field (fields: %s)" % ", ".join(sorted(labels)))
    read = {
        "fade-in Offset": text_of(fade_in["Offset"]),
        "fade-in Duration": text_of(fade_in["Duration"]),
        "fade-out Duration": text_of(fade_out["Duration"]),
        "fade-out Counted from": fade_out["Counted from"].name,
    }
    want = {
        "fade-in Offset": "1.00",
        "fade-in Duration": "0.40",
        "fade-out Duration": "0.44",
        "fade-out Counted from": "The clip's end",
    }
    for key, value in want.items():
        check(read[key] == value, "%s reads %r (want %r)" % (key, read[key], value))

    duration = fade_in["Duration"]
    type_into(duration, "abc")
    check(text_of(duration) == "abc", "abc refused and left to correct, not replaced")
    xdotool("key", "Tab")
    time.sleep(0.5)
    check(text_of(duration) == "0.40",
          "leaving the refused field shows the stored 0.40 again: %r" % text_of(duration))
    type_into(duration, "0:00:01.000")
    check(text_of(duration) == "1.00", "0:00:01.000 reads back as %r" % text_of(duration))
    find("push button", "Save")[0].queryAction().doAction(0)
    time.sleep(2)

    # The playhead to 1.2 s through the viewer's own time field, then the
    # timeline's Split, with the clip still selected.
    timecode = [n for n in nodes(pitivi()) if n.name == "timecode_entry"][0]
    type_into([n for n in nodes(timecode) if n.getRoleName() == "text"][0], "00:01.200")
    find("push button", "Split")[0].queryAction().doAction(0)
    time.sleep(1)
    find("push button", "Save")[0].queryAction().doAction(0)
    time.sleep(2)
    check(saved_anchors() == [[0], [1]],
          "after the split the left piece keeps the fade counted from the start, the right one "
          "the fade counted from the end (anchors by piece: %s)" % saved_anchors())
    # One undo: the clip whole again, with both fades.
    find("push button", "Undo")[0].queryAction().doAction(0)
    time.sleep(1)
    find("push button", "Save")[0].queryAction().doAction(0)
    time.sleep(2)
    check(saved_anchors() == [[0, 1]], "one undo gives back the clip with both fades: %s"
          % saved_anchors())


def saved_anchors():
    """The anchors of each clip's veilwash fades in the saved project, the
    clips in timeline order."""
    pieces = []
    for clip in ElementTree.parse(sys.argv[1]).iter("clip"):
        anchors = [re.search(r"VeilwashFade::anchor=\(int\)(\d)", e.get("children-properties"))
                   for e in clip.iter("effect")]
        pieces.append((int(clip.get("start")), sorted(int(a.group(1)) for a in anchors if a)))
    return [anchors for _, anchors in sorted(pieces)]



if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
