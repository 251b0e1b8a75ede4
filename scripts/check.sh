#!/usr/bin/env bash
# The quick check before a commit, in a few minutes: every tracked C and C++
# file against .clang-format, every tracked shell script under shellcheck,
# the subjects of this branch's commits (merges too) within 72 characters,
# then the native build and its suite. The whole test command
# (scripts/test.sh) runs the same first three.
#   check.sh            all of it
#   check.sh --fast     without the build (what the pre-commit hook runs)
#   check.sh --message FILE   the subject of a commit message being written
#                             (the commit-msg hook)
# The branch's commits are those since CHECK_BASE (default main, else
# origin/main).
set -euo pipefail
cd "$(dirname "$0")/.."

subject_ok() {
  local where=$1 subject=$2
  if [ "${#subject}" -gt 72 ]; then
    echo "check: $where: the subject has ${#subject} characters, more than 72: $subject" >&2
    return 1
  fi
}

if [ "${1:-}" = --message ]; then
  # The first line that git keeps: comments and leading blank lines go.
  subject=$(grep -v '^#' "$2" | sed '/./,$!d' | head -n 1)
  subject_ok "the new commit" "$subject"
  exit
fi

echo "== clang-format"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== shellcheck"
git ls-files -z '*.sh' .ci/run .githooks | xargs -0 shellcheck -S warning

echo "== commit subjects"
base=${CHECK_BASE:-}
if [ -z "$base" ]; then
  for b in main origin/main; do
    git rev-parse -q --verify "$b^{commit}" >/dev/null && { base=$b; break; }
  done
fi
if [ -z "$base" ]; then
  echo "check: no main branch to count this branch's commits from; subjects not checked"
else
  log=$(git log --format='%h %s' "$base..HEAD")
  status=0
  while IFS=' ' read -r commit subject; do
    [ -z "$commit" ] || subject_ok "$commit" "$subject" || status=1
  done <<<"$log"
  [ "$status" -eq 0 ] || exit 1
fi

[ "${1:-}" = --fast ] && exit

jobs=${CHECK_JOBS:-$(nproc)}
echo "== build native"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
echo "== test native"
ctest --preset native -j "$jobs"
