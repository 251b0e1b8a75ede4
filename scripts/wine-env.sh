# shellcheck shell=bash
# Sourced by scripts that run Windows programs: a private Wine prefix in the
# given build tree, booted once, with a wineserver that outlives each test.
# (A wineserver or services started from inside ctest's pipeline hang ctest.)
wine_prepare() {
  local build=$1
  WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
  export WINEPREFIX
  export WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null || true
  fi
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  # The first program of a session starts Wine's background services, which
  # would keep the caller's output pipe open: start them here, detached.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

wine_finish() {
  wineserver -k >/dev/null 2>&1 || true
}
