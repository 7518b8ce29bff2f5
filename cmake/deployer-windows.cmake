# Puts beside app.so (in DATA) what it loads at run time, and nothing else: the Qt plug-ins that
# the application uses, Qt's French translation (translations\qtbase_fr.qm), and the dependency closure of app.so and of those plug-ins among the
# cross-built libraries (PREFIX/bin) and the compiler's runtime (stripped). The system's own
# libraries stay where they are. A library or plug-in left in DATA by an earlier build is removed;
# the toast library and the assets are the other targets'. Copies only what changed.
#   cmake -DDATA=... -DPREFIX=... -DCXX=... -DOBJDUMP=... [-DSTRIP=...] [-DTRADUCTIONS=...] -P deployer-windows.cmake
cmake_minimum_required(VERSION 3.25)

# The plug-ins loaded by the application: the Windows platform, the TLS of the system (https),
# the native style that QApplication may create before the theme sets its own, and the image
# formats beyond Qt's built-in PNG that photos, proofs and documents come in: JPEG (qtbase) and
# WEBP (qtimageformats, when it was built). A missing one is said, not fatal.
set(PLUGINS
  platforms/qwindows
  styles/qwindowsvistastyle
  tls/qschannelbackend
  imageformats/qjpeg
  imageformats/qwebp)
# Built by the other targets into DATA.
set(AUTRES tenzal_toasts.dll)

foreach(v DATA PREFIX CXX OBJDUMP)
  if(NOT ${v})
    message(FATAL_ERROR "deployer-windows.cmake : ${v} manque")
  endif()
endforeach()

# Where a library can come from, by its lower-case name.
file(GLOB _cache ${PREFIX}/bin/*.dll)
foreach(chemin ${_cache})
  get_filename_component(nom ${chemin} NAME)
  string(TOLOWER ${nom} nom)
  set(_source_${nom} ${chemin})
endforeach()
foreach(nom libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CXX} -print-file-name=${nom} OUTPUT_VARIABLE chemin OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${chemin}" OR NOT EXISTS "${chemin}")
    file(GLOB chemin /usr/x86_64-w64-mingw32/lib/${nom} /usr/lib/gcc/x86_64-w64-mingw32/*-posix/${nom})
    list(GET chemin 0 chemin)
  endif()
  if(NOT EXISTS "${chemin}")
    message(FATAL_ERROR "Bibliothèque d'exécution introuvable : ${nom}")
  endif()
  string(TOLOWER ${nom} nom)
  set(_source_${nom} ${chemin})
endforeach()

function(_copier source destination)
  get_filename_component(nom ${source} NAME)
  set(cible ${destination}/${nom})
  if(EXISTS ${cible} AND NOT ${source} IS_NEWER_THAN ${cible})
    return()
  endif()
  file(MAKE_DIRECTORY ${destination})
  file(COPY_FILE ${source} ${cible})
  if(STRIP)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${cible} RESULT_VARIABLE _ignore)
  endif()
endfunction()

function(_copier_tel_quel source destination)
  get_filename_component(nom ${source} NAME)
  if(EXISTS ${destination}/${nom} AND NOT ${source} IS_NEWER_THAN ${destination}/${nom})
    return()
  endif()
  file(MAKE_DIRECTORY ${destination})
  file(COPY_FILE ${source} ${destination}/${nom})
endfunction()

# The libraries that a PE file imports, in lower case.
function(_imports fichier sortie)
  execute_process(COMMAND ${OBJDUMP} -p ${fichier} OUTPUT_VARIABLE texte RESULT_VARIABLE r ERROR_QUIET)
  if(r)
    message(FATAL_ERROR "${OBJDUMP} -p ${fichier} : ${r}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lignes "${texte}")
  set(noms)
  foreach(ligne ${lignes})
    string(REGEX REPLACE "^DLL Name: *" "" nom "${ligne}")
    string(STRIP "${nom}" nom)
    string(TOLOWER "${nom}" nom)
    list(APPEND noms ${nom})
  endforeach()
  set(${sortie} ${noms} PARENT_SCOPE)
endfunction()

set(gardes ${DATA}/app.so)
foreach(nom ${AUTRES})
  list(APPEND gardes ${DATA}/${nom})
endforeach()
set(a_lire ${DATA}/app.so)
foreach(plugin ${PLUGINS})
  set(source ${PREFIX}/plugins/${plugin}.dll)
  if(NOT EXISTS ${source})
    message(STATUS "Greffon absent du Qt construit : ${plugin}")
    continue()
  endif()
  get_filename_component(dossier ${plugin} DIRECTORY)
  _copier(${source} ${DATA}/plugins/${dossier})
  list(APPEND gardes ${DATA}/plugins/${plugin}.dll)
  list(APPEND a_lire ${source})
endforeach()

# Qt's French texts (the .qm format is the same on every system): the cross-built Qt's own when
# it has them, else the host's Qt of the same version.
if(NOT TRADUCTIONS)
  set(TRADUCTIONS ${PREFIX}/translations /usr/share/qt6/translations)
endif()
set(_traduction)
foreach(dossier ${TRADUCTIONS})
  if(EXISTS ${dossier}/qtbase_fr.qm)
    set(_traduction ${dossier}/qtbase_fr.qm)
    break()
  endif()
endforeach()
if(_traduction)
  _copier_tel_quel(${_traduction} ${DATA}/translations)
else()
  message(WARNING "qtbase_fr.qm introuvable (${TRADUCTIONS}) : textes de Qt en anglais")
endif()

set(vus)
while(a_lire)
  list(POP_FRONT a_lire fichier)
  _imports(${fichier} noms)
  foreach(nom ${noms})
    if(nom IN_LIST vus OR NOT DEFINED _source_${nom})
      continue() # seen, or the system's
    endif()
    list(APPEND vus ${nom})
    _copier(${_source_${nom}} ${DATA})
    get_filename_component(copie ${_source_${nom}} NAME)
    list(APPEND gardes ${DATA}/${copie})
    list(APPEND a_lire ${_source_${nom}})
  endforeach()
endwhile()

# What an earlier build left: libraries that nothing loads any more.
file(GLOB_RECURSE presents ${DATA}/*.dll ${DATA}/*.so)
foreach(fichier ${presents})
  string(FIND "${fichier}" "${DATA}/assets/" position)
  if(NOT fichier IN_LIST gardes AND NOT position EQUAL 0)
    file(REMOVE ${fichier})
  endif()
endforeach()
