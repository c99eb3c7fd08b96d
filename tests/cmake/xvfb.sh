#!/bin/sh
# Starts and stops the virtual X server the X11 tests draw on.
#   xvfb.sh start N STATE   start Xvfb on display :N, cookie in STATE.auth
#   xvfb.sh stop N STATE    stop the server started under STATE
# A missing Xvfb or a display that is already taken is an error: the tests
# must not pass without a server.
set -u
cmd=$1 n=$2 state=$3

fail() { echo "xvfb: $*" >&2; [ -f "$state.log" ] && cat "$state.log" >&2; exit 1; }

case "$cmd" in
start)
  command -v Xvfb >/dev/null 2>&1 || fail "Xvfb is not installed (run scripts/install-deps.sh)"
  command -v xauth >/dev/null 2>&1 || fail "xauth is not installed (run scripts/install-deps.sh)"
  if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
    fail "display :$n is already in use"
  fi
  rm -f "$state.auth" "$state.pid" "$state.log" "$state.display"
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  : >"$state.auth"
  chmod 600 "$state.auth"
  xauth -q -f "$state.auth" add ":$n" . "$cookie" || fail "xauth failed"
  # Detached from the test's output so that ctest does not wait for it.
  # -noreset: each test process is a new client; a server that resets when the
  # last one leaves refuses the next test's connection for a moment.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$state.auth" \
    </dev/null >"$state.log" 2>&1 &
  echo $! >"$state.pid"
  echo ":$n" >"$state.display"  # for the end-to-end cases, which set DISPLAY themselves
  i=0
  while [ $i -lt 200 ]; do
    # The socket appears once the server accepts connections.
    if [ -S "/tmp/.X11-unix/X$n" ]; then exit 0; fi
    kill -0 "$(cat "$state.pid")" 2>/dev/null || fail "Xvfb :$n exited"
    sleep 0.05
    i=$((i + 1))
  done
  fail "Xvfb :$n did not come up"
  ;;
stop)
  if [ -f "$state.pid" ]; then
    pid=$(cat "$state.pid")
    kill "$pid" 2>/dev/null
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
  fi
  rm -f "$state.pid" "$state.auth"
  exit 0
  ;;
*)
  fail "usage: xvfb.sh start|stop N STATE"
  ;;
esac
