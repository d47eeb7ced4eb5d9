#!/bin/sh
# grant-capture-rights [BINDIR]: lets the members of the "pacterra" group capture without root. Only the
# capture program pacterra-dump gets the rights: the group owns it, only root and the group may run it
# (others may still read it), and it carries the two capabilities that opening a capture device needs. The
# analyser's window runs it to capture and holds no rights itself; an analyser given capabilities by an
# earlier version loses them.
# BINDIR defaults to the bin folder of the prefix this script is installed in. Needs root.
set -eu

group=pacterra
bindir=${1:-$(dirname "$0")/../../bin}
program=$bindir/pacterra-dump
analyser=$bindir/pacterra

if [ "$(id -u)" -ne 0 ]; then
    echo "grant-capture-rights: granting capture rights needs root" >&2
    exit 1
fi
if ! command -v setcap >/dev/null 2>&1; then
    echo "grant-capture-rights: setcap is missing (Debian package libcap2-bin)" >&2
    exit 1
fi
if [ ! -f "$program" ]; then
    echo "grant-capture-rights: no pacterra-dump in $bindir" >&2
    exit 1
fi
if ! getent group "$group" >/dev/null; then
    groupadd --system "$group"
fi

# In this order: a change of owner or group clears the file's capabilities.
chown root:"$group" "$program"
chmod 0754 "$program"
setcap cap_net_raw,cap_net_admin=eip "$program"
echo "grant-capture-rights: $program: group $group, capture rights granted"

if [ -f "$analyser" ] && [ -n "$(getcap "$analyser" 2>/dev/null)" ]; then
    setcap -r "$analyser"
    chown root:root "$analyser"
    chmod 0755 "$analyser"
    echo "grant-capture-rights: $analyser: capabilities removed (it captures through pacterra-dump)"
fi
