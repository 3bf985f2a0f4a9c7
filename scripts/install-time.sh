#!/usr/bin/env bash
# Installs GNU time (/usr/bin/time), which the measuring scripts use for peak memory.
set -euo pipefail
if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends time
fi
