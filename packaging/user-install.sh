#!/bin/sh
# Installs Quillmoth for the current user only, from the folder this script is in: the programs
# under ~/.local (or QUILLMOTH_PREFIX), the desktop entry and icons under the user's data folder,
# and Quillmoth as the handler of quillmoth:// links. No administrator rights are needed.
#
# usage: ./install.sh               install (or replace an installed copy)
#        ./install.sh --uninstall   remove every file this script installed
set -eu

source_dir=$(cd "$(dirname "$0")" && pwd)
prefix=${QUILLMOTH_PREFIX:-$HOME/.local}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
manifest=$prefix/lib/quillmoth/installed-files
entry=quillmoth.desktop
scheme=x-scheme-handler/quillmoth

say() { printf 'quillmoth: %s\n' "$*"; }

# The desktop entry runs the program by its full path: ~/.local/bin need not be on PATH. A plain
# path is written as it is (simple launchers such as xdg-open's do not read quotes); any other is
# quoted by the desktop entry rules: inside double quotes ", `, $ and \ are escaped with \, and
# every \ is doubled once more as in any string value.
exec_line() {
  path=$prefix/bin/quillmoth
  case $path in
    *[!A-Za-z0-9/._+-]*)
      quoted=$(printf '%s' "$path" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
      printf 'Exec="%s" %%u\n' "$quoted"
      ;;
    *) printf 'Exec=%s %%u\n' "$path" ;;
  esac
}

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$data_home/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data_home/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$data_home/icons/hicolor" || true
  fi
}

uninstall() {
  if [ ! -f "$manifest" ]; then
    say "no per-user installation found under $prefix"
    exit 1
  fi
  while IFS= read -r file; do
    rm -f -- "$file"
  done <"$manifest"
  rm -f -- "$manifest"
  for dir in "$prefix/lib/quillmoth" "$prefix/share/quillmoth/fonts" "$prefix/share/quillmoth"; do
    rmdir -- "$dir" 2>/dev/null || true
  done
  if [ -f "$config_home/mimeapps.list" ]; then
    sed -i "\\|^$scheme=$entry\$|d" "$config_home/mimeapps.list"
  fi
  refresh_desktop_database
  say "removed"
}

# Copies one file of the archive into place, noting it in the manifest.
place() {
  from=$1 to=$2 mode=$3
  mkdir -p "$(dirname "$to")"
  # Written aside and renamed, so a running copy keeps its file and never sees half of the new one.
  cp -- "$from" "$to.installing"
  chmod "$mode" "$to.installing"
  mv -f -- "$to.installing" "$to"
  printf '%s\n' "$to" >>"$manifest.new"
}

install_all() {
  mkdir -p "$prefix/lib/quillmoth"
  : >"$manifest.new"
  for program in quillmoth quillmoth-cli; do
    place "$source_dir/bin/$program" "$prefix/bin/$program" 0755
  done
  place "$source_dir/lib/quillmoth/quillmoth-backend" "$prefix/lib/quillmoth/quillmoth-backend" 0755
  (cd "$source_dir/share/quillmoth/fonts" && ls) | while IFS= read -r font; do
    place "$source_dir/share/quillmoth/fonts/$font" "$prefix/share/quillmoth/fonts/$font" 0644
  done
  (cd "$source_dir/share/icons" && find . -type f) | while IFS= read -r icon; do
    place "$source_dir/share/icons/$icon" "$data_home/icons/$icon" 0644
  done
  mkdir -p "$data_home/applications"
  grep -v '^Exec=' "$source_dir/share/applications/$entry" >"$work_entry"
  exec_line >>"$work_entry"
  place "$work_entry" "$data_home/applications/$entry" 0644
  mv -f -- "$manifest.new" "$manifest"

  refresh_desktop_database
  XDG_DATA_HOME=$data_home XDG_CONFIG_HOME=$config_home xdg-mime default "$entry" "$scheme"
  say "installed $("$prefix/bin/quillmoth" --version) in $prefix"
}

case "${1:-}" in
  --uninstall) uninstall ;;
  "")
    work_entry=$(mktemp)
    trap 'rm -f "$work_entry"' EXIT
    install_all
    ;;
  *)
    say "usage: $0 [--uninstall]"
    exit 2
    ;;
esac
