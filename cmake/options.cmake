# Build options and the small functions every subsystem uses to declare its targets.
option(CALVENOR_BUILD_TESTS "Build the GoogleTest suites" ON)
option(CALVENOR_BUILD_BENCH "Build the benchmarks under bench/" OFF)
option(CALVENOR_WERROR "Treat compiler warnings as errors" OFF)
option(CALVENOR_ASAN "Build with AddressSanitizer and UBSan (for the file readers' robustness tests)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
# A precompiled header embeds the paths of its checkout, so ccache never reuses objects built with
# one in another checkout: several checkouts on one machine build with CALVENOR_PCH=OFF and share
# the cache; a single build (CI) is faster with it.
option(CALVENOR_PCH "Precompile the common Qt headers" ON)

if(CALVENOR_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)

# The program and its helper executables land in one folder, so that the program finds its helpers
# beside itself and scripts find them all in one place.
set(CALVENOR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

set(CALVENOR_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CALVENOR_WERROR)
    list(APPEND CALVENOR_WARNINGS -Werror)
endif()

# calvenor_add_library(<name> [DIRS <dir>...] [SOURCES ...] [LIBS ...] [PRIVATE_LIBS ...] [QT ...])
# One static library per folder. DIRS lists the folders (relative to the calling CMakeLists, "."
# for its own) whose headers, sources, forms and resource files the target takes; SOURCES adds
# generated or odd files. QT lists the Qt modules the target itself needs. LIBS are the targets it
# links; the layering check reads them back from ${CMAKE_BINARY_DIR}/layers/.
function(calvenor_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;LIBS;PRIVATE_LIBS;QT" ${ARGN})
    set(sources ${ARG_SOURCES})
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc
            ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.inc)
        list(FILTER found EXCLUDE REGEX "/main\\.cpp$|Main\\.cpp$")
        list(APPEND sources ${found})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${CALVENOR_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(qtlibs)
    foreach(mod IN LISTS ARG_QT)
        list(APPEND qtlibs Qt6::${mod})
    endforeach()
    target_link_libraries(${name} PUBLIC ${qtlibs} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(NOT CALVENOR_PCH)
    elseif(ARG_QT MATCHES "Widgets")
        target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QVariant> <QtCore/QList>
                                                  <QtCore/QByteArray> <QtWidgets/QWidget> <vector> <memory>)
    else()
        target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QVariant> <QtCore/QList>
                                                  <QtCore/QByteArray> <vector> <memory>)
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    file(WRITE ${CMAKE_BINARY_DIR}/layers/${name}.txt
        "folder=${folder}\nlibs=${ARG_LIBS};${ARG_PRIVATE_LIBS}\nqt=${ARG_QT}\n")
endfunction()
