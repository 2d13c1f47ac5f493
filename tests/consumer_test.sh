#!/bin/sh
# Installs the built tree into a temporary prefix and builds a small program of someone else's
# against it, once through find_package and once through pkg-config, exactly as the README
# shows. Neither may pull in Qt. Usage: consumer_test.sh BUILD_DIR SOURCE_DIR [PREFIX]
# With PREFIX the installed tree is taken from there (the Debian packages, unpacked).
set -eu
build=$1
src=$2/tests/consumer
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ $# -ge 3 ]; then
  prefix=$3
else
  prefix=$tmp/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi

no_qt() {  # the program and every library it loads are free of Qt
  # By library name only: the temporary folder's random name may hold the letters "qt" too.
  if LD_LIBRARY_PATH=$libdir ldd "$1" | grep -E '^[[:space:]]*libQt'; then
    echo "consumer: $1 links Qt" >&2
    exit 1
  fi
}
expect_accepted() {
  out=$(LD_LIBRARY_PATH=$libdir "$1")
  echo "$out"
  case $out in *"on headless: accepted"*) ;; *) echo "consumer: unexpected output" >&2; exit 1 ;; esac
}

# find_package, shared libraries (the default)
cmake -S "$src" -B "$tmp/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/cmake" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libkeldialogs.so' | head -1)")
no_qt "$tmp/cmake/consumer"
expect_accepted "$tmp/cmake/consumer"

# find_package, static libraries
cmake -S "$src" -B "$tmp/static" -DCMAKE_PREFIX_PATH="$prefix" -DKELDialogs_STATIC=ON >/dev/null
cmake --build "$tmp/static" >/dev/null
no_qt "$tmp/static/consumer"
expect_accepted "$tmp/static/consumer"

# pkg-config
export PKG_CONFIG_PATH="$libdir/pkgconfig"
c++ -std=c++20 "$src/consumer.cpp" "$src/short_form.cpp" -o "$tmp/pc-consumer" $(pkg-config --cflags --libs keldialogs)
no_qt "$tmp/pc-consumer"
expect_accepted "$tmp/pc-consumer"
