#!/bin/sh
# with_private_ipc.sh <program> [arguments...]
# Runs a test program with System V IPC and a /dev/shm of its own, where the
# system lets the user make namespaces; otherwise as it is. JACK keeps its
# registry of servers and their shared memory there, and servers of test runs
# that share a machine disturb each other's clients.
#
# The program keeps the user it had and that user's rights (a folder whose
# mode refuses writing refuses it to the program too): root makes the
# namespaces itself; another user makes them in a user namespace of its own
# and then maps itself back.
mount_shm='mount -t tmpfs -o mode=1777 tmpfs /dev/shm'
if [ "$(id -u)" = 0 ]; then
  if unshare --ipc --mount sh -c "$mount_shm" 2>/dev/null; then
    exec unshare --ipc --mount sh -c "$mount_shm"' && exec "$@"' with_private_ipc "$@"
  fi
else
  export WITH_PRIVATE_IPC_UID="$(id -u)" WITH_PRIVATE_IPC_GID="$(id -g)"
  back='exec unshare --user --map-user="$WITH_PRIVATE_IPC_UID" --map-group="$WITH_PRIVATE_IPC_GID"'
  if unshare --user --map-root-user --ipc --mount sh -c "$mount_shm && $back true" 2>/dev/null; then
    exec unshare --user --map-root-user --ipc --mount sh -c "$mount_shm && $back"' "$@"' with_private_ipc "$@"
  fi
fi
echo "with_private_ipc: no namespaces here; the program shares the machine's IPC and /dev/shm" >&2
exec "$@"
