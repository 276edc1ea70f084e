#!/usr/bin/env bash
# Builds Vemly on Debian 12 and starts it or runs its tests.
#   ./vemly.sh start   install the build's packages, build, install (with the desktop's menu
#                      entry) and start the program
#   ./vemly.sh test    install the build's packages, build, and run every test twice:
#                      under the C locale, and under German (decimal comma) on a second build
#                      with AddressSanitizer and UndefinedBehaviorSanitizer
# Environment: VEMLY_PREFIX (install prefix, default ~/.local/opt/vemly),
#              VEMLY_BUILD_DIR (default ./build; the sanitizer build goes beside it, "-asan").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=${VEMLY_BUILD_DIR:-$here/build}
asan_dir=$build_dir-asan
prefix=${VEMLY_PREFIX:-$HOME/.local/opt/vemly}
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libxlsxwriter-dev libsqlite3-dev
          libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev libarchive-dev
          libicu-dev locales xvfb xauth
          # The build links with lld, which links the large test binaries many times faster.
          lld
          # The installed archiver lines of vemly.ini pack and unpack through zstd.
          zstd
          # The reports' tests read the RTF reports back through LibreOffice and pdftotext with
          # Liberation (Arial's measures) and DejaVu fonts, and spreadsheets through LibreOffice.
          libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils fonts-liberation2
          fonts-dejavu-core
          # The windows' tests run under both common sans fonts of the desktop: DejaVu Sans (a
          # plain Debian's) and Noto Sans (Fedora's, and Debian's with fonts-noto-core).
          fonts-noto-core
          # The lock folder's tests give folders access lists with setfacl; the install's test
          # checks the desktop entry with desktop-file-validate.
          acl desktop-file-utils)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# build <build folder> [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$dir"
}

# The desktop's menu lists the entries and icons of the data folders in XDG_DATA_DIRS and of the
# user's own data folder: where the prefix's is none of them, the installed entry and icons are
# put into the user's own (its folders made for the user alone, as the program makes them).
register_desktop_entry() {
    local share=$prefix/share
    local own=${XDG_DATA_HOME:-$HOME/.local/share}
    case ":${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:$own:" in
        *":$share:"*) return ;;
    esac
    local file
    for file in "$share"/applications/vemly.desktop "$share"/icons/hicolor/*/apps/vemly.*; do
        (umask 077 && mkdir -p "$(dirname "$own/${file#"$share"/}")")
        install -m 0600 "$file" "$own/${file#"$share"/}"
    done
}

german_locale() {
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
}

run_tests() {
    local jobs
    jobs=$(nproc)
    echo "== Tests under the C locale"
    (cd "$build_dir" && LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest -j"$jobs" --output-on-failure)
    german_locale
    echo "== Tests under the German locale, with AddressSanitizer and UndefinedBehaviorSanitizer"
    # A report stops its program. Reports go to files, so that one from a helper program that a
    # test starts counts too; any file fails the run.
    local reports=$asan_dir/sanitizer-reports
    rm -rf "$reports" && mkdir -p "$reports"
    local failed=0
    (cd "$asan_dir" && LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 \
        ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=0:log_path="$reports/asan" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path="$reports/ubsan" \
        ctest -j"$jobs" --output-on-failure) || failed=1
    if [ -n "$(ls -A "$reports")" ]; then
        cat "$reports"/*
        echo "Sanitizer reports: $reports" >&2
        failed=1
    fi
    return "$failed"
}

case "${1:-}" in
    start)
        install_packages
        build "$build_dir"
        # CMake writes its list of the installed files into the build folder at every install:
        # one that an install as another user left (sudo), which this user cannot write, goes.
        manifest="$build_dir/install_manifest.txt"
        [ ! -e "$manifest" ] || [ -w "$manifest" ] || rm -f "$manifest"
        cmake --install "$build_dir" >/dev/null
        register_desktop_entry
        exec "$prefix/bin/vemly"
        ;;
    test)
        install_packages
        # The tests that read reports back fail, not skip, where a program or font is missing.
        export VEMLY_TEST_TOOLS=1
        # The tests build with warnings as errors, so a warning cannot land unnoticed, and
        # without the benchmarks, which no test runs.
        build "$build_dir" -DVEMLY_WERROR=ON -DVEMLY_BUILD_BENCH=OFF
        build "$asan_dir" -DVEMLY_WERROR=ON -DVEMLY_SANITIZE=ON -DVEMLY_BUILD_BENCH=OFF
        run_tests
        ;;
    *)
        echo "usage: $0 start|test" >&2
        exit 2
        ;;
esac
