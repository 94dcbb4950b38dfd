# The Firebird client library, and a private engine configuration beside the programs.
find_path(FB_INCLUDE_DIR ibase.h REQUIRED)
find_library(FB_CLIENT_LIBRARY NAMES fbclient REQUIRED)
add_library(Firebird::fbclient UNKNOWN IMPORTED)
set_target_properties(Firebird::fbclient PROPERTIES
    IMPORTED_LOCATION ${FB_CLIENT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FB_INCLUDE_DIR})

# The embedded engine is a plugin of the client library. By default it locks a
# database file for one process only; the programs point the engine (FIREBIRD)
# at this folder, whose configuration lets several processes share a file.
find_path(FB_ROOT_DIR plugins/libEngine12.so
    PATHS /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
    NO_DEFAULT_PATH REQUIRED)
set(ZV_FB_DIR ${ZV_BIN_DIR}/firebird)
file(MAKE_DIRECTORY ${ZV_FB_DIR})
foreach(item plugins UDF firebird.msg plugins.conf lib)
    if(EXISTS ${FB_ROOT_DIR}/${item})
        file(CREATE_LINK ${FB_ROOT_DIR}/${item} ${ZV_FB_DIR}/${item} SYMBOLIC)
    endif()
endforeach()
# The character-set module is loaded only from inside the root, so it is copied, not linked.
file(MAKE_DIRECTORY ${ZV_FB_DIR}/intl)
file(COPY ${FB_ROOT_DIR}/intl/libfbintl.so ${FB_ROOT_DIR}/intl/fbintl.conf DESTINATION ${ZV_FB_DIR}/intl)
configure_file(${CMAKE_SOURCE_DIR}/db/firebird.conf ${ZV_FB_DIR}/firebird.conf COPYONLY)
