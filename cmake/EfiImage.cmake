# The target build: objects compiled by clang for x86_64-unknown-windows, linked by lld-link into PE32+ images.
# It uses custom commands rather than a second CMake toolchain so that one configure builds both worlds.

find_program(EFI_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(EFI_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

set(EFI_CXX_FLAGS
  --target=x86_64-unknown-windows -std=c++20 -ffreestanding -nostdlibinc
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
  -mno-red-zone -mno-stack-arg-probe -fshort-wchar
  -O2 -ffunction-sections -fdata-sections
  -Wall -Wextra -Werror)

# efi_objects(<out-var> <tag> SOURCES ... [DEFINES ...] [INCLUDES ...]): compile sources for the target and return
# the object files. Header dependencies come from the compiler's depfiles.
function(efi_objects OUT TAG)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINES;INCLUDES" ${ARGN})
  set(objects)
  set(flags ${EFI_CXX_FLAGS})
  foreach(dir ${ZUL_INCLUDE_DIRS} ${ARG_INCLUDES})
    list(APPEND flags -I${dir})
  endforeach()
  foreach(def ${ARG_DEFINES})
    list(APPEND flags -D${def})
  endforeach()
  # Headers generated in this directory (zul_hii_package) must exist before any of its objects is compiled.
  get_property(generated DIRECTORY PROPERTY ZUL_EFI_GENERATED_HEADERS)
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(REGEX REPLACE "[/.]" "_" stem ${rel})
    set(obj ${CMAKE_BINARY_DIR}/efi-obj/${TAG}/${stem}.obj)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/efi-obj/${TAG}
      COMMAND ${EFI_CLANGXX} ${flags} -MD -MF ${obj}.d -c ${abs} -o ${obj}
      DEPENDS ${abs} ${generated}
      DEPFILE ${obj}.d
      COMMENT "EFI  ${rel}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${OUT} ${objects} PARENT_SCOPE)
endfunction()

# efi_image(<name> OBJECTS ... [SUBSYSTEM efi_boot_service_driver|efi_application]): link <name>.efi into
# ${CMAKE_BINARY_DIR}/efi with the library's _ModuleEntryPoint as its entry.
function(efi_image NAME)
  cmake_parse_arguments(ARG "" "SUBSYSTEM" "OBJECTS" ${ARGN})
  if(NOT ARG_SUBSYSTEM)
    set(ARG_SUBSYSTEM efi_boot_service_driver)
  endif()
  set(out ${CMAKE_BINARY_DIR}/efi/${NAME}.efi)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/efi
    COMMAND ${EFI_LLD_LINK} /nologo /subsystem:${ARG_SUBSYSTEM} /entry:_ModuleEntryPoint /nodefaultlib
            /machine:x64 /opt:ref /out:${out} ${ARG_OBJECTS}
    DEPENDS ${ARG_OBJECTS}
    COMMENT "LINK ${NAME}.efi"
    VERBATIM)
  add_custom_target(${NAME}_efi ALL DEPENDS ${out})
  set_property(GLOBAL APPEND PROPERTY ZUL_EFI_IMAGES ${out})
endfunction()
