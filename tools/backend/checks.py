# What a request may hold: the checks shared by the server and the operations command, so a
# push posted either way is held to the same rules.
import json
from datetime import datetime, timezone

MAX_TEXT = 4096
MAX_ID = 128
MAX_KEYS = 100
MAX_SUBJECT = 200
MAX_CURSOR = 2 ** 62


class BadRequest(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message


def need(condition, message, code="bad_request", status=400):
    if not condition:
        raise BadRequest(status, code, message)


def text_field(body, name, limit=MAX_ID, required=True):
    value = body.get(name)
    if value is None and not required:
        return None
    need(isinstance(value, str) and 0 < len(value) <= limit,
         "%s must be text of 1 to %d characters" % (name, limit))
    need(value.isprintable(), "%s holds control characters" % name)
    return value


def key_list(body):
    keys = body.get("keys")
    if keys is None:
        return None
    need(isinstance(keys, list) and len(keys) <= MAX_KEYS, "keys must be a list of at most %d" % MAX_KEYS)
    for key in keys:
        need(isinstance(key, str) and 0 < len(key) <= MAX_ID, "each key must be short text")
    return keys


def whole_number(body, name, default):
    value = body.get(name, default)
    need(isinstance(value, int) and not isinstance(value, bool) and 0 <= value <= MAX_CURSOR,
         "%s must be a whole number" % name)
    return value


def parse_send_after(value, now):
    if value is None:
        return now
    need(isinstance(value, str) and len(value) <= 64, "send_after must be an ISO 8601 time")
    try:
        when = datetime.fromisoformat(value.replace("Z", "+00:00"))
    except ValueError:
        raise BadRequest(400, "bad_request", "send_after must be an ISO 8601 time")
    need(when.tzinfo is not None, "send_after needs a time zone (Z for UTC)")
    return when.timestamp()


def notification(body, now):
    """(app_id, the notification as kept, recipients or None, due time, external id or None)
    of a push post."""
    app_id = text_field(body, "app_id")
    contents = body.get("contents")
    need(isinstance(contents, dict) and contents, "contents must map languages to text")
    for lang, text in contents.items():
        need(0 < len(lang) <= 16 and isinstance(text, str) and len(text) <= MAX_TEXT,
             "contents must map short language codes to text")
    headings = body.get("headings", {})
    need(isinstance(headings, dict) and all(
        0 < len(k) <= 16 and isinstance(v, str) and len(v) <= MAX_TEXT for k, v in headings.items()),
        "headings must map languages to text")
    data = body.get("data")
    need(data is None or isinstance(data, dict), "data must be an object")
    need(data is None or len(json.dumps(data)) <= MAX_TEXT, "data is larger than %d bytes" % MAX_TEXT)
    buttons = body.get("buttons", [])
    need(isinstance(buttons, list) and len(buttons) <= 3, "buttons must be a list of at most 3")
    for button in buttons:
        need(isinstance(button, dict), "each button needs an id and a text")
        text_field(button, "id")
        text_field(button, "text")
    recipients = body.get("recipients")
    need(recipients is None or (isinstance(recipients, list) and 0 < len(recipients) <= MAX_KEYS
                                and all(isinstance(r, str) and 0 < len(r) <= MAX_ID for r in recipients)),
         "recipients must be a list of push user ids")
    if recipients is not None:
        recipients = list(dict.fromkeys(recipients))
    external_id = text_field(body, "external_id", required=False)
    due = parse_send_after(body.get("send_after"), now)
    kept = {"contents": contents, "headings": headings, "data": data,
            "buttons": [{"id": b["id"], "text": b["text"]} for b in buttons]}
    return app_id, kept, recipients, due, external_id
