#!/usr/bin/env bash
# Installs the programs the two ways a user would, into scratch folders, and
# runs the installed copies:
#   1. cmake --install into a prefix;
#   2. the .deb that cpack makes with the build's settings, unpacked with
#      dpkg -x into a root.
# In each: trelvik-cli --version, one photo through trelvik-cli, --auto on a
# portrait (its face found with the models compiled in), the desktop
# entry (desktop-file-validate), the icon, the manual page (groff warnings),
# the drawing core compiled to WebAssembly drawing in Node.js (when built:
# WITH_WEB is ON), and the window program on a private Xvfb up to its first
# screenshot.
#
#   install_test.sh SOURCE_DIR BUILD_DIR VERSION [WITH_WEB]
#
# Needs cmake/cpack, dpkg-dev (dpkg-shlibdeps), desktop-file-utils, groff-base,
# and what scripts/screenshot.sh needs (xvfb, x11-utils, xdotool, imagemagick).
set -euo pipefail
source_dir=$1
build_dir=$2
version=$3
with_web=${4:-OFF}

# shellcheck source=../../scripts/xvfb.sh
source "$source_dir/scripts/xvfb.sh"
# shellcheck source=../../scripts/screenshot.sh
source "$source_dir/scripts/screenshot.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-install.XXXXXX")
cleanup() {
  trelvik_headless_cleanup
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Checks one installation: its bin/ and share/ folders.
check_installed() {
  local what=$1 bin=$2 share=$3
  echo "--- $what"

  local got
  got=$("$bin/trelvik-cli" --version) || fail "$what: trelvik-cli --version failed"
  [[ "$got" == "trelvik-cli $version" ]] || fail "$what: trelvik-cli --version said '$got'"

  local work="$scratch/work-$what"
  mkdir -p "$work/out"
  cp "$source_dir/assets/pictures/source_photo.jpg" "$work/photo.jpg"
  if "$bin/trelvik-cli" --fill --rotate 4 --slide -7 -o "$work/out" "$work/photo.jpg"; then
    local side
    for side in left right; do
      [[ "$(head -c 8 "$work/out/photo.$side.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "$what: photo.$side.png is missing or not a PNG"
    done
  else
    fail "$what: trelvik-cli on one photo failed"
  fi

  # The face models travel inside the program: --auto on a portrait uses its
  # face, wherever the program was installed.
  cp "$source_dir/tests/cli/data/astronaut.png" "$work/portrait.png"
  if "$bin/trelvik-cli" --auto --report "$work/r.json" -o "$work/out" "$work/portrait.png" 2>"$work/auto.err"; then
    grep -q '"axis_from":"face"' "$work/r.json" || fail "$what: --auto did not use the portrait's face: $(cat "$work/auto.err")"
  else
    fail "$what: trelvik-cli --auto on a portrait failed: $(cat "$work/auto.err")"
  fi

  desktop-file-validate "$share/applications/trelvik.desktop" || fail "$what: the desktop entry is not valid"
  local size
  for size in 48 256; do
    [[ "$(identify -format '%m %wx%h' "$share/icons/hicolor/${size}x$size/apps/trelvik.png" 2>/dev/null)" == "PNG ${size}x$size" ]] ||
      fail "$what: no ${size}x$size PNG icon"
  done

  local page="$share/man/man1/trelvik-cli.1" warnings
  if [[ -f "$page" ]]; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [[ -z "$warnings" ]] || fail "$what: groff warns about the manual page: $warnings"
    grep -qF -- '\-\-rotate' "$page" || fail "$what: the manual page lacks the options"
    grep -q '^\.SH "EXIT STATUS"' "$page" || fail "$what: the manual page lacks the exit status"
  else
    fail "$what: no manual page at $page"
  fi

  if [[ "$with_web" == ON ]]; then
    local core="$share/trelvik/trelvik_core.js"
    NODE_PATH=/usr/share/nodejs node -e '
      require(require("node:path").resolve(process.argv[1]))().then((core) => {
        const c = new core.Composer(3, 2);
        c.photo().fill(90);
        c.render(30, 1, true);
        process.exitCode = c.left().length === 24 && c.left()[3] === 255 ? 0 : 1;
      });' "$core" || fail "$what: the installed WebAssembly core ($core) does not draw"
  fi

  local shot="$work/screenshot.png"
  if trelvik_headless_screenshot "$shot" "Trel Vik" 30 "$bin/trelvik"; then
    # A screen of one colour means the window drew nothing.
    local spread
    spread=$(identify -format '%[fx:standard_deviation]' "$shot")
    awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "$what: the screenshot is blank (spread $spread)"
  else
    fail "$what: the installed window program gave no screenshot"
  fi
}

echo "=== cmake --install --prefix"
prefix="$scratch/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
check_installed prefix "$prefix/bin" "$prefix/share"

echo "=== cpack -G DEB, dpkg -x"
# The package holds what the install above put in the prefix, under /usr:
# cpack's own install step would first bring the whole build up to date,
# which costs tens of seconds even when nothing changed. Every setting of the
# package is the build's.
cat >"$scratch/package.cmake" <<CONFIG
include("$build_dir/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "$prefix;usr")
CONFIG
cpack --config "$scratch/package.cmake" -G DEB -B "$scratch/package" >/dev/null
debs=("$scratch"/package/*.deb)
((${#debs[@]} == 1)) || { echo "FAIL: cpack made ${#debs[@]} .deb files" >&2; exit 1; }
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Every dependency is a Debian package installed here, where the programs
# were built and run; none is a development package.
IFS=',' read -ra entries <<<"$depends"
names=" "
for entry in "${entries[@]}"; do
  name=$(awk '{ print $1 }' <<<"$entry")
  names+="$name "
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "the .deb depends on '$name', which is not an installed Debian package"
  [[ "$name" != *-dev ]] || fail "the .deb depends on the development package $name"
done
# libopencv-dnn runs the face detector's networks.
for needed in libqt6widgets6 qt6-qpa-plugins libopencv-dnn406; do
  [[ "$names" == *" $needed "* ]] || fail "the .deb does not depend on $needed"
done
[[ "$(dpkg-deb -f "$deb" Package)" == trelvik && "$(dpkg-deb -f "$deb" Version)" == "$version" ]] ||
  fail "the .deb is not trelvik $version"
root="$scratch/root"
dpkg -x "$deb" "$root"
check_installed deb "$root/usr/bin" "$root/usr/share"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "All installation checks passed."
