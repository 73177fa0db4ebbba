# qrx_preprocess(): Fortran sources run through qrx at build time, one
# custom command per source with a dependency file that qrx writes, so that
# Ninja and Makefile generators run qrx again exactly when the source or a
# header it includes changes (and not when a header it no longer includes
# is deleted).
#
#   qrx_preprocess(<out-var> SOURCES <source>...
#                  [DEFINES <definition>...] [INCLUDES <directory>...]
#                  [OPTIONS <option>...])
#
# SOURCES   relative to the current source directory. Each gives a file in
#           the current binary directory named like it with its extension in
#           lower case: main.F gives main.f, stats.F90 gives stats.f90.
# DEFINES   NAME or NAME=VALUE, passed as -DNAME or -DNAME=VALUE; an entry
#           that starts with -D or -U is passed as it is.
# INCLUDES  directories searched for included files (-I), relative to the
#           current source directory. The directory of the source itself is
#           searched first for quoted names, as always.
# OPTIONS   further qrx options, such as -m; -nologo is always given.
#
# <out-var> receives the generated files, in the order of SOURCES, to be
# given to add_executable, add_library or target_sources.
if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "qrx_preprocess needs CMake 3.20 or newer (DEPFILE with every generator)")
endif()

# The policies a function was defined under are those it runs under: these
# make add_custom_command read the dependency files as written, relative
# to the binary directory.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.28)

function(qrx_preprocess out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEFINES;INCLUDES;OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qrx_preprocess: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "qrx_preprocess: no SOURCES given")
  endif()
  if(NOT TARGET qrx::qrx)
    message(FATAL_ERROR "qrx_preprocess: the target qrx::qrx is missing (find_package(qrx) first)")
  endif()

  set(flags -nologo ${arg_OPTIONS})
  foreach(definition IN LISTS arg_DEFINES)
    if(definition MATCHES "^-[DU]")
      list(APPEND flags "${definition}")
    else()
      list(APPEND flags "-D${definition}")
    endif()
  endforeach()
  foreach(dir IN LISTS arg_INCLUDES)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND flags "-I${dir}")
  endforeach()

  set(outputs)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(input "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${source}" NAME_WLE)
    get_filename_component(extension "${source}" LAST_EXT)
    string(TOLOWER "${extension}" extension)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${stem}${extension}")
    if(output STREQUAL input)
      message(FATAL_ERROR "qrx_preprocess: ${source} would be written over by its own output")
    endif()
    if(output IN_LIST outputs)
      message(FATAL_ERROR "qrx_preprocess: two sources give ${output}")
    endif()
    add_custom_command(
      OUTPUT "${output}"
      COMMAND qrx::qrx ${flags} "--deps=${output}.d" "${input}" "${output}"
      DEPENDS "${input}" qrx::qrx
      DEPFILE "${output}.d"
      COMMENT "Preprocessing ${source} with qrx"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

cmake_policy(POP)
