#!/usr/bin/env bash
# Loads a plug-in's user presets in Debian's Ardour 7.3, switching preset at
# every load, and counts the loads Ardour marks modified ("*" beside the
# preset's name in the plug-in window) at set times after each load.
#
#   tools/ardour_presets/run.sh [--bundle PATH | --lv2 URI] [--editor | --window]
#                               [--loads N] [--checks 1,3,8] [--controller MODE]
#                               [--preset-a SPEC --preset-b SPEC] [--drag X,Y,UP]
#                               [--keep]
#
#   --bundle PATH   the VST3 bundle (default: the Release build's Orvane.vst3 in
#                   ./build); its name without .vst3 is the plug-in's name
#   --lv2 URI       an LV2 plug-in instead (Ardour's own ACE plug-ins are
#                   installed: urn:ardour:a-comp), for comparison
#   (neither)       no editor: Ardour's Lua session tool (ardour7-lua) on its
#                   Dummy backend makes the session and the loads
#   --window        Ardour's own window under Xvfb, the plug-in's editor closed
#   --editor        Ardour's own window under Xvfb, the plug-in's editor open
#                   (Ardour reopens the plug-in window the session file says was
#                   open); the loads are made by a Lua callback hook of
#                   Ardour's on its GUI thread (gui_hook.lua)
#   --loads N       loads, alternating the presets EmberA and EmberB (default 10)
#   --checks LIST   seconds after each load at which the mark is read (1,3,8)
#   --controller M  how build/tools/PresetProbe.vst3 (preset_probe.cpp) answers
#                   a load: sync-restart, late-restart, late-restart-ok, ok
#   --preset-a/b    the presets' values, "Label=value;Label=value" with the
#                   labels Ardour shows (defaults for Orvane, PresetProbe and
#                   urn:ardour:a-comp)
#   --drag X,Y,UP   with --editor: after each load's checks, a drag with the
#                   mouse (xdotool) from X,Y in the plug-in window (pixels from
#                   its top left corner) UP pixels up (down where negative), in
#                   steps of 5 px, and the mark read 2 s later ("drag *" or
#                   "drag -" ending the load's line); with --keep, a picture
#                   of the screen after each drag (drag-N.png, by ffmpeg)
#   --keep          keep the scratch home (printed) instead of removing it
#
# Everything happens under a scratch HOME of its own (Ardour's settings, its
# plug-in cache, the plug-in copy in ~/.vst3 and the presets in
# ~/.vst3/presets), so nothing of the user's or of another run is touched.
# Ardour keeps the modified mark in the session file
# (parameter-changed-since-last-preset), which the scripts save and read at
# each check. Prints a line a load ("*" marked, "-" not) and a RESULT line.
# Takes about (checks' last + 1) s a load, plus about half a minute.
# Exit status: 0 when every load was counted, 1 when a run failed or hung
# (which an Ardour that waits for itself inside a load does), 2 on a usage
# error.
set -euo pipefail

tool="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$tool/../.." && pwd)"
bundle="$root/build/plugin/Orvane_artefacts/Release/VST3/Orvane.vst3"
lv2=""
mode="session"
loads=10
checks="1,3,8"
controller=""
preset_a=""
preset_b=""
drag=""
keep=0

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }

while [[ $# -gt 0 ]]; do
  case "$1" in
    --bundle) bundle="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    --lv2) lv2="$2"; shift 2 ;;
    --editor) mode="editor"; shift ;;
    --window) mode="window"; shift ;;
    --loads) loads="$2"; shift 2 ;;
    --checks) checks="$2"; shift 2 ;;
    --controller) controller="$2"; shift 2 ;;
    --preset-a) preset_a="$2"; shift 2 ;;
    --preset-b) preset_b="$2"; shift 2 ;;
    --drag) drag="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done

if [[ -n "$drag" && ( "$mode" != "editor" || ! "$drag" =~ ^[0-9]+,[0-9]+,-?[0-9]+$ ) ]]; then
  echo "run.sh: --drag X,Y,UP goes with --editor" >&2
  exit 2
fi

if [[ -n "$lv2" ]]; then
  plugin="$lv2"
  type="LV2"
else
  [[ -d "$bundle" ]] || { echo "run.sh: no bundle at $bundle" >&2; exit 2; }
  plugin="$(basename "$bundle" .vst3)"
  type="VST3"
fi

case "$plugin" in
  Orvane)
    default_a="Cutoff=0.25;Stomp Mix=0.5;Stomp On=1;Amp On=1;Cab On=1"
    default_b="Cutoff=0.7;Stomp Mix=1;Stomp On=0;Amp On=0;Cab On=0" ;;
  PresetProbe)
    default_a="Level=0.25"
    default_b="Level=0.75" ;;
  urn:ardour:a-comp)
    default_a="Attack=20;Release=200;Ratio=4"
    default_b="Attack=5;Release=50;Ratio=8" ;;
  *)
    default_a=""
    default_b="" ;;
esac
preset_a="${preset_a:-$default_a}"
preset_b="${preset_b:-$default_b}"
[[ -n "$preset_a" && -n "$preset_b" ]] || { echo "run.sh: give --preset-a and --preset-b for $plugin" >&2; exit 2; }

home="$(mktemp -d /tmp/ardour-presets.XXXXXX)"
cleanup() {
  if [[ $keep -eq 1 ]]; then echo "scratch home kept: $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT

# Ardour's settings: no first-start dialogue, the Dummy backend shown and
# started at once (the GUI hides it otherwise).
mkdir -p "$home/.config/ardour7" "$home/.vst3"
touch "$home/.config/ardour7/.a7"
cat > "$home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

if [[ "$type" == "VST3" ]]; then
  cp -r "$bundle" "$home/.vst3/"
  # Ardour takes a cached scan only when the cache is newer than the module.
  find "$home/.vst3" -exec touch -d '-1 minute' {} +
  HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q \
    "$home/.vst3/$(basename "$bundle")"
fi

export HOME="$home"
export PL_TOOL="$tool" PL_PLUGIN="$plugin" PL_TYPE="$type" PL_PRESET_A="$preset_a" PL_PRESET_B="$preset_b"
export PL_LOADS="$loads" PL_CHECKS="$checks" PL_DIR="$home/session" PL_NAME="presets"
[[ -n "$controller" ]] && export PRESET_PROBE_CONTROLLER="$controller"
last_check="${checks##*,}"
limit=$(( 60 + loads * (last_check + 2) ))

filter() { grep -E '^(load [0-9]+|RESULT|ERROR|Error)' || true; }

if [[ "$mode" == "session" ]]; then
  status=0
  PL_STEP=loads timeout "$limit" ardour7-lua "$tool/session.lua" > "$home/session.log" 2>&1 || status=$?
  filter < "$home/session.log"
  if [[ $status -ne 0 ]] || ! grep -q '^RESULT' "$home/session.log"; then
    echo "run.sh: the Lua session tool ended with status $status before the loads were counted" \
         "(124: it was still inside a call after $limit s)" >&2
    exit 1
  fi
  exit 0
fi

# Ardour's window: the session and presets made first by the Lua session tool.
PL_STEP=prepare timeout 120 ardour7-lua "$tool/session.lua" > "$home/prepare.log" 2>&1 || {
  filter < "$home/prepare.log"; echo "run.sh: the session could not be prepared" >&2; exit 1; }
if [[ "$mode" == "editor" ]]; then
  # The plug-in window's name holds the track's and the plug-in's ids.
  read -r route proc < <(python3 -c '
import sys, xml.etree.ElementTree as ET
route = ET.parse(sys.argv[1]).getroot().find("Routes/Route[@name=\"Synth\"]")
proc = next(p for p in route.iter("Processor") if p.get("type") in ("vst3", "lv2"))
print(route.get("id"), proc.get("id"))' "$home/session/presets.ardour")
  window="<Window name=\"P-$route-$proc\" visible=\"1\" x-off=\"0\" y-off=\"0\" x-size=\"1360\" y-size=\"894\" custom-ui=\"1\"/>"
  sed -i "s#</Session>#  <Extra><UI>$window</UI></Extra>\n</Session>#" "$home/session/presets.ardour"
  export PL_HOW="in Ardour's window, the editor open"
else
  export PL_HOW="in Ardour's window, the editor closed"
fi

# The hook, as Ardour keeps its hooks: the factory's source (which Ardour
# compiles as it does saved bytecode) in a serialised table, base64-encoded.
# Every signal bit is set, so the hook hears Ardour's 0.1 s timer.
hook_state="s = {} s['n'] = 'preset loads' s['s'] = '' s['a'] = {} s['f'] = [==[$(cat "$tool/gui_hook.lua")]==]"
signals="$(printf '1%.0s' $(seq 64))"
cat > "$home/.config/ardour7/ui_scripts" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<UIScripts>
  <ActionHooks>
    <LuaCallback lua="5.3" id="900001" name="preset loads" signals="$signals">$(printf '%s' "$hook_state" | base64 -w0)</LuaCallback>
  </ActionHooks>
</UIScripts>
EOF

export PL_RESULT="$home/result"
: > "$PL_RESULT"
export PL_SETTLE=20
export PL_DRAG="$drag" PL_DRAGGED="$home/dragged" PL_KEEP="$keep"
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash -c '
  ardour -n -a "$PL_DIR/$PL_NAME.ardour" > "$HOME/ardour.log" 2>&1 &
  pid=$!
  end=$(( $(date +%s) + $1 ))
  # The windows Ardour shows once the session is up (a plug-in window is
  # titled "<track>: <plug-in> ...").
  sleep "$PL_SETTLE"
  xwininfo -root -tree | grep -o "\"Synth: [^\"]*\"" | sed "s/^/plug-in window open: /" > "$HOME/windows" || true
  made=0
  until grep -q -E "^(RESULT|ERROR)" "$PL_RESULT" || [[ $(date +%s) -ge $end ]] || ! kill -0 $pid 2>/dev/null; do
    # A drag the hook asks for: from X,Y in the plug-in window, UP px up in 5 px steps.
    if [[ -n "$PL_DRAG" ]] && (( $(grep -c "^DRAG" "$PL_RESULT" || true) > made )); then
      made=$((made + 1))
      IFS=, read -r x y up <<< "$PL_DRAG"
      win=$(xdotool search --name "^Synth: " | head -1)
      eval "$(xdotool getwindowgeometry --shell "$win")"
      echo "drag $made: plug-in window at $X,$Y, ${WIDTH}x$HEIGHT" >> "$HOME/windows"
      xdotool mousemove --sync $((X + x)) $((Y + y)) mousedown 1
      sign=$(( up < 0 ? -1 : 1 ))
      for ((d = 5; d <= up * sign; d += 5)); do
        sleep 0.05
        xdotool mousemove --sync $((X + x)) $((Y + y - sign * d))
      done
      sleep 0.2
      xdotool mouseup 1
      if [[ "$PL_KEEP" == 1 ]]; then
        ffmpeg -loglevel error -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$HOME/drag-$made.png" || true
      fi
      echo "$made" > "$PL_DRAGGED"
    fi
    sleep 1
  done
  kill $pid 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 1; done
  kill -9 $pid 2>/dev/null || true
' _ "$((limit + PL_SETTLE))" || true
cat "$home/windows" 2>/dev/null || true
[[ -s "$home/windows" ]] || echo "no plug-in window open"
filter < "$PL_RESULT"
if ! grep -q '^RESULT' "$PL_RESULT"; then
  echo "run.sh: Ardour ended or hung before the loads were counted (its log: $home/ardour.log)" >&2
  keep=1
  exit 1
fi
exit 0
