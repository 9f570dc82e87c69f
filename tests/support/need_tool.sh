# A shell test that checks against outside tools sources this file and
# calls `need_tool TOOL...` (or `need_tool_missing REASON` after a check of
# its own): a missing tool ends the test with exit 77 (ctest's skip) and the
# reason, but under CI=true with exit 1, since the install step must have
# provided every tool of the tests.
need_tool_missing() {
  if [ "${CI:-}" = true ]; then
    echo "missing: $* (CI=true: the install step must provide it)" >&2
    exit 1
  fi
  echo "missing: $*" >&2
  exit 77
}

need_tool() {
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || need_tool_missing "$t"
  done
}
