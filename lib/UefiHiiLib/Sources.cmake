# UefiHiiLib sources (lib/CMakeLists.txt includes this list).
list(APPEND EFILIB_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiBrowserData.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiConfigHdr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiConfigString.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiDefaults.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiIfrValidate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiOpCodes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiPackageList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiStrings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UefiHiiLib/HiiUpdateForm.cpp)
