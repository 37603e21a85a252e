# A language bundle XRSC<code>.xrs is a zip of the files under Resources/<code>/.
set(MARVIX_BUNDLE_DIR ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${MARVIX_BUNDLE_DIR})
file(GLOB bundle_langs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/Resources ${CMAKE_SOURCE_DIR}/Resources/*)
set(bundle_outputs)
foreach(code IN LISTS bundle_langs)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/${code} AND NOT code STREQUAL "helpbooks")
    file(GLOB_RECURSE bundle_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Resources/${code}/*)
    set(out ${MARVIX_BUNDLE_DIR}/XRSC${code}.xrs)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
      COMMAND ${CMAKE_COMMAND} -E tar cf ${out} --format=zip .
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/${code}
      DEPENDS ${bundle_files}
      COMMENT "Language bundle XRSC${code}.xrs")
    list(APPEND bundle_outputs ${out})
  endif()
endforeach()
# The string file sits beside the bundles.
set(string_file ${MARVIX_BUNDLE_DIR}/xrsc.ini)
add_custom_command(OUTPUT ${string_file}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/Resources/xrsc.ini ${string_file}
  DEPENDS ${CMAKE_SOURCE_DIR}/Resources/xrsc.ini
  COMMENT "String file xrsc.ini")
list(APPEND bundle_outputs ${string_file})
# A help book ZQV51<CODE>.htb is a zip of the files under Resources/helpbooks/<code>/ (the book's
# project file, contents, index and pages), read by the HTML help viewer.
file(GLOB help_langs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/Resources/helpbooks
     ${CMAKE_SOURCE_DIR}/Resources/helpbooks/*)
foreach(code IN LISTS help_langs)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/helpbooks/${code})
    file(GLOB help_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Resources/helpbooks/${code}/*)
    string(TOUPPER ${code} upper)
    set(out ${MARVIX_BUNDLE_DIR}/ZQV51${upper}.htb)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
      COMMAND ${CMAKE_COMMAND} -E tar cf ${out} --format=zip .
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/helpbooks/${code}
      DEPENDS ${help_files}
      COMMENT "Help book ZQV51${upper}.htb")
    list(APPEND bundle_outputs ${out})
  endif()
endforeach()
add_custom_target(bundles ALL DEPENDS ${bundle_outputs})
