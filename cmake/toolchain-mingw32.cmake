# Cross-compile for 32-bit Windows with MinGW-w64's posix thread model
# (the win32 one has no std::thread, which GoogleTest needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER   i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  i686-w64-mingw32-windres)
set(CMAKE_AR           i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       i686-w64-mingw32-ranlib CACHE FILEPATH "")

# Only our own dependency prefix: the system MinGW tree carries import
# libraries (libz.dll.a) that would make the program need DLLs.
if(DEFINED ENV{QVLB_PREFIX} AND NOT QVLB_PREFIX)
  set(QVLB_PREFIX "$ENV{QVLB_PREFIX}")
endif()
set(QVLB_PREFIX "${QVLB_PREFIX}" CACHE PATH "Cross-built dependency prefix")
set(CMAKE_FIND_ROOT_PATH "${QVLB_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
