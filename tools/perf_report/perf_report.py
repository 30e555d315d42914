#!/usr/bin/env python3
"""Turns the JSON of the benchmark programs into the performance page's table
of benchmark pairs (ours against a peer doing the same job) and a plot of the
offline keystroke latency distribution against SQLite FTS5.

    perf_report.py <folder of benchmark JSON files> <table.md> <plot.png> [<size plot.png>]

Each JSON file is named after its program (bench_http.json, ...) and holds
aggregates of repeated runs; the median is used.
"""
import json
import pathlib
import sys

# (program, ours, peer, metric, goal): the ratio is ours' cost over the peer's
# (time, or the inverse of a throughput), and the goal its largest value.
PAIRS = [
    ("bench_http", "BM_PlatformClientRoundTrip", "BM_CurlRoundTrip", "real_time", 1.2),
    ("bench_parsers", "BM_ParseOmniSuggest", "BM_RapidjsonOmniSuggest", "real_time", 1.5),
    ("bench_parsers", "BM_ParseGeocoding", "BM_RapidjsonGeocoding", "real_time", 1.5),
    ("bench_online", "BM_KeystrokeEndToEnd/userRecords:1", "BM_KeystrokeEndToEnd/userRecords:0",
     "real_time", 1.5),
    ("bench_online", "BM_KeystrokeEndToEnd/userRecords:1", "BM_RawRequestSameAnswer", "real_time",
     1.3),
    ("bench_public_keystroke", "BM_PublicKeystroke", "BM_CoreKeystroke", "real_time", 1.3),
    ("bench_public_keystroke", "BM_AutocompleteKeystroke/fromRequestArrival:0",
     "BM_CoreKeystrokeAutocompleteOptions/fromRequestArrival:0", "real_time", 1.3),
    ("bench_public_keystroke", "BM_AutocompleteKeystroke/fromRequestArrival:1",
     "BM_CoreKeystrokeAutocompleteOptions/fromRequestArrival:1", "real_time", 1.3),
    ("bench_public_values", "BM_ConvertResponse", "BM_CopyCoreResponse", "real_time", 3.0),
    ("bench_user_records", "BM_Query3Words/100000", "BM_QueryLinearScan/100000", "real_time", 0.01),
    ("bench_text", "BM_Normalize", "BM_NormalizeIcu", "bytes_per_second", 0.5),
    ("bench_storage", "BM_Rank/10", "BM_SdslRank/10", "real_time", 1.5),
    ("bench_storage", "BM_Rank/50", "BM_SdslRank/50", "real_time", 1.5),
    ("bench_storage", "BM_Select/10", "BM_SdslSelect/10", "real_time", 2.0),
    ("bench_storage", "BM_Select/50", "BM_SdslSelect/50", "real_time", 2.0),
    ("bench_offline_front", "BM_OfflineReverse/interval:0", "BM_ReverseScan", "real_time", 0.02),
    ("bench_offline_search", "BM_OfflineKeystroke/points:100000",
     "BM_Fts5Keystroke/ranked:1/points:100000", "p95_us", 1.0),
    ("bench_offline_search", "BM_OfflineKeystroke/points:100000",
     "BM_Fts5Keystroke/ranked:1/points:100000", "index_bytes", 0.5),
    ("bench_offline_search", "BM_CorrectionsSearch/budget:1/whole:1",
     "BM_LevenshteinScan/budget:1/whole:1", "real_time", 0.05),
    ("bench_offline_search", "BM_CorrectionsSearch/budget:1/whole:0",
     "BM_LevenshteinScan/budget:1/whole:0", "real_time", 0.05),
]

# Alone, with an absolute goal in milliseconds.
SINGLES = [
    ("bench_public_engines", "BM_HistoryAdd/1000", 5.0),
    ("bench_public_engines", "BM_HistoryAdd/10000", None),
    ("bench_public_engines", "BM_HistoryAdd/16800", None),
    ("bench_public_engines", "BM_HistoryAddCaller/1000", None),
    ("bench_public_engines", "BM_HistoryAddCaller/16800", None),
    ("bench_public_engines", "BM_HistoryAddInMemoryFolder/1000", None),
    ("bench_public_engines", "BM_HistoryAddInMemoryFolder/10000", None),
    ("bench_public_engines", "BM_EngineStartWithHistory/10000", None),
    ("bench_public_engines", "BM_EngineStartWithHistory/20000", None),
    ("bench_public_engines", "BM_EngineStartWithHistory/50000", None),
    ("bench_public_engines", "BM_HistoryOpen/10000", None),
    ("bench_public_engines", "BM_HistoryOpen/20000", None),
    ("bench_public_engines", "BM_HistoryOpen/50000", None),
    ("bench_property_list", "BM_ReadManyReferences/100000", None),
    ("bench_property_list", "BM_ReadManyReferences/200000", None),
]

KEYSTROKE_CURVES = [
    ("BM_OfflineKeystroke/points:100000", "LumoraSearch offline (typo-tolerant)"),
    ("BM_Fts5Keystroke/ranked:1/points:100000", "SQLite FTS5, ranked by bm25"),
    ("BM_Fts5Keystroke/ranked:0/points:100000", "SQLite FTS5, unranked"),
]
# The keystroke at growing region sizes (address points of the generated tile).
SIZES = [25000, 100000, 400000, 1600000]
SIZE_CURVES = [
    ("BM_OfflineKeystroke/points:{}", "LumoraSearch offline (typo-tolerant)"),
    ("BM_Fts5Keystroke/ranked:1/points:{}", "SQLite FTS5, ranked by bm25"),
]
PERCENTILES = [10, 25, 50, 75, 90, 95, 99]

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def plain_name(name):
    """The name without the parts that say how it was timed."""
    timing = ("real_time", "manual_time", "process_time")
    return "/".join(part for part in name.split("/")
                    if part not in timing and not part.startswith("iterations:"))


def load_medians(folder):
    """{program: {benchmark name: median entry}}; a single run stands for its median."""
    programs = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        entries = {}
        for entry in json.loads(path.read_text())["benchmarks"]:
            name = plain_name(entry.get("run_name", entry["name"]))
            if entry.get("aggregate_name") == "median" or (
                    entry.get("run_type") == "iteration" and name not in entries):
                entries[name] = entry
        programs[path.stem] = entries
    return programs


def cost(entry, metric):
    if metric == "real_time":
        return entry["real_time"] * TIME_UNITS[entry["time_unit"]]
    if metric == "bytes_per_second":
        return 1.0 / entry[metric]
    return entry[metric]


def shown(entry, metric):
    if metric == "real_time":
        seconds = cost(entry, metric)
        for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
            if seconds >= scale:
                return f"{seconds / scale:.3g} {unit}"
        return f"{seconds / 1e-9:.3g} ns"
    if metric == "bytes_per_second":
        return f"{entry[metric] / 1e6:.0f} MB/s"
    if metric == "index_bytes":
        return f"{entry[metric] / 1e6:.2f} MB"
    return f"{entry[metric]:.0f} µs ({metric})"


def table(programs):
    lines = ["| program | ours | peer | ours | peer | ratio | goal | met |",
             "|---|---|---|---|---|---|---|---|"]
    for program, ours, peer, metric, goal in PAIRS:
        entries = programs.get(program, {})
        if ours not in entries or peer not in entries:
            lines.append(f"| {program} | `{ours}` | `{peer}` | – | – | – | ≤ {goal:g} | not run |")
            continue
        ratio = cost(entries[ours], metric) / cost(entries[peer], metric)
        lines.append(
            f"| {program} | `{ours}` | `{peer}` | {shown(entries[ours], metric)} | "
            f"{shown(entries[peer], metric)} | {ratio:.3g} | ≤ {goal:g} | "
            f"{'yes' if ratio <= goal else 'no'} |")
    lines += ["", "| program | benchmark | time | goal | met |", "|---|---|---|---|---|"]
    for program, name, goal in SINGLES:
        entry = programs.get(program, {}).get(name)
        if entry is None:
            lines.append(f"| {program} | `{name}` | – | – | not run |")
            continue
        millis = cost(entry, "real_time") / 1e-3
        verdict = "–" if goal is None else ("yes" if millis < goal else "no")
        goal_text = "–" if goal is None else f"< {goal:g} ms"
        lines.append(f"| {program} | `{name}` | {millis:.3g} ms | {goal_text} | {verdict} |")
    return "\n".join(lines) + "\n"


def millis(entry, percentile):
    """A keystroke percentile in thread CPU time where the run has it, else wall time."""
    cpu = entry.get(f"cpu_{percentile}_ms")
    return cpu if cpu is not None else entry[f"{percentile}_us"] / 1000


def size_table(programs):
    entries = programs.get("bench_offline_search", {})
    lines = ["| address points | index | p50 | p95 | max | FTS5 ranked p95 | FTS5 index |",
             "|---|---|---|---|---|---|---|"]
    for points in SIZES:
        ours = entries.get(f"BM_OfflineKeystroke/points:{points}")
        peer = entries.get(f"BM_Fts5Keystroke/ranked:1/points:{points}")
        if ours is None:
            continue
        peer_p95 = f"{millis(peer, 'p95'):.2f} ms" if peer else "–"
        peer_bytes = f"{peer['index_bytes'] / 1e6:.1f} MB" if peer else "–"
        lines.append(
            f"| {points:,} | {ours['index_bytes'] / 1e6:.1f} MB | {millis(ours, 'p50'):.2f} ms | "
            f"{millis(ours, 'p95'):.2f} ms | {millis(ours, 'max'):.1f} ms | {peer_p95} | "
            f"{peer_bytes} |")
    return "\n".join(lines) + "\n"


def plot_sizes(programs, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    entries = programs.get("bench_offline_search", {})
    figure, axes = plt.subplots(figsize=(7.5, 4.5), dpi=120)
    for pattern, label in SIZE_CURVES:
        points = [n for n in SIZES if pattern.format(n) in entries]
        if not points:
            continue
        p95 = [millis(entries[pattern.format(n)], "p95") for n in points]
        axes.plot(points, p95, marker="o", label=label)
    axes.axhline(16, color="grey", linestyle="--", linewidth=1, label="one frame (16 ms)")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("address points in the region (log scale)")
    axes.set_ylabel("p95 thread CPU time per keystroke (ms, log scale)")
    axes.set_title("Offline keystroke p95 against region size")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)


def plot(programs, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    entries = programs.get("bench_offline_search", {})
    figure, axes = plt.subplots(figsize=(7.5, 4.5), dpi=120)
    for name, label in KEYSTROKE_CURVES:
        if name not in entries:
            continue
        latencies = [entries[name][f"p{p}_us"] / 1000.0 for p in PERCENTILES]
        axes.plot(PERCENTILES, latencies, marker="o", label=label)
    axes.set_yscale("log")
    axes.set_xlabel("percentile of keystrokes")
    axes.set_ylabel("time per keystroke (ms, log scale)")
    axes.set_title("Offline keystroke latency: typing script over a generated region")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    programs = load_medians(argv[1])
    pathlib.Path(argv[2]).write_text(table(programs) + "\n" + size_table(programs))
    plot(programs, argv[3])
    if len(argv) == 5:
        plot_sizes(programs, argv[4])


if __name__ == "__main__":
    main(sys.argv)
