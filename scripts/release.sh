#!/usr/bin/env bash
# Publishes a signed release of the desktop program into a backend's data folder: the program,
# signed with the operator's minisign key, goes to DATA_DIR/releases/, and the update feed
# DATA_DIR/releases/update.json names it. The backend serves both to the programs' updaters.
#
# usage: scripts/release.sh --secret-key FILE --data-dir DIR [--public-key FILE]
#                           [--base-url URL] [--program FILE] [--notes TEXT]
#   --secret-key   the minisign secret key (minisign asks for its password when it has one)
#   --data-dir     the data folder of the backend that serves the update feed
#   --public-key   checks the signature against this key before anything is published
#   --base-url     the web base URL the backend answers on (default: the build's web base URL)
#   --program      the program to release (default: build/bin/quillmoth); its version is the
#                  release's version
# The same options can be given as QUILLMOTH_RELEASE_KEY, QUILLMOTH_RELEASE_DIR,
# QUILLMOTH_RELEASE_PUBLIC_KEY and QUILLMOTH_RELEASE_BASE_URL (what `make release` passes on).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

secret_key=${QUILLMOTH_RELEASE_KEY:-}
data_dir=${QUILLMOTH_RELEASE_DIR:-}
public_key=${QUILLMOTH_RELEASE_PUBLIC_KEY:-}
base_url=${QUILLMOTH_RELEASE_BASE_URL:-}
program=$repo/build/bin/quillmoth
notes=""

fail() {
  echo "release: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case $1 in
    --secret-key) secret_key=${2:?}; shift 2 ;;
    --data-dir) data_dir=${2:?}; shift 2 ;;
    --public-key) public_key=${2:?}; shift 2 ;;
    --base-url) base_url=${2:?}; shift 2 ;;
    --program) program=${2:?}; shift 2 ;;
    --notes) notes=${2?}; shift 2 ;;
    *) fail "unknown option $1 (see the head of $0)" ;;
  esac
done
[ -n "$secret_key" ] || fail "give the minisign secret key with --secret-key FILE"
[ -n "$data_dir" ] || fail "give the backend's data folder with --data-dir DIR"
[ -f "$secret_key" ] || fail "no secret key at $secret_key"
[ -x "$program" ] || fail "no program at $program (make build)"

if [ -z "$base_url" ]; then
  base_url=$(cd "$repo" && node -e '
    const fs = require("fs");
    const read = (f) => (fs.existsSync(f) ? JSON.parse(fs.readFileSync(f, "utf8")) : {});
    const config = { ...read("config/quillmoth.json"), ...read("config/quillmoth.local.json") };
    process.stdout.write(config.webBaseUrl || "");')
fi
base_url=${base_url%/}
case $base_url in
  https://* | http://127.0.0.1:* | http://localhost:*) ;;
  *) fail "the base URL must be https, or http on this computer" ;;
esac

version=$("$program" --version | awk '{print $2}')
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the program reports no version"
case $(uname -m) in
  x86_64) platform=linux-x86_64 ;;
  aarch64) platform=linux-aarch64 ;;
  *) fail "no release platform for $(uname -m)" ;;
esac
name=quillmoth-$version-$platform
releases=$data_dir/releases
mkdir -p "$releases"

staged=$(mktemp -d "$releases/.staging-XXXXXX")
trap 'rm -rf "$staged"' EXIT
cp "$program" "$staged/$name"
minisign -S -s "$secret_key" -m "$staged/$name" -x "$staged/$name.minisig" -t "quillmoth $version" >/dev/null
if [ -n "$public_key" ]; then
  minisign -V -q -p "$public_key" -m "$staged/$name" -x "$staged/$name.minisig" \
    || fail "the signature does not match $public_key; nothing was published"
fi

RELEASE_VERSION=$version RELEASE_NOTES=$notes RELEASE_PLATFORM=$platform \
  RELEASE_URL=$base_url/desktop/releases/$name RELEASE_SIGNATURE=$staged/$name.minisig \
  node -e '
    const fs = require("fs");
    const env = process.env;
    const feed = {
      version: env.RELEASE_VERSION,
      notes: env.RELEASE_NOTES,
      platforms: {
        [env.RELEASE_PLATFORM]: {
          url: env.RELEASE_URL,
          signature: fs.readFileSync(env.RELEASE_SIGNATURE).toString("base64"),
        },
      },
    };
    process.stdout.write(JSON.stringify(feed, null, 2) + "\n");' >"$staged/update.json"

# The release file first, the feed that names it last: an updater never finds a feed whose file is
# missing or half-written.
mv -f "$staged/$name" "$releases/$name"
mv -f "$staged/$name.minisig" "$releases/$name.minisig"
mv -f "$staged/update.json" "$releases/update.json"
echo "release: published $name in $releases"
