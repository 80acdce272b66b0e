#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing. Needs root (or sudo)
# only when something has to be installed.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev)
# LLVM's linker, which links the test programs faster (the build falls back to the default one).
packages+=(lld)
# A peer picture decoder, used only by the picture decoder's benchmark as its baseline.
packages+=(libturbojpeg0-dev)
if [ "${KALV_WITH_SDL:-1}" = "1" ]; then
    # SDL2 for the real window; a virtual X server for the tests that need a display, with
    # the fonts that SDL's message boxes draw with and the X test extension through which a
    # test presses keys in them.
    packages+=(libsdl2-dev xvfb xauth xfonts-base libxtst-dev)
fi
if [ -n "${KALV_EXTRA_PACKAGES:-}" ]; then
    # shellcheck disable=SC2206
    packages+=(${KALV_EXTRA_PACKAGES})
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null; then
        sudo="sudo"
    else
        echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
