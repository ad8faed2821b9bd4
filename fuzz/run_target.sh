#!/bin/sh
# run_target.sh <fuzz program> <seeds folder> <corpus folder>
# One brief libFuzzer run (FUZZ_SECONDS, default 20) over a corpus that starts
# from the seeds and keeps what earlier runs found. On a failure the end of
# libFuzzer's report is shown.
set -u
program=$1 seeds=$2 corpus=$3
mkdir -p "$corpus"
if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null; fi
log="$corpus.log"
if "$program" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" >"$log" 2>&1; then
  echo "$(basename "$program"): no crash"
  exit 0
fi
echo "$(basename "$program"): FAILED"
tail -n 60 "$log"
exit 1
