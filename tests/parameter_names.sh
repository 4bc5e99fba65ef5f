#!/bin/sh
# Fails when a parameterised test of the given suites lists its parameter as
# raw bytes: GoogleTest prints a value it has no printer for as "N-byte
# object <..>", padding included, so those names need not be the same from
# one build to the next. Each suite needs a PrintTo for its parameter.
status=0
for suite in "$@"; do
  listing=$("$suite" --gtest_list_tests) || { echo "cannot list the tests of $suite" >&2; status=1; continue; }
  raw=$(printf '%s\n' "$listing" | grep -E 'GetParam\(\) = [0-9]+-byte object')
  if [ -n "$raw" ]; then
    echo "$(basename "$suite"): parameters printed as raw bytes:" >&2
    printf '%s\n' "$raw" >&2
    status=1
  fi
done
exit $status
