#!/usr/bin/env bash
# install-deps.sh — installs the Debian 12 packages Quirn needs to build, run and test, if missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl1-mesa-dev qt6-qpa-plugins
  qt6-tools-dev qt6-l10n-tools
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libisal-dev
  libwebp-dev libtiff-dev libheif-dev libdav1d-dev libjxl-dev liblcms2-dev libturbojpeg0-dev
  fonts-noto-cjk qt6-translations-l10n
  libimage-exiftool-perl imagemagick desktop-file-utils
  webp libavif-bin libjxl-tools
  groff-base bash-completion strace
  xvfb xauth
)
case "${1:-}" in
  --bench) packages+=(libbenchmark-dev) ;;
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  # lintian and appstreamcli check the package; debootstrap makes the fresh root of make test-package.
  --package) packages+=(dpkg-dev file lintian appstream debootstrap) ;;
  --peers) packages+=(imagemagick libvips-tools libjpeg-turbo-progs libheif-examples time bc) ;;
  # A one-machine Slurm cluster for make test-cluster: controller, node daemon, clients and munge.
  --cluster) packages+=(slurm-wlm slurm-client munge) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "Please install the missing packages first, then run make again:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
