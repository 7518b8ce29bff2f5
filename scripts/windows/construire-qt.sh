#!/usr/bin/env bash
# Cross-builds for MinGW-w64, from Debian's source packages, the libraries that the Windows build
# needs: Qt (qtbase, then qtsvg, qtimageformats and qtmultimedia where they build), QCoro and simdjson; nlohmann's
# JSON is header-only and taken from Debian's package. Everything goes into a cache outside the
# work tree ($TENZAL_CACHE, by default /var/cache/tenzal or ~/.cache/tenzal), built only when
# missing. Each step leaves a mark, so that an interrupted build resumes where it stopped.
#
#   scripts/windows/construire-qt.sh          build what is missing
#   TENZAL_JOBS=15 scripts/windows/...        parallel jobs (8 by default)
#   scripts/windows/construire-qt.sh --prefixe   prints the folder of the built libraries
set -euo pipefail
RACINE=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${TENZAL_CACHE:-}" ]; then
  if [ -w /var/cache ] || [ -w /var/cache/tenzal ]; then TENZAL_CACHE=/var/cache/tenzal; else TENZAL_CACHE=$HOME/.cache/tenzal; fi
fi
PREFIX=$TENZAL_CACHE/mingw
if [ "${1:-}" = --prefixe ]; then echo "$PREFIX"; exit 0; fi
SOURCES=$TENZAL_CACHE/sources
SRC=$TENZAL_CACHE/src
BUILD=$TENZAL_CACHE/build
JOBS=${TENZAL_JOBS:-8}
# Bump when the recipe changes: the cache is then built again.
RECETTE=4

# The host Qt: the sources must be of the same version.
QT_VERSION_DEB=6.4.2+dfsg-10
QT_VERSION=6.4.2
SVG_VERSION_DEB=6.4.2-2
IMAGEFORMATS_VERSION_DEB=6.4.2-1
MULTIMEDIA_VERSION_DEB=6.4.2-5
SHADERTOOLS_VERSION_DEB=6.4.2-1
QCORO_VERSION_DEB=0.8.0-1
SIMDJSON_VERSION_DEB=3.0.1-1

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
note() { echo "construire-qt: $*"; }

# 1. Debian packages (quick when they are there).
PAQUETS=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
         wine64 wine fonts-wine xvfb xauth x11-apps imagemagick icoutils dpkg-dev xz-utils
         cmake ninja-build python3 qt6-base-dev qt6-base-dev-tools qt6-shader-baker qt6-shadertools-dev nlohmann-json3-dev)
manquants=()
for p in "${PAQUETS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
if ((${#manquants[@]})); then
  note "installation : ${manquants[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi

hote=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ "$hote" != "$QT_VERSION_DEB" ]; then
  note "le Qt de l'hôte est $hote, la recette suit $QT_VERSION_DEB : les versions doivent correspondre" >&2
  exit 1
fi

if [ -f "$PREFIX/.tenzal-recette" ] && [ "$(cat "$PREFIX/.tenzal-recette")" = "$RECETTE" ]; then
  note "déjà construit dans $PREFIX"
  exit 0
fi
debut=$(date +%s)
mkdir -p "$PREFIX" "$SOURCES" "$SRC" "$BUILD"
rm -f "$PREFIX"/.echec-* # a new recipe tries again what failed before
fait() { [ -f "$PREFIX/.fait-$1" ]; }
marquer() { touch "$PREFIX/.fait-$1"; }

# The toolchain file is copied into the cache: the installed Qt refers to it by path.
mkdir -p "$PREFIX/lib/cmake"
CHAINE=$PREFIX/lib/cmake/tenzal-mingw-w64.cmake
cp "$RACINE/cmake/mingw-w64.cmake" "$CHAINE"

# 2. A deb-src entry for Debian's own suites, when none is configured.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  note "ajout d'une source deb-src"
  $SUDO tee /etc/apt/sources.list.d/tenzal-sources.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
fi

# 3. Source packages. A package that cannot be fetched is left out and said so.
source_deb() { # name version -> 0 when its files are in $SOURCES
  local nom=$1 version=$2 amont=${2%-*}
  ls "$SOURCES/${nom}_${amont}.orig.tar."* >/dev/null 2>&1 && return 0
  (cd "$SOURCES" && apt-get source -qq --download-only "$nom=$version" >/dev/null 2>&1) || true
  ls "$SOURCES/${nom}_${amont}.orig.tar."* >/dev/null 2>&1
}
# QCoro's bookworm tarball is not always served; the next Debian release's source package of it
# builds against Qt 6.4 as well. It is fetched through a private apt state, leaving the
# machine's sources untouched.
source_qcoro_suivante() {
  local etat=$TENZAL_CACHE/apt-suivante
  mkdir -p "$etat/lists/partial" "$etat/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" >"$etat/sources.list"
  local A=(-o Dir::Etc::sourcelist="$etat/sources.list" -o Dir::Etc::sourceparts=- -o Dir::State::Lists="$etat/lists" -o Dir::Cache="$etat")
  apt-get "${A[@]}" update -qq >/dev/null 2>&1 || return 1
  (cd "$SOURCES" && apt-get "${A[@]}" source -qq --download-only qcoro >/dev/null 2>&1)
  ls "$SOURCES"/qcoro_0.1[0-9]*.orig.tar.gz >/dev/null 2>&1
}

extraire() { # archive -> its folder under $SRC
  local archive=$1 dossier
  dossier=$(tar tf "$archive" | head -1 | cut -d/ -f1)
  [ -d "$SRC/$dossier" ] || tar xf "$archive" -C "$SRC"
  echo "$SRC/$dossier"
}

source_deb qt6-base "$QT_VERSION_DEB" || { note "source de qt6-base introuvable" >&2; exit 1; }
SVG_OK=0; source_deb qt6-svg "$SVG_VERSION_DEB" && SVG_OK=1
FORMATS_OK=0; source_deb qt6-imageformats "$IMAGEFORMATS_VERSION_DEB" && FORMATS_OK=1
# Qt Multimedia's video shaders need Qt Shader Tools, for the target too.
MM_OK=0; source_deb qt6-multimedia "$MULTIMEDIA_VERSION_DEB" && source_deb qt6-shadertools "$SHADERTOOLS_VERSION_DEB" && MM_OK=1
QCORO_ARCHIVE=""
if source_deb qcoro "$QCORO_VERSION_DEB"; then
  QCORO_ARCHIVE=$(ls "$SOURCES"/qcoro_0.8.0.orig.tar.gz)
elif ls "$SOURCES"/qcoro_0.1[0-9]*.orig.tar.gz >/dev/null 2>&1 || source_qcoro_suivante; then
  QCORO_ARCHIVE=$(ls "$SOURCES"/qcoro_0.1[0-9]*.orig.tar.gz | tail -1)
  note "QCoro : source $(basename "$QCORO_ARCHIVE") (celle de bookworm n'est pas servie)"
else
  note "source de QCoro introuvable" >&2; exit 1
fi
source_deb simdjson "$SIMDJSON_VERSION_DEB" || { note "source de simdjson introuvable" >&2; exit 1; }

cmake_qt() { # source build [options...]: a Qt module over the cross-built qtbase
  local source=$1 build=$2; shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
}

# 4. qtbase.
if ! fait qtbase; then
  t=$(date +%s)
  src=$(extraire "$SOURCES/qt6-base_${QT_VERSION}+dfsg.orig.tar.xz")
  rm -rf "$BUILD/qtbase"; mkdir -p "$BUILD/qtbase"
  # The +dfsg tarball lacks the tablet headers; Direct2D and DirectWrite 3 go together or
  # qwindows.dll does not link.
  (cd "$BUILD/qtbase" && "$src/configure" -prefix "$PREFIX" -release -shared -nomake examples -nomake tests \
    -no-dbus -no-icu -no-pkg-config -no-opengl -no-openssl -schannel -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg \
    -qt-freetype -qt-harfbuzz -no-feature-sql -no-feature-printsupport -no-feature-tabletevent \
    -no-feature-direct2d -no-feature-directwrite3 -qt-host-path /usr \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$CHAINE" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$BUILD/qtbase.log" 2>&1
  cmake --build "$BUILD/qtbase" --parallel "$JOBS" >>"$BUILD/qtbase.log" 2>&1
  cmake --install "$BUILD/qtbase" >>"$BUILD/qtbase.log" 2>&1
  marquer qtbase
  note "qtbase : $(( $(date +%s) - t )) s"
fi
# The installed Qt chains to the toolchain file: the cache's own copy.
sed -i "s|^set(__qt_initially_configured_toolchain_file \".*\")|set(__qt_initially_configured_toolchain_file \"$CHAINE\")|" \
  "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"

# 5. qtsvg, when its source could be fetched.
if [ "$SVG_OK" = 1 ] && ! fait qtsvg; then
  src=$(extraire "$(ls "$SOURCES"/qt6-svg_*.orig.tar.xz | head -1)")
  if cmake_qt "$src" "$BUILD/qtsvg" >"$BUILD/qtsvg.log" 2>&1 && cmake --build "$BUILD/qtsvg" --parallel "$JOBS" >>"$BUILD/qtsvg.log" 2>&1 \
     && cmake --install "$BUILD/qtsvg" >>"$BUILD/qtsvg.log" 2>&1; then
    marquer qtsvg
  else
    note "qtsvg ne se construit pas pour MinGW ici (voir $BUILD/qtsvg.log)"
  fi
elif [ "$SVG_OK" = 0 ]; then
  note "qtsvg : source qt6-svg $SVG_VERSION_DEB non servie, Windows sans Qt SVG"
fi

# 5b. qtimageformats for WEBP (JPEG is qtbase's own), from its bundled libwebp; the formats that
# need other libraries (TIFF, JasPer, MNG) are left out. Only qwebp.dll is deployed.
if [ "$FORMATS_OK" = 1 ] && ! fait qtimageformats && ! [ -f "$PREFIX/.echec-qtimageformats" ]; then
  src=$(extraire "$(ls "$SOURCES"/qt6-imageformats_*.orig.tar.xz | head -1)")
  if cmake_qt "$src" "$BUILD/qtimageformats" -DFEATURE_webp=ON -DFEATURE_system_webp=OFF -DFEATURE_tiff=OFF \
       -DFEATURE_jasper=OFF -DFEATURE_mng=OFF \
       >"$BUILD/qtimageformats.log" 2>&1 \
     && cmake --build "$BUILD/qtimageformats" --parallel "$JOBS" >>"$BUILD/qtimageformats.log" 2>&1 \
     && cmake --install "$BUILD/qtimageformats" >>"$BUILD/qtimageformats.log" 2>&1; then
    marquer qtimageformats
  else
    touch "$PREFIX/.echec-qtimageformats"
    note "qtimageformats ne se construit pas pour MinGW ici (voir $BUILD/qtimageformats.log) : Windows sans WEBP"
  fi
elif [ "$FORMATS_OK" = 0 ]; then
  note "qtimageformats : source qt6-imageformats $IMAGEFORMATS_VERSION_DEB non servie, Windows sans WEBP"
fi

# 6. qtmultimedia (Windows Media Foundation backend), where it builds.
if [ "$MM_OK" = 1 ] && ! fait qtmultimedia && ! [ -f "$PREFIX/.echec-qtmultimedia" ]; then
  # Qt looks for the Media Foundation libraries with Windows' capitals; MinGW's are in lower case.
  WMF=()
  for l in mf mfuuid mfplat mfcore propsys; do
    WMF+=("-DWMF_${l^^}_LIBRARY=/usr/x86_64-w64-mingw32/lib/lib$l.a")
  done
  src_mm=$(extraire "$(ls "$SOURCES"/qt6-multimedia_*.orig.tar.xz | head -1)")
  # ... and includes headers with capitals too: links in lower case go in a folder of their own.
  CASSE=$BUILD/casse-mingw; rm -rf "$CASSE"; mkdir -p "$CASSE"
  grep -rhoE '#include [<"][A-Za-z0-9_]*[A-Z][A-Za-z0-9_]*\.h[>"]' "$src_mm/src" | sed -E 's/#include [<"](.*)[>"]/\1/' | sort -u |
    while read -r h; do
      [ -e "/usr/x86_64-w64-mingw32/include/$h" ] && continue
      for d in /usr/x86_64-w64-mingw32/include "$PREFIX"/include/Qt*; do
        if [ -e "$d/${h,,}" ]; then ln -sf "$d/${h,,}" "$CASSE/$h"; break; fi
      done
    done
  WMF+=("-DCMAKE_CXX_FLAGS=-I$CASSE")
  src_st=$(extraire "$(ls "$SOURCES"/qt6-shadertools_*.orig.tar.xz | head -1)")
  src=$(extraire "$(ls "$SOURCES"/qt6-multimedia_*.orig.tar.xz | head -1)")
  if { fait qtshadertools || { cmake_qt "$src_st" "$BUILD/qtshadertools" >"$BUILD/qtshadertools.log" 2>&1 \
         && cmake --build "$BUILD/qtshadertools" --parallel "$JOBS" >>"$BUILD/qtshadertools.log" 2>&1 \
         && cmake --install "$BUILD/qtshadertools" >>"$BUILD/qtshadertools.log" 2>&1 && marquer qtshadertools; }; } \
     && cmake_qt "$src" "$BUILD/qtmultimedia" -DFEATURE_gstreamer=OFF -DFEATURE_ffmpeg=OFF "${WMF[@]}" >"$BUILD/qtmultimedia.log" 2>&1 \
     && cmake --build "$BUILD/qtmultimedia" --parallel "$JOBS" >>"$BUILD/qtmultimedia.log" 2>&1 \
     && cmake --install "$BUILD/qtmultimedia" >>"$BUILD/qtmultimedia.log" 2>&1; then
    marquer qtmultimedia
  else
    touch "$PREFIX/.echec-qtmultimedia"
    note "qtmultimedia ne se construit pas pour MinGW ici (voir $BUILD/qtmultimedia.log) : Windows sans Qt Multimedia"
  fi
fi

# 7. QCoro: the Core and Network parts.
if ! fait qcoro; then
  src=$(extraire "$QCORO_ARCHIVE")
  cmake_qt "$src" "$BUILD/qcoro" -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON -DQCORO_BUILD_EXAMPLES=OFF \
    -DQCORO_BUILD_TESTING=OFF -DBUILD_TESTING=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTTEST=OFF -DQCORO_WITH_QTNETWORK=ON >"$BUILD/qcoro.log" 2>&1
  cmake --build "$BUILD/qcoro" --parallel "$JOBS" >>"$BUILD/qcoro.log" 2>&1
  cmake --install "$BUILD/qcoro" >>"$BUILD/qcoro.log" 2>&1
  marquer qcoro
fi

# 8. simdjson, as a static library inside app.so.
if ! fait simdjson; then
  src=$(extraire "$SOURCES/simdjson_3.0.1.orig.tar.gz")
  cmake -S "$src" -B "$BUILD/simdjson" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$CHAINE" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON >"$BUILD/simdjson.log" 2>&1
  cmake --build "$BUILD/simdjson" --parallel "$JOBS" >>"$BUILD/simdjson.log" 2>&1
  cmake --install "$BUILD/simdjson" >>"$BUILD/simdjson.log" 2>&1
  marquer simdjson
fi

# 9. nlohmann's JSON: Debian's headers and CMake package, relocated into the cache.
if ! fait nlohmann; then
  mkdir -p "$PREFIX/include" "$PREFIX/share/cmake"
  cp -r /usr/include/nlohmann "$PREFIX/include/"
  cp -r /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"
  marquer nlohmann
fi

echo "$RECETTE" >"$PREFIX/.tenzal-recette"
note "construit dans $PREFIX en $(( $(date +%s) - debut )) s ($(du -sh "$PREFIX" | cut -f1))"
