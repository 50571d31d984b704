#!/bin/bash
# 40 jobs through GNU parallel in 2 slots, some of them made to fail: each
# job's exit status in the joblog must match the return code in its JOB.err,
# a rerun with --resume runs none again, and the Slurm array script runs its
# chunks (its array variables set by hand; no Slurm here).
#   parallel_jobs.sh KAVIR EXAMPLES WORK
# Exit 77 (skipped) when GNU parallel is not installed.
set -uo pipefail
kavir="$1"
examples="$2"
work="$3"
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (Debian: parallel); skipped"
  exit 77
fi
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The exit status kavir gives with KAVIR_EXIT_STATUS=1 for a return code.
status_of() {
  local rc=$1
  if [ "$rc" -eq 0 ]; then echo 0
  elif [ "$rc" -eq 100 ] || [ "$rc" -eq -100 ]; then echo 3
  elif [ "$rc" -lt 0 ]; then echo 2
  else echo 1
  fi
}

# Jobs job01..job40, each with its own listings (a job's matrix file is named
# after its first listing).
make_jobs() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
  for i in $(seq -w 1 40); do
    j="job$i"
    sed -e "s/^beam_\([mne]\)\.lis/${j}_\1.lis/" "$examples/beam.fms" > "$j.fms"
    for s in m n e; do cp "$examples/beam_$s.lis" "${j}_$s.lis"; done
    echo "$j" >> jobs.txt
  done
  rm job05_m.lis                   # -4: the first listing cannot be opened
  rm job10.fms                     # -1: no control file
  rm job15_n.lis                   # -9: the second listing cannot be opened
  sed -i '4s/^  12/  60/' job20.fms  # 60: more bodies than 50
}

make_jobs "$work/parallel"
KAVIR_EXIT_STATUS=1 parallel --will-cite -j2 --joblog joblog.txt "$kavir" {} :::: jobs.txt \
  > /dev/null 2>&1
[ "$(($(wc -l < joblog.txt) - 1))" -eq 40 ] || fail "the joblog holds $(($(wc -l < joblog.txt) - 1)) jobs, not 40"
while read -r seq host start runtime send receive exitval signal command; do
  [ "$seq" = "Seq" ] && continue
  job="${command##* }"
  if [ ! -f "$job.err" ]; then
    fail "$job: no $job.err"
    continue
  fi
  rc="$(tr -d ' \r\n' < "$job.err")"
  want="$(status_of "$rc")"
  [ "$exitval" = "$want" ] || fail "$job: return code $rc, exit status $exitval, not $want"
done < joblog.txt
for pair in job05:-4 job10:-1 job15:-9 job20:60 job01:0; do
  job="${pair%%:*}"
  [ "$(tr -d ' \r\n' < "$job.err")" = "${pair#*:}" ] || fail "$job: return code $(cat "$job.err"), not ${pair#*:}"
done
# A rerun with --resume runs no job again.
before="$(wc -l < joblog.txt)"
KAVIR_EXIT_STATUS=1 parallel --will-cite -j2 --joblog joblog.txt --resume "$kavir" {} :::: jobs.txt \
  > /dev/null 2>&1
[ "$(wc -l < joblog.txt)" -eq "$before" ] || fail "--resume ran jobs again"

# The Slurm array script: its syntax, and its body for tasks 0 to 3 of 4.
script="$(dirname "$0")/../../examples/batch/slurm_array.sh"
bash -n "$script" || fail "bash -n $script"
make_jobs "$work/slurm"
for task in 0 1 2 3; do
  SLURM_ARRAY_TASK_COUNT=4 SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=2 KAVIR="$kavir" \
    bash "$script" jobs.txt > /dev/null 2>&1
  status=$?
  # Task t takes jobs t+1, t+5, ...: each chunk holds one of the failing
  # jobs (job05, job10, job15, job20), so each task must end non-zero.
  [ "$(($(wc -l < "joblog_$task.txt") - 1))" -eq 10 ] || fail "task $task ran $(($(wc -l < "joblog_$task.txt") - 1)) jobs, not 10"
  [ "$status" -ne 0 ] || fail "task $task: exit status 0 though a job of its chunk failed"
done
for i in $(seq -w 1 40); do
  [ -f "job$i.err" ] || fail "job$i: not run by any array task"
done
exit $failed
