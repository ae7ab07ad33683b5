# The Wine prefix that the Windows build's tests run in, made once per test run:
# included from tests/CMakeLists.txt in the Windows build, before tests/e2e.
#
#   ${CMAKE_BINARY_DIR}/wine/prefijo   WINEPREFIX, made afresh by the test wine.prefijo
#   ${CMAKE_BINARY_DIR}/wine/casa      HOME, whose .asoundrc gives ALSA a null output
#
# wine.prefijo sets up and wine.cierre cleans up the fixture `wine`. A test that runs
# a program under Wine takes FIXTURES_REQUIRED wine and ENVIRONMENT
# "${VELMORA_ENTORNO_WINE}", and runs it as ${VELMORA_WINE} program.exe.
find_program(VELMORA_WINE wine REQUIRED)
find_program(VELMORA_WINESERVER wineserver REQUIRED)

set(VELMORA_CARPETA_WINE ${CMAKE_BINARY_DIR}/wine)
# WINEDEBUG=-all: Wine's fixme and err lines would mix with what a program writes
# on stderr. mscoree and mshtml off: no Mono or Gecko, and no offer to install them.
set(VELMORA_ENTORNO_WINE
  WINEPREFIX=${VELMORA_CARPETA_WINE}/prefijo
  HOME=${VELMORA_CARPETA_WINE}/casa
  WINEDEBUG=-all
  WINEDLLOVERRIDES=mscoree,mshtml=)

add_test(NAME wine.prefijo
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/prefijo_wine.sh crear ${VELMORA_CARPETA_WINE} ${VELMORA_WINE} ${VELMORA_WINESERVER})
add_test(NAME wine.cierre COMMAND ${CMAKE_CURRENT_LIST_DIR}/prefijo_wine.sh cerrar ${VELMORA_WINESERVER})
set_tests_properties(wine.prefijo PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.cierre PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 30)
set_tests_properties(wine.prefijo wine.cierre PROPERTIES LABELS wine ENVIRONMENT "${VELMORA_ENTORNO_WINE}")
