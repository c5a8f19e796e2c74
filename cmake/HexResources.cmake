# Every file under resources/ is compiled in under ":/resources/...".
# The .qrc is generated at configure time so that adding a resource needs no
# edit of a shared list; re-run happens automatically when files are added.
file(GLOB_RECURSE HEX_RESOURCE_FILES CONFIGURE_DEPENDS
     LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/resources/*)
# Sources of drawn icons and notes are not resources.
list(FILTER HEX_RESOURCE_FILES EXCLUDE REGEX "\\.(svg|md|py|sh)$")
list(FILTER HEX_RESOURCE_FILES EXCLUDE REGEX "/src/")
set(_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
foreach(f IN LISTS HEX_RESOURCE_FILES)
  string(APPEND _qrc "  <file alias=\"${f}\">${CMAKE_SOURCE_DIR}/${f}</file>\n")
endforeach()
string(APPEND _qrc "</qresource>\n</RCC>\n")
set(HEX_QRC ${CMAKE_BINARY_DIR}/hex_resources.qrc)
if(EXISTS ${HEX_QRC})
  file(READ ${HEX_QRC} _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _qrc)
  file(WRITE ${HEX_QRC} "${_qrc}")
endif()
# An object library, so that the resource initialiser is always linked in.
add_library(hexresources OBJECT ${HEX_QRC})
target_link_libraries(hexresources PUBLIC Qt5::Core)
