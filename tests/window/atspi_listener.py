#!/usr/bin/python3
"""What the accessibility bus (AT-SPI) tells a screen reader of the program.

`events`: reads the trees once, as a screen reader does when it starts, prints
{"ready": true}, then one JSON line per object event (type, the text it carries,
the role and live attributes of its source) until it is ended.
`names ROLE`: prints the names (or, unnamed, the texts) of the objects of that role (for example
"article") in the program's tree as one JSON list, and ends.

Run with Debian's python3, which has GObject introspection and Atspi.
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Every object event: what a screen reader speaks from is among them.
EVENTS = ["object:"]
LIVE_ATTRIBUTES = ("container-live", "live", "container-atomic", "container-relevant")
# A page's tree is deep but not wide; the walk stops at these bounds.
MAX_DEPTH = 60
MAX_NODES = 20000


def attributes_of(accessible):
    try:
        return accessible.get_attributes() or {}
    except GLib.Error:
        return {}


def text_of(accessible):
    try:
        return Atspi.Text.get_text(accessible, 0, -1) or ""
    except (GLib.Error, TypeError):
        return ""


def name_of(accessible):
    try:
        return accessible.get_name() or ""
    except GLib.Error:
        return ""


def said(event):
    """The text the event carries: inserted text, an announcement, or the added child's."""
    data = event.any_data
    if isinstance(data, str):
        return data
    if isinstance(data, Atspi.Accessible):
        return name_of(data) or text_of(data)
    return ""


def record(event):
    attributes = attributes_of(event.source)
    line = {
        "type": event.type,
        "text": said(event),
        "source_role": event.source.get_role_name() if event.source else "",
        "live": {key: attributes[key] for key in LIVE_ATTRIBUTES if key in attributes},
    }
    print(json.dumps(line, ensure_ascii=False), flush=True)


def walk(visit):
    """Visits every object of the programs' trees, within the bounds."""
    seen = 0
    desktop = Atspi.get_desktop(0)
    stack = [(desktop.get_child_at_index(i), 0) for i in range(desktop.get_child_count())]
    while stack and seen < MAX_NODES:
        node, depth = stack.pop()
        if node is None:
            continue
        seen += 1
        try:
            visit(node)
            if depth < MAX_DEPTH:
                count = node.get_child_count()
                stack.extend((node.get_child_at_index(i), depth + 1) for i in range(count))
        except GLib.Error:
            continue


def listen():
    listener = Atspi.EventListener.new(record)
    for name in EVENTS:
        listener.register(name)
    # A screen reader reads the tree as it starts; WebKit tells of changes only
    # in the parts of its tree that were read.
    walk(lambda node: None)
    print(json.dumps({"ready": True}), flush=True)
    Atspi.event_main()


def names(role):
    found = []

    def visit(node):
        if node.get_role_name() == role:
            found.append(name_of(node) or text_of(node))

    walk(visit)
    print(json.dumps(found, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "events":
        listen()
    elif len(sys.argv) == 3 and sys.argv[1] == "names":
        names(sys.argv[2])
    else:
        sys.exit("usage: atspi_listener.py events | names ROLE")
