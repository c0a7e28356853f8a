#!/bin/bash
# Builds the package folder OUT/zweigwerk-1.4 (and OUT/zweigwerk-1.4.tar.gz)
# from the built programs in BIN:
#   bash scripts/make-package.sh [--no-tar] BIN OUT
# The folder holds the installer and the twelve files it copies, under the
# names it copies them by. Exit status 77 when a program is not built.
set -euo pipefail

tar_too=1
if [ "${1:-}" = "--no-tar" ]; then
  tar_too=0
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: bash scripts/make-package.sh [--no-tar] BIN OUT" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
version=1.4
name="zweigwerk-$version"
pkg="$out/$name"

# An earlier package never stands in for this one.
rm -rf "$pkg" "$out/$name.tar.gz"

# Every program the package needs, with the folder it is built from.
missing=()
for prog in zweig:zweig zwshow:tools/zwshow zwword:tools/zwword zwcopy:tools/zwcopy \
    install:tools/install zwexport:tools/zwexport zwimport:tools/zwimport \
    zwcheck:tools/zwcheck zwversion:tools/zwversion doku:tools/doku toolb:tools/toolb \
    zwpackage:tools/package; do
  [ -x "$bin/${prog%%:*}" ] || missing+=("${prog%%:*} (${prog#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-package: not built in $bin:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "make-package: the package needs every one of them; nothing was made." >&2
  exit 77
fi

stage="$(mktemp -d)"
# A package that failed half-way is not left behind.
trap 'rc=$?; rm -rf "$stage"; [ $rc -eq 0 ] || rm -rf "$pkg" "$out/$name.tar.gz"' EXIT
mkdir -p "$pkg"

# A text of the package, kept in UTF-8 in the sources: as a DOS text file
# (CP437, CR LF).
dos_text() {
  iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/'
}

# A program of the package: copied without its debugging information.
program() {
  cp "$bin/$1" "$pkg/$2"
  if command -v strip >/dev/null && [ "$(head -c 4 "$pkg/$2" | tail -c 3)" = "ELF" ]; then
    strip --strip-debug "$pkg/$2"
  fi
  chmod 755 "$pkg/$2"
}

program install install
program zweig zweig
program zwshow zwshow
program zwword zwword
program zwcopy zwcopy
program zwexport toola
program zwimport toolc
program zwcheck toold

cp "$root/tools/package/pro" "$pkg/pro"
chmod 755 "$pkg/pro"

"$bin/zwpackage" options "$pkg" IMKEREI
chmod 644 "$pkg/zweig.opt"

dos_text "$root/tools/package/LIESMICH.TXT" >"$pkg/LIESMICH.TXT"
chmod 644 "$pkg/LIESMICH.TXT"

# doku: the manual as the project DOKU, built from its Markdown source, its
# lines no longer than the viewer shows.
mkdir -p "$stage/doku"
(cd "$stage/doku" && "$bin/zwimport" "$root/docs/handbuch.md" DOKU >/dev/null)
"$bin/zwpackage" wrap "$stage/doku" 76
program doku doku
"$bin/zwpackage" bundle "$pkg/doku" "$stage/doku"

# toolb: the example project for the projects directory; the manual pages
# and the companion programs' own names for the program directory.
mkdir -p "$stage/toolb/projekte" "$stage/toolb/programme/man/man1"
cp "$root"/examples/*.TRE "$root"/examples/*.TIN "$root"/examples/*.TXT "$root"/examples/user.mnu \
  "$stage/toolb/projekte/"
# The installed external menu also shows the manual: "Handbuch" runs
# handbuch, which opens the project DOKU in zwshow.
dos_text "$root/tools/package/handbuch.mnu" >>"$stage/toolb/projekte/user.mnu"
cp "$root/tools/package/handbuch" "$stage/toolb/programme/handbuch"
chmod 755 "$stage/toolb/programme/handbuch"
# The manual pages in section 1 with the extension "zw" (zweig.1zw): man
# finds them by name (man zweig) but prefers the system's page of a name
# both have (man install), whatever the order of the folders it searches.
for page in "$root"/docs/man/*.1; do
  cp "$page" "$stage/toolb/programme/man/man1/$(basename "$page")zw"
done
# The settings zweig.opt has no field for, with the conveniences on; pro
# copies them beside zweig.opt into the projects folder.
dos_text "$root/tools/package/zweig.ini" >"$stage/toolb/programme/zweig.ini"
ln -s toola "$stage/toolb/programme/zwexport"
ln -s toolc "$stage/toolb/programme/zwimport"
ln -s toold "$stage/toolb/programme/zwcheck"
# zwexport under the names of the book formats, which the example's
# external menu (user.mnu) runs.
for format in docx odt epub pdf; do
  ln -s toola "$stage/toolb/programme/zw$format"
done
# The restore program of the project's history rides along in toolb.
cp "$bin/zwversion" "$stage/toolb/programme/zwversion"
if command -v strip >/dev/null; then strip --strip-debug "$stage/toolb/programme/zwversion"; fi
chmod 755 "$stage/toolb/programme/zwversion"
program toolb toolb
"$bin/zwpackage" bundle "$pkg/toolb" "$stage/toolb"

expected="LIESMICH.TXT doku install pro toola toolb toolc toold zwcopy zweig zweig.opt zwshow zwword"
actual="$(cd "$pkg" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')"
if [ "$actual" != "$expected" ]; then
  echo "make-package: $pkg holds \"$actual\", not \"$expected\"" >&2
  exit 1
fi

if [ $tar_too -eq 1 ]; then
  (cd "$out" && tar --owner=0 --group=0 --numeric-owner -czf "$name.tar.gz" "$name")
  echo "$pkg"
  echo "$out/$name.tar.gz"
else
  echo "$pkg"
fi
