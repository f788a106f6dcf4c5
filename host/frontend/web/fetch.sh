#!/usr/bin/env bash
# Fetches the noVNC library behind the browser page (index.html) into node_modules/ beside it,
# at the version package-lock.json pins, when it is not there yet. Installs Debian's npm first
# when there is no npm at all. Exits non-zero, saying why, when it cannot; the VNC front end
# then still serves VNC viewers, only the browser page is missing.
set -euo pipefail
web=$(cd "$(dirname "$0")" && pwd)
[ -f "$web/node_modules/@novnc/novnc/core/rfb.js" ] && exit 0
if ! command -v npm >/dev/null; then
  echo "fetch: installing npm"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends npm
fi
echo "fetch: noVNC for the browser page"
(cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
