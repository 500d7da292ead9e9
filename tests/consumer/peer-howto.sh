#!/bin/sh
# Follows the README's vexlor-peer how-to word for word, as a user with only the release archive
# would: the installed tree is zipped under the archive's name, and the two blocks of commands
# (marked "how-to: serve" and "how-to: connect") run in a home of their own, so the Wine prefix
# they name is the user's, prepared by those very lines. The connect block gets the pipe name the
# server printed in place of the README's. Fails unless the server prints what the README says.
#   peer-howto.sh PREFIX ARCHIVE-NAME WORK
# PREFIX the installed tree, ARCHIVE-NAME e.g. VexlorProcMsgHelper-1.0.0-x86, WORK a scratch
# folder (its home/ keeps the Wine prefix between runs).
set -eu
prefix=$1 name=$2 work=$3
readme=$prefix/share/doc/VexlorProcMsgHelper/README.md

# The indented lines after a marker, up to the first line that is not indented.
block() {
    awk -v marker="<!-- how-to: $1 -->" '
        $0 == marker { on = 1; next }
        on && /^    / { sub(/^    /, ""); print; next }
        on { exit }' "$readme"
}
serve=$(block serve)
connect=$(block connect)
[ -n "$serve" ] || { echo "the README has no how-to: serve block"; exit 1; }
[ -n "$connect" ] || { echo "the README has no how-to: connect block"; exit 1; }
# The archives are named for x86; the 64-bit one differs only there.
case $name in
    *-x64) serve=$(printf '%s\n' "$serve" | sed 's/-x86/-x64/g')
           connect=$(printf '%s\n' "$connect" | sed 's/-x86/-x64/g') ;;
esac

rm -rf "$work/run"
mkdir -p "$work/run" "$work/home"
rm -rf "$work/stage"
mkdir -p "$work/stage"
cp -R "$prefix" "$work/stage/$name"
(cd "$work/stage" && zip -qr "$work/run/$name.zip" "$name")
export HOME=$work/home
cd "$work/run"

server_pid=
# Ends the server this script started, and waits for the prefix's session to end, so that no
# Wine process outlives the test.
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    WINEPREFIX=$HOME/.wine-vexlor wineserver -w 2>/dev/null || true
}
trap cleanup EXIT
# The server's input stays open, as a terminal's does, until the script ends: at the end of its
# input the peer would hang up.
rm -f "$work/serve.in"
mkfifo "$work/serve.in"
exec 3<>"$work/serve.in"
# The output file exists before the server starts: the loop below may read it before the server's
# shell has opened it.
: >"$work/serve.out"
(eval "$serve") <"$work/serve.in" >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!

# The server prints its pipe name once the prefix is ready and the pipe exists.
pipe=
for _ in $(seq 1200); do
    pipe=$(sed -n 's/^pipe //p' "$work/serve.out")
    [ -n "$pipe" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$pipe" ]; then
    echo "the serve block printed no pipe name:"; cat "$work/serve.out" "$work/serve.err"; exit 1
fi
readme_pipe=$(printf '%s\n' "$connect" | sed -n 's/.*connect \(_p_[0-9]*\).*/\1/p')
[ -n "$readme_pipe" ] || { echo "the connect block names no pipe"; exit 1; }
connect=$(printf '%s\n' "$connect" | sed "s/$readme_pipe/$pipe/")
(cd "$work/run" && eval "$connect") >"$work/connect.out" 2>"$work/connect.err" ||
    { echo "the connect block failed:"; cat "$work/connect.out" "$work/connect.err"; exit 1; }
wait "$server_pid" || { echo "the server failed:"; cat "$work/serve.out" "$work/serve.err"; exit 1; }
server_pid=

# What the peer printed, after what unzip and reg printed before it; the client's process id
# differs every time.
printed=$(sed -n '/^pipe /,$p' "$work/serve.out" | sed 's/^peer process [0-9][0-9]*$/peer process ID/')
expected=$(printf 'pipe %s\npeer process ID\nconnected\nrecv 5 hello\ndisconnected' "$pipe")
if [ "$printed" != "$expected" ]; then
    echo "the server printed:"; cat "$work/serve.out"; echo "and not:"; echo "$expected"; exit 1
fi
echo "peer how-to: the server printed what the README says"
