#!/usr/bin/env bash
# Signs a release file for the updater and prints the manifest's `signature` value (Base64 of the
# signature file). The trusted comment names the release version beside minisign's usual fields,
# and the program installs a file only when that version is the one its manifest offers — so a
# signature for 0.1.8 cannot be replayed under a manifest that claims 9.9.9.
#
#   sign-release.sh --key <minisign secret key> --version <x.y.z> [--legacy] <file>
#
# Writes <file>.minisig. --legacy signs the bytes themselves instead of their BLAKE2b digest.
set -euo pipefail

key="" version="" legacy=() file=""
while (($#)); do
  case "$1" in
    --key) key="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --legacy) legacy=(-l); shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) file="$1"; shift ;;
  esac
done
if [[ -z "$key" || -z "$file" || -z "$version" ]]; then
  echo "usage: $0 --key <secret key> --version <x.y.z> [--legacy] <file>" >&2
  exit 2
fi
# A semantic version (a leading "v" allowed): it goes into a tab-separated field, so no spaces.
semver='^v?(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$'
if ! [[ "$version" =~ $semver ]]; then
  echo "not a semantic version: $version" >&2
  exit 2
fi
name="$(basename -- "$file")"
if [[ "$name" == *[[:space:]]* ]]; then
  echo "the file name must not contain white space: $name" >&2
  exit 2
fi

comment="$(printf 'timestamp:%s\tfile:%s\tversion:%s' "$(date +%s)" "$name" "${version#v}")"
minisign -S "${legacy[@]}" -s "$key" -m "$file" -x "$file.minisig" -t "$comment" >/dev/null
base64 -w 0 "$file.minisig"
echo
