#!/bin/sh
# grant-capture-rights [BINDIR]: lets the members of the "pacterra" group capture without root. Only the
# capture program pacterra-capture gets the rights: root and the group own it, only they may run or read it,
# and it carries the two capabilities that opening a capture device needs (it gives them up once the device
# is open). The analyser and pacterra-dump capture through it and are ordinary programs without rights; the
# rights an earlier version gave them (pacterra-dump owned by the group, mode 0754) are taken back.
# BINDIR defaults to the bin folder of the prefix this script is installed in. Needs root.
set -eu

group=pacterra
bindir=${1:-$(dirname "$0")/../../bin}
program=$bindir/pacterra-capture

if [ "$(id -u)" -ne 0 ]; then
    echo "grant-capture-rights: granting capture rights needs root" >&2
    exit 1
fi
if ! command -v setcap >/dev/null 2>&1; then
    echo "grant-capture-rights: setcap is missing (Debian package libcap2-bin)" >&2
    exit 1
fi
if [ ! -f "$program" ]; then
    echo "grant-capture-rights: no pacterra-capture in $bindir" >&2
    exit 1
fi
if ! getent group "$group" >/dev/null; then
    groupadd --system "$group"
fi

# In this order: a change of owner or group clears the file's capabilities.
chown root:"$group" "$program"
chmod 0750 "$program"
setcap cap_net_raw,cap_net_admin=eip "$program"
echo "grant-capture-rights: $program: group $group, capture rights granted"

for other in "$bindir/pacterra" "$bindir/pacterra-dump"; do
    [ -f "$other" ] || continue
    if [ -n "$(getcap "$other" 2>/dev/null)" ]; then
        setcap -r "$other"
        echo "grant-capture-rights: $other: capabilities removed (it captures through pacterra-capture)"
    fi
    chown root:root "$other"
    chmod 0755 "$other"
done
