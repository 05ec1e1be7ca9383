#!/usr/bin/python3
"""A stand-in desktop notification server on a given bus, for the tests.

Usage: fake_notifications.py BUS_ADDRESS [CAPABILITY,...]

Serves org.freedesktop.Notifications and reports every call made to it as a JSON line on
standard output ("ready" first, once the name is owned). Lines on standard input make it emit
the server's signals: "invoke ID KEY" (ActionInvoked) and "close ID REASON" (NotificationClosed).
It ends when standard input closes. Needs Debian's python3-dbus and python3-gi, which is why it
names /usr/bin/python3.
"""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


def report(entry):
    print(json.dumps(entry), flush=True)


class Server(dbus.service.Object):
    def __init__(self, bus, capabilities):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.capabilities = capabilities
        self.last_id = 41

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        report({"call": "GetCapabilities"})
        return self.capabilities

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.last_id += 1
        report({"call": "Notify", "app_name": str(app_name), "replaces_id": int(replaces_id),
                "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                "actions": [str(a) for a in actions],
                "hints": {str(k): str(v) for k, v in hints.items()},
                "expire_timeout": int(expire_timeout), "id": self.last_id})
        return self.last_id

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        report({"call": "CloseNotification", "id": int(notification_id)})
        self.NotificationClosed(notification_id, dbus.UInt32(3))

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "tests", "1", "1.2")

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    capabilities = sys.argv[2].split(",") if len(sys.argv) > 2 else ["actions", "body"]
    server = Server(bus, capabilities)
    name = dbus.service.BusName(INTERFACE, bus)  # held for as long as the server runs
    loop = GLib.MainLoop()

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[0] == "invoke":
            server.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
        elif words[0] == "close":
            server.NotificationClosed(dbus.UInt32(int(words[1])), dbus.UInt32(int(words[2])))
        report({"done": words[0]})
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    report({"ready": name.get_name()})
    loop.run()


if __name__ == "__main__":
    main()
