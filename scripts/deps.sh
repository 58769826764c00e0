# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are read by the scripts that source this file
# Debian package lists of the project and the logic that installs the missing ones.
# Source this file from bash; it defines variables and functions only.
#
#   trelvik_missing_packages PKG...   prints the packages that are not installed
#   trelvik_ensure_packages PKG...    installs the missing ones (as root) or, when
#                                     not root, prints the one sudo line needed and
#                                     returns 1

# To configure, build and run the program.
TRELVIK_PKGS_BUILD=(
  cmake
  build-essential
  pkg-config
  qt6-base-dev
  libfontconfig-dev
  libgl-dev
  libjpeg62-turbo-dev
  libpng-dev
  libdeflate-dev
  # HEIF/HEIC and AVIF (Debian's libheif1 1.15 has its HEVC and AV1 codecs,
  # libde265 and dav1d, linked in: no plugin packages), WebP, TIFF, and
  # Little CMS for the colour profiles made from HEIF colour descriptions.
  libheif-dev
  libwebp-dev
  libtiff-dev
  liblcms2-dev
  libcli11-dev
  nlohmann-json3-dev
  # The programs' allocator (image/memory/allocator.cpp).
  libjemalloc-dev
  # The face detector's networks run on OpenCV's dnn module; the models
  # themselves are compiled in (assets/models/).
  libopencv-dnn-dev
  fonts-dejavu-core
  help2man
  # The drawing core compiled to WebAssembly for the review page (image/web):
  # em++ and the Node.js its tools run on.
  emscripten
  nodejs
)

# To run the program on a private X server and take a screenshot when there
# is no display.
TRELVIK_PKGS_HEADLESS=(
  xvfb
  xauth
  xdotool
  x11-utils
  imagemagick
)

# To build and run the tests and to build the benchmarks.
TRELVIK_PKGS_TEST=(
  libgtest-dev
  googletest
  libgmock-dev
  libbenchmark-dev
  libopencv-imgproc-dev
  libopencv-imgcodecs-dev
  time
  python3
  # The formats' own command-line decoders, timed against ours by bench/formats_decode.sh.
  libheif-examples
  webp
  libtiff-tools
  chromium
  dpkg-dev
  desktop-file-utils
  groff-base
  # The end-to-end suite runs part of its cases under a window manager.
  openbox
  wmctrl
  # The cluster examples (docs/cluster.md): the Kubernetes Job is read as YAML, and the
  # Slurm job array runs on a one-node Slurm that the test starts itself
  # (munged, slurmctld and slurmd with a configuration of its own). On a
  # machine with systemd, the packages' own slurmctld and slurmd services
  # stay down without /etc/slurm/slurm.conf; the test uses none of them.
  python3-yaml
  slurm-wlm
  munge
  # Turned copies and truth points for measuring the face finder on the
  # development photos kept outside the repository (never in the tests).
  python3-pil
  # The drawing core is compiled for WebAssembly by a test (tests/architecture).
  emscripten
)

# To build the fuzz targets with clang++ and libFuzzer (cmake -DTRELVIK_FUZZ=ON),
# as ./test's fuzzing stage does.
TRELVIK_PKGS_FUZZ=(
  clang
  libclang-rt-14-dev
)

# Prints, one per line, each named package whose status is not "installed".
trelvik_missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
      *" ok installed") ;;
      *) printf '%s\n' "$pkg" ;;
    esac
  done
}

# Runs apt-get non-interactively, waiting for a held dpkg lock instead of failing.
trelvik_apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q \
    -o DPkg::Lock::Timeout=600 \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "$@"
}

# Installs those of the named packages that are missing. Does nothing (and
# never touches apt) when all are installed.
trelvik_ensure_packages() {
  local missing=()
  local pkg
  while IFS= read -r pkg; do
    [[ -n "$pkg" ]] && missing+=("$pkg")
  done < <(trelvik_missing_packages "$@")

  if ((${#missing[@]} == 0)); then
    return 0
  fi

  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "error: missing Debian packages (${missing[*]}) and no apt-get/dpkg-query on this system;" \
      "install their equivalents by hand." >&2
    return 1
  fi

  if [[ "$(id -u)" -ne 0 ]]; then
    echo "Missing packages. Install them with:" >&2
    echo "sudo apt-get install -y --no-install-recommends ${missing[*]}"
    return 1
  fi

  echo "Installing missing packages: ${missing[*]}"
  trelvik_apt_get update
  trelvik_apt_get install --no-install-recommends "${missing[@]}"

  # Make sure the install really brought them all in.
  local still
  still=$(trelvik_missing_packages "${missing[@]}" | paste -sd " " -)
  if [[ -n "$still" ]]; then
    echo "error: these packages are still not installed: $still" >&2
    return 1
  fi
}
