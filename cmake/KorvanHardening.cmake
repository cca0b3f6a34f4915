# The hardening a distribution asks of its binaries (what dpkg-buildflags hands a Debian package):
# position-independent executables, read-only relocations bound at start-up, fortified libc calls
# and a stack protector. On for optimised builds; Debug, sanitizer and fuzzer builds keep plain
# code, where _FORTIFY_SOURCE would only warn without optimisation and get in the sanitizers' way.
option(KORVAN_HARDEN "Build with the distribution hardening flags (optimised builds only)" ON)

if(CMAKE_CONFIGURATION_TYPES)
    set(korvan_harden_build_type Release)
else()
    set(korvan_harden_build_type "${CMAKE_BUILD_TYPE}")
endif()

if(KORVAN_HARDEN AND NOT KORVAN_SANITIZE AND NOT KORVAN_BUILD_FUZZERS
   AND NOT korvan_harden_build_type STREQUAL "Debug")
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # -U first: some compilers define _FORTIFY_SOURCE themselves, and a redefinition is an error
    # under -Werror.
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                        -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fcf-protection KORVAN_HAS_CF_PROTECTION)
    if(KORVAN_HAS_CF_PROTECTION)
        add_compile_options(-fcf-protection)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
