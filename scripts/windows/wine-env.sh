# Helpers for the Windows test steps: a fresh wine prefix for one step run, and running
# GoogleTest executables under it.
#   source scripts/windows/wine-env.sh; start_wine_prefix DIR; ...; (stopped on exit)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# start_wine_prefix DIR — a new prefix in DIR (removed first), booted once (several seconds).
start_wine_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  trap stop_wine_prefix EXIT
  "$WINE" wineboot --init >/dev/null 2>&1
  "$WINESERVER" -w
}

stop_wine_prefix() {
  "$WINESERVER" -k 2>/dev/null  # only the server of this prefix, and its programs
  "$WINESERVER" -w 2>/dev/null
}

# win_path UNIX_PATH — the same file as wine's Z: drive shows it.
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# run_gtest EXE LOG — runs a test executable under wine; adds its counts to GTEST_PASS/GTEST_FAIL.
GTEST_PASS=0
GTEST_FAIL=0
run_gtest() {
  local passed failed
  timeout 600 "$WINE" "$1" 2>&1 | tr -d '\r' | tee "$2"
  passed="$(grep -oE '^\[  PASSED  \] [0-9]+' "$2" | grep -oE '[0-9]+$')"
  failed="$(grep -oE '^\[  FAILED  \] [0-9]+ tests?,' "$2" | grep -oE '[0-9]+')"
  [[ -z "$passed" && -z "$failed" ]] && failed=1  # it never got to its summary
  GTEST_PASS=$((GTEST_PASS + ${passed:-0}))
  GTEST_FAIL=$((GTEST_FAIL + ${failed:-0}))
}
