# The Debian source packages the Windows cross-build compiles (package → exact Debian version).
# The build cache is keyed by these versions, so a change here rebuilds only what changed.
# shellcheck disable=SC2034
declare -A DEBIAN_SOURCE_VERSIONS=(
  [libsodium]="1.0.18-1+deb12u1"
  [brotli]="1.0.9-2"
  [libzip]="1.7.3-1"
)
