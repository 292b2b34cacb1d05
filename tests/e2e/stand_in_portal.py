#!/usr/bin/python3
# A stand-in for the desktop portal's Screenshot interface on a private session bus. Every
# Screenshot call is answered, as a compositor's portal answers it, through the Response
# signal of a request object, with the file:// address of the given PNG.
# Usage: stand_in_portal.py PICTURE.png LOG   (LOG gets "ready", then one line a call)
import sys

from gi.repository import Gio, GLib

NODE = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>""")

picture, log = sys.argv[1], sys.argv[2]


def note(line):
    with open(log, "a") as f:
        f.write(line + "\n")


def method_call(conn, sender, path, interface, method, parameters, invocation):
    _parent, options = parameters.unpack()
    token = options.get("handle_token", "t")
    request = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token)
    note("Screenshot interactive=%s" % options.get("interactive"))
    invocation.return_value(GLib.Variant("(o)", (request,)))

    def respond():
        conn.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                         GLib.Variant("(ua{sv})",
                                      (0, {"uri": GLib.Variant("s", GLib.filename_to_uri(picture))})))
        return False

    GLib.timeout_add(20, respond)


def get_property(conn, sender, path, interface, name):
    return GLib.Variant("u", 1)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/portal/desktop", NODE.interfaces[0], method_call,
                    get_property, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                               Gio.BusNameOwnerFlags.NONE, lambda *a: note("ready"), None)
GLib.MainLoop().run()
