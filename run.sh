#!/usr/bin/env bash
# Installs what is missing, builds the programs, creates a demo database when there is none,
# and starts the desk program Zorvan.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# Every program the README names: the desk, the administration program the desk starts, the
# rent report program and the tool that makes the demo databases (the test run_programs holds
# this list to the README).
PROGRAMS=(Zorvan Kelmit Drusel zvmkdb)
scripts/build.sh "${PROGRAMS[@]}"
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
# The remote penalty model: its accounting database and a penalty database of model 1 for its
# four bases, named by "RemotePenalty.ini" (used when Selvaro.ini says HasRemotePenalty=1 in its
# section RemotePenalty).
REMOTE_DB="$PWD/demo/remote.fdb"
if [ ! -f "$REMOTE_DB" ]; then
    echo "Creating the demo remote accounting database $REMOTE_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --kind remote --demo db "$REMOTE_DB"
fi
PEN1_DB="$PWD/demo/penalty1.fdb"
if [ ! -f "$PEN1_DB" ]; then
    echo "Creating the demo penalty database of the remote model $PEN1_DB"
    FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" --kind penalty1 db "$PEN1_DB"
    { cat db/demo/external/penalty.sql; echo "commit;"; } |
        FIREBIRD="$BIN/firebird" isql-fb -q -user SYSDBA -password masterkey "$PEN1_DB" >/dev/null
fi
if [ ! -f "$BIN/RemotePenalty.ini" ]; then
    printf '[RemoteDb]\r\nRemote_fish_db=%s\r\nRemote_zdp_db=%s\r\nRemote_nar_db=%s\r\nRemote_sales_db=%s\r\nRemote_main_db=%s\r\nuser_name=SYSDBA\r\nPassword=masterkey\r\n[LocalPenalty]\r\nfish_id=1\r\nzdp_id=2\r\nnar_id=3\r\nsales_id=4\r\n[Rpenalty]\r\nrfish_id=11\r\nrfish_7_id=2\r\nrzdp_id=12\r\nrzdp_7_id=2\r\nrnar_id=13\r\nrnar_7_id=2\r\nrsales_id=14\r\nrSales_7_id=2\r\n' \
        "$PEN1_DB" "$PEN1_DB" "$PEN1_DB" "$PEN1_DB" "$REMOTE_DB" > "$BIN/RemotePenalty.ini"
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
