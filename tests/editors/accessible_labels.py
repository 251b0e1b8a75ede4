"""Prints the name of every accessible object of the running applications
named APP (through AT-SPI, as a screen reader sees them), one a line.

Usage: accessible_labels.py APP
"""
import sys

import pyatspi


def walk(accessible, depth, out):
    # GTK's trees are shallow; the bound keeps a cyclic tree finite.
    if depth > 60:
        return
    try:
        if accessible.name:
            out.append(accessible.name)
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # an object gone while it was read
        return
    for child in children:
        if child is not None:
            walk(child, depth + 1, out)


def main():
    names = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == sys.argv[1]:
            walk(application, 0, names)
    print("\n".join(names))


main()
