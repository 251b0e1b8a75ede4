"""Pitivi's own render of tests/editors/projects/pitivi-fades.xges, through
its Render dialog as a user sets it (read and driven through the
accessibility tree): Matroska, JPEG images at the highest quality, into
OUTPUT. Pitivi 2022.06 on Debian 12 offers no lossless video encoder
(VP8, VP9, AV1, Theora, JPEG), so the frames are checked for where the fade
is: black where the module's factor is 0, on the gap before the clip, the
clip's first 25 frames before the fade-in begins and its last frame, where
the fade-out counted from the clip's end reaches black, and not black on
every frame between. ges_project_test.cpp renders the same project
through ges-launch-1.0, frame for frame.

Usage: pitivi_render.py OUTPUT
"""
import subprocess
import sys
import time

import pyatspi

from pitivi_fields import check, failures, find, nodes, wait_for  # noqa: E402

GAP = 10  # frames before the clip on the timeline
CLIP = 40  # the clip's frames


def factor(k):
    """The fades' factor on timeline frame k, in frames of 40 ms: the
    fade-in from 1 s (25) for 0.4 s (10), then the fade-out counted from the
    end, 0.44 s (11) long."""
    t = k - GAP
    fade_in = min(max(t - 25, 0), 10) / 10
    fade_out = 1 - min(max(t - (CLIP - 1 - 11), 0), 11) / 11
    return fade_in * fade_out


def choose(dialog, current_names, wanted):
    combo = [c for c in find("combo box", None, dialog) if c.name in current_names][0]
    if combo.name != wanted:
        item = [n for n in nodes(combo) if n.getRoleName() == "menu item" and n.name == wanted][0]
        item.queryAction().doAction(0)
        time.sleep(1)


def render(output):
    header = wait_for(lambda: find("push button", "Render"), 90)
    if not header:
        check(False, "Pitivi shows its Render button")
        return False
    header[0].queryAction().doAction(0)
    dialog = wait_for(lambda: find("dialog", "Render"))[0]
    advanced = find("toggle button", "Advanced", dialog)[0]
    if not advanced.getState().contains(pyatspi.STATE_CHECKED):
        advanced.queryAction().doAction(0)
        time.sleep(1)
    choose(dialog, ("MP4", "Matroska", "Ogg", "QuickTime", "WebM"), "Matroska")
    choose(dialog, ("JPEG image", "On2 VP8", "Theora", "AV1", "On2 VP9"), "JPEG image")
    quality = find("slider", None, dialog)[0].queryValue()
    quality.currentValue = quality.maximumValue
    path = [t for t in find("text", None, dialog)
            if t.queryText().getText(0, -1).startswith("/")][0]
    path.queryEditableText().setTextContents(output)
    [b for b in find("push button", "Render", dialog)][0].queryAction().doAction(0)
    done = wait_for(lambda: find("dialog", "Render complete"), 120)
    check(bool(done), "Pitivi's render completes")
    return bool(done)


def main():
    output = sys.argv[1]
    if not render(output):
        return
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v",
                            "-show_entries", "stream=width,height", "-of", "csv=p=0", output],
                           check=True, capture_output=True, text=True).stdout
    width, height = (int(v) for v in probe.strip().split(","))
    luma = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", output,
                           "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          check=True, capture_output=True).stdout
    size = width * height
    frames = [luma[k * size:(k + 1) * size] for k in range(len(luma) // size)]
    check(len(frames) == GAP + CLIP, "Pitivi rendered %d frames (want %d)"
          % (len(frames), GAP + CLIP))
    means = [sum(f) / size for f in frames]
    black = means[0]
    wrong = []
    for k, mean in enumerate(means[:GAP + CLIP]):
        if factor(k) == 0.0 and abs(mean - black) > 0.5:
            wrong.append("frame %d not black (%.2f, black %.2f)" % (k, mean, black))
        elif factor(k) > 0.0 and mean - black < 2.0:
            wrong.append("frame %d black at factor %.3f (%.2f)" % (k, factor(k), mean))
    check(not wrong, "black exactly where the fades are 0, the clip's last frame too: %s"
          % ("; ".join(wrong) or "so"))



if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
