#!/bin/sh
# grant-capture-rights [BINDIR]: lets the members of the "pacterra" group capture with the installed programs,
# without root. The group owns pacterra-dump and pacterra; only root and the group may run them (others may
# still read them); both carry the two capabilities that opening a capture device needs.
# BINDIR defaults to the bin folder of the prefix this script is installed in. Needs root.
set -eu

group=pacterra
bindir=${1:-$(dirname "$0")/../../bin}

if [ "$(id -u)" -ne 0 ]; then
    echo "grant-capture-rights: granting capture rights needs root" >&2
    exit 1
fi
if ! command -v setcap >/dev/null 2>&1; then
    echo "grant-capture-rights: setcap is missing (Debian package libcap2-bin)" >&2
    exit 1
fi
if ! getent group "$group" >/dev/null; then
    groupadd --system "$group"
fi

found=0
for program in pacterra-dump pacterra; do
    file=$bindir/$program
    [ -f "$file" ] || continue
    found=1
    # In this order: a change of owner or group clears the file's capabilities.
    chown root:"$group" "$file"
    chmod 0754 "$file"
    setcap cap_net_raw,cap_net_admin=eip "$file"
    echo "grant-capture-rights: $file: group $group, capture rights granted"
done
if [ "$found" -eq 0 ]; then
    echo "grant-capture-rights: no pacterra programs in $bindir" >&2
    exit 1
fi
