# The Windows build's libraries: Allegro, FreeType and libcurl, built from the release
# sources kept in windows/fuentes as static libraries for mingw-w64. Each archive's
# SHA-256 is checked before it is unpacked; nothing is downloaded. They are built once
# into the build folder, so a later build only rebuilds the program.
#
# Defines velmora_bibliotecas, the interface target the program links, and the target
# dependencias_windows that every executable linking it must depend on.
include(ExternalProject)

set(velmora_fuentes_windows ${CMAKE_SOURCE_DIR}/windows/fuentes)
set(VELMORA_DEPENDENCIAS ${CMAKE_BINARY_DIR}/dependencias)
set(velmora_prefijo ${VELMORA_DEPENDENCIAS}/instaladas)

set(velmora_argumentos_dependencia
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX=${velmora_prefijo}
  -DCMAKE_FIND_ROOT_PATH=${velmora_prefijo})

# One library: its archive checked and unpacked, then configured with the common
# arguments and its own, built and installed into the prefix.
function(velmora_dependencia nombre archivo sha256)
  ExternalProject_Add(${nombre}
    URL ${velmora_fuentes_windows}/${archivo}
    URL_HASH SHA256=${sha256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE
    PREFIX ${VELMORA_DEPENDENCIAS}/${nombre}
    ${ARGN})
endfunction()

# Only what the menu uses: TrueType outlines with no compressed or colour fonts.
velmora_dependencia(freetype freetype-2.12.1.tar.xz
  7ee887ecd97bc5e06041279d064eac0b80108a437273d494629fbf78675018ab
  CMAKE_ARGS ${velmora_argumentos_dependencia}
    -DBUILD_SHARED_LIBS=OFF
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  BUILD_BYPRODUCTS ${velmora_prefijo}/lib/libfreetype.a)

# The Allegro libraries the program links, addons before the core as a static link
# wants them.
set(velmora_allegro)
foreach(parte IN ITEMS _acodec _audio _dialog _ttf _primitives _image _font "")
  list(APPEND velmora_allegro ${velmora_prefijo}/lib/liballegro${parte}-static.a)
endforeach()

# Windows' own drivers: Direct3D drawing, DirectSound, Win32 message boxes and GDI+
# for PNG, so no image or audio codec library comes along. Release logging would
# write allegro.log into the player's folder.
velmora_dependencia(allegro allegro-5.2.8.0.tar.xz
  736b588f6bf818d3fb59744e09b915d5c771df56042baf1c482d6b6e591ffe1d
  DEPENDS freetype
  CMAKE_ARGS ${velmora_argumentos_dependencia}
    -DSHARED=OFF -DPREFER_STATIC_DEPS=ON -DWANT_RELEASE_LOGGING=OFF
    -DWANT_DOCS=OFF -DWANT_EXAMPLES=OFF -DWANT_DEMO=OFF -DWANT_TESTS=OFF
    -DWANT_VIDEO=OFF -DWANT_PHYSFS=OFF -DWANT_OPENAL=OFF
    -DWANT_IMAGE_JPG=OFF -DWANT_IMAGE_PNG=OFF -DWANT_IMAGE_FREEIMAGE=OFF -DWANT_IMAGE_WEBP=OFF
    -DWANT_OPUS=OFF -DWANT_FLAC=OFF -DWANT_VORBIS=OFF -DWANT_MODAUDIO=OFF -DWANT_MP3=OFF
  BUILD_BYPRODUCTS ${velmora_allegro})

# The score server speaks plain HTTP, so HTTP is all libcurl keeps: no TLS, no other
# protocol, no compression.
velmora_dependencia(curl curl-8.21.0.tar.xz
  7ce1aee9b2f250a6a2be6aef29bad047066444afad5cecc33c4ef973d9b99bb0
  CMAKE_ARGS ${velmora_argumentos_dependencia}
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CURL_EXE=OFF
    -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF
    -DBUILD_LIBCURL_DOCS=OFF -DBUILD_MISC_DOCS=OFF -DENABLE_CURL_MANUAL=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_Perl=ON -DCURL_USE_PKGCONFIG=OFF
    -DHTTP_ONLY=ON -DCURL_ENABLE_SSL=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF
  BUILD_BYPRODUCTS ${velmora_prefijo}/lib/libcurl.a)

add_custom_target(dependencias_windows DEPENDS allegro curl)

# The include folder appears only once the libraries are installed.
file(MAKE_DIRECTORY ${velmora_prefijo}/include)

# Each library before what it needs, as a static link wants them; then the Windows
# libraries they call. -static takes libgcc, libstdc++ and winpthread into the
# executable too, so it imports only Windows' own DLLs.
add_library(velmora_bibliotecas INTERFACE)
target_include_directories(velmora_bibliotecas INTERFACE ${velmora_prefijo}/include)
target_compile_definitions(velmora_bibliotecas INTERFACE ALLEGRO_STATICLINK CURL_STATICLIB)
target_link_libraries(velmora_bibliotecas INTERFACE
  ${velmora_allegro}
  ${velmora_prefijo}/lib/libfreetype.a
  ${velmora_prefijo}/lib/libcurl.a
  dsound gdiplus uuid user32 gdi32 comdlg32 ole32 shell32 winmm kernel32 psapi shlwapi
  d3d9 dinput8 opengl32 glu32 bcrypt advapi32 crypt32 ws2_32 iphlpapi
  -static)

