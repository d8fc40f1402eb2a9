# The backend's lasting state, in one embedded SQLite file or in a PostgreSQL database shared by
# any number of server instances: accounts, user data, sessions, title data, push devices,
# queued notifications with each device's cursor, and the review mail queue.
#
# Every statement is parameterised and written once, with $1-style placeholders; SQLite reads
# them as its own numbered ?1 parameters. Nothing a client sends is ever pasted into SQL.
import asyncio
import contextlib
import hashlib
import json
import os
import re
import secrets
import sqlite3
import time
from datetime import datetime, timezone

PUSH_CHANNEL = "fletch_push"
NOTIFY_LIMIT = 7000  # PostgreSQL takes at most 8000 bytes of payload
SESSIONS_PER_PLAYER = 5  # the oldest sessions of a player go when a login would pass this


class Unavailable(Exception):
    """The database cannot be reached just now; the call may be tried again."""


def utc_text(when=None):
    moment = datetime.fromtimestamp(when, timezone.utc) if when else datetime.now(timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def secret_hash(secret):
    # Sessions and push tokens are kept only as hashes: a copy of the database logs no one in.
    return hashlib.sha256(secret.encode()).hexdigest()


# Each entry moves the schema one version on; a database is brought up to the last one when a
# server starts. Entries are never edited once released: a change is a new entry.
MIGRATIONS = [
    # 1: the tables of the first development server, kept as they were so its files carry over.
    """
    CREATE TABLE IF NOT EXISTS accounts(
      player_id TEXT PRIMARY KEY NOT NULL,
      title_id TEXT NOT NULL,
      custom_id TEXT,
      username TEXT,
      created TEXT NOT NULL,
      UNIQUE(title_id, custom_id),
      UNIQUE(title_id, username)
    );
    CREATE TABLE IF NOT EXISTS user_data(
      player_id TEXT NOT NULL REFERENCES accounts(player_id),
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      permission TEXT NOT NULL CHECK(permission IN ('public', 'private')),
      PRIMARY KEY(player_id, key)
    );
    """,
    # 2: what used to live in one process's memory, so that any instance can serve any call.
    """
    CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
    CREATE TABLE sessions(
      token_hash TEXT PRIMARY KEY NOT NULL,
      player_id TEXT NOT NULL REFERENCES accounts(player_id),
      created DOUBLE PRECISION NOT NULL
    );
    CREATE INDEX sessions_player ON sessions(player_id, created);
    CREATE TABLE title_data(
      title_id TEXT NOT NULL,
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      PRIMARY KEY(title_id, key)
    );
    CREATE TABLE push_devices(
      app_id TEXT NOT NULL,
      device_id TEXT NOT NULL,
      user_id TEXT NOT NULL,
      token_hash TEXT NOT NULL UNIQUE,
      last_seq BIGINT NOT NULL DEFAULT 0,
      PRIMARY KEY(app_id, device_id),
      UNIQUE(app_id, user_id)
    );
    CREATE TABLE push_notifications(
      id {serial} PRIMARY KEY,
      app_id TEXT NOT NULL,
      payload TEXT NOT NULL,
      created DOUBLE PRECISION NOT NULL
    );
    CREATE TABLE push_queue(
      app_id TEXT NOT NULL,
      user_id TEXT NOT NULL,
      notification_id BIGINT NOT NULL REFERENCES push_notifications(id),
      due DOUBLE PRECISION NOT NULL,
      seq BIGINT,
      PRIMARY KEY(app_id, user_id, notification_id)
    );
    CREATE INDEX push_queue_seq ON push_queue(app_id, user_id, seq);
    CREATE TABLE mail_queue(
      id {serial} PRIMARY KEY,
      title_id TEXT NOT NULL,
      subject TEXT NOT NULL,
      body TEXT NOT NULL,
      received DOUBLE PRECISION NOT NULL,
      state TEXT NOT NULL,
      stored_as TEXT
    );
    CREATE INDEX mail_queue_received ON mail_queue(title_id, received);
    """,
    # 3: a post can be named by its poster, so posting it again after a lost answer queues
    # nothing twice.
    """
    ALTER TABLE push_notifications ADD COLUMN external_id TEXT;
    ALTER TABLE push_notifications ADD COLUMN recipients INTEGER NOT NULL DEFAULT 0;
    CREATE UNIQUE INDEX push_notifications_external ON push_notifications(app_id, external_id);
    """,
]


def statements(script, dialect):
    serial = "BIGSERIAL" if dialect == "postgres" else "INTEGER"
    # SQLite makes an INTEGER PRIMARY KEY its row id, which counts up like a sequence.
    script = script.replace("{serial}", serial)
    return [s.strip() for s in script.split(";") if s.strip()]


# --- the two connections ------------------------------------------------------------------
class _SqliteCursor:
    def __init__(self, db):
        self._db = db

    @staticmethod
    def _sql(sql):
        return re.sub(r"\$(\d+)", r"?\1", sql)

    async def fetch(self, sql, *args):
        return self._db.execute(self._sql(sql), args).fetchall()

    async def fetchrow(self, sql, *args):
        return self._db.execute(self._sql(sql), args).fetchone()

    async def fetchval(self, sql, *args):
        row = self._db.execute(self._sql(sql), args).fetchone()
        return None if row is None else row[0]

    async def execute(self, sql, *args):
        return self._db.execute(self._sql(sql), args).rowcount


class SqliteDb:
    """One file, one process: the embedded default for development and tests."""
    dialect = "sqlite"
    lock_row = ""

    def __init__(self, path):
        self._db = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
        self._db.execute("PRAGMA journal_mode=WAL")
        self._db.execute("PRAGMA synchronous=FULL")
        self._db.execute("PRAGMA foreign_keys=ON")
        self._db.execute("PRAGMA busy_timeout=5000")
        # The calls never yield inside a transaction, so the lock is never waited on within one
        # process; it keeps that true should one ever await something else.
        self._lock = asyncio.Lock()

    @contextlib.asynccontextmanager
    async def tx(self):
        async with self._lock:
            self._db.execute("BEGIN IMMEDIATE")
            try:
                yield _SqliteCursor(self._db)
            except BaseException:
                self._db.execute("ROLLBACK")
                raise
            self._db.execute("COMMIT")

    async def migration_lock(self, cursor):
        pass

    async def listen(self, on_notify, on_reconnect):
        return None  # one process: posts wake the waiting polls directly

    async def notify(self, cursor, payload):
        pass

    async def ping(self):
        self._db.execute("SELECT 1")

    async def close(self):
        self._db.close()


class _PgCursor:
    def __init__(self, conn):
        self._conn = conn

    async def fetch(self, sql, *args):
        return await self._conn.fetch(sql, *args)

    async def fetchrow(self, sql, *args):
        return await self._conn.fetchrow(sql, *args)

    async def fetchval(self, sql, *args):
        return await self._conn.fetchval(sql, *args)

    async def execute(self, sql, *args):
        status = await self._conn.execute(sql, *args)
        tail = status.rsplit(" ", 1)[-1]
        return int(tail) if tail.isdigit() else 0


class PostgresDb:
    """A database shared by every instance; LISTEN/NOTIFY carries the wake-ups between them."""
    dialect = "postgres"
    lock_row = " FOR UPDATE"

    def __init__(self, dsn, pool_size):
        self._dsn = dsn
        self._pool_size = pool_size
        self._pool = None
        self._listener = None
        self._watch = None

    async def open(self):
        try:
            import asyncpg
        except ImportError:
            raise Unavailable("the postgres store needs Debian's python3-asyncpg (scripts/install-deps)")
        self._asyncpg = asyncpg
        deadline = time.monotonic() + 30
        while True:
            try:
                self._pool = await asyncpg.create_pool(
                    self._dsn, min_size=1, max_size=self._pool_size, command_timeout=30,
                    max_inactive_connection_lifetime=60)
                return
            except (OSError, asyncpg.PostgresError) as e:
                if time.monotonic() > deadline:
                    raise Unavailable("database unreachable: %s" % type(e).__name__)
                await asyncio.sleep(1)

    def _down(self, e):
        return isinstance(e, (OSError, asyncio.TimeoutError, self._asyncpg.PostgresConnectionError,
                              self._asyncpg.InterfaceError, self._asyncpg.CannotConnectNowError,
                              self._asyncpg.AdminShutdownError))

    @contextlib.asynccontextmanager
    async def tx(self):
        try:
            async with self._pool.acquire() as conn:
                async with conn.transaction():
                    yield _PgCursor(conn)
        except Exception as e:
            if self._down(e):
                raise Unavailable("database unreachable: %s" % type(e).__name__) from e
            raise

    async def migration_lock(self, cursor):
        # Instances starting together migrate one after the other.
        await cursor.execute("SELECT pg_advisory_xact_lock(7231001)")

    async def notify(self, cursor, payload):
        await cursor.execute("SELECT pg_notify($1, $2)", PUSH_CHANNEL, payload)

    async def listen(self, on_notify, on_reconnect):
        """Keeps one connection listening, and opens it again after the database comes back."""
        async def connect():
            conn = await self._asyncpg.connect(self._dsn)
            await conn.add_listener(PUSH_CHANNEL, lambda _c, _pid, _ch, payload: on_notify(payload))
            return conn

        async def watch():
            while True:
                await asyncio.sleep(1)
                if self._listener is not None and not self._listener.is_closed():
                    try:
                        await asyncio.wait_for(self._listener.execute("SELECT 1"), 5)
                        continue
                    except Exception:
                        pass
                try:
                    if self._listener is not None:
                        self._listener.terminate()
                    self._listener = None
                    self._listener = await connect()
                    # Whatever was posted while no one listened is in the queue: look again.
                    on_reconnect()
                except Exception:
                    self._listener = None

        self._listener = await connect()
        self._watch = asyncio.create_task(watch())

    async def ping(self):
        async with self.tx() as c:
            await c.fetchval("SELECT 1")

    async def close(self):
        if self._watch:
            self._watch.cancel()
        if self._listener is not None:
            self._listener.terminate()
        if self._pool is not None:
            await asyncio.wait_for(self._pool.close(), 10)


async def open_db(store, sqlite_path=None, dsn=None, pool_size=10):
    if store == "sqlite":
        return SqliteDb(sqlite_path)
    db = PostgresDb(dsn, pool_size)
    await db.open()
    return db


# --- the store ----------------------------------------------------------------------------
class Store:
    def __init__(self, db, max_pending=200):
        self.db = db
        self.max_pending = max_pending
        self.epoch = None

    async def migrate(self):
        async with self.db.tx() as c:
            await self.db.migration_lock(c)
            await c.execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")
            version = await c.fetchval("SELECT max(version) FROM schema_version") or 0
            for number, script in enumerate(MIGRATIONS[version:], start=version + 1):
                for statement in statements(script, self.db.dialect):
                    await c.execute(statement)
                if number == 2:
                    # The push id sequence starts here; its epoch lives beside it.
                    await c.execute("INSERT INTO meta(key, value) VALUES('push_epoch', $1)",
                                    secrets.token_hex(8))
                await c.execute("INSERT INTO schema_version(version) VALUES($1)", number)
            self.epoch = await c.fetchval("SELECT value FROM meta WHERE key='push_epoch'")
        return len(MIGRATIONS)

    # --- accounts ----------------------------------------------------------------------
    @staticmethod
    def _account(row):
        if row is None:
            return None
        return {"player_id": row[0], "username": row[1] or "", "created": row[2]}

    async def login(self, title_id, custom_id, create):
        """(account, newly_created, session), or (None, False, None) for an unknown id."""
        async with self.db.tx() as c:
            row = await c.fetchrow(
                "SELECT player_id, username, created FROM accounts WHERE title_id=$1 AND custom_id=$2",
                title_id, custom_id)
            created = False
            if row is None:
                if not create:
                    return None, False, None
                player_id, when = secrets.token_hex(8).upper(), utc_text()
                inserted = await c.execute(
                    "INSERT INTO accounts(player_id, title_id, custom_id, created) "
                    "VALUES($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                    player_id, title_id, custom_id, when)
                row = await c.fetchrow(
                    "SELECT player_id, username, created FROM accounts WHERE title_id=$1 AND custom_id=$2",
                    title_id, custom_id)
                created = inserted == 1
            account = self._account(row)
            session = secrets.token_hex(24)
            await c.execute("INSERT INTO sessions(token_hash, player_id, created) VALUES($1, $2, $3)",
                            secret_hash(session), account["player_id"], time.time())
            await c.execute(
                "DELETE FROM sessions WHERE player_id=$1 AND token_hash NOT IN "
                "(SELECT token_hash FROM sessions WHERE player_id=$1 ORDER BY created DESC LIMIT $2)",
                account["player_id"], SESSIONS_PER_PLAYER)
            return account, created, session

    async def session_player(self, session, max_age):
        async with self.db.tx() as c:
            return await c.fetchval(
                "SELECT player_id FROM sessions WHERE token_hash=$1 AND created > $2",
                secret_hash(session), time.time() - max_age)

    async def ensure_user(self, title_id, username):
        async with self.db.tx() as c:
            await c.execute(
                "INSERT INTO accounts(player_id, title_id, username, created) VALUES($1, $2, $3, $4) "
                "ON CONFLICT DO NOTHING",
                secrets.token_hex(8).upper(), title_id, username, utc_text())

    async def account(self, title_id, username=None, player_id=None, custom_id=None):
        column, value = (("username", username) if username is not None else
                         ("custom_id", custom_id) if custom_id is not None else ("player_id", player_id))
        # The column comes from the three names above, never from a caller.
        async with self.db.tx() as c:
            row = await c.fetchrow(
                "SELECT player_id, username, created FROM accounts WHERE title_id=$1 AND %s=$2" % column,
                title_id, value)
            return self._account(row)

    async def user_data(self, player_id, keys, public_only):
        async with self.db.tx() as c:
            rows = await c.fetch(
                "SELECT key, value, permission FROM user_data WHERE player_id=$1 ORDER BY key", player_id)
        wanted = set(keys) if keys else None
        return {key: {"value": value, "permission": permission}
                for key, value, permission in rows
                if (wanted is None or key in wanted) and (not public_only or permission == "public")}

    async def update_user_data(self, player_id, data, permission):
        async with self.db.tx() as c:
            for key, value in data.items():
                await c.execute(
                    "INSERT INTO user_data(player_id, key, value, permission) VALUES($1, $2, $3, $4) "
                    "ON CONFLICT(player_id, key) DO UPDATE SET value=excluded.value, "
                    "permission=excluded.permission",
                    player_id, key, value, permission)

    # --- title data ----------------------------------------------------------------------
    async def title_data(self, title_id):
        async with self.db.tx() as c:
            rows = await c.fetch("SELECT key, value FROM title_data WHERE title_id=$1 ORDER BY key", title_id)
        return {key: value for key, value in rows}

    async def set_title_data(self, title_id, data, replace=False):
        async with self.db.tx() as c:
            if replace:
                await c.execute("DELETE FROM title_data WHERE title_id=$1", title_id)
            for key, value in data.items():
                if value is None:
                    await c.execute("DELETE FROM title_data WHERE title_id=$1 AND key=$2", title_id, key)
                else:
                    await c.execute(
                        "INSERT INTO title_data(title_id, key, value) VALUES($1, $2, $3) "
                        "ON CONFLICT(title_id, key) DO UPDATE SET value=excluded.value",
                        title_id, key, value)

    # --- push ------------------------------------------------------------------------------
    async def register_device(self, app_id, device_id):
        token = secrets.token_urlsafe(24)
        async with self.db.tx() as c:
            # A new registration replaces the old token, so a leaked one stops working.
            user_id = await c.fetchval(
                "UPDATE push_devices SET token_hash=$3 WHERE app_id=$1 AND device_id=$2 RETURNING user_id",
                app_id, device_id, secret_hash(token))
            if user_id is None:
                user_id = secrets.token_hex(8)
                await c.execute(
                    "INSERT INTO push_devices(app_id, device_id, user_id, token_hash) VALUES($1, $2, $3, $4)",
                    app_id, device_id, user_id, secret_hash(token))
        return {"user_id": user_id, "token": token, "subscribed": True}

    async def device_of(self, token):
        async with self.db.tx() as c:
            row = await c.fetchrow("SELECT app_id, user_id FROM push_devices WHERE token_hash=$1",
                                   secret_hash(token))
        return None if row is None else (row[0], row[1])

    async def post(self, app_id, notification, recipients, due, external_id=None):
        """Queues one notification: (id, recipients reached, wake payload), or raises
        LookupError (unknown recipient, no device) or OverflowError (every queue full). A post
        named like an earlier one of the app answers as that one did and queues nothing."""
        async with self.db.tx() as c:
            if external_id is not None:
                earlier = await c.fetchrow(
                    "SELECT id, recipients FROM push_notifications WHERE app_id=$1 AND external_id=$2",
                    app_id, external_id)
                if earlier is not None:
                    return "n%d" % earlier[0], earlier[1], None
            if recipients is not None:
                for user in recipients:
                    known = await c.fetchval(
                        "SELECT 1 FROM push_devices WHERE app_id=$1 AND user_id=$2", app_id, user)
                    if known is None:
                        raise LookupError("unknown recipient " + user)
            elif await c.fetchval("SELECT 1 FROM push_devices WHERE app_id=$1 LIMIT 1", app_id) is None:
                raise LookupError("no registered device of this app")
            nid = await c.fetchval(
                "INSERT INTO push_notifications(app_id, payload, created, external_id) VALUES($1, $2, $3, $4) "
                "ON CONFLICT(app_id, external_id) DO NOTHING RETURNING id",
                app_id, json.dumps(notification), time.time(), external_id)
            if nid is None:
                # The same name posted at the same moment elsewhere: that post stands.
                earlier = await c.fetchrow(
                    "SELECT id, recipients FROM push_notifications WHERE app_id=$1 AND external_id=$2",
                    app_id, external_id)
                return "n%d" % earlier[0], earlier[1], None
            room = ("(SELECT count(*) FROM push_queue q WHERE q.app_id=d.app_id "
                    "AND q.user_id=d.user_id) < $4")
            if recipients is None:
                reached = await c.execute(
                    "INSERT INTO push_queue(app_id, user_id, notification_id, due) "
                    "SELECT d.app_id, d.user_id, $2, $3 FROM push_devices d WHERE d.app_id=$1 AND " + room,
                    app_id, nid, due, self.max_pending)
            else:
                reached = 0
                for user in recipients:
                    reached += await c.execute(
                        "INSERT INTO push_queue(app_id, user_id, notification_id, due) "
                        "SELECT d.app_id, d.user_id, $2, $3 FROM push_devices d "
                        "WHERE d.app_id=$1 AND d.user_id=$5 AND " + room,
                        app_id, nid, due, self.max_pending, user)
            if reached == 0:
                raise OverflowError("too many notifications are waiting for these devices")
            await c.execute("UPDATE push_notifications SET recipients=$2 WHERE id=$1", nid, reached)
            wake = json.dumps({"app": app_id, "users": recipients})
            if len(wake) > NOTIFY_LIMIT:
                wake = json.dumps({"app": app_id, "users": None})
            await self.db.notify(c, wake)
        return "n%d" % nid, reached, wake

    async def poll_once(self, app_id, user_id, after, now):
        """(notifications handed out and not yet confirmed, cursor, next due time or None).

        Rows confirmed by `after` go; rows that fell due get the device's next cursor values;
        every handed row not yet confirmed comes again, so a lost answer loses nothing."""
        async with self.db.tx() as c:
            last = await c.fetchval(
                "SELECT last_seq FROM push_devices WHERE app_id=$1 AND user_id=$2" + self.db.lock_row,
                app_id, user_id)
            if last is None:
                return [], after, None
            await c.execute(
                "DELETE FROM push_queue WHERE app_id=$1 AND user_id=$2 AND seq IS NOT NULL AND seq <= $3",
                app_id, user_id, after)
            fresh = await c.fetch(
                "SELECT notification_id FROM push_queue WHERE app_id=$1 AND user_id=$2 AND seq IS NULL "
                "AND due <= $3 ORDER BY due, notification_id",
                app_id, user_id, now)
            for (nid,) in fresh:
                last += 1
                await c.execute(
                    "UPDATE push_queue SET seq=$4 WHERE app_id=$1 AND user_id=$2 AND notification_id=$3",
                    app_id, user_id, nid, last)
            if fresh:
                await c.execute("UPDATE push_devices SET last_seq=$3 WHERE app_id=$1 AND user_id=$2",
                                app_id, user_id, last)
            rows = await c.fetch(
                "SELECT q.seq, n.id, n.payload FROM push_queue q JOIN push_notifications n "
                "ON n.id=q.notification_id WHERE q.app_id=$1 AND q.user_id=$2 AND q.seq IS NOT NULL "
                "ORDER BY q.seq",
                app_id, user_id)
            next_due = None
            if not rows:
                next_due = await c.fetchval(
                    "SELECT min(due) FROM push_queue WHERE app_id=$1 AND user_id=$2 AND seq IS NULL",
                    app_id, user_id)
        notifications = [dict(json.loads(payload), id="n%d" % nid) for _, nid, payload in rows]
        cursor = rows[-1][0] if rows else after
        return notifications, cursor, next_due

    async def tidy(self, now, session_max_age):
        """Drops notifications every device has confirmed (after an hour, so a post named by
        its poster is still known when posted again) and sessions past their age."""
        async with self.db.tx() as c:
            await c.execute(
                "DELETE FROM push_notifications WHERE created < $1 AND NOT EXISTS "
                "(SELECT 1 FROM push_queue q WHERE q.notification_id=push_notifications.id)",
                now - 3600)
            await c.execute("DELETE FROM sessions WHERE created < $1", now - session_max_age)

    # --- review mail ------------------------------------------------------------------------
    async def mails_in_last_minute(self, title_id):
        async with self.db.tx() as c:
            return await c.fetchval(
                "SELECT count(*) FROM mail_queue WHERE title_id=$1 AND received > $2",
                title_id, time.time() - 60)

    async def queue_mail(self, title_id, subject, body, state):
        async with self.db.tx() as c:
            return await c.fetchval(
                "INSERT INTO mail_queue(title_id, subject, body, received, state) "
                "VALUES($1, $2, $3, $4, $5) RETURNING id",
                title_id, subject, body, time.time(), state)

    async def mark_mail(self, mail_id, state, stored_as=None):
        async with self.db.tx() as c:
            await c.execute("UPDATE mail_queue SET state=$2, stored_as=$3 WHERE id=$1",
                            mail_id, state, stored_as)

    async def mails(self, title_id, limit):
        async with self.db.tx() as c:
            rows = await c.fetch(
                "SELECT id, subject, body, received, state, stored_as FROM mail_queue "
                "WHERE title_id=$1 ORDER BY id DESC LIMIT $2", title_id, limit)
        return [{"id": r[0], "subject": r[1], "body": r[2], "received": utc_text(r[3]),
                 "state": r[4], "stored_as": r[5]} for r in rows]


def database_url():
    """The PostgreSQL address: FLETCH_DATABASE_URL, else libpq's own PG* variables."""
    return os.environ.get("FLETCH_DATABASE_URL") or None
