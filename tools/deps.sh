#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed.
#
#   tools/deps.sh [--run] [--with-sanitizers] [--with-fuzz]
#
# --run              only what building and starting the cleaner needs (tools/run.sh); without
#                    it, also what the tests, benchmarks and packaging checks need
# --with-sanitizers  also the AddressSanitizer and UndefinedBehaviorSanitizer run-time libraries
# --with-fuzz        also clang and its fuzzer run-time
# NIMBREL_DEPS_EXTRA="pkg ..." adds packages to the check.
#
# As root it installs what is missing; otherwise it prints the apt-get line that installs exactly
# what is missing and exits 1. Every name below is a real package, never a virtual one that
# another package provides: dpkg only ever reports real packages as installed.
set -euo pipefail

# Building and running the cleaner, one package a line (libicu-dev: the collation the scan's
# result list is sorted by, the one Qt uses). The programs' translations are built
# with Qt's Linguist tools (qt6-l10n-tools: lupdate, lrelease; qt6-tools-dev: their CMake
# package); Qt's own texts in those languages come from qt6-translations-l10n at run time.
run_packages=(
    cmake
    fonts-dejavu-core
    fonts-liberation2
    g++
    libicu-dev
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-l10n-tools
    qt6-svg-dev
    qt6-tools-dev
    qt6-translations-l10n
    xdg-utils
)
# The tests, the benchmarks and the packaging checks (xvfb and xdotool: setup's windows on a real
# X server; at-spi2-core, dbus-daemon and python3-pyatspi: the windows read over AT-SPI as a
# screen reader reads them; bfs and fd-find: what the scan benchmark measures against).
test_packages=(
    appstream
    at-spi2-core
    bfs
    dbus-daemon
    desktop-file-utils
    dex
    dpkg-dev
    fd-find
    file
    googletest
    groff-base
    libglib2.0-bin
    libgtest-dev
    lintian
    locales
    python3-pyatspi
    xdotool
    xvfb
)
sanitizer_packages=(
    libasan8
    libubsan1
)
fuzz_packages=(
    clang-14
    libclang-rt-14-dev
)

packages=("${run_packages[@]}")
with_tests=1
for arg in "$@"; do
    case "$arg" in
    --run) with_tests=0 ;;
    --with-sanitizers) packages+=("${sanitizer_packages[@]}") ;;
    --with-fuzz) packages+=("${fuzz_packages[@]}") ;;
    *)
        echo "deps.sh: unknown option '$arg'" >&2
        exit 2
        ;;
    esac
done
((with_tests)) && packages+=("${test_packages[@]}")
if [[ "${NIMBREL_DEPS_EXTRA:-}" != "" ]]; then
    read -r -a extra <<<"$NIMBREL_DEPS_EXTRA"
    packages+=("${extra[@]}")
fi

# One query for all: a line "name ii" for each installed package (unknown names print nothing).
declare -A installed=()
while read -r name status; do
    [[ "$status" == ii* ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
    [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
