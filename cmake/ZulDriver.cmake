# One driver (or shared component) is built twice from the same sources:
#  - zul_component(<name> SOURCES ... [COMPONENTS ...]): a host static library <name> (hidden visibility, linked
#    into driver shared objects and unit tests); its sources, with those of the components it uses, are kept in
#    the global property ZUL_EFI_SOURCES_<name> and compiled for the target by each image that links it (custom
#    command outputs cannot cross directories, so every image compiles its own copy of its components).
#  - zul_driver(<name> SOURCES ... [COMPONENTS ...]): <name>.efi for firmware and <name>.so for the host model,
#    exporting only _ModuleEntryPoint; the driver's own sources also form the host static library <name>_core so
#    that unit tests can call its internal operations.

function(zul_component NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;COMPONENTS;INCLUDES" ${ARGN})
  add_library(${NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${NAME} PUBLIC ${ZUL_INCLUDE_DIRS} ${ARG_INCLUDES})
  target_compile_options(${NAME} PRIVATE ${ZUL_HOST_WARNINGS} -fvisibility=hidden -fvisibility-inlines-hidden
                                         -fno-exceptions -fno-rtti)
  target_link_libraries(${NAME} PUBLIC ${ARG_COMPONENTS})
  set(sources)
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND sources ${abs})
  endforeach()
  foreach(component ${ARG_COMPONENTS})
    get_property(more GLOBAL PROPERTY ZUL_EFI_SOURCES_${component})
    list(APPEND sources ${more})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set_property(GLOBAL PROPERTY ZUL_EFI_SOURCES_${NAME} ${sources})
endfunction()

function(zul_driver NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;COMPONENTS;INCLUDES" ${ARGN})
  zul_component(${NAME}_core SOURCES ${ARG_SOURCES} COMPONENTS ${ARG_COMPONENTS} efilib INCLUDES ${ARG_INCLUDES})
  get_property(sources GLOBAL PROPERTY ZUL_EFI_SOURCES_${NAME}_core)
  efi_objects(objects ${NAME} SOURCES ${sources} INCLUDES ${ARG_INCLUDES})
  efi_image(${NAME} OBJECTS ${objects})

  # Host image: a shared object the host model loads with local symbols, so several drivers in one simulated
  # boot share nothing but the platform.
  add_library(${NAME} MODULE ${CMAKE_SOURCE_DIR}/lib/HostImageExport.cpp)
  target_link_libraries(${NAME} PRIVATE -Wl,--whole-archive ${NAME}_core -Wl,--no-whole-archive)
  target_link_options(${NAME} PRIVATE -Wl,--undefined=_ModuleEntryPoint -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/host-image.map)
  set_target_properties(${NAME} PROPERTIES PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host-images)
  set_property(GLOBAL APPEND PROPERTY ZUL_HOST_IMAGES ${NAME})
endfunction()
