#!/usr/bin/env bash
# Installs what is missing, builds the programs, creates the demo databases where missing (all
# of them again when a script of db/ changed), and starts the desk program Zorvan.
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
LIC_DB="$PWD/demo/licences.fdb"
PEN_DB="$PWD/demo/penalty.fdb"
REMOTE_DB="$PWD/demo/remote.fdb"
PEN1_DB="$PWD/demo/penalty1.fdb"
DEMO_DBS=("$DEMO_DB" "$LIC_DB" "$PEN_DB" "$REMOTE_DB" "$PEN1_DB")
# The demo databases follow their scripts: when any script of db/ changed since they were made,
# they are all made again together (the old files are kept as *.fdb.old), since the outside
# databases' rows go with the main demo's (the licence fees to transfer, the persons fined).
STAMP="$(cat db/schema/*.sql db/demo/*.sql db/external/*.sql db/demo/external/*.sql | sha1sum | cut -d' ' -f1)"
if [ "$(cat demo/schema.stamp 2>/dev/null)" != "$STAMP" ]; then
    for db in "${DEMO_DBS[@]}"; do
        if [ -f "$db" ]; then
            echo "The database scripts changed; making the demo database $db again"
            mv -f "$db" "$db.old"
        fi
    done
fi
mkdir -p demo
# Makes one demo database when it is missing: makedb FILE WHAT ARGUMENTS-OF-ZVMKDB...
makedb() {
    local file="$1" what="$2"
    shift 2
    if [ ! -f "$file" ]; then
        echo "Creating the demo $what $file"
        FIREBIRD="$BIN/firebird" "$BIN/zvmkdb" "$@" db "$file"
    fi
}
makedb "$DEMO_DB" "database" --demo
# The licences program's database of the demo, for the transfer of licence fees.
makedb "$LIC_DB" "licences database" --kind licences --demo
# The penalty database of the demo's kind of fine 20, for the search and payment of fines.
makedb "$PEN_DB" "penalty database" --kind penalty --demo
# The remote penalty model: its accounting database and a penalty database of model 1 for its
# four bases, named by "RemotePenalty.ini" (used when Selvaro.ini says HasRemotePenalty=1 in its
# section RemotePenalty). Its persons and decrees are the demo's kind 20's.
makedb "$REMOTE_DB" "remote accounting database" --kind remote --demo
makedb "$PEN1_DB" "penalty database of the remote model" --kind penalty1 --demo
echo "$STAMP" > demo/schema.stamp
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
