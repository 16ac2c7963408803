"""One conversation of the python3-caldav client with the service.

Run by python_caldav.test.mjs: python3 python_caldav_client.py BASE USERNAME
PASSWORD CALENDAR_NAMES_JSON WRITABLE_NAME [CA_FILE]. Starts from the bare host
address, as a user would type it, and exits non-zero with the failed step on
stderr.
"""

import datetime
import json
import sys
import uuid

import caldav
from caldav.lib import error


def event(uid, summary, start, end):
    fmt = "%Y%m%dT%H%M%SZ"
    return (
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ferrowin tests//EN\r\n"
        "BEGIN:VEVENT\r\n"
        f"UID:{uid}\r\nDTSTAMP:20270101T000000Z\r\n"
        f"DTSTART:{start.strftime(fmt)}\r\nDTEND:{end.strftime(fmt)}\r\n"
        f"SUMMARY:{summary}\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
    )


def check(condition, what):
    if not condition:
        print(f"failed: {what}", file=sys.stderr)
        sys.exit(1)
    print(f"ok: {what}")


def main():
    base, username, password, names_json, writable = sys.argv[1:6]
    verify = sys.argv[6] if len(sys.argv) > 6 else True

    # The password under any other user name is refused.
    stranger = caldav.DAVClient(
        url=base, username="ferrowin", password=password, ssl_verify_cert=verify
    )
    try:
        stranger.principal()
        check(False, "a wrong user name is refused")
    except error.AuthorizationError:
        print("ok: a wrong user name is refused")

    client = caldav.DAVClient(
        url=base, username=username, password=password, ssl_verify_cert=verify
    )

    principal = client.principal()
    check(principal.url.path.startswith("/dav/principals/"), "discovery finds the principal")

    calendars = principal.calendars()
    listed = sorted(c.name for c in calendars)
    check(listed == sorted(json.loads(names_json)), f"the calendars are listed: {listed}")
    cal = next(c for c in calendars if c.name == writable)

    utc = datetime.timezone.utc
    day = datetime.datetime(2027, 3, 10, 9, 0, tzinfo=utc)
    inside = f"inside-{uuid.uuid4()}"
    outside = f"outside-{uuid.uuid4()}"
    cal.save_event(event(inside, "Inside the range", day, day + datetime.timedelta(hours=1)))
    later = day + datetime.timedelta(days=40)
    cal.save_event(event(outside, "After the range", later, later + datetime.timedelta(hours=1)))

    found = cal.date_search(
        start=datetime.datetime(2027, 3, 1, tzinfo=utc),
        end=datetime.datetime(2027, 4, 1, tzinfo=utc),
        expand=False,
    )
    uids = {e.vobject_instance.vevent.uid.value for e in found}
    check(inside in uids and outside not in uids, "the time-range search finds only what is in March")

    synced = cal.objects_by_sync_token(load_objects=True)
    token = synced.sync_token
    check(token, "a sync token comes with the full listing")
    added = f"added-{uuid.uuid4()}"
    cal.save_event(event(added, "Added after the token", day, day + datetime.timedelta(hours=2)))
    cal.event_by_uid(outside).delete()
    changes = cal.objects_by_sync_token(sync_token=token, load_objects=True)
    changed = {str(o.url).rsplit("/", 1)[-1] for o in changes}
    check(
        changed == {f"{added}.ics", f"{outside}.ics"},
        f"the token brings the one addition and the one deletion: {sorted(changed)}",
    )
    check(changes.sync_token != token, "the token moves on")
    again = cal.objects_by_sync_token(sync_token=changes.sync_token)
    check(len(list(again)) == 0, "nothing new since the last token")

    first = cal.event_by_uid(inside)
    old_etag = client.request(str(first.url), "GET").headers["etag"]
    first.vobject_instance.vevent.summary.value = "Edited by the client"
    first.data = first.vobject_instance.serialize()
    first.save()
    stale = client.put(
        str(first.url),
        event(inside, "Edited with an old ETag", day, day + datetime.timedelta(hours=1)),
        {"If-Match": old_etag, "Content-Type": "text/calendar; charset=utf-8"},
    )
    check(stale.status == 412, f"a stale ETag is refused with 412 (got {stale.status})")
    now = cal.event_by_uid(inside)
    check(
        now.vobject_instance.vevent.summary.value == "Edited by the client",
        "the refused write changed nothing",
    )

    try:
        cal.event_by_uid(outside)
        check(False, "a deleted event is gone")
    except error.NotFoundError:
        check(True, "a deleted event is gone")
    print(json.dumps({"inside": inside, "added": added}))


if __name__ == "__main__":
    main()
