#!/usr/bin/env bash
# Installs whatever the build needs and is missing: Debian packages listed in
# scripts/packages-*.txt, and the page's npm packages (npm ci). Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

wanted_packages() {
  cat scripts/packages-*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u
}

missing_packages() {
  local package
  for package in $(wanted_packages); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
}

missing=$(missing_packages)
if [ -n "$missing" ]; then
  echo "setup: installing Debian packages:" $missing
  as_root apt-get update
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "setup: Node.js 20 and npm are required (node and npm must be on PATH)" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.quillmoth-installed
if [ ! -f "$stamp" ] || [ ui/package-lock.json -nt "$stamp" ]; then
  echo "setup: installing the page's npm packages"
  (cd ui && npm ci --no-audit --no-fund)
  touch "$stamp"
fi
