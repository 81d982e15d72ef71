# Sourced by the test steps that drive the client against the local stack on its default ports
# (backend 8080, LiveKit 7880, updates 3000): the client built with the deployment addresses into
# the step's own folder, and the stack serving that build. Needs $root, $work and test-lib.sh.
stack=""

# web_build_for_stack — the client into $work/dist; on failure the step ends with a failed summary.
web_build_for_stack() {
  build_or_fail "web build" bash -c "cd '$root/web' && npx vite build --outDir '$work/dist' --emptyOutDir"
}

# parts_stack_ready — what a step starting the stack part by part from its tests needs: the
# devstack's packages and livekit-server, and the client built into $work/dist.
parts_stack_ready() {
  build_or_fail "local stack set-up" bash -c \
    "cd '$root/devstack' && { [[ -x .cache/bin/server && -d node_modules ]] || ./ensure-deps.sh; }"
  web_build_for_stack
}

# start_stack — up.sh serving $work/dist, its data in $work/stack and its output in $work/up.log;
# succeeds once the stack answers (120 s at most).
start_stack() {
  (cd "$root/devstack" && BRAKMOOR_WEB_DIST="$work/dist" BRAKMOOR_DATA_DIR="$work/stack" \
    exec ./up.sh >"$work/up.log" 2>&1) &
  stack=$!
  (cd "$root/devstack" && WAIT_READY_TIMEOUT=120 ./wait-ready.sh)
}

stop_stack() {
  [[ -n "$stack" ]] && kill -TERM "$stack" 2>/dev/null && wait "$stack" 2>/dev/null
  stack=""
}

# stack_failed LOG — says why the stack is missing and leaves one failed test in the runner's LOG.
stack_failed() {
  echo "stack did not come up:"
  cat "$work/up.log"
  echo " Tests  1 failed (1)" >"$1"
}
