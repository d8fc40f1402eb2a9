#!/usr/bin/env bash
# Takes the README's screenshots: every page of the game as a player reaches it, driven by
# pointer scripts, offscreen. Usage: tools/screenshots/shoot.sh [--size WxH] [OUT_DIR]
# The default size is 1280x720 into docs/screenshots; another size goes to
# docs/screenshots/WxH unless OUT_DIR is given. Needs the release build (make build-release).
# The scripts are written on the 1280x720 reference screen and scale to any size.
set -euo pipefail
cd "$(dirname "$0")/../.."
size=1280x720
if [ "${1:-}" = --size ]; then
  size=${2:?--size needs WxH}
  shift 2
fi
if [ "$size" = 1280x720 ]; then
  out=${1:-docs/screenshots}
else
  out=${1:-docs/screenshots/$size}
fi
game=${FLETCH:-build/release/bin/fletch}
scripts=tools/screenshots/scripts
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Progress a shot starts from, as the game stores it (key=value of whole numbers), or -.
# ArrowsCount: arrows the player keeps in store, which the continue offer lets them spend.
# map, awards, scores: a player part-way through both worlds, with a medal and a best score on
# every level won (ForestMedalN / CityMedalN: 1 bronze, 2 silver, 3 gold).
played="lvlsUnlocked=9 CitylvlsUnlocked=3 world2Unlock=1 coins=2300
  ForestMedal1=3 ForestBest1=400 ForestMedal2=2 ForestBest2=350 ForestMedal3=1 ForestBest3=120
  ForestMedal4=3 ForestBest4=520 ForestMedal5=3 ForestBest5=610 ForestMedal6=2 ForestBest6=300
  ForestMedal7=3 ForestBest7=700 ForestMedal8=1 ForestBest8=150
  CityMedal1=2 CityBest1=450 CityMedal2=3 CityBest2=800"
store_for() {
  case $1 in
    continue-offer-stored) echo "ArrowsCount=12" ;;
    map | awards | scores) echo "$played" ;;
    *) echo - ;;
  esac
}

# name, frames, script (or -), then the game's own options.
shots=(
  "menu                  150 -            --scene Menu"
  "settings              170 settings     --scene Menu"
  "exit                  170 exit         --scene Menu"
  "awards                230 awards       --scene Menu"
  "scores                230 scores       --scene Menu"
  "character             120 -            --scene LevelSelection"
  "map                   200 map          --scene LevelSelection"
  "shop                  270 shop         --scene LevelSelection"
  "help                  100 -            --level 1"
  "objective-board        90 board        --level 1"
  "level-hud             140 hud          --level 3"
  "level5                 82 draw         --level 5"
  "pause                 170 pause        --level 3"
  "complete              330 win          --level 1"
  "complete-silver       710 win-silver   --level 1"
  "complete-bronze      1090 win-bronze   --level 1"
  "continue-offer        760 lose         --level 1"
  "continue-offer-stored 760 lose         --level 1"
  "failed                960 lose-decline --level 1"
)
for shot in "${shots[@]}"; do
  read -r name frames script args <<<"$shot"
  data="$work/$name"
  mkdir -p "$data"
  store=$(store_for "$name")
  if [ "$store" != - ]; then
    # The game's own store file: a key-value table it creates the same way on first start.
    python3 - "$data/prefs.db" "$store" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
           " ival INTEGER, sval TEXT) WITHOUT ROWID")
for pair in sys.argv[2].split():
    key, value = pair.split("=", 1)
    db.execute("INSERT OR REPLACE INTO kv VALUES (?, 1, ?, NULL)", (key, int(value)))
db.commit()
EOF
  fi
  extra=()
  [ "$script" = - ] || extra=(--script "$scripts/$script.json")
  # shellcheck disable=SC2086
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$game" $args --size "$size" --frames "$frames" --data-dir "$data" "${extra[@]}" \
    --screenshot "$out/$name.png" >"$work/$name.log" 2>&1 ||
    { echo "shoot: $name failed:"; tail -5 "$work/$name.log"; exit 1; }
  echo "$out/$name.png"
done
