# Installs the Debian packages the build needs, only when one is missing.
# Sourced by the run scripts; needs root (or sudo) for apt-get.
kavir_install_deps() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# The packages every build needs (groff-base and man-db: the manual page test;
# libspectra-dev: the sparse eigensolver of kavir-ccx, header-only;
# libsuitesparse-dev with libopenblas-dev: CHOLMOD, kavir-ccx's sparse
# factorisation, with a fast BLAS; calculix-ccx: the tests and the example
# that run real FE models through ccx; calculix-ccx-test: CalculiX's own
# example decks, which the ccx_suite test runs; python3: that test's scripts;
# parallel: GNU parallel, which the batch test runs many jobs through).
KAVIR_BUILD_PACKAGES=(g++ make cmake libglpk-dev libeigen3-dev nlohmann-json3-dev libspectra-dev
  libsuitesparse-dev libopenblas-dev libgtest-dev libbenchmark-dev groff-base man-db calculix-ccx
  calculix-ccx-test python3 parallel libmujoco-dev)
# What `cpack -G DEB` needs besides: dpkg-shlibdeps (dpkg-dev) finds the
# package's Depends, file picks out the binaries it looks at.
KAVIR_PACKAGING_PACKAGES=(dpkg-dev file)
