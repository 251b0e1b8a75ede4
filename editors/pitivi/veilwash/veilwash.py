"""Pitivi's panel for the GStreamer element veilwashfade.

The element keeps its times in nanoseconds, as GStreamer and the projects
do; Pitivi would show them as raw integers. This plug-in gives them fields
that read in seconds, as Pitivi's own fades do, and that take seconds or a
timecode, refusing what is neither. It also hides the element's thread
count, which means nothing to someone editing, and the entry of the frei0r
plug-in, which is the same fade with times in the clip's source. At a split
each piece keeps the fades of its own end of the clip: the left one those
counted from the start, the right one those counted from the end, so that
a cut leaves no dip to black.
"""
import re
from gettext import gettext as _

from gi.repository import GObject
from gi.repository import Gtk
from gi.repository import Peas

from pitivi import effects
from pitivi.utils.ui import SPACING
from pitivi.utils.widgets import DynamicWidget

ELEMENT = "veilwashfade"
TIMES = ("duration", "start")
HIDDEN_PROPERTIES = ("n-threads",)
FREI0R_EFFECT = "frei0r-filter-veilwash"

SECOND = 1000000000
LARGEST = 2**64 - 1

_SECONDS = re.compile(r"^(\d*)(?:[.,](\d{0,9}))?$")
_TIMECODE = re.compile(r"^(?:(\d+):)?(\d{1,2}):(\d{1,2})(?:[.,](\d{0,9}))?$")


def parse_time(text):
    """The nanoseconds that `text` names, or None if it names no time.

    Seconds ("1", "1.5", "1,5", ".5") or a timecode as Pitivi shows times
    ("0:00:01.500", "00:01.5", "1:02:03"), to the nanosecond.
    """
    text = text.strip()
    match = _SECONDS.match(text)
    if match and (match.group(1) or match.group(2)):
        whole, fraction = match.group(1) or "0", match.group(2) or ""
        hours = minutes = 0
        seconds = int(whole)
    else:
        match = _TIMECODE.match(text)
        if not match:
            return None
        hours = int(match.group(1) or 0)
        minutes, seconds = int(match.group(2)), int(match.group(3))
        fraction = match.group(4) or ""
        if minutes > 59 or seconds > 59:
            return None
    nanos = ((hours * 60 + minutes) * 60 + seconds) * SECOND + int(fraction.ljust(9, "0"))
    return nanos if nanos <= LARGEST else None


def format_time(nanos):
    """Seconds with at least two decimals, as Pitivi's fade fields show them,
    and as many more as the nanoseconds need."""
    fraction = ("%09d" % (nanos % SECOND)).rstrip("0").ljust(2, "0")
    return "%d.%s" % (nanos // SECOND, fraction)


class FadeTimeWidget(Gtk.Box, DynamicWidget):
    """A time field in seconds: takes seconds or a timecode when the user
    presses Enter or leaves it; marks what is neither and stores nothing."""

    __gsignals__ = {"value-changed": (GObject.SignalFlags.RUN_LAST, None, ())}

    def __init__(self, default, value):
        Gtk.Box.__init__(self, orientation=Gtk.Orientation.HORIZONTAL, spacing=SPACING)
        DynamicWidget.__init__(self, default)
        self.value = value
        self.entry = Gtk.Entry(width_chars=12, xalign=1.0)
        self.entry.set_tooltip_text(
            _("Seconds, as 1.5, or a timecode, as 0:00:01.500; Enter takes it"))
        self.pack_start(self.entry, False, False, 0)
        self.pack_start(Gtk.Label(label=_("seconds")), False, False, 0)
        self.entry.set_text(format_time(value))
        self.entry.connect("changed", self._changed_cb)
        self.entry.connect("activate", self._activate_cb)
        self.entry.connect("focus-out-event", self._focus_out_cb)
        self.show_all()

    def connect_value_changed(self, callback, *args):
        return self.connect("value-changed", callback, *args)

    def get_widget_value(self):
        return self.value

    def set_widget_value(self, value):
        value = int(value)
        self._show(value)
        if value != self.value:
            self.value = value
            self.emit("value-changed")

    def _show(self, value):
        self.entry.set_text(format_time(value))
        self._mark(True)

    def _mark(self, valid):
        context = self.entry.get_style_context()
        if valid:
            self.entry.set_icon_from_icon_name(Gtk.EntryIconPosition.SECONDARY, None)
            context.remove_class("error")
        else:
            self.entry.set_icon_from_icon_name(Gtk.EntryIconPosition.SECONDARY,
                                               "dialog-warning-symbolic")
            self.entry.set_icon_tooltip_text(
                Gtk.EntryIconPosition.SECONDARY,
                _("Not a time: type seconds, as 1.5, or a timecode, as 0:00:01.500"))
            context.add_class("error")

    def _changed_cb(self, entry):
        self._mark(parse_time(entry.get_text()) is not None)

    def _activate_cb(self, entry):
        value = parse_time(entry.get_text())
        if value is None:
            self._mark(False)
            return
        self.set_widget_value(value)

    def _focus_out_cb(self, entry, event):
        value = parse_time(entry.get_text())
        if value is None:
            # Refused: the field shows again what is stored.
            self._show(self.value)
        else:
            self.set_widget_value(value)
        return False


def _is_veilwash(effect):
    description = effect.get_property("bin-description") or ""
    return description.split(" ", 1)[0] == ELEMENT


def _counted_from_end(effect):
    found, anchor = effect.get_child_property("anchor")
    return found and int(anchor) == 1


def _drop_fades(clip, from_end):
    """Removes the clip's veilwash fades counted from its end, or from its
    start."""
    for effect in clip.get_top_effects():
        if _is_veilwash(effect) and _counted_from_end(effect) == from_end:
            clip.remove(effect)


def _split_clip_added_cb(layer, clip):
    # Pitivi marks the layer while it splits a clip; the clip added is the
    # right piece, and GES has already copied the effects into it and cut
    # the left piece short. Both happen inside Pitivi's "split clip" undo
    # step, which this joins.
    if not getattr(layer, "splitting_object", False):
        return
    for left in layer.get_clips():
        if (left is not clip and left.get_asset() == clip.get_asset()
                and left.get_start() + left.get_duration() == clip.get_start()
                and left.get_inpoint() + left.get_duration() == clip.get_inpoint()):
            _drop_fades(left, from_end=True)
            _drop_fades(clip, from_end=False)
            return


class VeilwashFadeTimes(GObject.Object, Peas.Activatable):
    """Pitivi's plug-in: the fields of Veilwash Fade, and one entry for it."""

    __gtype_name__ = "VeilwashFadeTimes"
    object = GObject.Property(type=GObject.Object)

    def __init__(self):
        GObject.Object.__init__(self)
        self._manager = None
        self._handlers = []
        self._timeline_handlers = []

    def do_activate(self):
        app = self.object.app
        if FREI0R_EFFECT not in effects.HIDDEN_EFFECTS:
            effects.HIDDEN_EFFECTS.append(FREI0R_EFFECT)
        editor = app.gui.editor
        self._remove_frei0r_rows(editor)
        self._manager = editor.clipconfig.effect_expander.effects_properties_manager
        self._handlers = [
            (self._manager, self._manager.connect("create_widget", self._create_widget_cb)),
            (self._manager,
             self._manager.connect("create_property_widget", self._create_property_widget_cb)),
            (app.project_manager,
             app.project_manager.connect("new-project-loaded", self._project_loaded_cb)),
        ]
        if app.project_manager.current_project:
            self._project_loaded_cb(app.project_manager, app.project_manager.current_project)

    def do_deactivate(self):
        for emitter, handler in self._handlers + self._timeline_handlers:
            emitter.disconnect(handler)
        self._handlers = []
        self._timeline_handlers = []
        # The frei0r entry comes back when Pitivi next builds its lists.
        if FREI0R_EFFECT in effects.HIDDEN_EFFECTS:
            effects.HIDDEN_EFFECTS.remove(FREI0R_EFFECT)

    @staticmethod
    def _remove_frei0r_rows(editor):
        """The rows that Pitivi built before the plug-in was turned on: the
        Add Effect list, and the library when turned on while Pitivi runs."""
        library = editor.effectlist
        listboxes = [library.search_view, editor.clipconfig.effect_expander.effect_popover.listbox]
        listboxes += [expander.get_child() for expander in library.category_view.get_children()]
        for listbox in listboxes:
            for row in listbox.get_children():
                box = row.get_child().get_child() if row.get_child() else None
                if getattr(box, "effect_name", None) == FREI0R_EFFECT:
                    listbox.remove(row)

    def _project_loaded_cb(self, unused_manager, project):
        for emitter, handler in self._timeline_handlers:
            emitter.disconnect(handler)
        timeline = project.ges_timeline
        self._timeline_handlers = [(timeline, timeline.connect("layer-added", self._layer_added_cb))]
        for layer in timeline.get_layers():
            self._layer_added_cb(timeline, layer)

    def _layer_added_cb(self, unused_timeline, layer):
        self._timeline_handlers.append((layer, layer.connect("clip-added", _split_clip_added_cb)))

    @staticmethod
    def _create_widget_cb(unused_manager, effect_widget, effect):
        # Pitivi builds the panel itself after this handler: it only leaves
        # out the thread count.
        if _is_veilwash(effect):
            effect_widget.ignore = list(effect_widget.ignore) + list(HIDDEN_PROPERTIES)
        return None

    @staticmethod
    def _create_property_widget_cb(unused_manager, unused_effect_widget, effect, prop, value):
        if _is_veilwash(effect) and prop.name in TIMES:
            return FadeTimeWidget(prop.default_value, value)
        return None
