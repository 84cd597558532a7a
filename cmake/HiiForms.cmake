# zul_hii_package(<Name> FORM <page.vfr> STRINGS <page.uni> OUT <var>): compiles a page's form set and strings
# with hiic at build time into <Name>Hii.cpp (arrays <Name>Bin and <Name>Strings) and <Name>Hii.h (the arrays,
# string IDs and named question IDs) in the current build directory's hii/ folder.
#   <var>              the generated .cpp, to add to the driver's SOURCES
#   <var>_INCLUDE_DIR  the folder of the generated header, to add to the driver's INCLUDES
# Headers the form source #includes are tracked through a dependency file.
function(zul_hii_package NAME)
  cmake_parse_arguments(ARG "" "FORM;STRINGS;OUT" "" ${ARGN})
  if(NOT ARG_FORM OR NOT ARG_STRINGS OR NOT ARG_OUT)
    message(FATAL_ERROR "zul_hii_package(${NAME}) needs FORM, STRINGS and OUT")
  endif()
  get_filename_component(form ${ARG_FORM} ABSOLUTE)
  get_filename_component(strings ${ARG_STRINGS} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/hii)
  set(source ${dir}/${NAME}Hii.cpp)
  set(header ${dir}/${NAME}Hii.h)
  add_custom_command(
    OUTPUT ${source} ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND hiic --name ${NAME} --form ${form} --strings ${strings} --out-source ${source} --out-header ${header}
            --depfile ${source}.d
    DEPENDS hiic ${form} ${strings}
    DEPFILE ${source}.d
    COMMENT "HII  ${NAME}: ${ARG_FORM} ${ARG_STRINGS}"
    VERBATIM)
  # Target objects of this directory are compiled by custom commands that only know their own source: make
  # them wait for the generated header too (cmake/EfiImage.cmake reads this property).
  set_property(DIRECTORY APPEND PROPERTY ZUL_EFI_GENERATED_HEADERS ${header})
  set(${ARG_OUT} ${source} PARENT_SCOPE)
  set(${ARG_OUT}_INCLUDE_DIR ${dir} PARENT_SCOPE)
endfunction()
