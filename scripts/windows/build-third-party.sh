#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross-build as static mingw-w64 libraries, from
# Debian source packages (fetched by fetch-sources.sh with apt-get source; Debian's patches applied
# by dpkg-source), and installs them into one prefix that the CMake build is pointed at:
#   libsodium (Ed25519 and BLAKE2b for the signature check), brotli (the embedded files),
#   libzip (update archives; its zlib is Debian's libz-mingw-w64-dev), nlohmann-json (headers from
#   Debian's nlohmann-json3-dev). Each library is cached by its Debian version and this recipe's
#   revision under CACHE/<name>-<version>, so a second run only checks the stamps.
#   scripts/windows/build-third-party.sh [CACHE]  → prints the prefix
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/windows/third-party-versions.sh"
cache="$(realpath -m "${1:-$root/build/third_party-mingw}")"
recipe=1  # bump when a recipe below changes
triplet=x86_64-w64-mingw32
toolchain="$root/host/cmake/mingw-w64.cmake"
jobs=2

"$root/scripts/windows/fetch-sources.sh" "$cache" >&2

key="$(for p in $(printf '%s\n' "${!DEBIAN_SOURCE_VERSIONS[@]}" | sort); do
  printf '%s=%s ' "$p" "${DEBIAN_SOURCE_VERSIONS[$p]}"; done)recipe=$recipe"
prefix="$cache/prefix-$(sha256sum <<<"$key" | cut -c1-12)"

# unpack PACKAGE → prints the unpacked source folder (Debian's patches applied)
unpack() {
  local pkg="$1" version="${DEBIAN_SOURCE_VERSIONS[$1]}" dir
  dir="$cache/work/$pkg-$version"
  rm -rf "$dir"
  mkdir -p "$cache/work"
  dpkg-source --no-copy -x "$cache/src/${pkg}_${version#*:}.dsc" "$dir" >&2
  echo "$dir"
}

build_libsodium() {
  local src
  src="$(unpack libsodium)"
  # --enable-minimal keeps what signature checking needs (crypto_sign, crypto_generichash, base64).
  # Debian's source ships no generated configure script; autoreconf makes it, as Debian's build does.
  (cd "$src" && autoreconf -fi >/dev/null 2>&1 && ./configure --host=$triplet CC=$triplet-gcc-posix --prefix="$prefix" \
    --disable-shared --enable-static --enable-minimal --disable-dependency-tracking \
    --disable-pie >/dev/null && make -j$jobs >/dev/null && make install >/dev/null)
}

build_brotli() {
  local src
  src="$(unpack brotli)"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBROTLI_DISABLE_TESTS=ON >/dev/null
  cmake --build "$src/build" -j$jobs --target brotlicommon-static brotlidec-static brotlienc-static >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  for lib in common dec enc; do cp "$src/build/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a"; done
  cp -r "$src/c/include/brotli" "$prefix/include/"
}

build_libzip() {
  local src
  src="$(unpack libzip)"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -Wno-dev -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
  cmake --build "$src/build" -j$jobs >/dev/null
  cmake --install "$src/build" >/dev/null
}

# Header-only; the same release as the native build uses.
build_nlohmann_json() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

for lib in libsodium brotli libzip nlohmann_json; do
  stamp="$prefix/.$lib.done"
  [[ -f "$stamp" ]] && continue
  echo "building $lib for Windows" >&2
  "build_$lib"
  touch "$stamp"
done
rm -rf "$cache/work"
echo "$prefix"
