# Sourced by the desktop tests (with $bin set).

# Skips the test (exit 77) unless every tool named is installed.
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# Finishes a drive script, whose player's process id is in $pid: waits up to
# 5 s for the player to end (writing "hung" in DIR if it does not), stops it,
# and runs the script under Xvfb on a screen of SIZE (1366x768).
#   run_drive SCRIPT DIR SIZE
run_drive() {
  cat >>"$1" <<END
for i in \$(seq 1 50); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
kill -0 \$pid 2>/dev/null && echo running >"$2/hung"
kill \$pid 2>/dev/null || true
wait \$pid || true
END
  chmod +x "$1"
  xvfb-run -a -s "-screen 0 ${3}x24" "$1"
}

# A one-shot disc in WORK/d/TORVA1 (its picture a blue left half and a yellow
# right half, a 440 Hz tone playing) and the banks in WORK/c.
#   make_disc WORK
make_disc() {
  local work=$1
  mkdir -p "$work/c" "$work/d/TORVA1"
  cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"
  convert -size 320x200 xc:yellow -fill blue -draw "rectangle 0,0 159,199" "PNG24:$work/pic.png"
  "$bin/qvxtool" ilbm encode "$work/pic.png" "$work/d/TORVA1/PIC.LBM" --planes 4 >/dev/null
  sox -D -n -r 11025 -b 8 -c 1 -t 8svx "$work/d/TORVA1/HUM.8SV" synth 5 sine 440 gain -n -6
  cat >"$work/start.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
sample { file "HUM.8SV" command stop type load loops 0 }
SHOT
  "$bin/qvxtool" shot compile "$work/start.txt" "$work/d/TORVA1/START.SHT"
}

# The share of a picture's pixels in a region that are white (the host's text):
#   white_share IMAGE WxH+X+Y
white_share() {
  convert "$1" -crop "$2" +repage -fx '(r>0.75&&g>0.75&&b>0.75)?1:0' -format '%[fx:mean]' info:
}

# RMS level of a stretch of raw 16-bit stereo 44100 Hz sound:
#   raw_rms FILE START_SECONDS LENGTH_SECONDS
raw_rms() {
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n trim "$2" "$3" stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}'
}
