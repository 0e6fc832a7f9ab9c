#!/usr/bin/env bash
# Builds the page and serves it to the local network, for a phone on the same network to open.
# Usage: tools/web/serve.sh [PORT]   (default 8000)
set -euo pipefail
cd "$(dirname "$0")/../.."
port=${1:-8000}
tools/web/setup.sh page
tools/web/build.sh build/web
echo
echo "Serving the game on port $port. On a phone on the same network, open one of:"
for address in $(hostname -I 2>/dev/null); do
  case $address in *:*) ;; *) echo "  http://$address:$port/" ;; esac
done
echo "(Ctrl+C stops the server.)"
# Debian's Python: compressed files, types and caching as a real host would send them.
exec /usr/bin/python3 tools/web/serve_page.py build/web/game/page --port "$port" --bind 0.0.0.0
