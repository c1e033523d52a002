#!/usr/bin/env bash
# Installs every Debian package listed in scripts/debian-packages.txt that is not yet present,
# and generates the de_DE.UTF-8 and en_US.UTF-8 locales the locale tests need. Does nothing when all is there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list="$here/debian-packages.txt"

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$pkg")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# de_DE for the locale tests; en_US for the clock's 12-hour time.
for wanted_locale in de_DE en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^${wanted_locale}\.utf-\?8\$"; then
    echo "Generating the ${wanted_locale}.UTF-8 locale"
    if ! grep -q "^${wanted_locale}.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "${wanted_locale}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
done
