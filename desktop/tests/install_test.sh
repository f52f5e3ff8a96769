#!/usr/bin/env bash
# `cmake --install` of a build puts the program, its web extension and the
# Kestrin's udev rule in place (into a staging folder here), and the rule opens
# the device both to the user at the seat and to the members of the group the
# docs name.
set -uo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
status=0
fail() { echo "install test: $*" >&2; status=1; }

DESTDIR="$stage" cmake --install "$build" --prefix /opt/quorvane >"$stage/install.log" 2>&1 ||
  { cat "$stage/install.log" >&2; fail "cmake --install failed"; exit 1; }
[ -x "$stage/opt/quorvane/bin/quorvane" ] || fail "no program at <prefix>/bin/quorvane"
# The web process's extension, where the installed program looks for it.
extension=$(find "$stage/opt/quorvane" -name libquorvane-web-extension.so)
case "$extension" in
  "$stage"/opt/quorvane/lib*/quorvane/web-extensions/libquorvane-web-extension.so) ;;
  *) fail "no web extension at <prefix>/<libdir>/quorvane/web-extensions/ (found: ${extension:-none})" ;;
esac
rule="$stage/etc/udev/rules.d/70-quorvane-kestrin.rules"
if [ ! -f "$rule" ]; then
  fail "no udev rule at /etc/udev/rules.d/70-quorvane-kestrin.rules"
else
  line=$(grep -v '^#' "$rule" | grep 'ATTR{idVendor}=="0451"')
  for want in 'SUBSYSTEM=="usb"' 'ATTR{idProduct}=="5f00"' 'TAG+="uaccess"' 'GROUP="quorvane"' 'MODE="0660"'; do
    grep -qF -- "$want" <<<"$line" || fail "the rule lacks $want"
  done
fi
exit $status
