#!/usr/bin/python3
"""Operations on the backend's store, beside the running instances:

  admin.py [--store postgres | --db FILE] --title-id ID title-data show
  admin.py ... title-data set KEY=VALUE [KEY=VALUE...]     (KEY= with nothing after removes it)
  admin.py ... title-data load FILE                         (replaces all of it with a JSON object)
  admin.py ... account (--username NAME | --player-id ID | --custom-id ID)
  admin.py ... push '{"app_id": "...", "contents": {"en": "Hello"}}'
  admin.py ... mail [--limit N]                             (the review mail queue, newest first)

The PostgreSQL address comes from FLETCH_DATABASE_URL or libpq's PG* variables, as the servers
take it. A push posted here wakes the instance holding each device's long-poll at once.
Instances given a title data file (--title-data) read that file instead of the store.
"""
import argparse
import asyncio
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checks  # noqa: E402
from checks import BadRequest  # noqa: E402
from store import Store, Unavailable, database_url, open_db  # noqa: E402


def fail(text, code=2):
    print("admin: " + text, file=sys.stderr)
    sys.exit(code)


def title_values(pairs):
    data = {}
    for pair in pairs:
        key, sep, value = pair.partition("=")
        if not sep or not key or len(key) > checks.MAX_ID or not key.isprintable():
            fail("expected KEY=VALUE, got %r" % pair[:100])
        if len(value) > checks.MAX_TEXT:
            fail("the value of %s is longer than %d characters" % (key, checks.MAX_TEXT))
        data[key] = value or None
    return data


def title_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        fail("%s: %s" % (path, e))
    if not isinstance(data, dict) or not all(isinstance(v, str) for v in data.values()):
        fail("%s must hold one JSON object of text values" % path)
    return data


async def run(args):
    db = await open_db(args.store, args.db, database_url())
    store = Store(db)
    try:
        await store.migrate()
        if args.command == "title-data":
            if args.action == "set":
                await store.set_title_data(args.title_id, title_values(args.values))
            elif args.action == "load":
                if len(args.values) != 1:
                    fail("title-data load takes one file")
                await store.set_title_data(args.title_id, title_file(args.values[0]), replace=True)
            print(json.dumps(await store.title_data(args.title_id), indent=2, ensure_ascii=False))
        elif args.command == "account":
            account = await store.account(args.title_id, username=args.username, player_id=args.player_id,
                                          custom_id=args.custom_id)
            if account is None:
                fail("no such account", 1)
            account["user_data"] = await store.user_data(account["player_id"], None, public_only=False)
            print(json.dumps(account, indent=2, ensure_ascii=False))
        elif args.command == "push":
            try:
                body = json.loads(args.json)
                if not isinstance(body, dict):
                    fail("the push must be one JSON object")
                app_id, notification, recipients, due, external_id = checks.notification(body, time.time())
                nid, count, _ = await store.post(app_id, notification, recipients, due, external_id)
            except ValueError as e:
                fail("the push is not valid JSON: %s" % e)
            except BadRequest as e:
                fail(e.message)
            except (LookupError, OverflowError) as e:
                fail(str(e), 1)
            print(json.dumps({"id": nid, "recipients": count}))
        elif args.command == "mail":
            for mail in reversed(await store.mails(args.title_id, args.limit)):
                print(json.dumps(mail, ensure_ascii=False))
    finally:
        await db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--store", choices=("sqlite", "postgres"), default="sqlite")
    parser.add_argument("--db", help="the SQLite file of the embedded store")
    parser.add_argument("--title-id", required=True)
    commands = parser.add_subparsers(dest="command", required=True)
    title = commands.add_parser("title-data", help="show, set or load the title data")
    title.add_argument("action", choices=("show", "set", "load"))
    title.add_argument("values", nargs="*")
    account = commands.add_parser("account", help="look up one account")
    which = account.add_mutually_exclusive_group(required=True)
    which.add_argument("--username")
    which.add_argument("--player-id")
    which.add_argument("--custom-id")
    push = commands.add_parser("push", help="post a push notification")
    push.add_argument("json")
    mail = commands.add_parser("mail", help="read the review mail queue")
    mail.add_argument("--limit", type=int, default=50)
    args = parser.parse_args()
    if args.store == "sqlite" and not args.db:
        parser.error("the sqlite store needs --db FILE")
    try:
        asyncio.run(run(args))
    except Unavailable as e:
        fail(str(e), 1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
