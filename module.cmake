# The sectioning module, libNUVOrvSectioning.so: include/ holds the interfaces shared by its four
# subsystems (model/, visu/, interference/, interactive/). It sees only the host layer's headers.
file(GLOB_RECURSE NUV_MODULE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/model/*.cpp ${CMAKE_SOURCE_DIR}/visu/*.cpp
     ${CMAKE_SOURCE_DIR}/interference/*.cpp ${CMAKE_SOURCE_DIR}/interactive/*.cpp)
add_library(NUVOrvSectioning SHARED ${NUV_MODULE_SOURCES})
target_compile_options(NUVOrvSectioning PRIVATE ${NUV_WARNINGS})
target_include_directories(NUVOrvSectioning
  PUBLIC ${CMAKE_SOURCE_DIR}/include
  PRIVATE ${CMAKE_SOURCE_DIR}/model ${CMAKE_SOURCE_DIR}/visu ${CMAKE_SOURCE_DIR}/interference
          ${CMAKE_SOURCE_DIR}/interactive)
get_property(NUV_HOST_TARGETS GLOBAL PROPERTY NUV_HOST_TARGETS)
target_link_libraries(NUVOrvSectioning PUBLIC ${NUV_HOST_TARGETS})
# A module must not leave undefined references for the runtime to discover at dlopen (fuzz
# builds excepted: their coverage and sanitizer hooks live in the fuzz program).
if(NOT NUV_FUZZ)
  target_link_options(NUVOrvSectioning PRIVATE -Wl,--no-undefined)
endif()
