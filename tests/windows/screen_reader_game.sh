#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs screen_reader_game.py in an X session of its own with a session bus: the game as a screen
# reader reads it, through AT-SPI. Skipped (77) with the reason when a piece is missing.
# Usage: screen_reader_game.sh PROGRAM
for tool in xvfb-run openbox dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (scripts/setup installs it)"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/screen_reader_game.py" "$1"
