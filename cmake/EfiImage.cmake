# Builds a PE32+ EFI image for x86-64 from C++ sources with clang and lld-link:
# freestanding, no exceptions, no RTTI, no C or C++ library. The image is compiled for
# size (-Oz: it has to fit firmware volumes; the host build stays at -O2); constant
# data stays in .rdata apart from the code. The linker map is written beside the image.
#
#   add_efi_image(NAME ENTRY symbol [SUBSYSTEM subsystem] [KEEP symbol...]
#                 [INCLUDES dir...] SOURCES file...)
#
# SUBSYSTEM is lld-link's name for the PE subsystem: efi_boot_service_driver (the
# default, the driver) or efi_application (the firmware tests' applications). KEEP
# names symbols the linker must keep although nothing in the image refers to them (the
# library's dispatch tables, and through them every converter). INCLUDES adds include
# directories beside the source tree. The image's path is left in EFI_IMAGE_PATH and
# its map's in EFI_MAP_PATH.

find_program(EFI_CLANG NAMES clang++ clang++-14 REQUIRED)
find_program(EFI_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

set(EFI_COMPILE_FLAGS
  --target=x86_64-unknown-windows
  -std=c++20 -Oz -Wall -Wextra -Wno-unused-parameter
  -ffreestanding -nostdlibinc -fno-builtin-memcpy -fno-builtin-memset
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
  -mno-red-zone -mno-stack-arg-probe -fshort-wchar
  -mgeneral-regs-only
  -ffunction-sections -fdata-sections)

function(add_efi_image NAME)
  cmake_parse_arguments(EFI "" "ENTRY;SUBSYSTEM" "KEEP;INCLUDES;SOURCES" ${ARGN})
  if(NOT EFI_SUBSYSTEM)
    set(EFI_SUBSYSTEM efi_boot_service_driver)
  endif()
  set(INCLUDE_FLAGS -I${CMAKE_SOURCE_DIR})
  foreach(DIR ${EFI_INCLUDES})
    list(APPEND INCLUDE_FLAGS -I${DIR})
  endforeach()
  set(OUT_DIR ${CMAKE_BINARY_DIR}/image)
  set(OBJECTS)
  foreach(SOURCE ${EFI_SOURCES})
    file(RELATIVE_PATH REL ${CMAKE_SOURCE_DIR} ${SOURCE})
    string(REPLACE "/" "_" OBJ_NAME ${REL})
    set(OBJECT ${OUT_DIR}/obj/${NAME}/${OBJ_NAME}.obj)
    add_custom_command(
      OUTPUT ${OBJECT}
      COMMAND ${EFI_CLANG} ${EFI_COMPILE_FLAGS} ${INCLUDE_FLAGS} -MD -MF ${OBJECT}.d -c ${SOURCE} -o ${OBJECT}
      DEPFILE ${OBJECT}.d
      DEPENDS ${SOURCE}
      COMMENT "EFI compile ${REL}"
      VERBATIM)
    list(APPEND OBJECTS ${OBJECT})
  endforeach()
  set(KEEP_FLAGS)
  foreach(SYMBOL ${EFI_KEEP})
    list(APPEND KEEP_FLAGS /include:${SYMBOL})
  endforeach()
  set(IMAGE ${OUT_DIR}/${NAME}.efi)
  set(MAP ${OUT_DIR}/${NAME}.map)
  add_custom_command(
    OUTPUT ${IMAGE} ${MAP}
    COMMAND ${EFI_LLD_LINK} /nologo /machine:x64 /subsystem:${EFI_SUBSYSTEM}
            /entry:${EFI_ENTRY} /nodefaultlib /dynamicbase /opt:ref /opt:icf /debug:none
            ${KEEP_FLAGS} /map:${MAP} /out:${IMAGE} ${OBJECTS}
    DEPENDS ${OBJECTS}
    COMMENT "EFI link ${NAME}.efi"
    VERBATIM)
  add_custom_target(${NAME}_image ALL DEPENDS ${IMAGE} ${MAP})
  set(EFI_IMAGE_PATH ${IMAGE} PARENT_SCOPE)
  set(EFI_MAP_PATH ${MAP} PARENT_SCOPE)
endfunction()
