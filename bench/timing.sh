# Side-by-side timing shared by the bench scripts; source it after defining
#   labels=(...)      the tools to time, ours first
#   run_tool LABEL    runs one tool once
#   runs              how many rounds after the warm-up
#   results           an empty folder for the raw times
# time_tools fills the associative arrays wall[LABEL] and cpu[LABEL] with medians in seconds, and
# load_before / load_after with the load average around the runs.
#
# Output goes through a pipe, never straight to /dev/null: a tool that sees /dev/null may stop early
# (GNU grep stops at its first match). The CPU time is user + system of the whole pipeline, the
# reading end (cat) included, for every tool alike. The runs are paired: every round runs the tools
# in the order of labels (ours, peer, ours, peer ...), so each pair meets the same load.

TIMEFORMAT='%R %U %S'

measure() { # label: appends "wall cpu" to $results/label
    local t
    t=$( { time { run_tool "$1" 2> /dev/null || true; } | cat > /dev/null; } 2>&1)
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' <<< "$t" >> "$results/$1"
}

median() { # column file
    sort -n -k"$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.4f", m }'
}

declare -A wall cpu
load_before='' load_after=''
time_tools() {
    local label r
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    for label in "${labels[@]}"; do run_tool "$label" 2> /dev/null | cat > /dev/null || true; done # warm the cache
    for ((r = 0; r < runs; ++r)); do
        for label in "${labels[@]}"; do measure "$label"; done
    done
    for label in "${labels[@]}"; do
        wall[$label]=$(median 1 "$results/$label")
        cpu[$label]=$(median 2 "$results/$label")
    done
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "load average: $load_before before, $load_after after"
}
