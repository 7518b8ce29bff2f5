# Puts beside app.dll (in DATA) what it needs at run time: the cross-built Qt and QCoro
# libraries, Qt's plug-ins and the compiler's runtime libraries (stripped). Copies only what
# changed, so a rebuild stays quick.
cmake_minimum_required(VERSION 3.25)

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

file(GLOB bibliotheques ${PREFIX}/bin/*.dll)
foreach(b ${bibliotheques})
  _copier(${b} ${DATA})
endforeach()

foreach(dossier platforms styles tls imageformats networkinformation multimedia iconengines)
  file(GLOB plugins ${PREFIX}/plugins/${dossier}/*.dll)
  foreach(p ${plugins})
    _copier(${p} ${DATA}/plugins/${dossier})
  endforeach()
endforeach()

# The compiler's own runtime, where the compiler says it is.
foreach(nom libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CXX} -print-file-name=${nom} OUTPUT_VARIABLE chemin OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${chemin}" OR NOT EXISTS "${chemin}")
    file(GLOB chemin /usr/x86_64-w64-mingw32/lib/${nom} /usr/lib/gcc/x86_64-w64-mingw32/*-posix/${nom})
    list(GET chemin 0 chemin)
  endif()
  if(NOT EXISTS "${chemin}")
    message(FATAL_ERROR "Bibliothèque d'exécution introuvable : ${nom}")
  endif()
  _copier(${chemin} ${DATA})
endforeach()
