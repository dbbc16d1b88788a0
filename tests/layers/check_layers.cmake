# Fails when a source folder includes a header of a folder above it. The folders are layers,
# lowest first; a lower layer that needs something from above receives an interface or a
# callback instead.
#
# Run as: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
set(layers core project ports instruments editing app)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" folder "${file}")
  list(FIND layers "${folder}" own)
  if(own EQUAL -1)
    continue() # main.cpp stands above every layer
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" target_folder "${target}")
    list(FIND layers "${target_folder}" other)
    if(other GREATER own)
      list(APPEND violations "${file} includes ${target}")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Upward includes:\n  ${text}")
endif()
message(STATUS "${count} files, every include points to the same or a lower layer")
