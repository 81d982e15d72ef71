# Helpers for test steps: turn a runner's own summary into the plain "N passed, N failed" line.

export NO_COLOR=1 FORCE_COLOR=0

# plain LOGFILE — the log without terminal colour codes.
plain() { sed -E 's/\x1b\[[0-9;]*[A-Za-z]//g' "$1"; }

# ctest_summary LOGFILE — reads "N% tests passed, F tests failed out of T".
ctest_summary() {
  local line total failed
  line="$(plain "$1" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -n 1)"
  if [[ -z "$line" ]]; then echo "0 passed, 1 failed"; return; fi
  failed="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")"
  total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
  echo "$((total - failed)) passed, $failed failed"
}

# vitest_summary LOGFILE — reads " Tests  N failed | M passed (T)".
vitest_summary() {
  local line p f
  line="$(plain "$1" | grep -E '^ +Tests +' | tail -n 1)"
  if [[ -z "$line" ]]; then echo "0 passed, 1 failed"; return; fi
  p="$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
  f="$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
  echo "${p:-0} passed, ${f:-0} failed"
}

# node_test_summary LOGFILE — reads node --test's "# pass N" / "# fail N" (or "ℹ pass N").
node_test_summary() {
  local p f
  p="$(plain "$1" | grep -E '^(# |ℹ )pass [0-9]+' | tail -n 1 | grep -oE '[0-9]+$')"
  f="$(plain "$1" | grep -E '^(# |ℹ )fail [0-9]+' | tail -n 1 | grep -oE '[0-9]+$')"
  if [[ -z "$p" ]]; then echo "0 passed, 1 failed"; return; fi
  echo "$p passed, ${f:-0} failed"
}

# check NAME COMMAND... — a single pass/fail check (lint, format); counts into CHECK_PASS/CHECK_FAIL.
CHECK_PASS=0
CHECK_FAIL=0
check() {
  local name="$1"
  shift
  if "$@"; then
    CHECK_PASS=$((CHECK_PASS + 1))
    echo "ok: $name"
  else
    CHECK_FAIL=$((CHECK_FAIL + 1))
    echo "FAILED: $name"
  fi
}

# ports_free PORT... — true when nothing listens on any of these loopback ports.
ports_free() {
  local port
  for port in "$@"; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 1; fi
  done
}

# with_checks "N passed, M failed" — that runner summary plus the single checks made with `check`.
with_checks() {
  local p="${1%% passed*}" f="${1#*passed, }"
  f="${f%% failed*}"
  echo "$((p + CHECK_PASS)) passed, $((f + CHECK_FAIL)) failed"
}

# build_or_fail WHAT COMMAND... — the build a step needs before its tests. When it fails: the end
# of its output, "WHAT failed" and "0 passed, 1 failed", and the step ends.
build_or_fail() {
  local what="$1" log
  shift
  log="$(mktemp)"
  if nice "$@" >"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  tail -n 60 "$log"
  rm -f "$log"
  echo "$what failed"
  echo "0 passed, 1 failed"
  exit 1
}

# The fuzzers' budget per target in ./test; longer runs by hand with BRAKMOOR_FUZZ_SECONDS=3600.
FUZZ_SECONDS="${BRAKMOOR_FUZZ_SECONDS:-60}"
