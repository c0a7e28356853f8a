#!/bin/bash
# Front door for a fresh Debian machine: installs what the build needs when it
# is missing, then runs the make target named as the argument (default: run).
#   bash setup.sh run         build the workshop and start it on the example project
#                             (scratch/example, kept from one run to the next)
#   bash setup.sh run-fresh   the same on a new copy of the example
#   bash setup.sh test        build everything and run all tests
#   bash setup.sh package     build the package dist/zweigwerk-1.4 (and its .tar.gz)
#   bash setup.sh fuzz        build the fuzz programs with clang and run each a while
set -e
cd "$(dirname "$0")"

need=()
command -v make >/dev/null || need+=(make)
# g++ brings the C library's headers (libc6-dev), with the threads the build
# asks for (find_package(Threads): pthread, in the C library itself since
# glibc 2.34); cmake brings the module that finds them.
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v tmux >/dev/null || need+=(tmux)
command -v iconv >/dev/null || need+=(libc-bin)
[ -f /usr/include/ncursesw/curses.h ] || [ -f /usr/include/ncurses.h ] || need+=(libncurses-dev)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/cmark.h ] || need+=(libcmark-dev)
command -v cmark >/dev/null || need+=(cmark)
[ -f /usr/include/pugixml.hpp ] || need+=(libpugixml-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -f /usr/include/xxhash.h ] || need+=(libxxhash-dev)
command -v xmllint >/dev/null || need+=(libxml2-utils)
command -v man >/dev/null || need+=(man-db)
# Versions of a project (libgit2), spelling (nuspell with the German
# dictionary), document containers (libzip), the typesetter for PDF (groff),
# and the independent readers the tests check our documents with (pandoc,
# poppler's pdftotext and pdfinfo, unzip, git, hunspell).
[ -f /usr/include/git2.h ] || need+=(libgit2-dev)
command -v git >/dev/null || need+=(git)
[ -d /usr/include/nuspell ] || need+=(libnuspell-dev)
command -v nuspell >/dev/null || need+=(nuspell)
command -v hunspell >/dev/null || need+=(hunspell)
[ -f /usr/share/hunspell/de_DE.dic ] || need+=(hunspell-de-de)
[ -f /usr/include/zip.h ] || need+=(libzip-dev)
# groff with its PDF device (groff-base alone has none) and the fonts it embeds.
[ -d /usr/share/groff/current/font/devpdf ] || need+=(groff)
command -v pandoc >/dev/null || need+=(pandoc)
command -v pdftotext >/dev/null || need+=(poppler-utils)
command -v unzip >/dev/null || need+=(unzip)
# The tests read pandoc's JSON with nlohmann-json.
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# The fuzz programs need clang with its libFuzzer runtime.
[ "${1:-}" = fuzz ] && ! command -v clang++ >/dev/null && need+=(clang)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

exec make "${1:-run}"
