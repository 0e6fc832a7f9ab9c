#!/usr/bin/env bash
# Starts or stops a PostgreSQL of the board tests' own: a new cluster in a temporary folder,
# reached only through a Unix socket in that folder, so it meets no other server of the machine.
# Usage: tools/board/postgres.sh start|stop STATE_DIR
# start writes STATE_DIR/url, the libpq URL of its database. Where Debian's PostgreSQL server is
# not installed it says so and writes no URL, and the tests that need it skip.
set -euo pipefail
action=$1
state=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
as=()
# PostgreSQL refuses to run as root; its own user runs it then.
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi

case $action in
start)
  rm -rf "$state"
  mkdir -p "$state"
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL's server is not installed (Debian's postgresql): the board's PostgreSQL tests skip"
    exit 0
  fi
  if [ ${#as[@]} -gt 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "running as root, and there is no user postgres to run PostgreSQL as" >&2
    exit 1
  fi
  cluster=$(mktemp -d "${TMPDIR:-/tmp}/spider-swarm-pg.XXXXXX")
  echo "$cluster" >"$state/cluster"
  [ ${#as[@]} -gt 0 ] && chown postgres "$cluster"
  if ! "${as[@]}" "$bindir/initdb" -D "$cluster/data" -U board --auth=trust -E UTF8 --no-sync >"$cluster/initdb.log" 2>&1; then
    cat "$cluster/initdb.log" >&2
    exit 1
  fi
  # A test's database needs no durability; the tests start several servers at once.
  if ! "${as[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $cluster -c fsync=off -c max_connections=300" start >/dev/null; then
    cat "$cluster/server.log" >&2
    exit 1
  fi
  "${as[@]}" "$bindir/createdb" -h "$cluster" -U board board
  echo "postgresql://board@/board?host=$cluster" >"$state/url"
  echo "PostgreSQL is up for the board's tests"
  ;;
stop)
  [ -f "$state/cluster" ] || exit 0
  cluster=$(cat "$state/cluster")
  if [ -d "$cluster/data" ]; then "${as[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null || true; fi
  rm -rf "$cluster" "$state"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
