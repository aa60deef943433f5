# Which headers each library may include is decided by what it links, and the build proves it.
#
# Every file includes a header by its folder ("engine/matcher.h"). A library publishes its own
# folder alone: its include directory in the build tree holds one link, named after the folder,
# to the folder in the sources. So a file reaches "scan/..." only where its target links
# talmoro_scan, directly or through a library that links it, and never the whole source tree.

# Publishes the headers of `folder` (a path in the sources: "engine", "tests/support") with
# `target`, in `scope`: PUBLIC or INTERFACE for its users, PRIVATE for a program's own.
function(talmoro_publish_headers target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(NOT current STREQUAL source)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
  set_property(GLOBAL APPEND PROPERTY TALMORO_PUBLISHED_FOLDERS ${folder})
endfunction()

# Proves, by compiling a file with the include directories `target` gives its users, that they
# reach the headers of the folders named after SEES and of no other published folder, and Qt's
# only with QT. A library that reaches too far, or not far enough, breaks the build.
function(talmoro_check_layering target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "SEES")
  get_property(folders GLOBAL PROPERTY TALMORO_PUBLISHED_FOLDERS)
  list(APPEND folders ${arg_SEES})
  list(REMOVE_DUPLICATES folders)
  set(checks "// Written by cmake/layering.cmake: what ${target} lets its users include.\n")
  foreach(folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
      ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    if(NOT headers)
      message(FATAL_ERROR "talmoro_check_layering: ${folder}/ holds no header to try")
    endif()
    list(GET headers 0 header)
    set(reached "__has_include(\"${header}\")")
    if(folder IN_LIST arg_SEES)
      string(APPEND checks "#if !${reached}\n#error \"${target} must reach ${folder}/\"\n#endif\n")
    else()
      string(APPEND checks "#if ${reached}\n#error \"${target} must not reach ${folder}/\"\n#endif\n")
    endif()
  endforeach()
  if(arg_QT)
    string(APPEND checks "#if !__has_include(<QObject>)\n#error \"${target} must reach Qt\"\n#endif\n")
  else()
    string(APPEND checks "#if __has_include(<QObject>)\n#error \"${target} must not reach Qt\"\n#endif\n")
  endif()
  set(probe ${PROJECT_BINARY_DIR}/layering/${target}.cpp)
  file(CONFIGURE OUTPUT ${probe} CONTENT "${checks}")
  add_library(${target}_layering OBJECT ${probe})
  target_link_libraries(${target}_layering PRIVATE ${target})
endfunction()
