#!/bin/bash
# A Slurm job array over many kavir jobs: each array task takes its chunk of
# the list jobs.txt (one job name per line, run in the folder of the list)
# and runs it through GNU parallel on the task's cores.
#
#   sbatch --array=0-9 examples/batch/slurm_array.sh jobs.txt
#
# With 10 tasks and 400 jobs each task runs 40. A task's joblog lets a rerun
# of the same array (after a time limit, say) skip the jobs that ended.
#SBATCH --job-name=kavir
#SBATCH --cpus-per-task=4
#SBATCH --time=01:00:00
set -euo pipefail

list="${1:-jobs.txt}"
tasks="${SLURM_ARRAY_TASK_COUNT:-1}"
task="${SLURM_ARRAY_TASK_ID:-0}"
slots="${SLURM_CPUS_PER_TASK:-1}"
kavir="${KAVIR:-kavir}"

# Jobs task, task + tasks, task + 2 tasks, ... of the list.
chunk="chunk_${task}.txt"
awk -v n="$tasks" -v t="$task" 'NF && (NR - 1) % n == t' "$list" > "$chunk"

# The exit status tells a failed job; the joblog records each one's.
KAVIR_EXIT_STATUS=1 parallel --will-cite -j "$slots" --joblog "joblog_${task}.txt" --resume \
  "$kavir" {} :::: "$chunk" || true

# The task fails when any of its jobs did (column 7 of the joblog: the exit status).
awk 'NR > 1 && $7 != 0 { bad++ } END { exit bad > 0 }' "joblog_${task}.txt"
