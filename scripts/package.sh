#!/usr/bin/env bash
# Builds the installable forms of the already-built tree (build/native, the page embedded in the
# program): the Debian package quillmoth_VERSION_ARCH.deb and the per-user archive
# quillmoth-VERSION-linux-MACHINE.tar.gz with its install script. Nothing is compiled here.
#
# usage: scripts/package.sh [OUTPUT_DIR]   (default: build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)

program=build/bin/quillmoth
if [ ! -x "$program" ] || [ ! -x build/bin/quillmoth-backend ] || [ ! -x build/bin/quillmoth-cli ]; then
  echo "package: build the programs first (make build)" >&2
  exit 1
fi
if [ ! -f dist/index.html ]; then
  echo "package: the page is not built, so the program would embed a placeholder (make build)" >&2
  exit 1
fi
version=$("$program" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
machine=$(uname -m)
icon_sizes=(16 24 32 48 64 128 256 512)
# The date of the last commit, so that the same tree always makes the same package.
release_date=$(date -R -u -d "@$(git log -1 --format=%ct 2>/dev/null || echo 0)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Installs the built tree under PREFIX inside DESTDIR, with the icons rendered at the usual sizes.
stage() {
  local destdir=$1 prefix=$2
  DESTDIR="$destdir" cmake --install build/native --prefix "$prefix" >/dev/null
  local size
  for size in "${icon_sizes[@]}"; do
    local dir="$destdir$prefix/share/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" packaging/icons/quillmoth.svg -o "$dir/quillmoth.png"
  done
  desktop-file-validate "$destdir$prefix/share/applications/quillmoth.desktop"
}

build_deb() {
  local tree=$work/deb/debian/quillmoth
  stage "$tree" /usr
  # The package manager owns these files: the program never replaces itself.
  : >"$tree/usr/lib/quillmoth/package-managed"
  mkdir -p "$tree/DEBIAN" "$tree/usr/share/doc/quillmoth"
  cp packaging/debian/control "$work/deb/debian/control"
  sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" \
    packaging/debian/changelog.in >"$work/deb/debian/changelog"
  gzip -9n <"$work/deb/debian/changelog" >"$tree/usr/share/doc/quillmoth/changelog.Debian.gz"
  (
    cd "$work/deb"
    # Dependencies come from the shared libraries the programs actually link.
    dpkg-shlibdeps -Tdebian/substvars debian/quillmoth/usr/bin/quillmoth \
      debian/quillmoth/usr/bin/quillmoth-cli debian/quillmoth/usr/lib/quillmoth/quillmoth-backend
    dpkg-gencontrol -pquillmoth -Pdebian/quillmoth -Tdebian/substvars
  )
  (cd "$tree" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zgzip -z6 --build "$tree" "$out/quillmoth_${version}_${arch}.deb" >/dev/null
  echo "package: $out/quillmoth_${version}_${arch}.deb"
}

build_user_archive() {
  local name=quillmoth-$version-linux-$machine
  local tree=$work/user/$name
  stage "$tree" /
  install -m 0755 packaging/user-install.sh "$tree/install.sh"
  tar -C "$work/user" --owner=0 --group=0 --numeric-owner --sort=name -czf "$out/$name.tar.gz" "$name"
  echo "package: $out/$name.tar.gz"
}

cd "$root"
build_deb
build_user_archive
