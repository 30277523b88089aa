# The floors of the program, bottom to top. A floor may include its own folder and every folder
# of the floors below it, never one above; player and reports share a floor and do not see each
# other; reports sees the catalogue but not the library's forms. The skin resources sit beside
# the main window, which alone uses them.
set(KESTROVA_FLOORS platform frame recording catalogue library player reports mainwindow app)
set(KESTROVA_FLOOR_platform platform)
set(KESTROVA_FLOOR_frame ${KESTROVA_FLOOR_platform} frame)
set(KESTROVA_FLOOR_recording ${KESTROVA_FLOOR_frame} recording)
set(KESTROVA_FLOOR_catalogue ${KESTROVA_FLOOR_recording} catalogue)
set(KESTROVA_FLOOR_library ${KESTROVA_FLOOR_catalogue} library)
set(KESTROVA_FLOOR_player ${KESTROVA_FLOOR_library} player)
set(KESTROVA_FLOOR_reports ${KESTROVA_FLOOR_catalogue} reports)
set(KESTROVA_FLOOR_mainwindow ${KESTROVA_FLOOR_library} player reports resources mainwindow)
set(KESTROVA_FLOOR_app ${KESTROVA_FLOOR_mainwindow} app)
# Outside the floors: the build tools and the tests, which may see everything.
set(KESTROVA_FLOOR_tools tools)
set(KESTROVA_FLOOR_tests ${KESTROVA_FLOOR_app} tools tests bench)

# BUILD/floors/NAME/ holds one link per folder that NAME may include.
foreach(floor IN LISTS KESTROVA_FLOORS ITEMS tools tests)
  set(dir ${CMAKE_BINARY_DIR}/floors/${floor})
  file(MAKE_DIRECTORY ${dir})
  # A link left from an earlier floor list would let the floor see a folder it no longer may.
  file(GLOB links LIST_DIRECTORIES true ${dir}/*)
  foreach(link IN LISTS links)
    get_filename_component(folder ${link} NAME)
    if(IS_SYMLINK ${link} AND NOT folder IN_LIST KESTROVA_FLOOR_${floor})
      file(REMOVE ${link})
    endif()
  endforeach()
  foreach(folder IN LISTS KESTROVA_FLOOR_${floor})
    if(NOT EXISTS ${dir}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
endforeach()

# Gives target the include view of floor (PUBLIC: what links it sees the same folders).
function(kestrova_floor target floor)
  if(NOT DEFINED KESTROVA_FLOOR_${floor})
    message(FATAL_ERROR "kestrova_floor: no floor named ${floor}")
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/floors/${floor})
endfunction()

# Declares the static library name on floor: its sources are every .cpp of the calling folder, or
# the files listed after SOURCES; the arguments after floor are what it links, publicly, and those
# after PRIVATE what only its sources use. A folder without sources, a listed file that does not
# exist or a library that is not declared yet stops the configuration.
function(kestrova_add_library name floor)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "PRIVATE;SOURCES")
  if(ARG_SOURCES)
    set(sources)
    foreach(source IN LISTS ARG_SOURCES)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT EXISTS ${source})
        message(FATAL_ERROR "kestrova_add_library(${name}): no source ${source}")
      endif()
      list(APPEND sources ${source})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
      message(FATAL_ERROR "kestrova_add_library(${name}): no .cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endif()
  foreach(dependency IN LISTS ARG_UNPARSED_ARGUMENTS ARG_PRIVATE)
    if(NOT TARGET ${dependency})
      message(FATAL_ERROR "kestrova_add_library(${name}): no library ${dependency}")
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  kestrova_floor(${name} ${floor})
  target_link_libraries(${name} PUBLIC ${ARG_UNPARSED_ARGUMENTS} PRIVATE ${ARG_PRIVATE})
endfunction()
