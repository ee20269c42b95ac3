#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root and runs the installed programs there.
#   sudo bash scripts/package-test.sh [--no-build]
# Steps: build the package (scripts/package.sh; --no-build takes the .deb already in build-deb/),
# unpack a clean Debian 12 root (made once with debootstrap and kept as a tarball in
# TARQ_PACKAGE_CACHE, default ~/.cache/tarq-package-test, with the downloaded packages), "apt install ./tarq-utility_….deb" in a
# chroot (the dependencies come from the Debian mirror), then, as an ordinary user of that root:
# tarq-cli --version, tarq-cli ports, the installed emulator on 127.0.0.1 with
# tarq-cli --port NET,127.0.0.1:PORT version, and tarq-utility started offscreen until its window
# has been drawn, checking that it wrote into the user data folder and not into the read-only
# program folder. The root is thrown away at the end. Needs root (debootstrap, chroot, mount).
# Not part of scripts/test.sh or CI: a first run downloads a Debian root (a few minutes).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test: needs root (debootstrap, chroot, mount)" >&2
  exit 2
fi
build=1
[ "${1:-}" = "--no-build" ] && build=0

# The Debian mirror this machine's apt already uses for bookworm (as apt itself would): the first
# "deb" source whose suites include bookworm, from sources.list and sources.list.d (one-line and
# deb822 forms). TARQ_DEBIAN_MIRROR overrides it.
apt_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                       if ($(i + 1) == "bookworm") { print $i; exit } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { types = uris = suites = ""
           for (n = 1; n <= NF; n++) {
             if ($n ~ /^Types:/) types = $n; if ($n ~ /^URIs:/) uris = $n; if ($n ~ /^Suites:/) suites = $n }
           if (types ~ /[ \t]deb([ \t]|$)/ && suites ~ /[ \t]bookworm([ \t]|$)/) {
             sub(/^URIs:[ \t]*/, "", uris); split(uris, u, /[ \t]+/); print u[1]; exit } }' "$f"
  done
}
mirror="${TARQ_DEBIAN_MIRROR:-$(apt_mirror | head -n 1)}"
[ -n "$mirror" ] || { echo "package-test: no bookworm source in the apt sources; set TARQ_DEBIAN_MIRROR" >&2; exit 2; }
cache="${TARQ_PACKAGE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarq-package-test}"
tarball="$cache/bookworm-minbase.tar.gz"
started=$(date +%s)
step() { echo "package-test [$(( $(date +%s) - started ))s]: $*"; }

if [ "$build" -eq 1 ]; then
  step "building the package"
  bash scripts/package.sh
fi
deb=$(ls -t build-deb/tarq-utility_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "package-test: no build-deb/tarq-utility_*.deb" >&2; exit 1; }
step "package $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends Recommends

command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
if [ ! -s "$tarball" ]; then
  step "making a Debian 12 root with debootstrap (once; kept in $tarball)"
  mkdir -p "$cache"
  fresh=$(mktemp -d /var/tmp/tarq-debootstrap.XXXXXX)
  debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log"; rm -rf "$fresh"; exit 1; }
  tar -C "$fresh" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
  rm -rf "$fresh"
fi

root=$(mktemp -d /var/tmp/tarq-package-root.XXXXXX)
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true; fi
  for m in "$root/var/cache/apt/archives" "$root/sys" "$root/proc"; do
    if mountpoint -q "$m"; then umount "$m"; fi
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
step "unpacking a fresh root in $root"
tar -C "$root" -xzf "$tarball"
chmod 755 "$root"  # the tarball keeps the 0700 of debootstrap's temporary folder
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
# Downloaded packages are kept between runs, so a rerun installs without downloading again.
mkdir -p "$cache/apt-archives/partial"
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
debname=$(basename "$deb")

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
as_user() {
  chroot --userspec=1000:1000 "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

step "apt install ./$debname"
in_root sh -c "apt-get update -qq && cd /tmp && DEBIAN_FRONTEND=noninteractive apt install -y -q ./$debname" \
  >"$root/../$(basename "$root").apt.log" 2>&1 || { tail -n 30 "$root/../$(basename "$root").apt.log"; exit 1; }
tail -n 3 "$root/../$(basename "$root").apt.log"
rm -f "$root/../$(basename "$root").apt.log"
in_root dpkg-query -W -f='installed ${Package} ${Version} ${Status}\n' tarq-utility
touch "$root/tmp/installed-marker"
sleep 1
# An ordinary user (written into the files directly: a minimal root has no useradd).
echo "tester:x:1000:1000::/home/tester:/bin/sh" >>"$root/etc/passwd"
echo "tester:x:1000:" >>"$root/etc/group"
mkdir -p "$root/home/tester" && chown 1000:1000 "$root/home/tester"

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, counts a failure
  local what="$1"; shift
  if "$@"; then step "ok: $what"; else step "FAILED: $what"; failures=$((failures + 1)); fi
}

for path in /usr/bin/tarq-utility /usr/bin/tarq-cli /usr/bin/tarq-printer-emulator \
    "/usr/lib/tarq-utility/FWUpdate/Dfu Update Tool" /usr/lib/tarq-utility/PrtDll/PrtLangDll.so \
    /usr/lib/tarq-utility/files/PrinterTypeList_Label.ini /usr/lib/tarq-utility/icons/icon.png \
    /usr/lib/udev/rules.d/70-tarq-printers.rules /usr/share/applications/tarq-utility.desktop \
    /usr/share/icons/hicolor/32x32/apps/tarq-utility.png /usr/share/man/man1/tarq-utility.1.gz \
    /usr/share/man/man1/tarq-cli.1.gz \
    /usr/share/man/man1/tarq-printer-emulator.1.gz; do
  check "installed $path" test -e "$root$path"
done
check "man pages are gzipped roff" sh -c \
  "zcat '$root/usr/share/man/man1/tarq-cli.1.gz' '$root/usr/share/man/man1/tarq-printer-emulator.1.gz' | grep -q '^\.TH'"

echo "--- tarq-cli --version"
check "tarq-cli --version" as_user tarq-cli --version
echo "--- tarq-cli ports"
check "tarq-cli ports" as_user tarq-cli ports

port=$(( 20000 + RANDOM % 20000 ))
as_user tarq-printer-emulator --listen "127.0.0.1:$port" --model M02 >"$root/tmp/emulator.log" 2>&1 &
emulator_pid=$!
for _ in $(seq 100); do
  grep -q "$port" "$root/tmp/emulator.log" 2>/dev/null && break
  sleep 0.1
done
echo "--- tarq-cli --port NET,127.0.0.1:$port version"
check "tarq-cli version against the installed emulator" as_user tarq-cli --port "NET,127.0.0.1:$port" version
kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true; emulator_pid=""

echo "--- tarq-utility (offscreen, quits after the first paint)"
check "tarq-utility starts and quits" as_user env TARQ_QUIT_AFTER_FIRST_PAINT=1 timeout 120 tarq-utility
check "printer list written in the user data folder" \
  test -s "$root/home/tester/.local/share/TarqUtility/files/PrinterList.txt"
check "nothing written into the program folder" sh -c \
  "! find '$root/usr/lib/tarq-utility' -newer '$root/tmp/installed-marker' | grep ."

if command -v lintian >/dev/null; then
  echo "--- lintian"
  lintian --no-tag-display-limit "$deb" || true
fi

step "done, $failures failed"
[ "$failures" -eq 0 ]
