# The program's library, everything but app/main.cpp, for the main project and the fuzz
# project alike: pluvant_core_library(NAME ROOT) globs ROOT's subsystem directories, so a new
# source file needs no edit, and links Qt 5 Core, zlib, threads and, when installed (and
# PLUVANT_ISAL is not OFF), ISA-L, which inflates several times faster than zlib with the
# same results.
function(pluvant_core_library name root)
  # 5.14: QString::split with Qt::SplitBehavior.
  find_package(Qt5 5.14 REQUIRED COMPONENTS Core)
  find_package(ZLIB REQUIRED)
  find_package(Threads REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/app/*.cpp
    ${root}/scan/*.cpp
    ${root}/ttables/*.cpp
    ${root}/genfile/*.cpp
    ${root}/utilities/*.cpp)
  list(REMOVE_ITEM sources ${root}/app/main.cpp ${root}/genfile/bgen_write.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC Qt5::Core ZLIB::ZLIB Threads::Threads)
  if(NOT DEFINED PLUVANT_ISAL OR PLUVANT_ISAL)
    find_package(PkgConfig)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(ISAL IMPORTED_TARGET libisal)
    endif()
    if(ISAL_FOUND)
      target_link_libraries(${name} PUBLIC PkgConfig::ISAL)
      target_compile_definitions(${name} PRIVATE PLUVANT_HAVE_ISAL)
    endif()
  endif()
endfunction()

# The BGEN and zlib writers of genfile/bgen_write.h over library core: for the tests, the fuzz
# seeds and the benchmark data. The program only reads BGEN and does not link them.
function(pluvant_bgen_write_library name root core)
  add_library(${name} STATIC ${root}/genfile/bgen_write.cpp)
  target_link_libraries(${name} PUBLIC ${core})
endfunction()
