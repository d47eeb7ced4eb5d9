#!/usr/bin/env bash
# Lays out the distribution medium: the launcher `setup` with the Qt libraries and the X11 platform plugin
# it needs (found through its RPATH $ORIGIN/lib and qt.conf, so it starts before anything is installed),
# the analyser's Debian package, the two installers the launcher starts, and the licence notices.
#
#   scripts/make-medium.sh [--out DIR] [--build DIR] [--no-package] [-- CMAKE-ARGS...]
#
# DIR defaults to build/medium-out (the medium) and build/medium (a release build without tests).
# --no-package leaves the analyser's package out (the launcher alone). Arguments after -- go to the
# configuring cmake, e.g. -DPACTERRA_LAUNCHER_WEB_LINK=https://... for the launcher's links.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

out=build/medium-out
build=build/medium
package=1
cmake_args=()
while (($#)); do
  case "$1" in
    --) shift; cmake_args=("$@"); break ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-package) package=0; shift ;;
    *) echo "make-medium: unknown option $1" >&2; exit 2 ;;
  esac
done

warn() { echo "make-medium: warning: $*" >&2; }
die() { echo "make-medium: $*" >&2; exit 1; }

# The output folder is emptied first: refuse one that holds anything but an earlier medium.
if [[ -d "$out" && -n "$(ls -A "$out")" && ! ( -f "$out/setup" && -f "$out/qt.conf" ) ]]; then
  die "$out is not empty and holds no earlier medium; give another --out"
fi

for tool in cmake patchelf ldd readelf; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh installs it)"
done

# The packaging rules come in through the top-level CMakeLists.txt; until it includes them, the build here
# reads them as the project's include file (they guard against a second inclusion).
configure=(-S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_TESTS=OFF -DPACTERRA_SANITIZE=)
if ! grep -q 'cmake/Packaging.cmake' CMakeLists.txt; then
  configure+=(-DCMAKE_PROJECT_INCLUDE="$root/cmake/Packaging.cmake")
else
  configure+=(-UCMAKE_PROJECT_INCLUDE)
fi
cmake "${configure[@]}" "${cmake_args[@]}" >/dev/null

if ((package)); then
  cmake --build "$build"
else
  cmake --build "$build" --target setup
fi

rm -rf "$out"
mkdir -p "$out/lib" "$out/plugins/platforms" "$out/licences"
out=$(cd "$out" && pwd)

# The launcher, with its RPATH set to $ORIGIN/lib by the install step.
cmake --install "$build" --component medium --prefix "$out" >/dev/null
[[ -x "$out/setup" ]] || die "the launcher was not installed"
strip --strip-unneeded "$out/setup"
[[ "$(patchelf --print-rpath "$out/setup")" == '$ORIGIN/lib' ]] || patchelf --set-rpath '$ORIGIN/lib' "$out/setup"

# The X11 platform plugin.
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
[[ -f "$qt_plugins/platforms/libqxcb.so" ]] || die "no X11 platform plugin in ${qt_plugins:-the plugin folder of Qt}"
cp -L "$qt_plugins/platforms/libqxcb.so" "$out/plugins/platforms/"

# Libraries to carry: Qt's own, and the libraries that come with Qt rather than with every desktop (its
# text, Unicode and Markdown helpers and the X11 utility libraries of the plugin). The C and C++ run time,
# X11 itself, OpenGL, fonts, GLib, D-Bus and the sound server stay the system's.
carried='^lib(Qt6[A-Za-z]*|icu(uc|i18n|data)|double-conversion|b2|md4c|pcre2-16|xcb-(icccm|image|keysyms|render-util|util|cursor)|xkbcommon-x11)\.so'
declare -A copied=()
for object in "$out/setup" "$out/plugins/platforms/libqxcb.so"; do
  # ldd lists the whole closure; "not found" is caught by the check at the end.
  while read -r name _ path _; do
    [[ "$name" =~ $carried && -n "${path:-}" && -f "$path" ]] || continue
    if [[ -z "${copied[$name]:-}" ]]; then
      cp -L "$path" "$out/lib/$name"
      copied[$name]=$path
    fi
  done < <(ldd "$object")
done
# RUNPATH is not inherited by a library's own dependencies: each carried library looks beside itself.
for lib in "$out"/lib/*.so*; do
  chmod u+w "$lib"
  patchelf --set-rpath '$ORIGIN' "$lib"
done
patchelf --set-rpath '$ORIGIN/../../lib' "$out/plugins/platforms/libqxcb.so"
cp scripts/medium/qt.conf "$out/qt.conf"

# The installers the launcher starts, under the names the build gave the launcher.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
product_installer=$(cache_value PACTERRA_PRODUCT_INSTALLER)
library_installer=$(cache_value PACTERRA_LIBRARY_INSTALLER)
install -m 755 scripts/medium/install-pacterra "$out/${product_installer:-install-pacterra}"
install -m 755 scripts/medium/install-libpcap "$out/${library_installer:-install-libpcap}"

# Licence notices: Qt under the LGPL 3, and the copyright file of every Debian package we carry a part of.
{
  echo "The launcher 'setup' on this medium carries libraries of the Qt toolkit and of the packages that"
  echo "Qt needs in lib/ and plugins/, as Debian builds them; only their library search path is set to"
  echo "this medium's lib/ folder. Qt is used under the GNU Lesser General Public License"
  echo "version 3 (LGPL-3 in this folder). The sources of these libraries are available from the Debian"
  echo "archive (https://sources.debian.org/) under the package names and versions listed below; each"
  echo "package's copyright file lies in this folder under its name."
  echo
} > "$out/licences/NOTICE"
cp /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3 "$out/licences/"
declare -A packages=()
for path in "${copied[@]}" "$qt_plugins/platforms/libqxcb.so"; do
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1) || true
  [[ -n "$owner" ]] && packages[$owner]=1
done
for owner in $(printf '%s\n' "${!packages[@]}" | sort); do
  version=$(dpkg-query -W -f='${Version}' "$owner")
  echo "$owner $version" >> "$out/licences/NOTICE"
  if [[ -f "/usr/share/doc/$owner/copyright" ]]; then
    cp "/usr/share/doc/$owner/copyright" "$out/licences/$owner.copyright"
  fi
done

# The analyser's package.
if ((package)); then
  if [[ ! -f "$build/CPackConfig.cmake" ]]; then
    warn "no CPack configuration in $build; the medium has no analyser package"
  else
    rm -f "$build"/pacterra_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    deb=$(ls "$build"/pacterra_*.deb 2>/dev/null | head -n1 || true)
    if [[ -z "$deb" ]]; then
      warn "cpack made no package; the medium has no analyser package"
    elif ! dpkg-deb -c "$deb" | grep -q '\./usr/bin/pacterra$'; then
      warn "the project has no install rules for the analyser yet; $(basename "$deb") left off the medium"
    else
      cp "$deb" "$out/"
    fi
  fi
fi

# The launcher must find every Qt library on the medium, never the system's.
check_inside() {
  local object=$1 failed=0
  while read -r name _ path _; do
    [[ -n "${path:-}" && -e "$path" ]] && path=$(readlink -f "$path")
    if [[ "$name" =~ $carried ]] && [[ "$path" != "$out"/lib/* ]]; then
      echo "make-medium: $(basename "$object") finds $name at ${path:-nowhere}" >&2
      failed=1
    fi
  done < <(ldd "$object")
  if ldd "$object" | grep -q 'not found'; then
    ldd "$object" | grep 'not found' >&2
    failed=1
  fi
  return $failed
}
check_inside "$out/setup" || die "the launcher does not resolve its libraries inside the medium"
check_inside "$out/plugins/platforms/libqxcb.so" || die "the platform plugin does not resolve its libraries inside the medium"

echo "Medium laid out in $out:"
(cd "$out" && ls -1)
