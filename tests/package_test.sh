#!/bin/sh
# Makes the Debian packages of the built tree (as `make package` does), unpacks them into a
# scratch root, builds someone else's program against the development package, runs the
# program of the program package, reads its manual page, and lets lintian judge every package.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

version=$(sed -n 's/^#define KEL_VERSION "\(.*\)"$/\1/p' "$build/include/KELDialogs/KELDialogsVersion.h")
[ -n "$version" ] || fail "no version in the build folder"
soversion=${version%.*}
runtime=libkeldialogs$soversion
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=$(ls "$tmp"/out/*.deb)
modules="$runtime-postgresql $runtime-qt-print"
for p in "$runtime" libkeldialogs-dev keldialogs $modules; do
  [ -f "$(ls "$tmp"/out/${p}_"$version"_*.deb 2>/dev/null | head -1)" ] || fail "no package $p $version in: $debs"
done
for p in "$runtime" keldialogs; do
  ls "$tmp"/out/${p}-dbgsym_"$version"_*.ddeb >/dev/null 2>&1 || fail "no debug package of $p"
done
deb() { ls "$tmp"/out/"$1"_"$version"_*.deb; }

# Dependencies: the development files and the program need this very runtime; shlibdeps found
# the system's libraries.
for p in libkeldialogs-dev keldialogs $modules; do
  depends=$(dpkg-deb -f "$(deb $p)" Depends)
  case $depends in *"$runtime (= $version)"*) ;; *) fail "$p depends on '$depends', not on $runtime (= $version)" ;; esac
done
case $(dpkg-deb -f "$(deb "$runtime")" Depends) in *libc6*) ;; *) fail "$runtime has no shared library dependencies" ;; esac
maintainer=$(dpkg-deb -f "$(deb keldialogs)" Maintainer)
case $maintainer in *@localhost*|"") fail "maintainer '$maintainer'" ;; esac

# What a user of the program downloads stays small.
size=$(dpkg-deb -f "$(deb "$runtime")" Installed-Size)
echo "package: $runtime installs $size KiB"
[ "$size" -le 15360 ] || fail "$runtime installs $size KiB, more than 15 MB"

root=$tmp/root
for f in $debs; do dpkg -x "$f" "$root"; done
libdir=$root/usr/lib/$multiarch
[ -f "$libdir/libkeldialogs.so.$soversion" ] || fail "no libkeldialogs.so.$soversion in /usr/lib/$multiarch"
for p in "$runtime" libkeldialogs-dev keldialogs $modules; do
  [ -f "$root/usr/share/doc/$p/copyright" ] && [ -f "$root/usr/share/doc/$p/changelog.gz" ] ||
    fail "$p has no copyright or changelog.gz"
done
# Stripped: every program and shared library; their symbols are in the debug packages.
unstripped=$(find "$root" -type f -exec file {} + | grep 'ELF.*not stripped' || true)
[ -z "$unstripped" ] || fail "not stripped: $unstripped"

# Someone else's program against the development package (find_package, static and shared, and
# pkg-config), run with the runtime package's libraries.
"$src/tests/consumer_test.sh" "$build" "$src" "$root/usr"

# The program runs from the packages alone, not from the build folder.
program=$root/usr/bin/keldialogs
if readelf -d "$program" "$libdir"/*.so.* | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
  fail "a packaged file looks for libraries in the build folder"
fi
out=$(LD_LIBRARY_PATH=$libdir "$program" --version)
[ "$out" = "keldialogs $version" ] || fail "--version printed '$out'"
LD_LIBRARY_PATH=$libdir ldd "$program" | grep -q "$libdir/libkeldialogs.so.$soversion" ||
  fail "the program does not use the runtime package's library"

# The modules lie in the library's own folder: SQLite's in the runtime package, the others each in
# a package of its own that alone brings what it loads (the runtime package needs neither libpq
# nor Qt print support).
check_module() {  # $1 package, $2 its file, $3 a library package that only it needs
  dpkg-deb -c "$(deb "$1")" | grep -q "usr/lib/$multiarch/keldialogs$soversion/$2\$" ||
    fail "$1 does not hold /usr/lib/$multiarch/keldialogs$soversion/$2"
  case $(dpkg-deb -f "$(deb "$1")" Depends) in *"$3"*) ;; *) fail "$1 does not depend on $3" ;; esac
  case $(dpkg-deb -f "$(deb "$runtime")" Depends) in *"$3"*) fail "$runtime depends on $3" ;; esac
}
dpkg-deb -c "$(deb "$runtime")" | grep -q "usr/lib/$multiarch/keldialogs$soversion/keldialogs_sqlite.so$" ||
  fail "$runtime does not hold the SQLite driver's module"
check_module "$runtime-postgresql" keldialogs_postgres.so libpq
check_module "$runtime-qt-print" keldialogs_qt_print.so libqt6printsupport
for p in $modules; do  # the program logs in and prints
  case $(dpkg-deb -f "$(deb keldialogs)" Depends) in *"$p (= $version)"*) ;; *) fail "keldialogs does not depend on $p" ;; esac
done

# The program finds a module from where the library lies (no search path names the folder): a
# login against a server that is not there reaches libpq's own message. Without the module's
# package, the message names the package to install.
sed "s|@DATABASE@|host=/nonexistent-kel-server dbname=users user=kel connect_timeout=2|" "$src/tests/login.kel" >"$tmp/login.kel"
printf 'type UserEdit "ann"\ntype PassEdit "pw"\nkey Enter\nanswer message OK\n' >"$tmp/login.script"
login() {  # $1 root
  LD_LIBRARY_PATH=$1/usr/lib/$multiarch "$1/usr/bin/keldialogs" run --form "$tmp/login.kel" --component Login \
    --script "$tmp/login.script" --platform headless 2>&1 || true
}
out=$(login "$root")
case $out in *"nonexistent-kel-server/.s.PGSQL"*) ;; *) fail "no connection attempt through the module: $out" ;; esac
bare=$tmp/bare
for f in $debs; do case $f in *"/$runtime-postgresql_"*) ;; *) dpkg -x "$f" "$bare" ;; esac; done
out=$(login "$bare")
case $out in *"The PostgreSQL driver is not installed"*"install the package $runtime-postgresql"*) ;;
  *) fail "a missing driver module is not named with its package: $out" ;; esac
echo "package: the modules load from /usr/lib/$multiarch/keldialogs$soversion; a missing one names its package"

# The manual page names every command that --help lists.
page=$root/usr/share/man/man1/keldialogs.1.gz
[ -f "$page" ] || fail "no manual page"
MANWIDTH=200 man -l "$page" 2>/dev/null | col -b | tr -s ' ' >"$tmp/man.txt"
LD_LIBRARY_PATH=$libdir "$program" --help |
  sed -n 's/^ *\(keldialogs \(designer \)\{0,1\}[a-z-]*\).*/\1/p' | sort -u >"$tmp/commands"
[ "$(wc -l <"$tmp/commands")" -ge 10 ] || fail "--help lists too few commands: $(cat "$tmp/commands")"
while read -r command; do
  grep -qF -- "$command" "$tmp/man.txt" || fail "the manual page lacks '$command'"
done <"$tmp/commands"
echo "package: the manual page shows all $(wc -l <"$tmp/commands") commands of --help"

# lintian: no errors in any package, the debug ones too (warnings are printed, not failed).
ddebs=$(ls "$tmp"/out/*.ddeb)
lintian --fail-on error $debs $ddebs >"$tmp/lintian.txt" 2>&1 || {
  cat "$tmp/lintian.txt" >&2
  fail "lintian found errors"
}
cat "$tmp/lintian.txt"
echo "package: $(echo $debs $ddebs | wc -w) packages, lintian finds no errors"
