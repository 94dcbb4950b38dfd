#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo database when there is none,
# and starts the desk program Zorvan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh Zorvan zvmkdb
BIN="$PWD/build/bin"
DEMO_DB="$PWD/demo/demo.fdb"
# The demo database follows the schema: when the scripts changed since it was made,
# it is made again (the old file is kept as demo.fdb.old).
STAMP="$(cat db/schema/*.sql db/demo/*.sql | sha1sum | cut -d' ' -f1)"
if [ -f "$DEMO_DB" ] && [ "$(cat demo/schema.stamp 2>/dev/null)" != "$STAMP" ]; then
    echo "The database scripts changed; making the demo database again"
    mv -f "$DEMO_DB" "$DEMO_DB.old"
fi
if [ ! -f "$DEMO_DB" ]; then
    mkdir -p demo
    echo "Creating the demo database $DEMO_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --demo db "$DEMO_DB"
    echo "$STAMP" > demo/schema.stamp
fi
# The licences program's database of the demo, for the transfer of licence fees.
LIC_DB="$PWD/demo/licences.fdb"
if [ ! -f "$LIC_DB" ]; then
    echo "Creating the demo licences database $LIC_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --kind licences --demo db "$LIC_DB"
fi
# The penalty database of the demo's kind of fine 20, for the search and payment of fines.
PEN_DB="$PWD/demo/penalty.fdb"
if [ ! -f "$PEN_DB" ]; then
    echo "Creating the demo penalty database $PEN_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --kind penalty --demo db "$PEN_DB"
fi
# The kind of fine names its penalty database by its full path (a demo database made again names
# it again).
echo "update PENALTYKIND set DBPATH = '$PEN_DB' where ID = 20; commit;" |
    FIREBIRD="$BIN/firebird" isql-fb -q -user SYSDBA -password masterkey "$DEMO_DB" >/dev/null
if [ ! -f "$BIN/Vorlesk.ini" ]; then
    printf '[Vorlesk]\r\ndatabase_name=%s\r\nSrvName=\r\nKindServer=0\r\nKindProtocol=-1\r\nuser_name=SYSDBA\r\nPassword=masterkey\r\n' \
        "$LIC_DB" > "$BIN/Vorlesk.ini"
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
