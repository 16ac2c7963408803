"""A stand-in for the desktop portal's GlobalShortcuts interface, for python3-dbusmock.

It answers CreateSession and BindShortcuts through Response signals on the
request objects the portal documents. Activated is sent by the test with the
mock's EmitSignal. Bound() lists each BindShortcuts call as (session, shortcuts).

Parameters: "refuse" (true: BindShortcuts answers as if the user declined).
"""

import dbus
import dbus.lowlevel
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.GlobalShortcuts"
SYSTEM_BUS = False

REQUEST_IFACE = "org.freedesktop.portal.Request"


def _sender_part(sender):
    return sender[1:].replace(".", "_")


def _respond(mock, sender, token, code, results):
    path = f"{MAIN_OBJ}/request/{_sender_part(sender)}/{token}"

    # After the method's reply, as the real portal answers.
    def send():
        message = dbus.lowlevel.SignalMessage(path, REQUEST_IFACE, "Response")
        message.append(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"),
                       signature="ua{sv}")
        mock.connection.send_message(message)
        return False

    GLib.idle_add(send)
    return dbus.ObjectPath(path)


def load(mock, parameters):
    refuse = bool(parameters.get("refuse", False))
    mock.bound = dbus.Array([], signature="(oa(sa{sv}))")
    mock.AddProperties(MAIN_IFACE, {"version": dbus.UInt32(1)})

    @dbus.service.method(MAIN_IFACE, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        token = str(options.get("session_handle_token", "session"))
        session = f"{MAIN_OBJ}/session/{_sender_part(sender)}/{token}"
        return _respond(self, sender, str(options.get("handle_token", "request")), 0,
                        {"session_handle": dbus.String(session)})

    @dbus.service.method(MAIN_IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        self.bound.append(dbus.Struct((session, shortcuts), signature="oa(sa{sv})"))
        token = str(options.get("handle_token", "request"))
        if refuse:
            return _respond(self, sender, token, 1, {})
        return _respond(self, sender, token, 0, {"shortcuts": shortcuts})

    # dbus-python dispatches by the class's attributes; these carry the caller.
    setattr(mock.__class__, "CreateSession", CreateSession)
    setattr(mock.__class__, "BindShortcuts", BindShortcuts)
    mock.AddMethod("org.freedesktop.DBus.Mock", "Bound", "", "a(oa(sa{sv}))", "ret = self.bound")
