#!/usr/bin/env bash
# Installs every Debian package listed in scripts/debian-packages.txt that is not yet present,
# and generates the de_DE.UTF-8 and en_US.UTF-8 locales the locale tests need. Does nothing when all is there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list="$here/debian-packages.txt"

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')
# One query for the whole list (a query per package took 1.5 s on every start of run-client.sh): a package
# of several architectures gives a line for each, one that dpkg does not know gives none.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [[ "$status" == ii* ]]; then
    installed[$name]=1
  fi
done < <(dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Two runs on one machine (two clones' CI, a helper's build) would otherwise meet at apt's and dpkg's locks,
# and the one that comes second fails at once ("Could not get lock /var/lib/apt/lists/lock"). Our runs take a
# lock of their own for the installs and locale generation; against other apt users apt itself waits.
lock_file=${TMPDIR:-/tmp}/vexor-install-deps.lock
if exec {lock_fd}>>"$lock_file"; then
  if ! flock -w 1800 "$lock_fd"; then
    echo "install-deps: another installation has held $lock_file for 30 minutes" >&2
    exit 1
  fi
else
  echo "install-deps: cannot open $lock_file; going on without it" >&2
fi
apt_wait=(-o DPkg::Lock::Timeout=900)

if [ ${#missing[@]} -gt 0 ]; then
  # Another run may have installed them while this one waited for the lock.
  still_missing=()
  for pkg in "${missing[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ "$status" == ii* ]] || still_missing+=("$pkg")
  done
  missing=("${still_missing[@]}")
fi
# Services of packages whose programs the tests start themselves, each with a configuration of its own (the
# OpenID Connect provider's nginx and LemonLDAP::NG portal): Debian starts them on installation, nginx on
# port 80 of every address, which a test machine has no use for. Their first installation stops them and
# keeps them from starting at boot.
test_services=(nginx lemonldap-ng-fastcgi-server)
declare -A service_installed=()
for service in "${test_services[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$service" 2>/dev/null || true)
  [[ "$status" != ii* ]] || service_installed[$service]=1
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update -q
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
  for service in "${test_services[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$service" 2>/dev/null || true)
    if [ -n "${service_installed[$service]:-}" ] || [[ "$status" != ii* ]]; then
      continue
    fi
    echo "Stopping the service $service, which the tests do not use"
    if [ -d /run/systemd/system ]; then
      "${sudo_cmd[@]}" systemctl disable --now "$service" >/dev/null 2>&1 || true
    elif [ -x "/etc/init.d/$service" ]; then
      "${sudo_cmd[@]}" "/etc/init.d/$service" stop >/dev/null 2>&1 || true
      "${sudo_cmd[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
    fi
  done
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
