#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo database when there is none,
# and starts the desk program Zorvan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh Zorvan zvmkdb
BIN="$PWD/build/bin"
DEMO_DB="$PWD/demo/demo.fdb"
if [ ! -f "$DEMO_DB" ]; then
    mkdir -p demo
    echo "Creating the demo database $DEMO_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --demo db "$DEMO_DB"
fi
if [ ! -f "$BIN/Selvaro.ini" ]; then
    printf '[SELVARO]\r\nLogFileName=%s\r\ndatabase_name=%s\r\nSrvName=\r\nKindServer=0\r\nKindProtocol=-1\r\nuser_name=SYSDBA\r\nPassword=masterkey\r\n' \
        "$BIN/Selvaro.log" "$DEMO_DB" > "$BIN/Selvaro.ini"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Everything is ready, but there is no display here."
    echo "On a desktop, start the desk program with: $BIN/Zorvan"
    exit 0
fi
exec "$BIN/Zorvan"
