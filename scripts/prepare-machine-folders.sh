#!/usr/bin/env bash
# Prepares the machine-wide folders of the client, as its installation does (run as root, once per
# machine). Every user of the machine reads these folders; only administrators write them:
#   /var/lib/dazevizadadera/dazideze/vexorclient/settings   root:<administrators> 2775
#     holds enterprisehost.json, the user server that enterprise users log in to (stored from the
#     system settings tab by an administrator, read by every user's login window)
#   its parent folders                                       root:root 0755
# The administrators are the members of one group, by default Debian's "sudo" group.
#
#   sudo bash scripts/prepare-machine-folders.sh                 # the machine itself
#   bash scripts/prepare-machine-folders.sh <root> <group>       # below another root (packaging, tests)
set -euo pipefail
root=${1:-}
group=${2:-sudo}
base="$root/var/lib/dazevizadadera"
install -d -m 0755 "$base" "$base/dazideze" "$base/dazideze/vexorclient"
# The set-group-id bit gives every file made there the administrators' group.
install -d -m 2775 -g "$group" "$base/dazideze/vexorclient/settings"
