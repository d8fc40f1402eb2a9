#!/usr/bin/env bash
# Takes the README's screenshots: every page of the game as a player reaches it, driven by
# pointer scripts, offscreen. Usage: tools/screenshots/shoot.sh [OUT_DIR]
# (default docs/screenshots), at 1280x720. Needs the release build (make build-release).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-docs/screenshots}
game=${FLETCH:-build/release/bin/fletch}
scripts=tools/screenshots/scripts
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, frames, script (or -), then the game's own options.
shots=(
  "menu           150 -            --scene Menu"
  "settings       170 settings     --scene Menu"
  "exit           170 exit         --scene Menu"
  "character      120 -            --scene LevelSelection"
  "map            200 map          --scene LevelSelection"
  "shop           270 shop         --scene LevelSelection"
  "help           100 -            --level 1"
  "objective-board 90 board        --level 1"
  "level-hud      140 hud          --level 3"
  "pause          170 pause        --level 3"
  "complete       330 win          --level 1"
  "continue-offer 760 lose         --level 1"
  "failed         960 lose-decline --level 1"
)
for shot in "${shots[@]}"; do
  read -r name frames script args <<<"$shot"
  data="$work/$name"
  extra=()
  [ "$script" = - ] || extra=(--script "$scripts/$script.json")
  # shellcheck disable=SC2086
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$game" $args --frames "$frames" --data-dir "$data" "${extra[@]}" \
    --screenshot "$out/$name.png" >"$work/$name.log" 2>&1 ||
    { echo "shoot: $name failed:"; tail -5 "$work/$name.log"; exit 1; }
  echo "$out/$name.png"
done
