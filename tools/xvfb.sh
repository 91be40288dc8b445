# Sourced by the scripts that want a private X server. startxvfb SCREEN (such as 1024x768x24)
# starts Xvfb on a display number the server picks itself (-displayfd, so two runs never race
# for one), waits until it accepts clients, exports DISPLAY and sets xvfbpid to its process.
startxvfb() {
  local fifo num=
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/groxdisplay.XXXXXX")
  mkfifo "$fifo" || return 1
  Xvfb -displayfd 4 -screen 0 "$1" -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
  xvfbpid=$!
  # the number comes once the server is ready; a server that fails closes the pipe unsaid
  read -r num <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$num" ]; then
    echo "Xvfb did not start (is the xvfb package installed?)" >&2
    return 1
  fi
  export DISPLAY=":$num"
}
