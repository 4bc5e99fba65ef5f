# Sourced by the test scripts before they start anything: what the programs
# under test read from the environment is the scripts' choice, never the
# caller's. A shell, a CI service or a harness may hold variables meant for
# something else: a harness's SDL_VIDEODRIVER=dummy, passed on by Wine to the
# Windows game, once left it playing with no window, and the C locale turns
# a validator's check mark into "?". test_environment drops every variable
# below that a program under test, its libraries or its build reads, then
# sets the locale and the time zone; each stage then sets, for each program
# it starts, the display and the drivers that program is to use.
#
# Kept: PATH, HOME, TMPDIR, the proxies and certificates that reach the
# package archives, and CI; nothing among them changes a result.

# Glob patterns of the names dropped, with what reads them.
test_environment_dropped=(
  'SDL_*' 'SDL12COMPAT_*'                    # SDL and its layer over SDL2: drivers, hints
  DISPLAY WAYLAND_DISPLAY XAUTHORITY 'GDK_*' # the display, and GTK's choice of it and scale
  'WINE*'                                    # Wine: prefix, debug channels, DLL overrides
  LANG LANGUAGE 'LC_*' TZ                    # locale and time zone
  LD_PRELOAD LD_LIBRARY_PATH                 # which libraries a program loads
  '*SAN_OPTIONS'                             # the sanitizers' settings
  'GTEST_*'                                  # GoogleTest: a filter, shards, repeats
  CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS    # a tree's first configure: compilers, flags
  'EMCC_*' 'EM_*'                            # emscripten: its flags, configuration, cache
  'MOZ_*' 'WEBKIT_*'                         # the browsers' own switches
  NODE_OPTIONS NODE_PATH                     # node's
)

# test_environment: drops those, sets LC_ALL and TZ.
test_environment() {
  local name pattern
  for name in $(compgen -e); do
    for pattern in "${test_environment_dropped[@]}"; do
      # shellcheck disable=SC2053  # the pattern is a glob
      if [[ $name == $pattern ]]; then
        unset "$name"
        break
      fi
    done
  done
  export LC_ALL=C.UTF-8 TZ=UTC
}

# whole_test_environment: test_environment, and the variables of our own
# that choose part of a stage (TOLVANE_PAGE_ENGINES) or hand
# a stage's settings to its programs (TOLVANE_EXPECT_SDL,
# TOLVANE_NATIVE_FRAMES ...) dropped too, so that the whole test command runs
# every test as itself. Those that say where a browser is installed, and how
# many jobs a library build takes, stay.
whole_test_environment() {
  test_environment
  local name
  for name in $(compgen -e); do
    case $name in
      TOLVANE_CHROMIUM | TOLVANE_FIREFOX | TOLVANE_WEBKIT_DRIVER | TOLVANE_MINIBROWSER | TOLVANE_JOBS) ;;
      TOLVANE_*) unset "$name" ;;
    esac
  done
}
