# Cross-compilation for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# TENZAL_MINGW_PREFIX (cache or environment) names the folder where Qt and the other libraries
# were cross-built (scripts/windows/construire-qt.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")

if(NOT TENZAL_MINGW_PREFIX AND DEFINED ENV{TENZAL_MINGW_PREFIX})
  set(TENZAL_MINGW_PREFIX $ENV{TENZAL_MINGW_PREFIX})
endif()
if(NOT TENZAL_MINGW_PREFIX)
  if(EXISTS /var/cache/tenzal/mingw)
    set(TENZAL_MINGW_PREFIX /var/cache/tenzal/mingw)
  elseif(DEFINED ENV{HOME})
    set(TENZAL_MINGW_PREFIX $ENV{HOME}/.cache/tenzal/mingw)
  endif()
endif()
set(TENZAL_MINGW_PREFIX "${TENZAL_MINGW_PREFIX}" CACHE PATH "Cross-built libraries for MinGW")
# Pass the variable on to try_compile projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TENZAL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
if(TENZAL_MINGW_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TENZAL_MINGW_PREFIX})
  list(PREPEND CMAKE_PREFIX_PATH ${TENZAL_MINGW_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's host Qt provides moc, rcc and uic for the cross build.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
