#!/usr/bin/env bash
# `cmake --install` of a build puts the program, its web extension and the
# Kestrin's udev rule in place (into a staging folder here), and the rule opens
# the device both to the user at the seat and to the members of the group the
# docs name. A user who may not write udev's folder installs into a prefix of
# their own all the same, and is told how to add the rule.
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

# A user other than root, into a folder of their own: the program and its
# extension land there and the install succeeds, saying how to add the rule.
own=$stage/own
chmod 0711 "$stage" && mkdir -p "$own" && chmod 0777 "$own"
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  # The build belongs to root here; the user's own build would be theirs to
  # write its install manifest into.
  manifest="$build/install_manifest.txt"
  touch "$manifest" && chmod 0666 "$manifest"
fi
if ! "${as_user[@]}" env HOME="$own" cmake --install "$build" --prefix "$own/prefix" >"$own/install.log" 2>&1; then
  sed 's/^/  /' "$own/install.log" >&2
  fail "cmake --install --prefix by a user who may not write udev's folder failed"
fi
[ -x "$own/prefix/bin/quorvane" ] || fail "the user's install put no program at <prefix>/bin/quorvane"
[ -n "$(find "$own/prefix" -name libquorvane-web-extension.so)" ] || fail "the user's install put no web extension under <prefix>"
# (CMake wraps its warnings' lines.)
tr -s ' \n' ' ' <"$own/install.log" | grep -q "install -m 0644 [^ ]*/70-quorvane-kestrin.rules /etc/udev/rules.d/" ||
  fail "the user's install did not say how to add the udev rule as root"
exit $status
