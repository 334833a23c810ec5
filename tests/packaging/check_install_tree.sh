#!/usr/bin/env bash
# The tree `cmake --install` gives: the program, a desktop entry that validates
# and names an installed icon and the window's class, icons of every size the
# folder names, the scalable one, and metainfo that validates and names this
# version and the desktop entry.
#   check_install_tree.sh <build folder> <version>
set -euo pipefail
build=$1 version=$2
app_id=app.lumora.messenger
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
source "$(dirname "$0")/checks.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/lumora" ] || fail "no program in bin/"

desktop=$prefix/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Icon)" = "$app_id" ] || fail "the desktop entry's icon is $(entry Icon)"
[ "$(entry MimeType)" = "x-scheme-handler/lumoraim;" ] || fail "MimeType is $(entry MimeType)"
[[ "$(entry Exec)" == "lumora %u" ]] || fail "Exec is $(entry Exec)"
[ -n "$(entry StartupWMClass)" ] || fail "no StartupWMClass"
[ -n "$(entry Categories)" ] || fail "no Categories"

for size in 16 22 24 32 48 64 128 256 512 128@2; do
  pixels=${size%@2}
  [ "$size" != "$pixels" ] && pixels=$((pixels * 2))
  folder=${size%@2}x${size%@2}
  [ "$size" != "${size%@2}" ] && folder=$folder@2
  png=$prefix/share/icons/hicolor/$folder/apps/$app_id.png
  if [ ! -f "$png" ]; then
    fail "no icon $png"
    continue
  fi
  drawn=$(identify -format '%m %wx%h' "$png")
  [ "$drawn" = "PNG ${pixels}x${pixels}" ] || fail "$folder icon is $drawn"
  # A drawing, not an empty square: the icon has many colours.
  [ "$(identify -format '%k' "$png")" -gt 8 ] || fail "$folder icon is blank"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
grep -q '<svg' "$svg" || fail "no scalable icon"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"

finish "install tree complete"
