"""A stand-in for the GeoClue 2 service, for python3-dbusmock on a private system bus.

Parameters: "lat" and "lng" (the position every client gets), "deny" (true: the
service refuses to start clients, as it does for applications the user blocked).
"""

import dbus

BUS_NAME = "org.freedesktop.GeoClue2"
MAIN_OBJ = "/org/freedesktop/GeoClue2/Manager"
MAIN_IFACE = "org.freedesktop.GeoClue2.Manager"
SYSTEM_BUS = True

CLIENT_PATH = "/org/freedesktop/GeoClue2/Client/1"
CLIENT_IFACE = "org.freedesktop.GeoClue2.Client"
LOCATION_PATH = "/org/freedesktop/GeoClue2/Location/1"
LOCATION_IFACE = "org.freedesktop.GeoClue2.Location"


def load(mock, parameters):
    lat = float(parameters.get("lat", 0.0))
    lng = float(parameters.get("lng", 0.0))
    deny = bool(parameters.get("deny", False))

    mock.AddMethods(
        MAIN_IFACE,
        [
            ("GetClient", "", "o", f'ret = dbus.ObjectPath("{CLIENT_PATH}")'),
            ("CreateClient", "", "o", f'ret = dbus.ObjectPath("{CLIENT_PATH}")'),
            ("DeleteClient", "o", "", ""),
            ("AddAgent", "s", "", ""),
        ],
    )
    mock.AddProperties(
        MAIN_IFACE, {"InUse": dbus.Boolean(False), "AvailableAccuracyLevel": dbus.UInt32(8)}
    )

    mock.AddObject(
        LOCATION_PATH,
        LOCATION_IFACE,
        {
            "Latitude": dbus.Double(lat),
            "Longitude": dbus.Double(lng),
            "Accuracy": dbus.Double(10.0),
            "Altitude": dbus.Double(-1.7976931348623157e308),
            "Speed": dbus.Double(-1.0),
            "Heading": dbus.Double(-1.0),
            "Description": dbus.String(""),
            "Timestamp": dbus.Struct((dbus.UInt64(1765778400), dbus.UInt64(0)), signature="tt"),
        },
        [],
    )

    if deny:
        start = (
            "raise dbus.exceptions.DBusException('Geolocation disabled for this application', "
            "name='org.freedesktop.DBus.Error.AccessDenied')"
        )
    else:
        start = (
            f"self.Set('{CLIENT_IFACE}', 'Location', dbus.ObjectPath('{LOCATION_PATH}'))\n"
            f"self.Set('{CLIENT_IFACE}', 'Active', dbus.Boolean(True))\n"
            f"self.EmitSignal('{CLIENT_IFACE}', 'LocationUpdated', 'oo', "
            f"[dbus.ObjectPath('/'), dbus.ObjectPath('{LOCATION_PATH}')])"
        )
    mock.AddObject(
        CLIENT_PATH,
        CLIENT_IFACE,
        {
            "Location": dbus.ObjectPath("/"),
            "DistanceThreshold": dbus.UInt32(0),
            "TimeThreshold": dbus.UInt32(0),
            "DesktopId": dbus.String(""),
            "RequestedAccuracyLevel": dbus.UInt32(0),
            "Active": dbus.Boolean(False),
        },
        [("Start", "", "", start), ("Stop", "", "", "")],
    )
