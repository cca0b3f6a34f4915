# Side-by-side timing shared by the bench scripts; source it after defining
#   labels=(...)      the tools to time
#   run_tool LABEL    runs one tool once
#   runs              how many rounds after the warm-up
#   results           an empty folder for the raw times
# time_tools fills the associative arrays wall[LABEL] and cpu[LABEL] with medians in seconds.

TIMEFORMAT='%R %U %S'

measure() { # label: appends "wall cpu" to $results/label
    local t
    t=$( { time run_tool "$1" > /dev/null 2>&1 || true; } 2>&1)
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' <<< "$t" >> "$results/$1"
}

median() { # column file
    sort -n -k"$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.4f", m }'
}

declare -A wall cpu
time_tools() {
    local label r k
    for label in "${labels[@]}"; do run_tool "$label" > /dev/null 2>&1 || true; done # warm the cache
    for ((r = 0; r < runs; ++r)); do
        # Rotate the order so that no tool always runs right after the same neighbour.
        for ((k = 0; k < ${#labels[@]}; ++k)); do
            measure "${labels[(k + r) % ${#labels[@]}]}"
        done
    done
    for label in "${labels[@]}"; do
        wall[$label]=$(median 1 "$results/$label")
        cpu[$label]=$(median 2 "$results/$label")
    done
}
