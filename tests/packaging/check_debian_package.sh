#!/usr/bin/env bash
# The Debian package from this build's install rules: refused while the build's
# service is the devserver on loopback unless asked for, then made, unpacked with
# dpkg-deb and passed by lintian without an error, with the run-time
# dependencies no link shows.
#   check_debian_package.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/checks.sh"

if cpack --config "$build/CPackConfig.cmake" -B "$work/refused" >"$work/refused.log" 2>&1; then
  fail "packed a build whose service is on loopback"
fi
grep -q "is a loopback address" "$work/refused.log" || fail "the refusal does not say why: $(cat "$work/refused.log")"
ls "$work/refused"/*.deb >/dev/null 2>&1 && fail "the refused package was written anyway"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_LUMORA_ALLOW_LOOPBACK=ON >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$work/out/lumora_${version}_amd64.deb
[ -f "$deb" ] || { fail "no $deb"; ls "$work/out"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
for path in usr/bin/lumora usr/share/applications/app.lumora.messenger.desktop \
  usr/share/metainfo/app.lumora.messenger.metainfo.xml \
  usr/share/icons/hicolor/128x128@2/apps/app.lumora.messenger.png \
  usr/share/icons/hicolor/scalable/apps/app.lumora.messenger.svg \
  usr/share/doc/lumora/copyright usr/share/doc/lumora/changelog.gz; do
  [ -e "$work/root/$path" ] || fail "the package has no /$path"
done

field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
# From dpkg-shlibdeps: the libraries the program links.
for package in libwebkit2gtk-4.1-0 libgtk-3-0 libsodium23 libcurl4; do
  [[ "$depends" =~ (^|, )$package( |,|$) ]] || fail "Depends lacks $package: $depends"
done
# By hand: what is loaded at run time.
for package in libayatana-appindicator3-1 gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  gstreamer1.0-plugins-bad gstreamer1.0-nice; do
  [[ "$depends" =~ (^|, )$package(,|$) ]] || fail "Depends lacks $package: $depends"
done
[[ "$(field Recommends)" == *gnome-keyring* ]] || fail "no Secret Service provider recommended"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
grep '^E:' "$work/lintian.log" && fail "lintian reports errors"

finish "package $deb passes"
