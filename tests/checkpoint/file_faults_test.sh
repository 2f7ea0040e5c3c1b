#!/usr/bin/env bash
# Checkpoint files and folders that tarvomin must refuse, each with its
# error, the old file left byte for byte as it was, and then the same call
# resuming to the uninterrupted result:
#   - files made from a checkpoint that a killed run left: truncated,
#     flipped, for other options or another problem, foreign, text, newer
#     (checkpoint_test_file_faults.m); the checkpoint of one of a killed
#     call's parallel starts, damaged;
#   - a read-only folder, with and without a checkpoint in it (a tmpfs
#     remounted read-only as root, who ignores permissions; a folder without
#     write permission for anyone else);
#   - a full file system: a small tmpfs, mounted here as root, filled so
#     that the next checkpoint write fails; once space is freed the call
#     resumes from the old checkpoint.
#   file_faults_test.sh MEX_DIR OCTAVE_CLI
# Without root the full file system, without Octave's parallel package
# the parallel start, is skipped with a message and exit code 77 (ctest
# shows the test as skipped), except with CI set, where it is a failure.
set -euo pipefail

mex_dir="$(cd "${1:?usage: file_faults_test.sh MEX_DIR OCTAVE_CLI}" && pwd)"
octave="${2:?usage: file_faults_test.sh MEX_DIR OCTAVE_CLI}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-faults.XXXXXX")"
source "$here/checkpoint_test_lib.sh"

mounts=()
cleanup() {
  local folder
  no_process_left || true
  for folder in "${mounts[@]}"; do umount "$folder" 2>/dev/null || umount -l "$folder" 2>/dev/null || true; done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

logs=()
fail() {
  echo "file faults test: $*" >&2
  show_logs 40
  exit 1
}

is_root=0
[ "$(id -u)" -eq 0 ] && is_root=1
skipped=0
if [ "$is_root" = 0 ] && [ -n "${CI:-}" ]; then
  fail "must run as root to mount the read-only and the full file systems (CI is set, so this is not skipped)"
fi

# The uninterrupted call, and a checkpoint of the same call killed mid search.
log="$work/reference.log"
logs=("$log")
run_octave "$log" "checkpoint_test_run('serial', '', 0)" || fail "the uninterrupted call failed"
reference="$(line_of "$log" RESULT)"
interrupted="$work/interrupted.mat"
log="$work/interrupted.log"
logs=("$log")
status=0
run_octave "$log" "checkpoint_test_run('serial', '$interrupted', 1550)" || status=$?
[ "$status" -eq 137 ] || fail "the run to be killed at call 1550 ended with status $status"
[ -f "$interrupted" ] || fail "the killed run left no checkpoint"
echo "checkpoint of the killed run: $(stat -c %s "$interrupted") bytes"

mkdir "$work/files"
log="$work/files.log"
logs=("$log")
run_octave "$log" "checkpoint_test_file_faults('$work/files', '$interrupted')" ||
  fail "some bad files were not refused as they must be"
grep -v '^FAULTS ' "$log" || true
line_of "$log" FAULTS

# A parallel start's own checkpoint beside the call's, damaged: refused
# like the call's, and left as it was; without it the call resumes.
have_parallel="$("$octave" --no-gui --norc --quiet --eval "disp(~isempty(ver('parallel')))" | tail -1)"
if [ "$have_parallel" = 1 ]; then
  mkdir "$work/parallel"
  parallel_file="$work/parallel/checkpoint.mat"
  log="$work/parallel-reference.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('parallel', '', 0)" || fail "the uninterrupted parallel call failed"
  parallel_reference="$(line_of "$log" RESULT)"
  log="$work/parallel-killed.log"
  logs=("$log")
  status=0
  run_octave "$log" "checkpoint_test_run('parallel', '$parallel_file', 700)" || status=$?
  [ "$status" -eq 137 ] || fail "the parallel run to be killed at call 700 ended with status $status"
  start_file="$(find "$work/parallel" -name 'checkpoint.mat.seed*' ! -name '*.part' | sort | head -1)"
  [ -n "$start_file" ] || fail "the killed parallel run left no checkpoint of a start"
  at=$(( $(stat -c %s "$start_file") / 2 ))
  byte="$(od -An -tu1 -j "$at" -N1 "$start_file" | tr -d ' ')"
  printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$start_file" bs=1 seek="$at" conv=notrunc 2>/dev/null
  cp "$start_file" "$work/damaged-start"
  log="$work/parallel-damaged.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_refusal('parallel', '$parallel_file', 'tarvomin:badCheckpoint', \
regexptranslate('escape', '$start_file'))" || fail "a damaged checkpoint of a parallel start was not refused"
  cmp -s "$start_file" "$work/damaged-start" || fail "the refused call changed the damaged checkpoint of a start"
  echo "damaged checkpoint of a parallel start: refused: $(line_of "$log" REFUSED)"
  rm -f "$start_file"
  log="$work/parallel-resumed.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('parallel', '$parallel_file', 0)" ||
    fail "the parallel call without the damaged start's checkpoint failed"
  [ "$(line_of "$log" RESULT)" = "$parallel_reference" ] ||
    fail "without the damaged start's checkpoint the parallel call returned another result"
  echo "the same without that start's checkpoint: resumed to the uninterrupted result"
elif [ -n "${CI:-}" ]; then
  fail "Octave has no parallel package (octave-parallel); CI is set, so this is not skipped"
else
  echo "file faults test: Octave has no parallel package: the parallel start's checkpoint is skipped"
  skipped=1
fi

# Expects the 'serial' call on the file to be refused as unwritable, the
# file (if there) left as it was; the message names the file.
expect_unwritable() {
  local file="$1" what="$2" log="$work/unwritable-$3.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_refusal('serial', '$file', 'tarvomin:checkpointUnwritable', \
regexptranslate('escape', '$file'))" || fail "$what: not refused as unwritable"
  echo "$what: refused: $(line_of "$log" REFUSED)"
  if [ -e "$file.part" ]; then
    echo "$what: note: the refused call left $file.part"
  fi
}

# Expects the 'serial' call on the file to resume from funcCount 1500 to
# the uninterrupted result.
expect_resumed() {
  local file="$1" what="$2" log="$work/resumed-$3.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('serial', '$file', 0)" || fail "$what: the call failed"
  [ "$(line_of "$log" RESULT)" = "$reference" ] || fail "$what: the call returned another result"
  [ "$(line_of "$log" CHECKPOINT)" = "1 1500" ] ||
    fail "$what: output.checkpoint says '$(line_of "$log" CHECKPOINT)', not resumed from 1500"
  echo "$what: resumed from funcCount 1500 to the uninterrupted result"
}

# A read-only folder. Root writes through permissions, so as root the
# folder is a tmpfs remounted read-only; otherwise a folder nobody may
# write into.
readonly_folder="$work/read-only"
mkdir "$readonly_folder"
if [ "$is_root" = 1 ]; then
  mount -t tmpfs -o size=4m tmpfs "$readonly_folder" || fail "cannot mount a tmpfs at $readonly_folder"
  mounts+=("$readonly_folder")
fi
cp "$interrupted" "$readonly_folder/checkpoint.mat"
if [ "$is_root" = 1 ]; then
  mount -o remount,ro "$readonly_folder" || fail "cannot remount $readonly_folder read-only"
  touch "$readonly_folder/probe" 2>/dev/null && fail "$readonly_folder is still writable after remount,ro"
else
  chmod a-w "$readonly_folder"
fi
expect_unwritable "$readonly_folder/checkpoint.mat" "read-only folder with a checkpoint" ro-old
expect_unwritable "$readonly_folder/fresh.mat" "read-only folder, no checkpoint yet" ro-new
if [ "$is_root" = 1 ]; then
  mount -o remount,rw "$readonly_folder"
else
  chmod u+w "$readonly_folder"
fi
rm -f "$readonly_folder/checkpoint.mat.part"
expect_resumed "$readonly_folder/checkpoint.mat" "read-only folder made writable" ro-again

# A full file system: the old checkpoint fits, the next write does not.
if [ "$is_root" = 1 ]; then
  full="$work/full"
  mkdir "$full"
  size=$(( ($(stat -c %s "$interrupted") / 4096 + 16) * 4096 ))
  [ "$size" -ge 65536 ] || size=65536
  mount -t tmpfs -o "size=$size" tmpfs "$full" || fail "cannot mount a tmpfs of $size bytes at $full"
  mounts+=("$full")
  cp "$interrupted" "$full/checkpoint.mat"
  dd if=/dev/zero of="$full/filler" bs=1024 2>/dev/null || true
  [ "$(df --output=avail "$full" | tail -1 | tr -d ' ')" -eq 0 ] || fail "$full is not full"
  expect_unwritable "$full/checkpoint.mat" "full file system ($size bytes)" full
  cmp -s "$interrupted" "$full/checkpoint.mat" || fail "the full file system's checkpoint changed"
  rm -f "$full/filler" "$full/checkpoint.mat.part"
  expect_resumed "$full/checkpoint.mat" "full file system with space freed" full-again
else
  echo "file faults test: the full file system is skipped: mounting a tmpfs needs root"
  skipped=1
fi
no_process_left || fail "processes of the runs were left behind"
echo "file faults test: every bad file and folder refused with its error, the old file unchanged"
[ "$skipped" = 0 ] || exit 77
