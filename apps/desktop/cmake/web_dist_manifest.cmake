# Build step: writes the name and SHA-256 of every file of the web client's
# output directory to one manifest, and rewrites it only when that list changed.
# The asset table is packed from the manifest's date, so a web build that
# rewrites the same files (new dates, same bytes) packs and links nothing again.
#
# Usage: cmake -DDIST=<dist-dir> -DMANIFEST=<file> -P web_dist_manifest.cmake
if(NOT DIST OR NOT MANIFEST)
  message(FATAL_ERROR "usage: cmake -DDIST=<dist-dir> -DMANIFEST=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "${DIST}/index.html is missing; build the web client first (make web)")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(manifest "")
foreach(name IN LISTS files)
  file(SHA256 "${DIST}/${name}" hash)
  string(APPEND manifest "${hash}  ${name}\n")
endforeach()

set(previous "")
if(EXISTS "${MANIFEST}")
  file(READ "${MANIFEST}" previous)
endif()
if(NOT manifest STREQUAL previous)
  file(WRITE "${MANIFEST}" "${manifest}")
endif()
