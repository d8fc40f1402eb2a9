# The development backend's lasting state: accounts and user data in one SQLite file.
# Every statement is parameterised; nothing a client sends is ever pasted into SQL.
import secrets
import sqlite3
import threading
from datetime import datetime, timezone

SCHEMA = """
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
) WITHOUT ROWID;
"""


def utc_now_text():
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class Store:
    def __init__(self, path):
        # One connection shared by the request threads, serialised by a lock: the traffic of
        # one developer's game never needs more.
        self._db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._lock = threading.Lock()
        with self._lock:
            self._db.execute("PRAGMA journal_mode=WAL")
            self._db.execute("PRAGMA foreign_keys=ON")
            self._db.executescript(SCHEMA)

    def _account_row(self, row):
        if row is None:
            return None
        return {"player_id": row[0], "username": row[1] or "", "created": row[2]}

    def login(self, title_id, custom_id, create):
        """Returns (account, newly_created), or (None, False) for an unknown id without create."""
        with self._lock:
            row = self._db.execute(
                "SELECT player_id, username, created FROM accounts WHERE title_id=? AND custom_id=?",
                (title_id, custom_id)).fetchone()
            if row is not None:
                return self._account_row(row), False
            if not create:
                return None, False
            player_id = secrets.token_hex(8).upper()
            created = utc_now_text()
            self._db.execute(
                "INSERT INTO accounts(player_id, title_id, custom_id, created) VALUES(?,?,?,?)",
                (player_id, title_id, custom_id, created))
            return {"player_id": player_id, "username": "", "created": created}, True

    def ensure_user(self, title_id, username):
        with self._lock:
            self._db.execute(
                "INSERT INTO accounts(player_id, title_id, username, created) VALUES(?,?,?,?) "
                "ON CONFLICT DO NOTHING",
                (secrets.token_hex(8).upper(), title_id, username, utc_now_text()))

    def account(self, title_id, username=None, player_id=None):
        with self._lock:
            if username is not None:
                row = self._db.execute(
                    "SELECT player_id, username, created FROM accounts "
                    "WHERE title_id=? AND username=?", (title_id, username)).fetchone()
            else:
                row = self._db.execute(
                    "SELECT player_id, username, created FROM accounts "
                    "WHERE title_id=? AND player_id=?", (title_id, player_id)).fetchone()
            return self._account_row(row)

    def user_data(self, player_id, keys, public_only):
        with self._lock:
            rows = self._db.execute(
                "SELECT key, value, permission FROM user_data WHERE player_id=? ORDER BY key",
                (player_id,)).fetchall()
        wanted = set(keys) if keys else None
        return {key: {"value": value, "permission": permission}
                for key, value, permission in rows
                if (wanted is None or key in wanted) and (not public_only or permission == "public")}

    def update_user_data(self, player_id, data, permission):
        with self._lock:
            self._db.execute("BEGIN IMMEDIATE")
            try:
                for key, value in data.items():
                    self._db.execute(
                        "INSERT INTO user_data(player_id, key, value, permission) VALUES(?,?,?,?) "
                        "ON CONFLICT(player_id, key) DO UPDATE SET value=excluded.value, "
                        "permission=excluded.permission",
                        (player_id, key, value, permission))
                self._db.execute("COMMIT")
            except Exception:
                self._db.execute("ROLLBACK")
                raise
