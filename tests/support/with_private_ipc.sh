#!/bin/sh
# with_private_ipc.sh <program> [arguments...]
# Runs a test program with System V IPC and a /dev/shm of its own, where the
# system lets an unprivileged user make namespaces; otherwise as it is. JACK
# keeps its registry of servers and their shared memory there, and servers
# of test runs that share a machine disturb each other's clients.
if unshare --user --map-root-user --ipc --mount sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm' 2>/dev/null; then
  exec unshare --user --map-root-user --ipc --mount \
    sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' with_private_ipc "$@"
fi
exec "$@"
