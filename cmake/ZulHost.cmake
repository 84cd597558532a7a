# Compile options of everything built for the host: warnings everywhere, sanitizers when ZUL_SANITIZE is on.
set(ZUL_HOST_WARNINGS -Wall -Wextra -Werror)
set(ZUL_SANITIZER_FLAGS)
if(ZUL_SANITIZE)
  set(ZUL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ZUL_SANITIZER_FLAGS})
  add_link_options(${ZUL_SANITIZER_FLAGS})
endif()
add_compile_options(-g)

# Header roots: the UEFI/PI definitions (<uefi/...>) and the library layer's EDK II-style headers (<Library/...>).
set(ZUL_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/lib/include ${CMAKE_SOURCE_DIR})
