#!/usr/bin/python3
"""Runs the benchmarks of a Release build beside their references and judges their goals.

Every benchmark registers its goal in GOALS below (a rule of CONTRIBUTING.md); scripts/bench-report.sh builds
the programs and calls this script. Each program runs once with its repetitions interleaved at random
(Google Benchmark's --benchmark_enable_random_interleaving: candidate, reference, candidate... within one
process), every registration measures the CPU time of the whole process (MeasureProcessCPUTime), and where
the kernel offers a hardware instruction counter the retired user-space instructions too. A ratio is the
median over the repetitions of the candidate's value per operation divided by the reference's median.

Ratios are judged on process CPU time or instructions, which hold on a busy machine; wall time is shown but
judged only where a goal says so (latencies, work done by child processes, a wall of cameras in real time).

Where perf cannot count (no hardware counter), an instruction pass runs every candidate and reference of the
CPU-judged goals in a process of its own under valgrind's callgrind, one repetition: only the loop of Google
Benchmark's extra run of min(16, iterations) iterations counts (the benchmarks' main turns callgrind on for
that run), in every thread of the process; work between PauseTiming and ResumeTiming counts too.
These are simulated user-space instructions, the same whatever else the machine does; under valgrind the
CPU looks different to glibc, which may then pick other variants of its string functions (memcpy, strlen...)
than natively. Benchmarks of several threads, and those that time out, are left out with the reason.
Benchmarks judged on wall time (or on times they report themselves) run first, one program at a time with
nothing beside it; then every program's other benchmarks, half the cores at a time, beside the instruction
pass, and beside them the programs that only wait on timers, on no core of their own.
"""

import argparse
import heapq
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Pair:
    """The candidate's value per operation at most `limit` times the reference's.

    `on`: "cpu" (process CPU time, and instructions where counted), "wall" (real time, load-sensitive) or
    "manual" (the time the benchmark itself reports, e.g. the CPU seconds of a child process). Names are
    benchmark names without Google Benchmark's suffixes (iterations:, real_time, process_time...); a "*"
    argument pairs every argument of the candidate with the same argument of the reference.

    `unsteady`: why the ratio cannot agree between an idle and a busy run, for a pair whose two sides depend
    on the load differently (threads that contend only while they run at once, a reference bound by the
    memory bandwidth other processes share...). A run compared with another then reports the difference as
    explained rather than as a disagreement; the goal is still judged.

    `uncounted`: why user-space instructions do not measure the pair (a reference whose work is the
    kernel's: file or socket copies, a large memcpy into pages the kernel hands out...), or why the pass
    cannot count it (an iteration of seconds). The pair is then judged, and compared between runs, on CPU
    time alone, and the instruction pass leaves it out.

    `cores`: the cores of its own the pair needs to mean what it says (threads that run at once on cores of
    their own); a run on fewer shows the figure but does not judge it ("n/a", with the reason). Such a pair
    runs in the phase that has the machine to itself, with nothing of the report beside it.

    `busy`: for a pair with `cores`, the share of their time its benchmarks' threads may wait for a core
    (their counter "runqueue_wait_share") while it is measured. Past it, on either side, the threads did not
    run at once on cores of their own, whatever the run's cores: the machine's other work took them, and
    the figure, held or missed, measures that load; it is shown, "not judged here" with the share.

    `cpu_follows_load`: why the pair's CPU ratio follows the machine's load while its instructions do not (a
    side whose time is mostly waiting on caches the other processes share, a side that wakes another
    thread for every operation...), for a CPU-judged pair measured to move with the load. The instruction
    pass then always counts it, and where it is counted the goal is judged on its instructions, the CPU
    ratio shown but "not judged here" with the reason; where it is not counted, on its CPU time."""

    def __init__(self, program, candidate, reference, limit, on="cpu", note="", unsteady="", uncounted="",
                 cores=0, cpu_follows_load="", busy=None):
        self.program, self.candidate, self.reference = program, candidate, reference
        self.limit, self.on, self.note, self.unsteady = limit, on, note, unsteady
        self.uncounted = uncounted
        self.cores = cores
        self.busy = busy
        self.cpu_follows_load = cpu_follows_load


class Counter:
    """A counter of one benchmark compared with a limit: `op` is "<=", ">=" or "==". `on` says what the
    figure depends on: "cpu" (a ratio the benchmark measures in CPU time), "wall" (latencies, real-time
    walls: load-sensitive), "count" (counts and sizes). `busy`: a goal of a real-time wall that the
    benchmark's threads, waiting for a core more than that share of their time (its counter
    "runqueue_wait_share"), miss because of the machine's other work is not judged ("n/a", with the share),
    since it then measures the load rather than the code; a goal met on a busy machine holds.

    `sides`: the benchmark marks its candidate's and its reference's work (markSideStart and markSideEnd of
    bench/bench_instructions.h), so the instruction pass counts each side; the ratio of their instructions
    is then judged beside the counter, and two runs are compared on it.

    `work_done`: (counter, op, limit, what) of the same benchmark that holds only where the candidate did all
    the work the figure compares (e.g. every picture shown): where it does not hold, a figure that meets the
    goal is shown but not judged (the candidate's CPU bought less work than the reference's), with `what`
    and the counter's value; one that misses the goal, having done less, misses it all the more."""

    def __init__(self, program, benchmark, counter, op, limit, on="wall", note="", busy=None, unsteady="",
                 sides=False, cores=0, work_done=None):
        self.program, self.benchmark, self.counter = program, benchmark, counter
        self.op, self.limit, self.on, self.note, self.busy = op, limit, on, note, busy
        # As a Pair's: why a ratio the benchmark measures itself ("cpu") cannot agree between runs.
        self.unsteady = unsteady
        self.sides = sides
        # As a Pair's: the cores of its own the figure needs.
        self.cores = cores
        self.work_done = work_done


class Program:
    """How the benchmarks of one file, bench/<library>/<name>.cpp, run: repetitions, minimum time per
    repetition, whether they need a network namespace of their own, and benchmarks that must be the first
    thing a process runs, or that take seconds an iteration (each then runs once, in a process of its own,
    before the rest). A library's files make one program,
    "<library>_bench" (bench/CMakeLists.txt says which do not); each file's benchmarks run in a process of
    their own, picked by the names its goals give."""

    def __init__(self, name, repetitions=5, min_time=0.2, netns=False, alone=(), alone_repetitions=None,
                 waits=False, alone_processes=1):
        self.name, self.repetitions, self.min_time = name, repetitions, min_time
        self.netns, self.alone = netns, list(alone)
        # How many fresh processes run each of `alone`: a first show in a fresh process is one sample, whose
        # CPU varies by a fifth from process to process; the median of several is what reproduces.
        self.alone_processes = alone_processes
        # Its benchmarks spend most of their time waiting (on timers, on the disk's syncs, on a peer that
        # answers late) rather than computing: they need no core of their own, and run beside the programs run
        # beside others, on none of their cores, instead of holding a core idle while they wait. What they
        # measure (how late a wake-up comes, the CPU time of their own work) holds beside other work.
        self.waits = waits
        # The benchmarks that have the machine to themselves (alone_names) are judged on walls and counts: a
        # median of three settles those, where a tight ratio of CPU times beside others may need more.
        self.alone_repetitions = repetitions if alone_repetitions is None else alone_repetitions


PROGRAMS = [
    Program("date_time_format_bench"), Program("log_line_bench"), Program("memory_stream_bench"),
    Program("pool_bench"), Program("string_list_bench"), Program("text_conversions_bench", min_time=0.1),
    Program("timer_bench", repetitions=3, waits=True), Program("curl_client_bench", repetitions=5),
    Program("password_login_bench", repetitions=3), Program("websocket_echo_bench", repetitions=3),
    Program("plugin_calendar_bench", min_time=0.1), Program("plugin_week_view_bench", repetitions=3),
    Program("plugin_settings_reply_bench", repetitions=3), Program("signal_gui_list_bench"),
    Program("macro_conversion_bench", repetitions=3), Program("macro_row_fill_bench", repetitions=3),
    Program("macro_signals_load_bench", repetitions=3), Program("macro_pages_bench", repetitions=3),
    # The page's rebuild apart from the dialog, whose freed widgets leave the heap scattered.
    Program("macro_rebuild_bench", repetitions=3),
    Program("search_results_bench", repetitions=3), Program("search_layout_bench", repetitions=3),
    Program("person_csv_bench", repetitions=3),
    Program("macro_thread_bench", repetitions=3), Program("marshalling_bench"),
    Program("rtp_parser_bench", repetitions=3), Program("video_decode_bench", repetitions=1),
    Program("dewarp_bench"), Program("frame_correction_bench"), Program("display_render_bench", repetitions=1),
    Program("osm_renderer_bench"), Program("live_scale_bench", repetitions=3),
    # The memory a viewer adds is only seen in a process that has not freed memory of earlier work.
    # Its walls of tiles run alone, each repetition some seconds of pictures: three settle a count of dropped
    # frames and a latency median; its 5 % CPU ratio beside others keeps five.
    Program("live_chain_bench", repetitions=5, alone=["LiveChainTilesCold/32", "LiveChainMemory"],
            alone_repetitions=3),
    Program("overlay_draw_bench"), Program("picture_loader_bench"), Program("privacy_mask_bench", repetitions=3),
    Program("rtp_receiver_bench", repetitions=1), Program("playback_road_bench", repetitions=1),
    Program("storage_bench", repetitions=3), Program("device_list_bench"), Program("options_bench", repetitions=3),
    Program("person_list_bench"), Program("privacy_mask_frame_bench"), Program("vca_rule_sets_bench"),
    # 2,000 fsyncs an iteration: 395 s of waiting on the disk for 66 s of CPU in a report at load 22 to 64.
    Program("settings_encryption_bench", repetitions=3, waits=True), Program("http_server_bench", repetitions=3),
    Program("nvconnection_bench", repetitions=3), Program("nvpacket_bench"),
    Program("server_session_bench", repetitions=3), Program("export_compress_bench", repetitions=3),
    Program("export_store_bench", repetitions=3), Program("repository_load_bench", repetitions=3),
    Program("clip_download_bench", repetitions=3), Program("link_bench", repetitions=3),
    Program("link_services_bench", repetitions=3), Program("translator_bench"), Program("large_site_bench", 1),
    Program("sort_filter_bench", repetitions=3), Program("timeline_thumbnail_cache_bench"),
    Program("column_data_bench"), Program("ip_edit_bench", repetitions=3), Program("video_widget_bench"),
    Program("vca_drawing_bench"),
    Program("hand_over_bench", repetitions=3), Program("layout_status_bench", repetitions=3),
    Program("setup_device_configs_bench", repetitions=3), Program("login_storm_bench", repetitions=3),
    Program("first_window_bench", repetitions=3, netns=True),
    # One repetition starts the site and the client four times and measures 90 s of pictures.
    Program("live_pictures_bench", repetitions=1, netns=True),
    Program("live_panels_bench", repetitions=1, netns=True),
    Program("site_scale_road_bench", repetitions=1, netns=True),
    Program("citilog_page_bench", repetitions=3, netns=True),
    Program("camera_setup_bench", repetitions=3), Program("camera_detail_refresh_bench", repetitions=3),
    Program("profiles_calendar_bench", repetitions=3),
    Program("profiles_page_refresh_bench", repetitions=3),
    Program("io_modules_bench", repetitions=3),
    Program("device_discovery_bench", repetitions=3),
    Program("vca_editor_reload_bench", repetitions=3),
    Program("privacy_document_bench"),
    Program("backup_bench", repetitions=1, netns=True),
    Program("login_bench", repetitions=1, alone=["ActivityPerInputEvent"]), Program("live_menu_bench", repetitions=3),
    Program("statistics_fill_bench", repetitions=3), Program("panel_snapping_bench", repetitions=3),
    Program("system_pages_bench", repetitions=3),
    Program("playback_position_bench", repetitions=3), Program("vca_hook_bench"),
    Program("timeline_event_panels_bench", repetitions=3), Program("client_list_view_bench", repetitions=3),
    Program("rest_reload_list_bench", repetitions=3),
    # The search per item on the large tree is one iteration of seconds: once, in a process of its own; the
    # pairs of tens of milliseconds an iteration get five repetitions, where one left their CPU ratio to the
    # moment's load.
    Program("tree_model_walk_bench", repetitions=5, alone=["BM_DepthFirstSearchPerItem/50"]),
    Program("timeline_preprocessed_bench", repetitions=3), Program("keyboard_dome_bench", repetitions=9),
    Program("layout_load_bench", repetitions=3), Program("geo_map_pins_bench", repetitions=3),
    # An application of 5,000 layouts takes a quarter of a second: half a second a repetition gives it two
    # iterations, and five repetitions a median that one busy moment does not move.
    Program("layouts_text_bench", repetitions=5, min_time=0.5),
    Program("layout_editor_bench", repetitions=3),
    Program("device_list_controls_bench", repetitions=3), Program("rest_table_model_bench", repetitions=3),
    Program("event_list_controller_bench", repetitions=3), Program("video_export_devices_bench", repetitions=5),
    Program("device_group_query_bench", repetitions=5, min_time=1.0), Program("user_updates_bench", repetitions=3),
    Program("role_tree_bench", repetitions=3),
    Program("export_bundle_copy_bench", repetitions=3), Program("still_picture_bench", repetitions=3),
    Program("clip_move_bench", repetitions=3),
    Program("export_two_cameras_bench", repetitions=5),
    Program("edge_grid_bench", repetitions=5), Program("edge_request_reload_bench", repetitions=5, min_time=0.5),
    # A cold switch is the first layout a process shows: each side in a process of its own.
    Program("layout_switch_bench", repetitions=3, alone_processes=5,
            alone=["LayoutSwitchCold/16", "LayoutSwitchCold/64", "BareViewersSwitchCold/16", "BareViewersSwitchCold/64"]),
    Program("edge_preview_bench", repetitions=1), Program("maps_bench", repetitions=3, min_time=0.5),
    Program("map_show_bench", repetitions=3, min_time=0.5),
    Program("server_infos_bench", repetitions=5), Program("connected_clients_bench", repetitions=5),
    Program("failover_log_bench", repetitions=5), Program("failover_updates_bench", repetitions=3),
    Program("monitor_link_bench", repetitions=3), Program("layout_state_bench", repetitions=3),
    Program("monitor_drop_down_bench", repetitions=3),
    # A peer that answers 200 ms late, two seconds a wait: 42 s for 10 s of CPU.
    Program("decoder_sync_bench", repetitions=3, waits=True),
    Program("config_controllers_bench", repetitions=3),
    Program("remote_relay_bench", repetitions=3),
    Program("pos_settings_bench", repetitions=3),
    Program("macro_handler_bench", repetitions=3),
]

# The goals. A new benchmark registers its goal here (CONTRIBUTING.md); "set with the report" marks goals
# first written down with this report, at the level a careful reference makes reasonable.
# Why some ratios cannot agree between an idle and a busy run (measured beside our own loads, see each goal).
POOL_CONTENTION = ("eight threads contend for the pool's lock only while they run at once, which the machine's "
                   "load decides")
# The share of their time eight pool threads may wait for a core and still run at once as the goal means.
POOL_THREADS_WAITED = 0.10
RESULTS_LOCK = ("four threads queue on the results' reader/writer lock, sleeping and woken there, only while they "
                "run at once, which the machine's load decides")
WAKE_UPS = ("its two sides pass every operation between threads or processes that wait for each other a different "
            "number of times, and the CPU of a wait and its wake-up depends on whether the core slept meanwhile, "
            "which the machine's load decides")
FRAME_BANDWIDTH = ("the reference streams whole 1080p frames through memory (two read, one written), and its time "
                   "follows the memory bandwidth the machine's other processes leave it, where the other side moves "
                   "a fraction of that")
VIDEO_FRAMES = ("both sides move 1080p frames of 6 and 8 MB through memory at every paint, in different amounts, "
                "and their times follow the memory bandwidth the machine's other processes leave them")
DEWARP_FILL = ("the 720p view is filled from a 1080p frame through memory whose bandwidth the machine's other "
               "processes share, a fill that is much of the fast side's time and little of the slow side's")
MASK_CELLS = ("the reference fills 1,200 cells over a whole 1080p frame, whose time follows the memory bandwidth the "
              "machine's other processes leave it, where the candidate hands the cells over without drawing")
RESULTS_TREE = ("the multiset reference walks and grows a tree of 100,000 nodes scattered over the heap at every "
                "insertion, waiting on memory whose latency and bandwidth the machine's other processes share, "
                "more than the tab's results do")
RESULTS_ORDER = ("the tab keeps its 100,000 results in order at every insertion, waiting on memory whose latency the "
                 "machine's other processes share, where the reference appends them in sequence and sorts them once")
MACRO_COPY = ("the reference copies 500 macros' rows, megabytes in small blocks, at the pace of the memory bandwidth "
              "the machine's other processes leave it, where the rebuild spends more of its time on its own work")
SESSIONS_AT_ONCE = ("two sessions' threads deliver into the layout at once and contend for its results only while they "
                    "run at once, which the machine's load decides")
DISK_SYNC = ("a third of the candidate's CPU time is the kernel's work for its 2,000 writes, fsyncs and renames, "
             "which moves with the disk traffic of the machine's other processes, where the reference writes nothing")
# Why a pair's CPU ratio follows the machine's load while its instructions do not (`cpu_follows_load`).
SCATTERED_HEAP = ("one side reads and builds thousands of small records scattered over the heap a pass, where the "
                  "other works on a few contiguous arrays, so its time follows the share of the caches the machine's "
                  "other processes leave it and how often they take its core")
PARSER_WAKE_UPS = ("the parser thread spins, yielding its core, for a moment before it sleeps, and is woken by the "
                   "feeding thread when it slept: the CPU of the spin, the yields and the wake-ups depends on what "
                   "else waits for the core, which the machine's load decides; the other side parses on its own "
                   "thread")
REPLY_WAITS = ("a request is a few microseconds of work around a wait for the reply of a server in another process, "
               "and the CPU of each wait and its wake-up depends on whether the core slept meanwhile, which the "
               "machine's load decides: the same code read 1.22 to 1.29 on four cores idle, busy-looped or copying "
               "memory, and 1.51 in a busy report, where the reference's CPU fell by a fifth and the client's not")
# Why user-space instruction counts do not measure a pair, or the pass cannot count it (`uncounted`).
KERNEL_COPIES = ("the reference's work is the kernel's (file or socket reads and writes, a pty), which user-space "
                 "instructions do not see: on instructions it is almost free")
MEMCPY_REFERENCE = ("the reference is a plain memcpy, which the processor does in a few instructions (rep movsb, wide "
                    "vector moves) whatever the bytes: on instructions it is almost free")
PICTURE_COPIES = ("most of either side's time is the copy of the 64 KiB picture, which the processor does in a few "
                  "instructions (rep movsb, wide vector moves) whatever the bytes: on instructions the picture is almost "
                  "free and the ratio is that of the fields around it")
SWITCH_UNCOUNTED = ("the counted run is the loop's second in its process, where the layout is already on the screen "
                    "(its show returns at once: about 1,400 instructions) and the bare widgets' cameras already run: "
                    "neither side is a first show there")
SHA_EXTENSIONS = ("its key derivation (PBKDF2, thousands of SHA-256 blocks) runs on the processor's SHA extensions, "
                  "which callgrind hides from the program (CPUID under valgrind reports none), so the counted run "
                  "takes OpenSSL's generic SHA-256, several times the instructions of the work natively done, where "
                  "the reference's AES-GCM keeps its AES-NI: on instructions it is not the same work")
SECONDS_AN_ITERATION = ("an iteration of a side takes seconds of CPU time, and callgrind, some 50 times slower, would "
                        "take minutes over the one it counts: past the pass's time limit")
# The large site's figures, each at 1,000 and 10,000 cameras (measured in the CI tree under load 20 to 60:
# the lists 16 and 29 ms, the filter 2.2 and 6.8 ms a keystroke, the setup mode's device list 32 and 72 ms,
# the login 1.15 to 1.5 and 3.8 to 5.9 times 10 cameras' 46 to 53 ms). The login grows with the cameras: at
# 10,000 the merged device list's deep copies of every camera, made on the UI thread, are a third of it, the
# setup mode's records of every camera published and natural-sorted into their proxy (each comparison two
# display texts read through the model) a fifth, also for an operator who never opens the setup mode, the
# cameras' names collected a tenth. Reaching 1.2 takes the merge off the UI thread (or shared rather than
# copied settings) and the records' sort keys read once.
SITE_SCALE_GOALS = [
    ("list_open_ms", "<=", 100, "the live menu's camera list of {} cameras opened (UI thread ms)"),
    ("list_filter_ms", "<=", 50, "a camera's name typed into that list's search box, per keystroke, {} cameras"),
    ("setup_list_ms", "<=", 100, "the setup mode's Devices tab with its device list of {} cameras (UI thread ms)"),
    ("login_ratio", "<=", 1.2, "the login's UI thread CPU with {} cameras against 10 cameras'"),
]
# The same actions against 10 cameras' (SITE_SCALE_GOALS' figures with 10 cameras): a large site costs the operator
# what a small one does. Measured in one run each (load 14 to 26 on 15 cores): with 10 cameras the list opened in
# 15.7-17.7 ms of the UI thread, a keystroke filtered it in 0.93-1.01 ms and the login took 120 ms of the whole
# client's CPU; with 10,000 cameras 67-77 ms (3.9-4.9x) and 380-420 ms (3.2-3.5x); with 20,000 120-123 ms (6.9-7.6x)
# and 660-690 ms (5.5-5.8x). In the UI thread's profile at 10,000 every keystroke and every opening tests each of
# the proxy's rows again (its name read through the record model, a QVariant and a QString each), and the logout at
# the end frees every camera's settings; over the client's whole run its packet parser thread took 37 % of the
# client's CPU samples, the UI thread 51 %. A keystroke took 7.2 ms (7.5x) at 10,000 while each row ran the typed
# text as a regular expression, made the expression anew and cast the record's member to each kind in turn; 6.8 ms
# at 10,000 and 11.2 ms (12x) at 20,000 with the plain text found as text; 4.4 ms (4.5x) and 6.7 ms (7.0x) with the
# expression also made once a filtering and the member's kind told by its type.
# Measured again in the CI tree (-O1 libraries), one run each of BM_LargeSite on 15 shared cores:
#   before (load 4-11): 10,000 cameras: keystroke 3.84x (3.72 ms), list 3.84x (66.6 ms), login CPU 14.1x
#   (1,830 ms; 11.5x in a second run); 20,000: 8.2x, 8.0x, 7.4x. In the UI thread's profile of the login at
#   10,000, TDeviceSettingsList::findById took 42 % and the id member read inside it 39 %: each device's privacy
#   mask reply (one per camera, ApplyPrivacyMaskSettings) walked the whole device list. A keystroke: the record
#   model's data 22 %, memberValue 7.5 %, QVariant::toString 4.4 %, the text search 4.4 %. The list's opening:
#   malloc 7 %, memberValue 6.4 %, data 4.8 %, toStdString 3.2 %, the records made 3.2 %, naturalLess 2.4 %.
#   after, with the ids indexed, each row's texts read once by the proxy (sort texts as UTF-8), a growing search
#   testing only the rows it still shows and ASCII texts compared lower-cased (load 18-32): 10,000: keystroke
#   3.27x (3.03 ms), list 3.49x (60.0 ms), login CPU 4.08x (530 ms); 20,000: 4.72x (4.38 ms), 5.13x (88.2 ms),
#   4.08x (530 ms); a second run (load 21-33): 2.83x (3.04 ms), 2.98x (55.1 ms), 3.77x (490 ms) and 4.11x,
#   4.60x, 5.08x; one before the ASCII comparison (load 12-15): 3.71x, 3.32x, 4.62x and 5.03x, 5.21x, 5.08x.
#   Profiled after (before the ASCII comparison): the login's findById 0.7 % of the UI thread, whose top is
#   now its socket writes (13 %); of the whole client's CPU over the login the packet parser thread takes
#   53 %, the UI thread 24 %, the command thread 15 %
#   (a privacy mask request sent and its reply parsed per camera). A keystroke: the text search 9.3 %, the kept
#   texts 6.6 %, Qt's painting 31 % and Qt's own proxy pass (no symbols) about 40 %; the twelve keys that keep
#   every row cost 2.5 ms each at 10,000 (0.9 ms at 10), the one that hides 8,900 rows 27 ms. The list's
#   opening: naturalLess 7.6 %, the device list's read lock 4.9 %, malloc 4.9 %, the records made 3.8 %, data
#   1.6 %. The proxy alone (views_bench BM_ClientProxyKeystroke/10000) takes 1.12 ms a keystroke against Qt's
#   proxy's 3.82 ms. The goals are not reached: what is left grows with the rows in Qt's proxy and list and
#   in making the setup records at the first opening, and in the per-camera requests of the login.
# Measured again (CI tree, one run each of BM_LargeSite on 15 shared cores, in a network namespace of its own):
#   before (load 14-39): 10,000 cameras: list 3.64x / 3.38x (48.5 / 47.2 ms), keystroke 2.08x / 2.38x, login CPU
#   3.77x / 4.15x (490 / 540 ms); 20,000: 5.80x / 5.42x, 3.43x / 3.26x, 5.15x / 5.00x. Profile of the list's
#   opening at 10,000 (UI thread, perf at 15 kHz): the camera records made at the first opening 37 %
#   (make_shared of the records, getDisplayName, the allocator's page faults), the first sort 17 %
#   (naturalLess 4.7 %), painting 22 %.
#   after, with the records made and sorted by name on a thread of their own as the device lists arrive and the
#   proxy comparing row numbers over rows that already ascend by the sorted column (five runs, load 21-51):
#   10,000: list 1.11-1.60x (15.9-20.1 ms), keystroke 2.05-2.23x, login CPU 4.33-5.00x (520-600 ms); 20,000:
#   list 1.26-2.28x (19.0-29.9 ms), keystroke 2.51-3.25x, login CPU 4.33-6.42x (520-770 ms, the records now
#   made at the login, on their thread); the login's UI thread 120-138 ms at 10,000 (112-121 before: the
#   cameras' fields read for that thread).
#   The opening's own code is now 3 % of its samples, the sort (row numbers) 2 %; painting leads.
#   A keystroke: Qt's filter pass over every row, which tests each row's kept lower-cased text (about 1 ms at
#   10,000), then painting. The login's whole CPU: the packet parser thread 56-59 % (ProcessDeviceList 42 %:
#   TDeviceSettings made and read from each camera's text), of which the allocator growing the thread's heap
#   (grow_heap, one mprotect a request) 12-17 % of the whole (M_TOP_PAD does not reach a thread's heap: tried,
#   no change); the UI thread 21-24 %, the command thread 9-18 %. The keystroke and login goals are not reached,
#   the list's at 20,000 only in some runs.
# Measured again (CI tree, one run each of BM_LargeSite with 10, 10,000 and 20,000 cameras, 13 shared cores):
#   before (load 24-29, two runs): 10,000: list 1.30x / 1.36x, keystroke 2.18x / 2.29x (2.11 / 1.90 ms), login
#   CPU 5.00x / 4.62x (600 ms); 20,000: 1.35x / 1.83x, 2.87x / 3.71x (2.78 / 3.08 ms), 6.17x / 5.00x.
#   Profile of the login at 10,000 (the whole client, perf): the packet parser thread 50 %, the UI thread 27 %,
#   the command thread 16 %. ProcessDeviceList 38 % of all: fromIniText 12.7 %, the records made 9.7 %, each
#   record's copy for the merged list 11.7 %; the allocator growing the parser thread's heap (sysmalloc) 25 %
#   of all, its mprotect 11 %. The per-camera privacy-mask replies: read by the command thread (12 %), parsed
#   on the parser thread (7.3 %) and applied on the UI thread (21 % of that thread: the XML parsed and written
#   out again per camera). Growing that heap in 64 KB steps before the records (one mprotect a step): 590-680
#   ms at 10,000 against 580-780, no change beyond the noise; not kept. A keystroke at 20,000 (UI thread, perf
#   at 20 kHz): the proxy's row test 42 %, of which folding the names 19 % (each read through data(), a
#   QVariant and a QString, 10.6 %), the expression's check a row 6.6 %; painting 22 %.
#   after, with the names folded from the records' own bytes into one buffer a column and natural order
#   starting where two texts differ (load 13-20, four runs): 10,000: list 1.20-1.56x, keystroke 1.71-2.79x
#   (1.76-2.56 ms), login CPU 4.46-5.58x; 20,000: list 1.49-1.99x, keystroke 2.62-3.17x (2.69-3.02 ms), login
#   CPU 4.46-6.50x: within the runs' spread of before. A keystroke's row test is 38 % (folding 13.4 %, the
#   expression's check 7.6 %, the text search 2.5 %), painting 22 %; the check a row is Qt's copy of the
#   expression (QSortFilterProxyModel gives no signal of its change in Qt 5). The goals are not reached.
SITE_SCALE_RATIO_GOALS = [
    ("list_open_ratio", "<=", 1.5,
     "the live menu's camera list opened with {} cameras against 10 cameras' (UI thread)"),
    ("list_filter_ratio", "<=", 2.0,
     "a keystroke in that list's search box with {} cameras against 10 cameras' (UI thread)"),
    ("login_cpu_ratio", "<=", 1.2, "the login's CPU of the whole client with {} cameras against 10 cameras'"),
]

GOALS = [
    # foundation
    Pair("date_time_format_bench", "BM_TDateTimeFormat", "BM_GmtimeSnprintf", 1.5),
    Pair("log_line_bench", "BM_LoggedLineEndToEnd", "BM_FprintfWithTimeStamp", 2.0),
    Pair("memory_stream_bench", "BM_StreamWriteInt32/*", "BM_VectorWriteInt32/*", 1.5),
    Pair("memory_stream_bench", "BM_StreamWritePayload", "BM_VectorWritePayload", 1.5,
         uncounted=MEMCPY_REFERENCE),
    Pair("memory_stream_bench", "BM_StreamGrowth/*", "BM_VectorGrowth/*", 2.0,
         note="both double their buffer as they are appended to; the allocator's mmap threshold fixed for both"),
    Pair("memory_stream_bench", "BM_FindStartCodes", "BM_MemmemStartCodes", 1.5),
    # One thread and eight: the single thread's figure is the steady one. Eight threads mean what they say
    # only on eight cores of their own: the pairs run with nothing of the report beside them, and where the
    # machine's other work still kept their threads waiting for a core they are not judged. With one lock and
    # one link count for all threads the pools measured 12 to 30 times new/delete's CPU time (load 12 to 14,
    # threads waiting a quarter of their time); with a shard of the free list for each thread, 0.4 and 1.0,
    # idle and at that load alike.
    Pair("pool_bench", "BM_PoolStream<StreamPool>/threads:1", "BM_NewDeleteStream/threads:1", 1.0),
    Pair("pool_bench", "BM_PoolStream<StreamPool>/threads:8", "BM_NewDeleteStream/threads:8", 1.0,
         unsteady=POOL_CONTENTION, cores=8, busy=POOL_THREADS_WAITED),
    Pair("pool_bench", "BM_PoolStream<FunctionStreamPool>/threads:1", "BM_NewDeleteStream/threads:1", 1.0),
    Pair("pool_bench", "BM_PoolStream<FunctionStreamPool>/threads:8", "BM_NewDeleteStream/threads:8", 1.0,
         unsteady=POOL_CONTENTION, cores=8, busy=POOL_THREADS_WAITED),
    Pair("pool_bench", "BM_PoolStream<UnlockedStreamPool>/threads:1", "BM_NewDeleteStream/threads:1", 1.0),
    Pair("pool_bench", "BM_PoolSmallRecord/threads:1", "BM_NewDeleteSmallRecord/threads:1", 2.0),
    Pair("pool_bench", "BM_PoolSmallRecord/threads:8", "BM_NewDeleteSmallRecord/threads:8", 2.0,
         unsteady=POOL_CONTENTION, cores=8, busy=POOL_THREADS_WAITED),
    Pair("string_list_bench", "BM_StringListSetText", "BM_BaselineSplitLines", 1.5),
    Pair("string_list_bench", "BM_StringListSplitDelimited", "BM_BaselineSplitDelimited", 1.5),
    Pair("string_list_bench", "BM_StringListGetText", "BM_BaselineReservedAppendLines", 1.5),
    Pair("string_list_bench", "BM_StringListJoin", "BM_BaselineReservedJoin", 1.5),
    Pair("text_conversions_bench", "IntToText_kova", "IntToText_toChars", 2.0),
    Pair("text_conversions_bench", "TextToInt_kova", "TextToInt_fromChars", 2.0),
    Pair("text_conversions_bench", "DoubleToText_kova", "DoubleToText_snprintf", 1.5),
    Pair("text_conversions_bench", "DoubleToText_kovaFormat", "DoubleToText_snprintf", 1.5),
    Pair("text_conversions_bench", "DoubleToText_toChars", "DoubleToText_snprintf", 1.0,
         note="the faster library form, against the usual one"),
    Pair("text_conversions_bench", "TextToDouble_kova", "TextToDouble_fromChars", 2.0),
    Pair("text_conversions_bench", "LowerCase_kova", "LowerCase_asciiTable", 2.0),
    Pair("text_conversions_bench", "Split_kova", "Split_findLoop", 2.0),
    Pair("text_conversions_bench", "Split_kovaViews", "Split_findLoop", 1.5),
    Pair("text_conversions_bench", "Join_kova", "Join_reservedAppend", 2.0),
    Counter("timer_bench", "BM_RyxTimerLateness/50/100", "mean_late_us", "<=", 2000,
            note="lateness is a latency: wall, load-sensitive"),
    Counter("timer_bench", "BM_BareSteadyTimerLateness/50/100", "mean_late_us", "<=", 2000,
            note="the floor, for comparison"),
    # http
    Pair("curl_client_bench", "BM_CurlClient/*", "BM_CurlMultiLoop/*", 1.5,
         note="a round of 1,000 GETs an iteration, the client's worker thread counted; lighttpd is a process of "
              "its own, not counted", cpu_follows_load=REPLY_WAITS),
    Pair("password_login_bench", "BM_DefaultAuthenticator", "BM_BareLibcurlPost", 1.25,
         note="the TLS peer runs as a process of its own: only the client's CPU is counted"),
    Pair("websocket_echo_bench", "BM_WebsocketClientEcho/deflate:*", "BM_PlainBeastEcho/deflate:*", 1.5,
         unsteady=WAKE_UPS),
    # macros
    Pair("plugin_calendar_bench", "CalendarMonthView", "DecodeDatePerDayAndEvent", 1.0),
    Pair("plugin_calendar_bench", "CalendarMonthViewNoMatch", "DecodeDatePerDayAndEvent", 1.0),
    Pair("plugin_calendar_bench", "CalendarLongEventsDirect/*", "CalendarLongEventsWalk/*", 1.0),
    # plugins: the week's 200 occurrences found by slot texts against integer slot indexes, same painting.
    Pair("plugin_week_view_bench", "BM_WeekViewUpdate200", "BM_WeekSlotIndexDraw200", 2.0),
    # plugins: a 3 MB settings reply parsed, wrapped and read into records against pugixml's parse and a walk.
    Pair("plugin_settings_reply_bench", "BM_SettingsReplyDecode3MB", "BM_SettingsReplyPugixmlWalk3MB", 8.0),
    Pair("signal_gui_list_bench", "SignalGuiListInsertAndTrim", "SortedVectorUpperBoundReference", 1.5),
    # vexor_macros_runtime: 100,000 queued actions (70 % on the layout controller, 30 % forwarded to a server
    # of one camera) against the lower-casing, std::map lookup and call of each; a -1 action fanned out over
    # 2,000 cameras against writing the same packets with TAction::writeTo. Set with the report.
    Pair("macro_handler_bench", "MacroHandlerQueue", "MacroHandlerQueueReference", 2.0),
    Pair("macro_handler_bench", "MacroFanOut2000", "MacroFanOut2000Reference", 1.5),
    # vexor_macros: a server's 1,000 macros into models with both texts names each row's server and device
    # (twice the reference's 12,000 lookups, plus the texts), measured 1.97 (load 9, -O1 library); the
    # 50-action macro ini text builds its ini object and encrypts it, measured 1.87 of the encryption alone.
    # Set with the report.
    Pair("macro_conversion_bench", "MacroListToModelsWithTexts", "ServerAndDeviceLookupsReference", 2.5),
    Pair("macro_conversion_bench", "MacroIniOfFiftyActions", "SiteEncryptionOfSameLengthReference", 2.5),
    # vexor_macros: the action row filled for "SelectDevice" over 10,000 cameras (the configurator's list,
    # the natural order, the popup fitted to the widest name) measured 1.09 of a bare QComboBox given the same
    # names and sorted (load 16, -O1 library).
    Pair("macro_row_fill_bench", "MacroActionRowSelectDevice", "SelectDeviceBareComboReference", 2.0),
    # vexor_macros: 20 signal rows of a server macro loaded over 10 servers x 200 cameras and 10 I/O modules
    # each (each row copies both merged lists, rebuilding the I/O one, reads the adapters once and fills its
    # form's 2,000-camera list) measured 4.5 of one merged-list copy per row (load 10, -O1 library); per
    # load 20 I/O list rebuilds and 20 adapter reads.
    Pair("macro_signals_load_bench", "MacroSignalsListLoad", "MergedDeviceCopyPerRowReference", 6.0),
    # vexor_macros: the server macro page rebuilding its server's objects from 500 rows of 10 signals and
    # 10 actions against a plain copy of the same rows; the "Macro Rules" dialog loaded with 20 signal and 20
    # action rows over 10 servers x 200 cameras against 40 bare combo boxes made and filled with the 2,000
    # names. The rebuild (each row made into the server's macro object under the write lock, the old objects
    # freed) measured 2.35 of the copy; the dialog measured 14.0 of the combo boxes: each row also fits its
    # popup to the widest of its 2,000 names (text shaping, about a quarter of the load), builds its form and
    # copies the merged device lists, and the rows' widgets are torn down again (CI options, load 4 of 15).
    Pair("macro_rebuild_bench", "ServerMacrosRebuild500", "MacroRowsPlainCopyReference", 3.5,
         unsteady=MACRO_COPY),
    Pair("macro_pages_bench", "MacroDetailEdit20And20", "FortyFilledCombosReference", 20.0),
    # search: a tab's 100,000 results in every arrival order, from one thread and four. Against the multiset
    # measured 0.84-1.66 (load 15); against pushing back and sorting once at the end, which keeps no order
    # meanwhile, 2.4-2.7 from one thread and 1.7-4.5 from four, whose insertions queue on the results'
    # reader/writer lock (boost::shared_mutex: a mutex and condition variables) where the reference takes a
    # plain mutex.
    Pair("search_results_bench", "SearchResultsEventsTab/order:0/threads:1",
         "SearchResultsMultisetReference/order:0/threads:1", 2.0, unsteady=RESULTS_TREE),
    Pair("search_results_bench", "SearchResultsEventsTab/order:0/threads:4",
         "SearchResultsMultisetReference/order:0/threads:4", 2.0, unsteady=RESULTS_LOCK),
    Pair("search_results_bench", "SearchResultsEventsTab/order:1/threads:1",
         "SearchResultsMultisetReference/order:1/threads:1", 2.0, unsteady=RESULTS_TREE),
    Pair("search_results_bench", "SearchResultsEventsTab/order:1/threads:4",
         "SearchResultsMultisetReference/order:1/threads:4", 2.0, unsteady=RESULTS_LOCK),
    Pair("search_results_bench", "SearchResultsEventsTab/order:2/threads:1",
         "SearchResultsMultisetReference/order:2/threads:1", 2.0, unsteady=RESULTS_TREE),
    Pair("search_results_bench", "SearchResultsEventsTab/order:2/threads:4",
         "SearchResultsMultisetReference/order:2/threads:4", 2.0, unsteady=RESULTS_LOCK),
    Pair("search_results_bench", "SearchResultsEventsTab/order:0/threads:1",
         "SearchResultsSortOnceReference/order:0/threads:1", 3.5, unsteady=RESULTS_ORDER),
    Pair("search_results_bench", "SearchResultsEventsTab/order:0/threads:4",
         "SearchResultsSortOnceReference/order:0/threads:4", 6.0, unsteady=RESULTS_LOCK),
    Pair("search_results_bench", "SearchResultsEventsTab/order:1/threads:1",
         "SearchResultsSortOnceReference/order:1/threads:1", 3.5, unsteady=RESULTS_ORDER),
    Pair("search_results_bench", "SearchResultsEventsTab/order:1/threads:4",
         "SearchResultsSortOnceReference/order:1/threads:4", 6.0, unsteady=RESULTS_LOCK),
    Pair("search_results_bench", "SearchResultsEventsTab/order:2/threads:1",
         "SearchResultsSortOnceReference/order:2/threads:1", 3.5, unsteady=RESULTS_ORDER),
    Pair("search_results_bench", "SearchResultsEventsTab/order:2/threads:4",
         "SearchResultsSortOnceReference/order:2/threads:4", 6.0, unsteady=RESULTS_LOCK),
    # search: a 10,000-event search from Search to the filled table, two sessions delivering at once, against
    # the same sessions filling a vector shown by the same table model: 1.79-1.83 in CPU time (test build,
    # libraries at -O1, load 12 on 15 cores).
    Pair("search_layout_bench", "SearchLayoutTenThousandEvents", "SearchLayoutBareSessionsReference", 2.5,
         unsteady=SESSIONS_AT_ONCE),
    # search: a person export of 100,000 x 17 fields (lines built, quoted where needed, saved atomically with
    # its sync) measured 10.6 of one fwrite of the same prepared bytes; the match layout's refill of 1000
    # matches over 10,000 persons and 500 devices 2.9 of a QTableWidget filled with the prepared texts (load 9,
    # -O1 library, -O0 benchmark).
    # The reference is one fwrite of bytes prepared beforehand: its work is the kernel's file write, which
    # user-space instructions do not see (counted, the ratio came out at 213,000).
    Pair("person_csv_bench", "PersonCsvExport100k", "PersonCsvFwriteReference", 15.0, uncounted=KERNEL_COPIES),
    Pair("person_csv_bench", "PersonMatchShow1000", "PersonMatchTableReference", 4.0),
    Pair("macro_thread_bench", "MacroThreadThroughput", "MacroThreadDequeReference", 1.5,
         note="the same macros behind a bare mutex and deque: the macro thread's own cost",
         uncounted=SECONDS_AN_ITERATION),
    # marshalling
    Pair("marshalling_bench", "BM_RecordsSerialize", "BM_NlohmannDump", 3.0),
    # Records to a JSON value builds (and frees) a tree the dump of a ready value does not: against the
    # same value built by hand from the same records (measured 7 against the dump alone, mostly the
    # allocator's; 1.4 and 1.5 against the value built by hand, load 45 on 15 cores).
    Pair("marshalling_bench", "BM_RecordsToValueDumped", "BM_NlohmannBuildByHandDumped", 3.0),
    Pair("marshalling_bench", "BM_RecordsToValue", "BM_NlohmannBuildByHand", 3.0),
    Pair("marshalling_bench", "BM_RecordsParse", "BM_NlohmannParse", 1.5),
    Pair("marshalling_bench", "BM_DataDictReadCollection", "BM_NlohmannReadCollectionByHand", 1.3,
         note="the same 10,000 records built through member maps and by hand from the library's parse; "
              "measured 1.14-1.21 at load 17 and 1.08-1.19 at load 20; against the parse alone, which builds no "
              "records, it was 1.33-1.43 in CPU "
              "(idle and at load 20), 1.09-2.63 in wall time at load 20"),
    Pair("marshalling_bench", "BM_NlohmannReadCollectionByHand", "BM_NlohmannParseCollection", 1.5,
         note="the records built by hand on top of the library's parse: the floor"),
    # Its CPU ratio measured 1.08 to 2.45 over runs on quiet and loaded machines, its instructions 1.42.
    Pair("marshalling_bench", "BM_DataDictWriteEach", "BM_NlohmannWriteEach", 1.5, cpu_follows_load=SCATTERED_HEAP),
    # media
    Pair("rtp_parser_bench", "BM_RtpParserH264", "BM_RtpMemcpy", 2.5,
         note="the reference copies the packets into a frame's buffer, as the parser gathers a frame",
         uncounted=MEMCPY_REFERENCE),
    Pair("rtp_parser_bench", "BM_RtpParserH264Reordered", "BM_RtpMemcpy", 12.0,
         note="every block of 100 packets shuffled: the reorder queue's work"),
    Pair("video_decode_bench", "BM_VexorDecodeToBgr24", "BM_FfmpegDecodeToBgr24", 1.10, on="manual",
         note="reference is ffmpeg's process (its start-up charged to 250 frames); CPU seconds of each side"),
    Pair("dewarp_bench", "BM_DewarpCachedMaps", "BM_CvRemapNearest", 1.5,
         unsteady=DEWARP_FILL),
    Pair("frame_correction_bench", "BM_FrameCorrectionLens", "BM_CvRemapLens", 1.5),
    Pair("frame_correction_bench", "BM_FrameCorrectionPerspective", "BM_CvWarpPerspective", 1.5),
    Pair("frame_correction_bench", "BM_FrameCorrectionBoth", "BM_CvRemapLensThenWarp", 1.5),
    Pair("dewarp_bench", "BM_DewarpMapRebuildVector", "BM_DewarpMapRebuildScalar", 1.0,
         unsteady=DEWARP_FILL),
    Pair("osm_renderer_bench", "OsmRendererFourBoxes1080", "OsmBoxesDrawnWithKnownTexts1080", 1.5,
         note="four message boxes from the frame's text / the same boxes with their texts known"),
    Counter("display_render_bench", "DisplayRenderAgainstSwsScale", "ratio", "<=", 2.0, on="cpu",
            note="render with everything on / sws_scale, thread CPU, measured inside the benchmark", sides=True),
    # media_engine
    # The live pictures' scaling and decoding against FFmpeg's on the same pictures: libswscale set up as the
    # scale filter of `ffmpeg -vf scale=W:H:flags=bilinear -pix_fmt bgra` sets it up, libavcodec opened as
    # `ffmpeg -threads 1` opens it. Counted under callgrind, each side's instructions per picture agree within
    # 0.1 % (the scaling) and 1.2 % (the decoding, the client's the fewer).
    Pair("live_scale_bench", "LiveScaleClient/*", "LiveScaleFfmpeg/*", 1.05,
         note="the display step's scaling into the panel's RGB32 picture / the scale filter's libswscale"),
    Pair("live_scale_bench", "LiveDecodeClient", "LiveDecodeFfmpeg", 1.05,
         note="the client's H.264 decoder set / libavcodec on one thread, the same access units"),
    Pair("live_chain_bench", "LiveChainCpu", "LiveChainReferenceCpu", 1.05),
    Counter("live_chain_bench", "LiveChainLatency", "latency_ms_median", "<=", 10),
    Counter("live_chain_bench", "LiveChainLatency", "latency_ms_p99", "<=", 40),
    Counter("live_chain_bench", "LiveChainMemory", "mb_per_viewer", "<=", 25, on="count"),
    # The walls are real time: threads that wait for a core a quarter of their time measure the machine.
    # A wall of N tiles needs N / 6 cores of its own (the goal's 48 tiles on 8 cores): on fewer it is shown,
    # not judged (32 tiles on 4 cores is 8 a core, a third past what the goal asks of a core).
    Counter("live_chain_bench", "LiveChainTiles/8", "dropped", "==", 0, busy=0.25, cores=2),
    Counter("live_chain_bench", "LiveChainTiles/16", "dropped", "==", 0, busy=0.25, cores=3),
    Counter("live_chain_bench", "LiveChainTiles/24", "dropped", "==", 0, busy=0.25, cores=4),
    Counter("live_chain_bench", "LiveChainTiles/32", "dropped", "==", 0, busy=0.25, cores=6),
    Counter("live_chain_bench", "LiveChainTiles/40", "dropped", "==", 0, busy=0.25, cores=7),
    Counter("live_chain_bench", "LiveChainTiles/48", "dropped", "==", 0, busy=0.25,
            note="48 full-HD 25 fps tiles on 8 cores", cores=8),
    Counter("live_chain_bench", "LiveChainTiles/48", "latency_ms_median", "<=", 10, busy=0.25,
            note="packet in to bitmap at the output, every tile's frames of the measured seconds", cores=8),
    Counter("live_chain_bench", "LiveChainTiles/48", "latency_ms_p99", "<=", 40, busy=0.25, cores=8),
    Counter("live_chain_bench", "LiveChainTilesCold/32", "dropped_after_first_second", "==", 0, busy=0.25,
            note="first work of a fresh process", cores=6),
    # The fresh memory of a wall that keeps up: where the cores cannot carry the 32 tiles, frames queue and are
    # dropped, and the queues' memory counts over fewer frames.
    Counter("live_chain_bench", "LiveChainTilesCold/32", "page_faults_per_frame_after_first_second", "<=", 4,
            on="count", busy=0.25, cores=6, note="viewers readied where they are made: fresh memory after the first second (a warm "
                             "wall: about 1)"),
    Pair("overlay_draw_bench", "BM_OverlayMotionGridLevel8", "BM_ReferenceAddWeightedWholeFrame", 1.0,
         unsteady=FRAME_BANDWIDTH),
    Pair("overlay_draw_bench", "BM_OverlayBoxes25", "BM_ReferenceAddWeightedWholeFrame", 1.0,
         unsteady=FRAME_BANDWIDTH),
    Pair("overlay_draw_bench", "BM_OverlayGpsBand", "BM_ReferenceAddWeightedWholeFrame", 1.0,
         unsteady=FRAME_BANDWIDTH),
    Pair("overlay_draw_bench", "BM_OverlayAllThree", "BM_ReferenceAddWeightedWholeFrame", 1.0,
         unsteady=FRAME_BANDWIDTH),
    Pair("overlay_draw_bench", "BM_ReferenceMemsetFrame", "BM_ReferenceAddWeightedWholeFrame", 1.0,
         note="the bandwidth floor against the tint",
         unsteady=FRAME_BANDWIDTH),
    # A loaded picture is copied out of its message (the parser reuses the message's buffer): against the
    # same parse and copy, not the parse alone (measured 12 and 20 against it, mostly the 64 KiB copy).
    Pair("picture_loader_bench", "BM_LoadPictureMessage/*", "BM_ParseAndCopyPictureMessage", 1.5,
         uncounted=PICTURE_COPIES),
    # media_overlay
    Pair("privacy_mask_bench", "BM_PrivacyMaskHaze", "BM_CvBlurRegionsBox", 1.5),
    Pair("privacy_mask_bench", "BM_PrivacyMaskPixel", "BM_CvResizeDownAndUp", 1.5),
    Pair("privacy_mask_bench", "BM_CvBlurRegionsBox", "BM_CvBlurWholePicture", 1.0,
         note="blurring the regions' box against the whole picture"),
    # media_rtsp
    Counter("rtp_receiver_bench", "BM_RtpReceiverAgainstFfmpeg", "ratio", "<=", 1.5, on="cpu",
            note="ours / ffmpeg receiving the same stream for the same seconds, CPU of each process",
            unsteady=WAKE_UPS),
    # media_service
    # A rate in real time through a chain of hops, one picture at a time: each answer wakes the stand-in's
    # thread and the session's network thread, and the engine decodes every picture on its two threads beside
    # them (about twice the reference's CPU). On 4 quiet cores the threads of both sides wait for a core under
    # 1 % of their runnable time and the ratio is 1.1 to 1.4; at load 9 beside other work, 14 % and 1.07. Where
    # other work takes those cores, each hop waits for one, and which side that costs more depends on where
    # the load falls: measured 0.7 to 1.2 with the threads waiting 25 to 65 % of the time (busy loops on the
    # same cores, on the others, at nice 19 everywhere), and 1.63 in a report at load 25. The figure then
    # measures the load, not the chain.
    Pair("playback_road_bench", "BM_PlaybackSpeedSixThroughTheEngine", "BM_StandInBareAnswerRate", 1.5,
         on="wall", note="pictures come as fast as the stand-in answers: a rate in real time", cores=4,
         busy=0.25),
    # media_storage
    Pair("storage_bench", "BM_StorageSave", "BM_ReferenceSequentialWrite", 1.5,
         uncounted=KERNEL_COPIES),
    # Reading by time is two copies of the recording's 25 MB: the kernel's from the page cache into the reader's
    # 1 MiB window (62 % of its CPU) and the window's into the frame (26 %); the reference's read() is the first
    # alone (99 % of its CPU is system time, which callgrind does not see).
    Pair("storage_bench", "BM_StorageReadByTime", "BM_ReferenceSequentialRead", 2.0,
         uncounted=KERNEL_COPIES,
         unsteady="both sides are memory copies and little else: the reference's one copy reads the page cache "
                  "from the shared cache or memory, ours adds a copy out of the core's own cache, and the two grow "
                  "with different kinds of load: 1.55 to 1.78 quiet, 1.22 to 1.24 beside 30 spinning processes, "
                  "1.28 to 2.13 beside 4 memory-streaming ones, 1.69 to 1.99 beside a test run"),
    Pair("storage_bench", "BM_StorageNearestLookUp/*", "BM_ReferenceLowerBound/*", 20.0,
         note="the index is read from disk in pages, the reference has the times in memory"),
    # model
    Pair("device_list_bench", "BM_ApplyDeviceList", "BM_PlainApply", 1.5),
    Pair("device_list_bench", "BM_ReadDeviceTexts", "BM_PlainParseIntoMap", 1.5),
    Pair("device_list_bench", "BM_CompareAndCopyUnderLock", "BM_PlainCompareAndCopyUnderLock", 1.5),
    Pair("options_bench", "BM_OptionsGetInt", "BM_MapFindInt", 1.5),
    Pair("options_bench", "BM_OptionsGetString", "BM_MapFindStringCopy", 1.5),
    Pair("person_list_bench", "PersonListLoadFromList", "SplitLinesIntoStringVectors", 2.0),
    Pair("privacy_mask_frame_bench", "BM_CreateBlurProcessData8x20", "BM_ReferenceDecodeOne1080pH264Frame", 0.05,
         note="budget: 5 % of decoding the frame"),
    Pair("vca_rule_sets_bench", "BM_VcaRuleSetListWriteAndRead", "BM_PugixmlLoadAndSaveSameTexts", 2.5,
         note="the models built and read, numbers formatted, on top of pugixml's parse and save; "
              "measured 1.71-2.00 at load 22-24"),
    Pair("settings_encryption_bench", "BM_EncryptSettingsTree", "BM_EncryptSameBytesInMemory", 4.0,
         note="reading, atomic replacement with fsync and the walk on top of the encryption",
         unsteady=DISK_SYNC, uncounted=SECONDS_AN_ITERATION),
    # monitors
    Pair("monitor_link_bench", "BM_ApiMonitorInfoRoundTrip/threads:*", "BM_BareTlsUiAnswerRoundTrip/threads:*", 8.0,
         note="against a thread per peer handing each request to the same UI thread, where the same monitor "
              "writes the answer; measured 3.7-6.6 (1 peer), 3.7-4.0 (8), 3.5-4.4 (32) at load 30; the rest is the "
              "listener pool's wake-ups: 16 context switches per round trip against the reference's 7",
         unsteady=WAKE_UPS),
    Pair("monitor_link_bench", "BM_BareTlsUiAnswerRoundTrip/threads:*", "BM_BareTlsAnswerRoundTrip/threads:*", 8.0,
         note="the hand-over to the UI thread and back and the built answer on top of the TLS round trip",
         unsteady=WAKE_UPS),
    Pair("layout_state_bench", "BM_LayoutStateOf16Panels", "BM_GcmOfTheSameBytes", 2.5,
         note="set with the report: the layout state of 16 live panels (refresh, ini, site encipherment, five "
              "fields) against AES-256-GCM of the same ini bytes through EVP behind the form's PBKDF2, the "
              "same fields; measured 1.17 (interleaved) to 1.58 at load 19 to 20 in the test build, 1.36 in Release"),
    Pair("monitor_drop_down_bench", "BM_MonitorDropDownRebuild", "BM_PlainListWidgetRebuild", 5.0,
         note="set with the report: 200 rows of the drop-down's own widgets (event-reporting labels with their "
              "click timers, styled frames) against plain labels; measured 3.0-4.0 at load 24-36 in the test build"),
    Pair("monitor_drop_down_bench", "BM_MonitorDropDownRefresh", "BM_PlainListWidgetRefresh", 2.5,
         note="set with the report: the shown rule, the look and the elided texts of 200 rows; measured 1.6-2.0"),
    # Counted under callgrind, the bare requests are 22,000 instructions each: their cost is the socket calls and
    # wake-ups, which the kernel does, so on instructions the candidate's JSON parse alone would be set against
    # almost nothing (10.7 and 3.9 times).
    Pair("decoder_sync_bench", "BM_DecoderSyncLayoutModel", "BM_BareHttpSameRequests", 2.0,
         note="set with the report: on top of the same ten requests, the replies the layout reads (the monitors' "
              "and monitor 0's viewports) parsed with Jansson into the model; measured 1.49 at load 10 in the test "
              "build; the bare loop's CPU is its wake-ups, cheaper on a busy machine (715 us at load 4, 110 us at "
              "load 27), so the ratio rises with load (1.42, 3.0); in Release 1.75 (load 5) and 2.01 to 2.18 (load "
              "7) while all ten replies were parsed at every read, 1.38 (load 14) since the other monitors' "
              "viewports are parsed only when asked for",
         uncounted=KERNEL_COPIES),
    Pair("decoder_sync_bench", "BM_DecoderSyncAgainstStandIn/0", "BM_BareHttpAgainstStandIn/0", 2.0,
         note="against the decoder stand-in answering at once; measured 1.69 at load 16-22 in the test build",
         uncounted=KERNEL_COPIES),
    Pair("decoder_sync_bench", "BM_DecoderSyncAgainstStandIn/200", "BM_BareHttpAgainstStandIn/200", 1.5,
         note="the stand-in 200 ms late: the blocking wait costs no CPU; measured 1.01 at load 20 in the test build",
         uncounted=KERNEL_COPIES),
    Pair("remote_relay_bench", "BM_RelayedPanelMoves", "BM_BareMonitorSendOfTheSameActions", 1.5,
         note="every fourth move sent as the monitor's action over TLS; measured 1.09 (CV 12-21 %) at load 19-23 "
              "in the test build",
         unsteady=WAKE_UPS),
    # config_controllers: 2,000 polygons added to one map, each given a unique name, and 10,000 device records
    # replacing a controller's, against the same records appended to the same model with names counted in a
    # QHash. Measured 13.1 and 0.13 in Release (load 4) while every add walked the map's items for a free
    # name; with the names indexed by map, 1.47 and 0.13 (load 14).
    Pair("config_controllers_bench", "BM_MapItems_Controller", "BM_MapItems_Reference", 3.0),
    Pair("config_controllers_bench", "BM_Devices_Controller", "BM_Devices_Reference", 1.5),
    # network
    Pair("http_server_bench", "BM_VexorHttpServer/*", "BM_BeastReferenceServer/*", 1.25,
         unsteady=WAKE_UPS),
    # CPU 0.74 to 1.78 for 256 bytes over runs at loads 12 to 34 while the network thread wrote one packet a
    # run step, with a receive call between every two; 0.09 to 0.19 (load 16 to 22) since the small packets
    # queued behind the front one leave with it in one write. 64 KiB packets go one a write either way: 0.9
    # to 1.3.
    Pair("nvconnection_bench", "NVConnectionEcho/256/*", "PlainAsioEcho/256", 1.25,
         unsteady=WAKE_UPS,
         uncounted=KERNEL_COPIES),
    Pair("nvconnection_bench", "NVConnectionEcho/65536/*", "PlainAsioEcho/65536", 1.25,
         unsteady=WAKE_UPS,
         uncounted=KERNEL_COPIES),
    Pair("nvpacket_bench", "BM_ReassembleTraffic", "BM_MemcpyTraffic", 4.0, uncounted=MEMCPY_REFERENCE),
    # Its CPU ratio measured 1.77 to 3.11 over runs at loads 3 to 84, its instructions 1.10 to 1.90.
    Pair("nvpacket_bench", "BM_ReassembleTrafficOnParserThread", "BM_ReassembleTraffic", 2.0,
         note="the hand-over to the parser thread",
         unsteady=WAKE_UPS, cpu_follows_load=PARSER_WAKE_UPS),
    Counter("nvpacket_bench", "BM_ParseTenFieldCommand", "allocs/packet", "<=", 1, on="count"),
    Counter("nvpacket_bench", "BM_ParsePicture200K", "allocs/packet", "<=", 1, on="count"),
    Counter("nvpacket_bench", "BM_BuildPooledTenFieldCommand", "allocs/packet", "<=", 0, on="count"),
    Pair("server_session_bench", "BM_SessionWrite/*", "BM_AsioPostedCopies/*", 1.25,
         unsteady=WAKE_UPS),
    # At 64 KiB it measured 1.06 to 3.31 while the posted copies' pages came fresh from the kernel or from the
    # heap by what the process had run before (glibc's moving thresholds); 1.16 (load 9) since the benchmark
    # fixes them, 0.78 to 1.65 in runs of three repetitions. Each side's runs still fall in two groups (the
    # write loop 440 or 700 ms for 1 GiB, on one core 270) by where its threads' cores are, which the
    # machine's load decides.
    Pair("server_session_bench", "BM_AsioPostedCopies/*", "BM_AsioWriteLoop/*", 2.0,
         note="the usual hand-over against the floor",
         unsteady=WAKE_UPS,
         uncounted=KERNEL_COPIES),
    # Its loop counted the last clients' TLS handshakes (nine tenths of its instructions, 483 times the floor's)
    # until the set-up waited for every client to have read a first packet: 64 and 66 since. Its CPU ratio, 345
    # (load 12) before a write's completion continued the step that started it on that step's thread, and 293
    # to 618 after (load 20 to 22), is mostly the server's threads woken for each session's drain step and
    # put back to sleep, which follows the load. Since its loop ends only once every client has read every
    # packet (it had counted only the writes that kept up with it), 373 to 588 (load 9 to 23) with a drain
    # step posted per session, 180 to 242 (load 7 to 14) once one step of the pool starts every session's
    # write-out: what is left beside the records and their sends is mostly Asio waking an idle pool thread
    # for each of the 64 write completions queued behind the one it runs.
    Pair("server_session_bench", "BM_SendPacketToAll", "BM_MemcpyToAll", 200.0,
         note="64 TLS records (encryption, one write each) against 64 memcpy: the floor",
         unsteady=WAKE_UPS),
    # recorded_video
    Pair("export_compress_bench", "BM_ExportCompressTask", "BM_ArchiverAlone", 2.5, on="wall",
         note="the work is 7zz's, a child process: wall time (load-sensitive); the task also tests the archive"),
    Pair("export_store_bench", "BM_ExportStoreTask", "BM_ReferenceStorageSave", 1.25),
    # repositories
    Pair("repository_load_bench", "RepositoryReload", "CurlAndJsonParse", 2.5,
         note="the price of typed records in a Qt model"),
    # server_link
    Pair("clip_download_bench", "BM_ClipClientChunkedDownload64MiB", "BM_BareClientSameChunks64MiB", 1.25),
    Pair("link_bench", "BM_SessionLoginAndDeviceList", "BM_BareClientLoginAndRoundTrip", 3.0,
         unsteady=WAKE_UPS),
    Pair("link_bench", "BM_FiftySessionsLoginAndDeviceLists", "BM_FiftyBareClientsLoginAndRoundTrip", 3.0,
         unsteady=WAKE_UPS, uncounted=SECONDS_AN_ITERATION),
    Counter("link_bench", "BM_FiftySessionsLoginAndDeviceLists", "real_time_ms", "<=", 3000,
            note="50 recording servers on loopback: login to the merged device list"),
    Pair("link_bench", "BM_PictureThroughStreamStepToFourSubscribers", "BM_Memcpy64KiB", 4.0),
    # Measured 1.93 to 1.96 (Release, load 10 to 14): each record and the copy the merge of all servers'
    # lists takes are made in the step, the copy visiting only the parameters the record made and sharing its
    # stream records; what is left is the heap (35 allocations a camera for both records, the ini and the
    # request) and the ini parse the reference does too. The same code read 2.05 at load 18 to 20 and 2.22 to
    # 2.25 at 16 to 37, its instructions 1.53 (callgrind): the CPU ratio follows the load.
    Pair("link_bench", "BM_DeviceListReplyInline", "BM_DeviceIniTextsReference", 2.0,
         note="1,000 records of the device catalogue's 213 typed parameters against the same reply's items read "
              "into plain records of the ten fields sent, each camera's privacy-mask request made on both sides",
         cpu_follows_load=SCATTERED_HEAP),
    # Measured 1.15 to 1.21 (Release, 2 cores, load 12 to 14): the packet thread and one thread per 250
    # records, up to the cores, claim the list's batches in turn (four a thread), the last to finish waking
    # the packet thread, which sleeps only for the batches still running elsewhere; the stream records all
    # records share count no holders, so threads making records at once do not write one count. On one core
    # the two differ by 1%. What is left shows only while two threads of the process make records at once
    # (two processes each making a list inline on its own core take no more than one): at times 1.03, at
    # times 1.25.
    Pair("link_bench", "BM_DeviceListReplyOnExecutor", "BM_DeviceListReplyInline", 1.25,
         note="the hand-over to the task executor",
         unsteady=WAKE_UPS),
    Pair("link_services_bench", "BM_RequestImage1080pFullSizeJpeg", "BM_DecodeAndEncode1080pReference", 1.25),
    Pair("link_services_bench", "BM_UserServerLoginToUserApplied", "BM_BareClientAuthorizeAndSameBytes", 1.5),
    # translator
    # The translator gives its callers UTF-8 texts: against Qt's translate of the same sources converted to
    # UTF-8 as they need (the benchmark's reference), not against the QString alone.
    Pair("translator_bench", "BM_TranslatorAllKeys", "BM_QtTranslateSourcesUtf8", 1.5),
    # Its CPU ratio measured 1.39 to 1.57 over runs on loaded machines, its instructions 1.28.
    Pair("translator_bench", "BM_QtTranslateSourcesUtf8", "BM_QtTranslateSources", 1.5,
         note="Qt's translate converted to UTF-8 against the QString alone", cpu_follows_load=SCATTERED_HEAP),
    Pair("translator_bench", "BM_TranslatorKeyLookup", "BM_TranslatorAllKeys", 1.0,
         note="the key look-up alone"),
    # views
    Counter("large_site_bench", "SearchValuePaints", "cpu_ratio", "<=", 2.0, on="cpu",
            note="20 paints against one translation, interleaved inside the benchmark", sides=True),
    Counter("large_site_bench", "DeviceListFill", "cpu_ratio", "<=", 3.0, on="cpu",
            note="the list model against a bare list model over a plain list with a hash set, interleaved inside the "
                 "benchmark", sides=True),
    Pair("sort_filter_bench", "BM_ClientProxyFilterAndSort/*", "BM_QtProxyFilterAndSort/*", 1.5),
    Pair("sort_filter_bench", "BM_ClientProxyFilterAndSortRegExp/*", "BM_QtProxyFilterAndSort/*", 2.0),
    Pair("sort_filter_bench", "BM_ClientProxyKeystroke/*", "BM_QtProxyKeystroke/*", 1.5),
    Pair("timeline_thumbnail_cache_bench", "ThumbnailCacheFind", "UnorderedMapReference", 1.5),
    # widgets
    Pair("column_data_bench", "BM_ColumnDataStandardModel", "BM_IndexDataStandardModel", 3.0,
         note="header texts read once per model and change of its columns"),
    Pair("column_data_bench", "BM_ColumnDataTableModel", "BM_IndexDataTableModel", 3.0,
         note="header texts read once per model and change of its columns"),
    Pair("ip_edit_bench", "BM_IpEditKeystrokes", "BM_BareLineEditKeystrokes", 2.0),
    # Thirteen shapes each blended at its own transparency over its own bounds (zones overlapped by the box
    # and the perspective), with labels and handle marks, against one fill and one whole-frame blend at a
    # single transparency: within twice its cost (measured 1.54 on the CI build's -O1 libraries, load 17).
    Pair("vca_drawing_bench", "BM_VcaDrawingFullRuleSet1080", "BM_VcaDrawingCvFillPolyAddWeighted1080", 2.0,
         note="the analytics drawing of a full rule set / cv::fillPoly and cv::addWeighted of its polygons",
         unsteady=FRAME_BANDWIDTH),
    Pair("video_widget_bench", "BM_VideoWidgetDrawAndPaint", "BM_BareDrawImagePaint", 1.10,
         unsteady=VIDEO_FRAMES),
    Pair("video_widget_bench", "BM_VideoWidgetHandOverAndPaint", "BM_BareDrawImageThreeFramesPaint", 1.10,
         unsteady=VIDEO_FRAMES),
    Pair("video_widget_bench", "BM_VideoWidgetPaintOnly", "BM_BareDrawImagePaint", 1.10,
         unsteady=VIDEO_FRAMES),
    Pair("video_widget_bench", "BM_BareDrawRgb32ImagePaint", "BM_BareDrawImagePaint", 1.0,
         note="Qt's RGB32 copy against its 24-bit conversion",
         unsteady=VIDEO_FRAMES),
    Pair("video_widget_bench", "BM_VideoOutputDrawCopy", "BM_FrameMemcpyTwoTargets", 1.5,
         note="a stream's copies go to two buffers in turn, never into the one published last"),
    Pair("video_widget_bench", "BM_VideoOutputSwapHandOver", "BM_FrameMemcpy", 0.1),
    # app
    Pair("hand_over_bench", "BM_HandOverPosterAndFilter", "BM_BarePostEventToCustomEvent", 1.5),
    Pair("hand_over_bench", "BM_PaintEvents/1", "BM_PaintEvents/0", 1.25, note="the filter on every event"),
    Pair("hand_over_bench", "BM_PaintEvents/2", "BM_PaintEvents/0", 1.25, note="the filter watching activity"),
    # Qt routes every event through an application filter, whatever the filter: the filter's own work is
    # judged against one that lets every event pass, beside the goals against no filter at all.
    Pair("hand_over_bench", "BM_PaintEvents/1", "BM_PaintEvents/3", 1.25,
         note="the filter's own work, against a filter that lets every event pass"),
    Pair("layout_status_bench", "BM_LayoutStatusApply", "BM_LayoutStatusPugixmlParse", 1.5,
         note="the parse and the matching of 50 clients x 4 monitors against 20 remote monitors"),
    Pair("setup_device_configs_bench", "BM_SetupPublishDeviceConfigs", "BM_SetupConfigsFromMergedList", 1.2,
         note="every server's list read in place against one merged list already there"),
    Pair("setup_device_configs_bench", "BM_SetupPublishDeviceConfigs", "BM_SetupConfigsFromFreshMerge", 1.0,
         note="against merging the lists afresh first"),
    Pair("first_window_bench", "BM_FirstWindowFromReturn", "BM_FirstWindowBareSession", 2.0, on="manual",
         note="the client's CPU seconds from the Return on the password to four pictures on the screen, against "
              "one bare session's login, lists and four streams into video widgets"),
    # The three waits the client logs itself at its start, and the threads it has made before anyone logs in.
    Counter("first_window_bench", "BM_FirstWindowFromReturn", "login_window_ms", "<=", 500, cores=2,
            note="the client's start to its login window on the screen"),
    Counter("first_window_bench", "BM_FirstWindowFromReturn", "threads_at_login_window", "<=", 20, on="count",
            note="the client's threads when its login window shows"),
    Counter("first_window_bench", "BM_FirstWindowFromReturn", "pictures_ms", "<=", 300, cores=2,
            note="the Return on the password to every picture of \"Demo 2x2\" drawn"),
    # The real client's live pictures of 1, 4, 16 and 64 full-HD H.264 streams against FFmpeg decoding and
    # scaling the same streams to the same picture sizes with the same filter (bilinear) into the 32-bit pixels
    # the window paints, one process a stream on one thread (-threads 1 -filter_threads 1), measured right
    # after in the same run on the same cores. The client shows every picture in real time: 16 streams need
    # about four cores of their own (with Xvfb). 64 streams are measured where the demonstration site serves
    # 64 full-HD cameras; without that figure the goal is not met.
    # Decoding and scaling cost the client what they cost FFmpeg (live_scale_bench: the same instructions per
    # picture). At one panel (1.145 at load 17) the engine's threads took 0.95 times FFmpeg's CPU and the UI
    # thread 0.12: its paint, three quarters of it Qt's copy of each 1868x1037 RGB32 picture (7.7 MB) into
    # the window's backing store (QPainter::drawImage, a memcpy a row), which FFmpeg's null output never makes.
    # A client whose paint left that copy out measured 1.045 (load 50): the goal needs the pictures to reach
    # the X server without it (the display step's pictures in shared memory the server reads itself).
    # The reference of a live client is FFmpeg reading the stream at its own 25 pictures a second (-re), as the
    # client gets it: a process woken for every picture and idle between costs more than one decoding flat out
    # (11-12 % at one stream). The ratios against FFmpeg flat out stay beside them, at their own goals.
    *[Counter("live_pictures_bench", "BM_LivePictures", f"ratio_paced_{n}", "<=", 1.0, on="cpu", cores=cores,
              note=f"the client's CPU s/s with {what} against as many ffmpeg -re -threads 1 -filter_threads 1 "
                   "processes reading at 25 pictures a second and scaling bilinear to each panel into bgra",
              work_done=(f"shown_fps_least_{n}", ">=", 24, "a panel showed fewer than 24 pictures a second"))
      for n, cores, what in ((1, 2, "one 1080p25 H.264 stream"), (4, 3, "four streams in four panels"),
                             (16, 4, "sixteen streams in sixteen panels"), (64, 10, "sixty-four streams in sixty-four panels"))],
    Counter("live_pictures_bench", "BM_LivePictures", "ratio_1", "<=", 1.05, on="cpu", cores=2,
            note="the client's CPU s/s with one 1080p25 H.264 stream against ffmpeg -threads 1 -filter_threads 1 "
                 "scaling it bilinear to the panel into bgra, flat out",
            work_done=("shown_fps_least_1", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    Counter("live_pictures_bench", "BM_LivePictures", "ratio_4", "<=", 1.05, on="cpu", cores=3,
            note="four streams, four panels, against four ffmpeg processes",
            work_done=("shown_fps_least_4", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    Counter("live_pictures_bench", "BM_LivePictures", "ratio_16", "<=", 1.05, on="cpu", cores=4,
            note="sixteen streams, sixteen panels, against sixteen ffmpeg processes",
            work_done=("shown_fps_least_16", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    # FFmpeg's 64 processes take 7.9 CPU s/s (4 cores at load 8 to 50): the client shows every picture of 64
    # full-HD streams only on about ten cores of its own (with Xvfb); on four it shows two a second a panel.
    Counter("live_pictures_bench", "BM_LivePictures", "ratio_64", "<=", 1.05, on="cpu", cores=10,
            note="sixty-four streams, sixty-four panels, against sixty-four ffmpeg processes",
            work_done=("shown_fps_least_64", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    Counter("live_pictures_bench", "BM_LivePictures", "shown_fps_panel_1", ">=", 24, busy=0.25, cores=2,
            note="picture changes a second of the one panel (25: every picture shown)"),
    # A stream whose pictures wait for a core queues them decoded (up to the live chain's strand limit), so
    # on a machine whose other work takes the cores the size measures the load: 32 MB a stream with the
    # client's threads waiting 88% of the time against 13.6 at 63%. Against what one more decoder and scaler
    # of the same stream adds to one FFmpeg process, measured in the same run (the client: 12.6 MB a stream
    # at load 12 to 42).
    Counter("live_pictures_bench", "BM_LivePictures", "memory_ratio", "<=", 1.0, on="count", busy=0.25, cores=4,
            note="resident size of 16 full-HD streams above the client logged in with no panel, per stream / "
                 "ffmpeg's peak resident MB for one more decoder and scaler in one process"),
    # 64 live panels of 640x360 at 25 pictures a second in the real client: the site's stand-in bounds what
    # it holds for a client in bytes and spreads the cameras' pictures over each 40 ms, so none is left out
    # (a bound of 50 packets and one burst of 64 left out every picture of panels 52 to 64).
    Counter("live_panels_bench", "BM_LivePanels64", "dropped_pictures", "==", 0, on="count",
            note="pictures the site left out for the client showing 64 live panels"),
    Counter("live_panels_bench", "BM_LivePanels64", "panels_moving", "==", 64, on="count",
            note="panels of the 64 whose picture changed"),
    Counter("live_panels_bench", "BM_LivePanels64", "shown_fps_first", ">=", 24, busy=0.25, cores=4,
            note="picture changes a second of the first of 64 panels (25: every picture shown)"),
    Counter("live_panels_bench", "BM_LivePanels64", "shown_fps_last", ">=", 24, busy=0.25, cores=4,
            note="picture changes a second of the last of 64 panels"),
    # The client's CPU for the 64 streams against FFmpeg's decoding and scaling of the same 64, one process a
    # stream on one thread, right after on the same cores. Measured 1.06-1.07 on 4 cores at load 20-58 with
    # every picture shown (1.5 CPU s/s against 1.42): 84% of the client's samples are libavcodec's and
    # libswscale's, as FFmpeg's; the rest is the UI thread's copy of each picture into the backing store (2%),
    # the panels' text and overlay blending (1.2%) and the heap (1.5%).
    Counter("live_panels_bench", "BM_LivePanels64", "ratio_64", "<=", 1.0, on="cpu", cores=4,
            note="the client's CPU s/s with 64 640x360 25 fps streams in 64 panels against 64 ffmpeg -threads 1 "
                 "-filter_threads 1 scaling each bilinear to its panel into bgra, flat out",
            work_done=("shown_fps_least", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    Counter("live_panels_bench", "BM_LivePanels64", "ratio_paced_64", "<=", 1.0, on="cpu", cores=4,
            note="the same against the 64 ffmpeg processes reading at 25 pictures a second (-re): the work a live "
                 "client does",
            work_done=("shown_fps_least", ">=", 24, "a panel showed fewer than 24 pictures a second")),
    # The client's threads' time waiting for a core (the second field of /proc/PID/task/*/schedstat) against
    # their running and waiting time over the window: threads that wake together at every picture wait for each
    # other where the cores are few. A time in real time: judged where the run has four cores of its own.
    Counter("live_panels_bench", "BM_LivePanels64", "runqueue_wait_share", "<=", 0.05, on="wall", cores=4,
            note="share of the time the client's threads waited for a core with 64 live panels"),
    # The resident size a stream adds to the client (64 panels against the client logged in with none, per
    # stream) against what one more decoder and scaler of the same stream adds to one FFmpeg process. As
    # mb_per_stream of the live pictures: pictures that wait for a core queue decoded, so a busy run measures
    # the load (3.4-3.5 MB a stream against FFmpeg's 4.7-4.9 with the client's threads waiting 23-53% of the
    # time, 6.5 at 56% with a panel behind).
    Counter("live_panels_bench", "BM_LivePanels64", "memory_ratio", "<=", 1.0, on="count", busy=0.25, cores=4,
            note="the client's resident MB a stream with 64 panels / ffmpeg's peak resident MB for one more "
                 "decoder and scaler in one process"),
    # A large site in the real client (--cameras 1000, 10000 and 20000 on one recording server): the UI thread's CPU
    # from the action to its result on the screen, the idle thread's own less (SITE_SCALE_GOALS).
    *[Counter("site_scale_road_bench", "BM_LargeSite", f"{figure}_{cameras}", op, limit, on="cpu",
              note=note.format(f"{cameras:,}"))
      for cameras in (1000, 10000, 20000) for figure, op, limit, note in SITE_SCALE_GOALS],
    *[Counter("site_scale_road_bench", "BM_LargeSite", f"{figure}_{cameras}", op, limit, on="cpu",
              note=note.format(f"{cameras:,}"))
      for cameras in (10000, 20000) for figure, op, limit, note in SITE_SCALE_RATIO_GOALS],
    Pair("camera_setup_bench", "BM_CameraApplyTextEncipherPack", "BM_EvpAes256GcmSameBytes", 500.0,
         note="one apply: the settings text built, enciphered (its key derived per call) and packed, against a "
              "bare AES-256-GCM of the same bytes; about 1 ms a click",
         uncounted=SHA_EXTENSIONS),
    Pair("profiles_calendar_bench", "BM_WeekCalendarUpdate", "BM_PlainTableWidgetColourCells", 3.0,
         note="one refresh of the week calendar (settings, sizing, 672 tinted cells) against a plain 7 x 96 "
              "QTableWidget coloured from the same schedule"),
    Pair("profiles_calendar_bench", "BM_ProfilesUpdateMasks1200", "BM_CvRectangle1200Cells", 2.0,
         note="the editors rebuilt over the preview (1,200 mask cells handed to the overlay list and loaded) "
              "against cv::rectangle drawing the same 1,200 cells onto a 1920 x 1080 frame",
         unsteady=MASK_CELLS),
    Pair("pos_settings_bench", "BM_PosSettingsSaveAndReload64x4", "BM_PlainIniAndEvpAes256Gcm64x4", 3.0,
         note="set with the report: 64 pumps x 4 domes: the text built, enciphered and deciphered (a key derived "
              "for each) and read into the record, against the same ini parsed plain with a bare AES-256-GCM, "
              "its sealing and opening keys derived the same way (the stored form's PBKDF2 for each salt)"),
    Pair("camera_setup_bench", "BM_CameraSetDeviceList2000", "BM_FlatRecordVectorCopy2000", 8.0,
         note="the page's deep copy of 2,000 cameras with 4 pictures (217 typed parameters each) against a "
              "vector of flat records of the same texts and picture bytes"),
    Pair("profiles_page_refresh_bench", "BM_ProfilesPageRefreshOneCamera", "BM_ProfilesBareWidgetsSameCalls", 2.0,
         note="the profiles page refreshed for one camera (eight tabs, limits, labels, swatch, quadrilaterals, "
              "enabling and mask rules) against the same number of setValue/setChecked/setCurrentIndex/setText "
              "calls on bare widgets with their signals blocked"),
    Pair("camera_detail_refresh_bench", "BM_CameraDetailUpdate1000", "BM_BareWidgetsSameFillCalls", 2.0,
         note="the camera page shown for a camera with 3 streams and 256 presets out of 1,000 (copy, PTZ devices, "
              "locations, fields, preset table, the field slots) against the same fill calls on bare widgets "
              "with their signals blocked"),
    Pair("io_modules_bench", "BM_IoTabSetList2000", "BM_PlainVectorCopySortByName2000", 4.0,
         note="the I/O tab taking 2,000 modules of the server (typed parameter copies, sorted by name) against a "
              "vector of plain structs copied and stable-sorted by name"),
    Pair("io_modules_bench", "BM_IoTabFilter2000", "BM_PlainVectorSubstringFilter2000", 2.0,
         note="the search 10.1 over 2,000 modules against lower-cased substring tests on plain structs"),
    Pair("io_modules_bench", "BM_IoTabSortByAddress2000", "BM_PlainVectorStableSortByAddress2000", 3.0,
         note="the sort by address (numeric) of 2,000 modules against std::stable_sort of plain structs"),
    Pair("device_discovery_bench", "BM_DiscoverySelectAllCameras2000", "BM_TableItemsTickedSignalsBlocked2000", 2.0,
         note="the discovery dialog's select-all ticking and unticking 2,000 cameras (the address check per row, "
              "one count per click) against the same table items ticked with its signals blocked"),
    Pair("citilog_page_bench", "BM_CitilogPageShownToFilled", "BM_CurlGetAndParse", 4.0, on="manual",
         note="process CPU from show to both fields filled (the page's own REST and notification connections) "
              "against one libcurl GET with the same trust, parsed with nlohmann"),
    Pair("vca_editor_reload_bench", "BM_VcaEditorReload16x8", "BM_VcaRuleSetListParse16x8", 8.0,
         note="16 rule sets of 8 zones from the stand-in's camera until the editor's list shows them (both GETs "
              "through a session, set with the report: 4.2 at load 19 in the CI-option build) against the list's "
              "reader alone"),
    Pair("privacy_document_bench", "BM_PrivacyDocumentRead64x32", "BM_PugixmlParseAndScale64x32", 2.0,
         note="a camera-side privacy document of 64 regions x 32 points read into the models against pugixml's "
              "bare parse plus a plain loop of the same scaleValue calls"),
    Pair("login_storm_bench", "BM_LoginStormDispatched", "BM_LoginStormOneRebuild", 6.0,
         note="50 servers x 200 devices posting code 3 against one rebuild of every list"),
    # backup
    Pair("backup_bench", "BM_SystemBackup", "BM_BareTransferAndArchiver", 1.5, on="wall",
         note="7zz is a child process: wall time (load-sensitive)"),
    # the screens' libraries: login, main window, administration, viewer, views (set with the report, about
    # one and a half times the ratio first measured)
    Counter("login_bench", "ActivityPerInputEvent", "cpu_ratio", "<=", 2.5, on="cpu",
            note="against an empty event filter", sides=True),
    # It measured 2.35 and 2.71 (instructions 1.79) while the benchmark waited for the window's login in a loop
    # over processEvents with a time limit, which never blocks: the UI thread spun for the whole login. 1.15 to
    # 1.25 (instructions 1.57, load 2 to 12) with the wait in the event loop; what is left beside the same
    # login and authorization is mostly the login record's key derivation.
    Counter("login_bench", "WindowLoginToCode1", "cpu_ratio", "<=", 2.5, on="cpu",
            note="the window's work and the encrypted login record over a bare authenticate and authorize",
            sides=True),
    Counter("live_menu_bench", "LiveMenuOpen", "cpu_ratio", "<=", 1.5, on="cpu"),
    Counter("live_menu_bench", "ClipProgressChanges", "cpu_ratio", "<=", 1.5, on="cpu"),
    Pair("statistics_fill_bench", "BM_StatisticsPageFill", "BM_BareTableSameTexts", 12.0,
         note="sorting, about 100,000 numbers formatted and 10,000 dates converted"),
    # The servers page's infos for 1,000 servers: the natural-order sort of a snapshot, the order applied
    # under the list's exclusive lock, one info record per server. Measured 3.8 (bench at -O0, libraries
    # at -O1, load 17): set with the report.
    # One thread and all of it user time, yet its CPU ratio measured 3.10 to 10.3 over runs (10.3 at load
    # 51), its instructions 1.89: the 1,000 servers' records are read from all over the heap.
    Pair("server_infos_bench", "BM_ServerInfosRebuild", "BM_ServerInfosStrverscmpSort", 6.0,
         note="sorted and rebuilt infos / std::sort by strverscmp of the same texts", cpu_follows_load=SCATTERED_HEAP),
    # A status of 1,000 connected clients into the status tab and the connected-clients dialog. Measured 1.3
    # to 1.5 (libraries at -O1, benchmarks at -O0, load 6): the document is read once for both.
    Pair("connected_clients_bench", "BM_ConnectedClientsStatusRefresh1000", "BM_PugixmlParseAndBareTable1000", 2.0,
         note="document read, figures formatted, rows built and the dialog refilled / pugixml parse + bare table"),
    # Measured 5.3 (libraries at -O1, benchmarks at -O0, load 28); the list's lock is held for the whole update.
    # Its CPU ratio measured 8.29 to 9.6 over runs on loaded machines, its instructions 7.88.
    Pair("system_pages_bench", "BM_CtrlStatisticsUpdate1000", "BM_PlainTable1001x14", 8.0,
         note="sorting under the list's lock, 14,000 figures formatted, the totals row",
         cpu_follows_load=SCATTERED_HEAP),
    # Measured 0.54 (the controller at -O1 against the reference at -O0, load 28); at most one post per 10 s.
    Pair("system_pages_bench", "BM_SystemWarningsSignalStorm", "BM_SignalStormVectorDedupe", 1.5,
         note="10,000 signals, the dialog open"),
    # The camera setup's group question: the notification channel opened over TLS, the filtered load handed
    # to the UI thread, the channel closed. Measured 0.98 to 1.02 against one bare GET of the same path
    # (libraries at -O1, load 21 to 46) while libcurl's TLS set-up for each request dominated both; 2.27 and
    # 2.28 (Release, load 7) once that set-up went: the channel's own TLS handshake, which the protocol asks
    # for (the collection client loads only once its channel is up), weighed as much as the GET. The
    # reference opens the same channel bare beside its GET: 1.02 to 1.17, instructions 1.01 (Release, load 5
    # to 10).
    Pair("device_group_query_bench", "BM_DeviceGroupQuery", "BM_BareChannelAndGet", 1.5,
         note="query to its answer (connect, load, disconnect) / a bare websocket open, Client::get of the "
              "same path, close"),
    Pair("vca_hook_bench", "BM_VcaHookFrame1080", "BM_CvShapesFrame1080", 1.25,
         note="the analytics panel's draw hook with its queued rectangle check / the same shapes by OpenCV"),
    Counter("panel_snapping_bench", "GridSnappingMoves", "cpu_ratio", "<=", 3.0, on="cpu", sides=True),
    Counter("panel_snapping_bench", "NeighbourSnappingMoves", "cpu_ratio", "<=", 5.0, on="cpu", sides=True),
    Counter("playback_position_bench", "playbackBenchRun", "cpu_ratio", "<=", 1.5, on="cpu", sides=True),
    # An edge-recording preview: the 1920 x 1080 JPEG decoded at 1/8 as the edge-image step decodes it for
    # 200 x 150, then scaled into 200 x 112 RGB; djpeg does the same decode into a PPM. Measured 0.74 to 0.99
    # (Release, load 13 to 24).
    Pair("edge_preview_bench", "BM_EdgePreviewDecodeAndScale", "BM_DjpegScaleEighth", 1.3, on="manual",
         note="reference is djpeg -scale 1/8 as a child (its start-up on an 8 x 8 JPEG taken off); CPU seconds"),
    # One paint of the camera bars (W 1920, 20 rows, a day of 10,000 motion segments a row) pays for the pixel
    # table, the cached day lookups per column and the back buffer; the bare loop fills the same picture's
    # rectangles only. Measured 1.49 to 1.52 (Release, load 11 to 15).
    Counter("timeline_event_panels_bench", "timelineDayBarsBench", "cpu_ratio", "<=", 2.0, on="cpu",
            note="the timeline's camera bars painted through the panel / a bare QPainter loop of the same rectangles",
            sides=True),
    # The pixel table: one local-time conversion per column, nothing allocated; the bare calls leave their
    # broken-down times as they are, the table turns each back into a day value. Measured 1.47 to 1.55.
    Counter("timeline_event_panels_bench", "timelinePixelTableBench", "cpu_ratio", "<=", 1.8, on="cpu", sides=True),
    # The event list pays for the colour lookup and the value translation per event. Measured 1.27 to 1.30.
    Counter("timeline_event_panels_bench", "eventListAddBench", "cpu_ratio", "<=", 1.7, on="cpu", sides=True),
    # The live event list: pooled events assigned from the signal (the assignment writes the signal's state
    # parameters, the time as text among them), the pool's shared handles from a locked block cache, the
    # enabled-events test and the filter under their lock, and rows through the panel (translated texts,
    # colours); against shared copies (copy-constructed) in vectors filtered by std::string::find that add the
    # same rows untranslated. Set with the report.
    Counter("event_list_controller_bench", "eventListIngestBench", "cpu_ratio", "<=", 2.5, on="cpu",
            note="10,000 events (1,000/s for 10 s) through addEvent and onTimer, filter on / vectors and find",
            sides=True),
    # refreshList adds each row on top through the panel (colour, translation, the cap); the reference fills
    # a table of the same rows in one go.
    Counter("event_list_controller_bench", "eventListRefreshBench", "cpu_ratio", "<=", 4.0, on="cpu",
            note="refreshList of 1,000 rows / a QTableWidget filled with the same rows", sides=True),
    # Each live panel builds its forms (about 1 ms of widgets and style per panel); bare QWidgets build none.
    Counter("layout_load_bench", "LayoutLoadShowScale64", "cpu_ratio", "<=", 90.0, on="cpu",
            note="64 live panels read, shown and scaled against 64 bare widgets placed twice", sides=True),
    # The layouts text applied: one parse, the four kinds of records read in one pass, no widget for a layout
    # until it is shown; against one read of the same text by the ini reader, at 1, 100, 1,000 and 5,000
    # layouts of four panels.
    Pair("layouts_text_bench", "LayoutsTextApply/*", "LayoutsTextIniRead/*", 3.0,
         note="layoutsStore().setText of N layouts of four live panels / TIniFile::setText of the same text"),
    # Saving with one layout edited: the text of the save before is kept and only the sections of layouts whose
    # panels are loaded are written again. Both sides run in a client holding the same N layouts, and the edit
    # before each save (a repaint of the layout's grid) is left out of both, so the pair compares the writing.
    Pair("layouts_text_bench", "LayoutsTextSave/*", "LayoutsTextSectionWrite/*", 2.0,
         note="layoutsText with one of N layouts edited / saveToIni and getText of that layout alone"),
    Counter("layouts_text_bench", "LayoutsTextSave/5000", "rss_growth_mib", "<=", 5.0, on="count",
            note="resident size after 20 saves of 5,000 layouts less that after the first (MiB)"),
    # A layout switch of 16 live panels builds 16 panels with their forms and lets the 16 old ones go; the bare
    # reference starts the same 16 cameras into bare video widgets (cold 1.28, warm 1.64 measured at load 9,
    # set with the report).
    Pair("layout_switch_bench", "LayoutSwitchCold/16", "BareViewersSwitchCold/16", 1.3,
         note="a fresh process's first layout of 16 live panels / the same cameras into 16 bare widgets",
         unsteady=WAKE_UPS, uncounted=SWITCH_UNCOUNTED),
    Pair("layout_switch_bench", "LayoutSwitchCold/64", "BareViewersSwitchCold/64", 1.3,
         note="a fresh process's first layout of 64 live panels / the same cameras into 64 bare widgets",
         unsteady=WAKE_UPS, uncounted=SWITCH_UNCOUNTED),
    # Warm switches of 4, 16 and 64 panels; the counter "layout_ms_per_panel" gives the layout's own cost per
    # panel, which should not grow with the panel count (the goal for 4 panels set with the report).
    # Each switch's CPU includes the decoding of the cameras streaming meanwhile, whose threads must run at
    # once: beside the report's other programs the 64 panels' ratio measured 1.04 in one run and 0.69 in
    # another, alone on four cores 1.02-1.05 in three. They have the report's cores to themselves.
    Counter("layout_switch_bench", "LayoutSwitchWarm/4", "cpu_ratio", "<=", 1.2, on="cpu",
            note="switching between two layouts of 4 live panels until every panel painted / bare viewers",
            unsteady=WAKE_UPS, cores=4),
    Counter("layout_switch_bench", "LayoutSwitchWarm/16", "cpu_ratio", "<=", 1.2, on="cpu",
            note="switching between two layouts of 16 live panels until every panel painted / bare viewers",
            unsteady=WAKE_UPS, cores=4),
    Counter("layout_switch_bench", "LayoutSwitchWarm/64", "cpu_ratio", "<=", 1.3, on="cpu",
            note="switching between two layouts of 64 live panels until every panel painted / bare viewers",
            unsteady=WAKE_UPS, cores=4),
    # The demonstration site's "Demo 2x2" and "Demo 16" switched both ways: 4 live panels' forms built and 16
    # let go, then 16 built and 4 let go, over the same four cameras, against the same streams started into
    # bare 2 x 2 and 4 x 4 widgets (1.85 measured with the benchmarks at -O0 and the libraries at -O1 on a busy
    # machine, 96.8 ms against 52.4 ms a switch; set with the report).
    Counter("layout_switch_bench", "LayoutSwitchDemo2x2And16", "cpu_ratio", "<=", 2.5, on="cpu",
            note="\"Demo 2x2\" to \"Demo 16\" and back until every panel painted / the same cameras into bare widgets",
            unsteady=WAKE_UPS, cores=4),
    # The layout editor's refills (measured 1.6 and 1.6, benchmarks at -O0, libraries at -O1, load 19; set with the
    # report): 24 monitor rows of about 190 entries each rebuilt with their combo boxes / the same
    # rows given the same texts; 1,000 layout names into the manager's list / QComboBox::addItems.
    Pair("layout_editor_bench", "BM_LayoutEditorMultiLayoutRebuild", "BM_BareComboTableRebuild", 2.5,
         note="multi-layout editor for 24 monitors over 200 layouts / 24 bare combo boxes in a table, same texts"),
    Pair("layout_editor_bench", "BM_LayoutEditorManagerRefresh", "BM_BareComboAddItems", 3.0,
         note="layout manager refreshed from 1,000 layouts / QComboBox::addItems of the names"),
    # The map's pins pay for reading and colouring each icon and one signal per pin.
    Counter("geo_map_pins_bench", "geoMapPinsBench", "cpu_ratio", "<=", 1.8, on="cpu", sides=True),
    # maps: a layouts text of 20 layouts x 8 map panels x 4 maps x 50 items. The reader makes 32,000 item
    # records member by member (every key looked up case-insensitively, every coordinate formatted again);
    # QSettings only parses its key table and hands out each value.
    Pair("maps_bench", "BM_MapsLayoutsIniRead", "BM_MapsQSettingsLoad", 2.0,
         note="1.2 to 1.5 measured in the Release tree under load 16 to 34"),
    # The writer copies the controllers' records for each of the 160 map panels (a panel's save sees their
    # present state), sorts the items by map once per panel and builds every key; the reference writes the
    # same keys and values in the same order. Both mostly allocate: the ratio moves with the machine's load.
    Pair("maps_bench", "BM_MapsPanelMapsSave", "BM_MapsIniWriteStringSameKeys", 2.5,
         note="1.25 to 2.0 measured in the Release tree under load 16 to 34"),
    # One server state change: each of 1,000 icons writes its colour into its row, the row's change reaches
    # that icon alone, which edits its SVG text and parses it into a new renderer; the reference parses the
    # edited text 1,000 times into one renderer.
    Pair("maps_bench", "BM_MapsIconsRecolouredByServer", "BM_MapsSvgRendererLoads", 2.5,
         note="1.24 to 2.2 measured in the Release tree under load 16 to 34"),
    # A map of 1,000 items shown in a map panel (the picture set, every row of the map added again through the
    # item editor's proxy) against the item factory alone filling a bare scene from the same rows.
    Pair("map_show_bench", "BM_MapShowInPanelViews", "BM_MapShowFactoryOnly", 1.5,
         note="1.15 measured in the CI tree (libraries at -O1) under load 26, 1.01 to 1.24 in the Release tree under "
         "load 10 to 16"),
    # The device list filters 10,000 cameras per keystroke on four texts without a QVariant per cell (0.14
    # measured, set with the report).
    Counter("device_list_controls_bench", "DeviceListTyping", "cpu_ratio", "<=", 0.5, on="cpu", sides=True),
    # A live panel also builds its hidden edit frame (a dozen widgets), its status display and its identity
    # tag (3.8 measured, set with the report).
    Counter("device_list_controls_bench", "LivePanelsShown", "cpu_ratio", "<=", 5.0, on="cpu", sides=True),
    Counter("client_list_view_bench", "ListReset", "cpu_ratio", "<=", 1.5, on="cpu"),
    Counter("client_list_view_bench", "ListSearchTyping", "cpu_ratio", "<=", 2.2, on="cpu"),
    Pair("rest_reload_list_bench", "BM_DataServiceReloadShownInList", "BM_CurlJsonStandardModelShownInList", 1.5),
    # The generic REST table model presents a record to a visitor and translates the text for every cell
    # read; only the asked field is converted (8.7 to 11.6 measured in the Release tree under load 10 to 21).
    Pair("rest_table_model_bench", "BM_RestTableModelDisplayReads", "BM_RestStandardModelDisplayReads", 15.0,
         note="10,000 user rows x 11 columns read for display"),
    # Each uniqueness test walks every row with a visitor, against one hash look-up (9,600 to 16,000 measured
    # in the Release tree): the figure shows what a form field's check costs on a large list.
    Pair("rest_table_model_bench", "BM_RestTableModelIsUnique", "BM_RestUnorderedSetIsUnique", 25000.0,
         note="1,000 case-insensitive user-name checks over 10,000 rows"),
    # The sort dominates: each of its comparisons asks the proxy for two translated display texts, each a visit
    # of the record (6.5 to 10.3 measured in the Release tree under load 10 to 21).
    Pair("rest_table_model_bench", "BM_RestServiceLoadSorted", "BM_RestJsonParseAlone", 12.0,
         note="10,000 foreign users loaded, announced and sorted, over parsing the body alone"),
    # The users page's service against a QStandardItemModel of the same texts under a sorting proxy (set with
    # the report: 0.65 and 134 measured at -O1 libraries under load 31 to 41). An update deserializes the
    # item, looks its row up by id (a walk of every row), replaces the record and echoes the load; the
    # reference sets one cell.
    # The failover log: 50,000 lines into the log model and its natural-order proxy (each comparison converts
    # both stamps to local time) against pre-converted texts, one QStandardItem row each, under a QCollator
    # proxy in numeric mode. Both sides' proxies rebuild their row map once per line (about half of ours, 73 %
    # of the reference's CPU); the ratio grows at fewer lines (5.2 at 2,000, 3.0 at 10,000), so a smaller run
    # would not stand in for this one. Measured 1.36 to 1.41 quiet and beside 16 spinning or 4 memory-streaming
    # processes, 1.45 in instructions (callgrind: 214 s and 140 s at load 17); beside a test run single
    # repetitions of either side took up to 30 % more CPU (medians of three gave 1.27 and 1.69, of five 1.42),
    # hence five. The QStringListModel reference before it, which moved each row after inserting it empty, gave
    # 0.52 to 0.65 and timed out under callgrind.
    Pair("failover_log_bench", "BM_FailoverLogLines", "BM_CollatorStandardItemLines", 1.5,
         note="50,000 log lines sorted newest first as they arrive"),
    # The failover page's notification round trip: 1,000 update notifications, each a GET of the href by the
    # collection client, handed to the UI thread and compared cell by cell, against 1,000 kept-alive libcurl
    # GETs of the same href on the same stand-in. Measured 14.1 on CPU (1194 ms against 85 ms) and 2.8 on
    # wall time, libraries at -O1, load 17 to 19: the websocket, the client's request set-up and the JSON
    # readers are the difference.
    Pair("failover_updates_bench", "BM_FailoverUpdateNotifications", "BM_CurlKeepAliveSameHref", 20.0,
         note="1,000 update notifications until applied",
         unsteady=WAKE_UPS),
    Pair("user_updates_bench", "BM_UserServiceLoad10000", "BM_StandardUsersLoad10000", 1.5,
         note="10,000 users loaded and sorted by user name"),
    Pair("user_updates_bench", "BM_UserServiceOneFieldUpdates", "BM_StandardUsersOneFieldUpdates", 200.0,
         note="1,000 one-field updates among 10,000 users"),
    # The users and roles page's role tree and the device groups page's device tree (set with the report:
    # 3.0, 1.7 and 0.08 measured at -O1 libraries, -O0 benchmark code, under load 17 to 19). The role service deserializes the
    # records, rebuilds the tree from them, marks the default multi-layouts and restores the expansion; the
    # reference fills ready texts. A keystroke re-tests each row with its ancestors and descendants,
    # translated per node.
    Pair("role_tree_bench", "BM_RoleTreeReloadExpand", "BM_StandardRoleTreeReloadExpand", 4.0,
         note="200 roles x 9 lists x 50 entries reloaded and expanded"),
    Pair("role_tree_bench", "BM_RoleTreeFilterKeystroke", "BM_StandardRoleTreeFilterKeystroke", 3.0,
         note="one search keystroke over about 92,000 items"),
    Pair("role_tree_bench", "BM_LoadDevices10000", "BM_DeviceRecordsJson10000", 3.0,
         note="10,000 devices in 500 locations: records and tree, against records and a JSON round trip"),
    Pair("tree_model_walk_bench", "BM_TreeModelWalk/50", "BM_StandardItemModelWalk/50", 14.0,
         note="the id index's look-ups"),
    Pair("tree_model_walk_bench", "BM_TreeModelWalk/50", "BM_DepthFirstSearchPerItem/50", 0.05,
         note="why find keeps its id index", uncounted=SECONDS_AN_ITERATION),
    Counter("tree_model_walk_bench", "BM_DepthFirstSearchPerItem/5", "items", ">=", 1, on="count",
            note="the search on a small tree, for scale"),
    # Its CPU ratio measured 1.44 to 2.65 over runs on loaded machines, its instructions 1.49.
    Pair("tree_model_walk_bench", "BM_TreeModelLoad/50", "BM_StandardItemModelLoad/50", 2.5,
         cpu_follows_load=SCATTERED_HEAP),
    Pair("timeline_preprocessed_bench", "BM_PreprocessedCacheOnePaint", "BM_PlainPrefixArraysOnePaint", 4.0),
    # edge: the recordings grid. A tile paints its texts, shapes and kept picture; the reference only decodes
    # (1.94 to 2.41 measured in the Release tree at load 19 to 28, set with the report).
    Pair("edge_grid_bench", "EdgeGridPaint50SyncedTiles", "EdgeGridTurboJpegDecode50Reference", 3.5,
         note="50 synchronised tiles painted (pictures kept decoded) / their 50 JPEGs decoded by TurboJPEG"),
    # Reading the parsed members and updating each row by its id adds little to the parse (1.06 to 1.46).
    Pair("edge_grid_bench", "EdgeGridPoll1000IntoModel", "EdgeGridJsonParseReference", 2.2,
         note="a poll answer of 1,000 recordings parsed and updated into the list model / json::parse of it"),
    # The request screen's reload: the repository's parse and fill and the screen's conversion (names from a
    # lookup of 5,000 cameras, times to local) add a half to the whole of the parse again (1.48 to 2.04 in six
    # runs in the Release tree at load 11 to 12, set with the report).
    Pair("edge_request_reload_bench", "EdgeRequestReload10000With5000Cameras", "EdgeRequestJsonParseReference", 2.5,
         note="10,000 requests parsed into the table model and converted with 5,000 cameras / json::parse of it"),
    # devices
    # Measured 2.9-3.0 at load 17-19 on 15 cores (nine repetitions); nearly all of it is the kernel's
    # wake-ups of the four threads a frame passes (keyboard thread, session sender, stand-in, waiter)
    # against the reference's two, so the goal leaves room above that.
    Pair("keyboard_dome_bench", "KeyboardFrameToStandIn", "KeyboardFrameBarePtyReference", 4.0,
         note="a pty frame to its record at the stand-in, against a bare reader of the pty",
         unsteady=WAKE_UPS,
         uncounted=KERNEL_COPIES),
    Counter("keyboard_dome_bench", "KeyboardFrameToStandIn", "median_us", "<=", 5000,
            note="a frame's median wall time: load-sensitive"),
    # vexor_export
    Pair("video_export_devices_bench", "BM_VideoExportDisplayDevicesAndKeystroke", "BM_BareProxyDevicesAndKeystroke",
         6.0, note="5,000 whole device records copied and filtered on four texts, against their names"),
    Pair("export_bundle_copy_bench", "BM_BundleCopy", "BM_CpRecursive", 1.1, on="manual",
         note="400 files, 300 MB, each copied whole with its mode, against cp -r: CPU seconds of each side"),
    # Measured 0.61 (615 ms against 1010 ms of CPU, medians of three) at load 12 on 15 cores in the test
    # build; the reference's sync varies most (its children took 0.55 to 1.8 s).
    Pair("clip_move_bench", "BM_ClipMoveAcrossFileSystems", "BM_ClipCpAndSync", 1.5, on="manual",
         note="20 downloaded clips of 50 MB moved from tmpfs onto the disk (copied, synced, removed), against "
              "cp and sync of them: CPU seconds of each side"),
    Pair("still_picture_bench", "BM_SnapshotRenderEncode/*", "BM_TjCompressQuality100/*", 1.5,
         note="a delivered picture rendered, encoded at quality 100 and offered to the report, against tjCompress2 alone"),
    Pair("still_picture_bench", "BM_PdfPage/*", "BM_PdfPageEnlarged/*", 0.5,
         note="a report page of 1 or 4 1080p pictures scaled by the PDF, against the pictures enlarged to 1200 dpi"),
    Counter("still_picture_bench", "BM_PdfPage/4", "file_bytes", "<=", 4000000, on="count",
            note="four 1080p pictures at their own size"),
    # Measured 1.26-1.35 (CPU) at load 13 on 15 cores: the rest of the run is mostly the status dialog
    # shown and painted while it goes, and the folders, settings and mask files of step 2.
    Pair("export_two_cameras_bench", "BM_TwoCameraExportRun", "BM_TwoCameraStoreTaskAlone", 1.5,
         note="two cameras' five minutes exported by a whole run, against the store task writing them alone",
         unsteady=WAKE_UPS),
]

SUFFIX = re.compile(r"^(iterations|repeats|min_time|min_warmup_time|real_time|process_time|manual_time)(:.*)?$")
TIME_SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def normalise(run_name):
    return "/".join(part for part in run_name.split("/") if not SUFFIX.match(part))


def family(name):
    return name.split("/")[0]


def load():
    try:
        with open("/proc/loadavg") as f:
            return float(f.read().split()[0])
    except OSError:
        return -1.0


def instructions_available():
    """(True, "") when user-space retired instructions can be counted here, else (False, why)."""
    try:
        done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "true"], capture_output=True,
                              text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return False, f"perf not available ({error}); linux-perf is in scripts/debian-packages.txt"
    text = done.stderr
    if "<not supported>" in text:
        return False, "no hardware instruction counter on this machine (perf: <not supported>)"
    if done.returncode != 0 or "<not counted>" in text:
        return False, "perf_event_open refused: " + " ".join(text.split())[:160]
    return True, ""


def goal_names(goal):
    return [goal.candidate, goal.reference] if isinstance(goal, Pair) else [goal.benchmark]


def selected_goals(pattern):
    if not pattern:
        return GOALS
    rx = re.compile(pattern)
    return [g for g in GOALS if rx.search(g.program) or any(rx.search(n) for n in goal_names(g))]


def executables(build):
    """{benchmark file name: the program it is built into}, as the build folder's configuration wrote it
    (bench/CMakeLists.txt: mostly one program per library)."""
    found = {}
    try:
        with open(os.path.join(build, "bench", "bench-programs.txt")) as f:
            for line in f:
                if line.split():
                    name, program = line.split()
                    found[name] = program
    except OSError:
        pass
    return found


def names_filter(names, by_name=()):
    """A --benchmark_filter for every argument of the families of these names; a family in `by_name` (one with
    an argument that runs apart) only for these names' own arguments."""
    families = sorted({re.escape(n if family(n) in by_name else family(n)) for n in names})
    return "^(" + "|".join(families) + ")(/|$)" if families else None


def never_run(build, built_into):
    """The benchmarks of the programs whose family no goal names (so no run picks them)."""
    named = {}
    for goal in GOALS:
        if goal.program in built_into:
            named.setdefault(built_into[goal.program], set()).update(family(n) for n in goal_names(goal))
    found = []
    for executable in sorted(set(built_into.values())):
        path = os.path.join(build, "bench", executable)
        if not os.access(path, os.X_OK):
            continue
        listed = subprocess.run([path, "--benchmark_list_tests=true"], capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.split()
        families = sorted({family(normalise(name)) for name in listed} - named.get(executable, set()))
        found += [f"{executable}: {f}" for f in families]
    return found


def alone_names(goals):
    """The benchmarks of one program's goals that must have the machine to themselves: those of a goal judged
    on wall time or on the time the benchmark reports itself (latencies, real-time walls, child processes'
    work), every argument of their families, and the other side of a pair with one of them (a pair's two
    sides run in one process, their repetitions interleaved), and those of a goal that needs cores of its own
    (threads that must run at once: beside the report's other programs they would share their cores).
    Ratios of CPU time and instructions hold beside other work, so the rest of the program runs beside it."""
    names = {n for g in goals if g.on in ("wall", "manual") or g.cores for n in goal_names(g)}
    while True:
        families = {family(n) for n in names}
        grown = {n for g in goals if any(family(m) in families for m in goal_names(g)) for n in goal_names(g)}
        if grown <= names:
            return names
        names |= grown


def listed_names(path):
    """{normalised name: the full run name} of a benchmark program's benchmarks."""
    try:
        listed = subprocess.run([path, "--benchmark_list_tests=true"], capture_output=True, text=True, timeout=120,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.split()
    except (OSError, subprocess.TimeoutExpired):
        return {}
    names = {}
    for name in listed:
        names.setdefault(normalise(name), name)
    return names


def instruction_jobs(build, goals, built_into):
    """(program, executable path, run name, sides) of every candidate and reference of the CPU-judged ratios,
    and of every counter whose benchmark marks its sides (sides True)."""
    jobs, listings = [], {}
    for goal in goals:
        counted_pair = isinstance(goal, Pair) and goal.on == "cpu" and not goal.uncounted
        counted_sides = isinstance(goal, Counter) and goal.sides
        if not (counted_pair or counted_sides) or goal.program not in built_into:
            continue
        path = os.path.join(build, "bench", built_into[goal.program])
        if not os.access(path, os.X_OK):
            continue
        if path not in listings:
            listings[path] = listed_names(path)
        names = listings[path]
        if counted_sides:
            if goal.benchmark in names and (goal.program, path, names[goal.benchmark], True) not in jobs:
                jobs.append((goal.program, path, names[goal.benchmark], True))
            continue
        for candidate, reference in expand(goal, {n: None for n in names}):
            jobs += [(goal.program, path, names[n], False) for n in (candidate, reference) if n in names]
    return jobs


def timed_run(command, timeout, env):
    """Runs a command to its end: (CompletedProcess, CPU seconds of it and its children), (None, CPU seconds)
    where it was killed after `timeout` seconds. The CPU seconds come from the process's own wait, so that
    programs running side by side do not add into each other's."""
    import tempfile
    import threading

    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        process = subprocess.Popen(command, stdout=out, stderr=err, text=True, env=env, start_new_session=True)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            try:
                os.killpg(process.pid, 9)
            except OSError:
                pass

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            _, status, usage = os.wait4(process.pid, 0)
        finally:
            timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        if timed_out.is_set():
            return None, cpu
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, process.returncode, out.read(), err.read()), cpu


def run_program(build, program, executable, names, use_instructions, label="", repetitions=None, timings=None):
    """Runs these benchmarks of one file; returns {normalised name: [repetition dicts]} and the run's notes.
    `repetitions` (default the program's) are those of the run of the rest; `timings`, a list, gets the wall
    and CPU seconds of each process."""
    path = os.path.join(build, "bench", executable)
    results, notes = {}, []
    if not os.access(path, os.X_OK):
        return results, [f"{program.name}: {executable} not built"]
    names = sorted(names)
    alone = [n for n in program.alone if n in names]
    # A benchmark that must be the first work of a process runs once, in a process of its own; the rest of
    # the file's benchmarks follow in one process. With several fresh processes each, the benchmarks take
    # turns (a candidate's process beside its reference's), so that a change of the machine's load during
    # the rounds falls on both sides of a pair alike.
    runs = [(f"{program.name} {n} alone" + (f" {i + 1}" if program.alone_processes > 1 else ""),
             "^" + re.escape(n) + "(/|$)", 1) for i in range(program.alone_processes) for n in alone]
    rest_filter = names_filter([n for n in names if n not in alone], {family(n) for n in alone})
    if rest_filter is not None:
        runs.append((program.name + label, rest_filter, program.repetitions if repetitions is None else repetitions))
    for label, bench_filter, repetitions in runs:
        out = os.path.join(build, "bench", f"{program.name}.report.{os.getpid()}.json")
        command = [path, f"--benchmark_out={out}", "--benchmark_out_format=json", "--benchmark_format=console",
                   f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
                   f"--benchmark_min_time={program.min_time}", f"--benchmark_filter={bench_filter}"]
        if use_instructions:
            command.append("--benchmark_perf_counters=INSTRUCTIONS")
        if program.netns:
            command = ["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$0" "$@"'] + command
        started, load_before = time.time(), load()
        done, cpu = timed_run(command, 900, dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        elapsed = time.time() - started
        if timings is not None:
            timings.append({"run": label, "wall_s": round(elapsed, 1), "cpu_s": round(cpu, 1),
                            "load": [round(load_before, 1), round(load(), 1)]})
        if done is None:
            notes.append(f"{program.name}: timed out")
            continue
        notes.append(f"{label}: {elapsed:.0f} s, {cpu:.0f} s CPU, load {load_before:.1f}-{load():.1f}")
        if done.returncode != 0:
            tail = (done.stderr or done.stdout).strip().splitlines()[-3:]
            notes.append(f"{program.name}: exit {done.returncode}: {' | '.join(tail)}")
        try:
            with open(out) as f:
                data = json.load(f)
            os.remove(out)
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "iteration":
                continue
            name = normalise(b.get("run_name", b["name"]))
            results.setdefault(name, []).append(b)
            if b.get("error_occurred"):
                notes.append(f"{program.name} {name}: {b.get('error_message', 'error')}")
    return results, notes


# Google Benchmark matches --benchmark_filter as a POSIX extended expression: only its special characters
# are escaped (Python's re.escape would make "<" of a template name GNU's start-of-word "\<").
ERE_SPECIAL = re.compile(r"([.\[\]()*+?{}|^$\\])")
# The extra run of the benchmarks' memory hook (bench/bench_instructions.h) has min(16, iterations)
# iterations. The hook counts from the start of the benchmark's function, so the set-up before its loop
# would count too; callgrind counts the loop alone: dumped when the loop starts (State::StartKeepRunning), a
# dump left unread, and when it ends (State::FinishKeepRunning). Those triggers fire only while the hook has
# callgrind counting, that is in the extra run. A dump rather than a zero at the start: after an earlier
# benchmark of the process left threads behind, callgrind's zero left their costs at the last dump behind
# too, and the loop's dump then came out below zero (wrapped to some 2^64).
EXTRA_RUN_ITERATIONS = 16
LOOP_START = "benchmark::State::StartKeepRunning*"
LOOP_END = "benchmark::State::FinishKeepRunning*"
CALLGRIND_TRIGGER = "Trigger: --dump-before=benchmark::State::FinishKeepRunning"


def exact_filter(run_names):
    """A --benchmark_filter of exactly these run names."""
    return "^(" + "|".join(ERE_SPECIAL.sub(r"\\\1", n) for n in run_names) + ")$"


def usable_cores():
    """The cores this process may run on (taskset narrows them; os.cpu_count() does not see that)."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def callgrind_available():
    try:
        done = subprocess.run(["valgrind", "--version"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def uncountable(name):
    """Why callgrind cannot count a benchmark meaningfully, from its name, or ""."""
    threads = re.search(r"/threads:(\d+)", name)
    if threads and int(threads.group(1)) > 1:
        return (f"threads:{threads.group(1)}: the counted extra run has one thread, and callgrind runs threads "
                "one at a time, so the contention the benchmark measures is not there")
    return ""


def callgrind_dumps(out_dir):
    """The texts of the callgrind dumps in out_dir, in the order they were made."""
    dumps = []
    for entry in os.listdir(out_dir):
        found = re.match(r"callgrind\.out\.\d+\.(\d+)$", entry)
        if found:
            dumps.append((int(found.group(1)), entry))
    for _, entry in sorted(dumps):
        with open(os.path.join(out_dir, entry), errors="replace") as f:
            yield f.read()


def dump_total(text):
    found = re.search(r"^summary:\s+(\d+)", text, re.M)
    return int(found.group(1)) if found else None


def callgrind_totals(out_dir):
    """The Ir of each dump made at the end of a counted loop in out_dir, in the order they were made."""
    totals = []
    for text in callgrind_dumps(out_dir):
        if CALLGRIND_TRIGGER in text and dump_total(text) is not None:
            totals.append(dump_total(text))
    return totals


# A count past this is callgrind's below zero, wrapped.
WRAPPED_COUNT = 1 << 63
# The dumps of bench/bench_instructions.h's side marks: what ran since the last mark was this side's.
SIDE_TRIGGERS = {"candidate": "Trigger: Client Request: vexor-side:candidate",
                 "reference": "Trigger: Client Request: vexor-side:reference"}


def callgrind_sides(out_dir):
    """The Ir of each side's dumps in out_dir, added up: {"candidate": ..., "reference": ...}; a count that
    wrapped below zero makes its side None."""
    sides = {"candidate": 0, "reference": 0}
    for text in callgrind_dumps(out_dir):
        for side, trigger in SIDE_TRIGGERS.items():
            if re.search("^desc: " + re.escape(trigger) + "$", text, re.M):
                total = dump_total(text) or 0
                if total >= WRAPPED_COUNT or sides[side] is None:
                    sides[side] = None
                else:
                    sides[side] += total
    return sides


def count_instructions(executable, run_names, timeout, work_dir, min_time=0.01, sides=False):
    """Runs benchmarks of one program under callgrind in one process; returns ({run name: (instructions per
    iteration, the iterations of the counted run, why there is no figure)} or None, seconds taken). None:
    the loops' dumps could not be told apart (a count of them other than the runs'), or the process did not
    end in time; each is then worth counting in a process of its own. With `sides` (one benchmark that marks
    its sides) the figure is (the candidate's instructions, the reference's) per iteration."""
    os.makedirs(work_dir, exist_ok=True)
    out = os.path.join(work_dir, "benchmark.json")
    command = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--dump-before={LOOP_START}",
               f"--dump-before={LOOP_END}",
               "--callgrind-out-file=" + os.path.join(work_dir, "callgrind.out.%p"), executable,
               f"--benchmark_filter={exact_filter(run_names)}", "--benchmark_repetitions=1",
               f"--benchmark_min_time={min_time}", f"--benchmark_out={out}", "--benchmark_out_format=json"]
    started = time.time()
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    except subprocess.TimeoutExpired:
        if len(run_names) > 1:
            return None, time.time() - started
        return {run_names[0]: (None, None, f"timed out after {timeout:.0f} s under callgrind")}, time.time() - started
    elapsed = time.time() - started
    try:
        with open(out) as f:
            runs = [b for b in json.load(f).get("benchmarks", []) if b.get("run_type") == "iteration"]
    except (OSError, ValueError):
        runs = []
    wanted = set(run_names)
    runs = [b for b in runs if b.get("run_name", b["name"]) in wanted]
    if len(runs) < len(run_names) and len(run_names) > 1 and done.returncode != 0:
        # The process stopped part of the way: each on its own says which one it was.
        return None, elapsed
    # Google Benchmark's extra run follows each benchmark that ran without an error, in the order of the
    # benchmarks' own output.
    ran = [b for b in runs if not b.get("error_occurred")]
    totals = callgrind_totals(work_dir)
    if len(run_names) > 1 and (len(totals) != len(ran) or any(t >= WRAPPED_COUNT for t in totals)):
        return None, elapsed
    found = {}
    tail = " | ".join((done.stderr or done.stdout).strip().splitlines()[-2:])
    for b in runs:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            found[name] = (None, None, "error under callgrind: " + b.get("error_message", ""))
    if sides:
        counts = callgrind_sides(work_dir)
        for b in ran:
            iterations = min(EXTRA_RUN_ITERATIONS, int(b["iterations"]))
            if None in counts.values():
                found[b.get("run_name", b["name"])] = (None, None, "callgrind's count of a side came out below zero")
            elif not (counts["candidate"] and counts["reference"]):
                found[b.get("run_name", b["name"])] = (None, None, "callgrind counted no work of one of its sides "
                                                                   "(marks missing?)")
            else:
                found[b.get("run_name", b["name"])] = ((counts["candidate"] / iterations,
                                                         counts["reference"] / iterations), iterations, "")
        ran = []
        totals = []
    for b, total in zip(ran, totals):
        iterations = min(EXTRA_RUN_ITERATIONS, int(b["iterations"]))
        if total >= WRAPPED_COUNT:
            found[b.get("run_name", b["name"])] = (None, None, "callgrind's count of the loop came out below zero")
        else:
            found[b.get("run_name", b["name"])] = (total / iterations, iterations, "")
    for b in ran[len(totals):]:
        found[b.get("run_name", b["name"])] = (None, None, "callgrind dumped no count of the extra run's loop")
    for name in run_names:
        found.setdefault(name, (None, None, f"did not run under callgrind (exit {done.returncode})"
                                            f"{': ' + tail if tail else ''}"))
    return found, elapsed


# Benchmarks of one program are counted in one process where the last pass here took less than this many
# seconds over them (a program's start under valgrind costs a second or more), each heavier one alone;
# without an earlier pass, a few at a time.
GROUP_SECONDS = 40
ALONE_SECONDS = 20
GROUP_UNKNOWN = 4


def counting_groups(todo, before):
    """The processes of the pass: lists of (key, executable, run name, sides) of one executable, the longest
    first by the seconds `before` (the last pass here) gave them; a benchmark counted by its sides alone."""
    def seconds(job):
        return before.get(f"{job[0][0]} {job[0][1]}")

    by_executable, groups = {}, []
    for job in todo:
        taken = seconds(job)
        # A benchmark whose sides are counted adds up every side's dump of its process: a process of its own.
        if (taken is not None and taken >= ALONE_SECONDS) or (len(job) > 3 and job[3]):
            groups.append([job])
        else:
            by_executable.setdefault(job[1], []).append(job)
    for jobs in by_executable.values():
        group, total = [], 0.0
        for job in jobs:
            cost = seconds(job)
            cost = GROUP_SECONDS / GROUP_UNKNOWN if cost is None else cost
            if group and total + cost > GROUP_SECONDS:
                groups.append(group)
                group, total = [], 0.0
            group.append(job)
            total += cost
        if group:
            groups.append(group)
    groups.sort(key=lambda g: -sum(seconds(job) or GROUP_SECONDS / GROUP_UNKNOWN for job in g))
    return groups


class Cores:
    """Cores shared by processes of two kinds: a program of the report takes one before any counting process
    waiting for one, so the counting fills only the cores the programs leave."""

    def __init__(self, count):
        import threading
        self.count, self.free, self.waiting, self.cond = count, count, 0, threading.Condition()

    def take(self, first=False):
        with self.cond:
            self.waiting += first
            self.cond.wait_for(lambda: self.free > 0 and (first or self.waiting == 0))
            self.waiting -= first
            self.free -= 1

    def give(self):
        with self.cond:
            self.free += 1
            self.cond.notify_all()


# Seconds a counting process is expected to take without an earlier pass to go by (a full pass: 121
# processes in 38 minutes on four cores).
UNKNOWN_COUNT_SECONDS = 60


class InstructionPass:
    """Counts (program, executable path, benchmark run name[, sides]) jobs under callgrind as they are
    submitted, `workers` processes at a time (each also takes one of the `shared` Cores where given), several
    benchmarks of a program in one process where `group` (counting_groups). With a `deadline` (a time.time()
    value) a process that would end after it, by the seconds the last pass here took, is not started and its
    benchmarks are named as not counted, and none runs past it. `on_counted(keys)` is called (on the pass's
    thread) with the keys of every process as it ends. finish() waits for every job and returns
    ({(program, normalised name): instructions per iteration}, {same key: why not counted}, notes)."""

    def __init__(self, workers, timeout, work_root, shared=None, group=True, deadline=None, on_counted=None):
        import concurrent.futures
        import tempfile
        import threading

        self.workers, self.timeout, self.work_root = max(1, workers), timeout, work_root
        self.shared, self.group, self.deadline, self.on_counted = shared, group, deadline, on_counted
        self.counted, self.skipped, self.notes = {}, {}, []
        self.took, self.processes, self.late = [], 0, 0
        self.lock = threading.Lock()
        self.seen = set()
        self.futures = []
        os.makedirs(work_root, exist_ok=True)
        self.times_path = os.path.join(work_root, "instruction-pass-seconds.json")
        try:
            with open(self.times_path) as f:
                self.before = json.load(f)
        except (OSError, ValueError):
            self.before = {}
        self.root = tempfile.mkdtemp(prefix="callgrind-", dir=work_root)
        self.started = time.time()
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=self.workers)
        # Processes not yet started, as (0 for those submitted first, else 1; submission order; jobs; folder):
        # each worker takes the first when it is free, so jobs submitted first overtake those queued before.
        self.queue = []

    def expected_seconds(self, jobs):
        return sum(self.before.get(f"{job[0][0]} {job[0][1]}", UNKNOWN_COUNT_SECONDS) for job in jobs)

    def submit(self, jobs, first=False):
        """Queues jobs (the most telling first: they are started in the order given); with `first`, before
        every job queued and not yet started."""
        todo = []
        with self.lock:
            for job in jobs:
                program, executable, run_name = job[:3]
                sides = len(job) > 3 and job[3]
                key = (program, normalise(run_name))
                if key in self.seen:
                    continue
                self.seen.add(key)
                why = "" if sides else uncountable(run_name)
                if why:
                    self.skipped[key] = why
                else:
                    todo.append((key, executable, run_name, sides))
            if self.group:
                groups = counting_groups(todo, self.before)
            else:
                groups = [[job] for job in todo]
            base = len(self.futures)
            for i, jobs_ in enumerate(groups):
                work_dir = os.path.join(self.root, str(base + i))
                heapq.heappush(self.queue, (0 if first else 1, base + i, jobs_, work_dir))
                self.futures.append(self.pool.submit(self._count_next))

    def _count_next(self):
        # One process for every submission: the queue always holds one for this call.
        with self.lock:
            _, _, jobs, work_dir = heapq.heappop(self.queue)
        self._count_reported(jobs, work_dir)

    def _count_reported(self, jobs, work_dir):
        found = self._count(jobs, work_dir)
        with self.lock:
            for key, _, run_name, _ in jobs:
                value, _, why = found.get(run_name, (None, None, "not run"))
                if why:
                    self.skipped[key] = why
                else:
                    self.counted[key] = value
        if self.on_counted is not None:
            self.on_counted([job[0] for job in jobs])

    def _count(self, jobs, work_dir):
        if self.shared is not None:
            self.shared.take()
        try:
            timeout = self.timeout
            if self.deadline is not None:
                left = self.deadline - time.time()
                if left < self.expected_seconds(jobs) and len(jobs) > 1:
                    found = None
                elif left < self.expected_seconds(jobs):
                    with self.lock:
                        self.late += 1
                    return {jobs[0][2]: (None, None, f"not counted: its {self.expected_seconds(jobs):.0f} s under "
                                                     f"callgrind (the last pass here) would end past the report's "
                                                     f"time limit, {max(0, left):.0f} s away")}
                timeout = max(1.0, min(timeout, left))
            if self.deadline is None or left >= self.expected_seconds(jobs):
                found, elapsed = count_instructions(jobs[0][1], [job[2] for job in jobs], timeout, work_dir,
                                                    sides=jobs[0][3])
                with self.lock:
                    self.processes += 1
        finally:
            if self.shared is not None:
                self.shared.give()
        if found is None:
            # Each alone, so that one that fails or never ends does not take the others' figures with it (and
            # those that fit before the deadline are still counted).
            found = {}
            for i, job in enumerate(jobs):
                found.update(self._count([job], f"{work_dir}-{i}"))
            return found
        with self.lock:
            # The seconds of a process of several are shared out by the benchmarks' earlier seconds, evenly
            # where those are all 0 (kept to a tenth of a second, a short benchmark's are).
            weights = [self.before.get(f"{job[0][0]} {job[0][1]}", 1.0) for job in jobs]
            total = sum(weights)
            for (key, *_), weight in zip(jobs, weights):
                share = weight / total if total > 0 else 1.0 / len(jobs)
                self.took.append((elapsed * share, f"{key[0]} {key[1]}"))
        return found

    def finish(self):
        import shutil

        for future in list(self.futures):
            future.result()
        self.pool.shutdown(wait=True)
        shutil.rmtree(self.root, ignore_errors=True)
        self.before.update({name: round(seconds, 1) for seconds, name in self.took})
        with open(self.times_path, "w") as f:
            json.dump(self.before, f, indent=0, sort_keys=True)
        timeouts = sum(1 for why in self.skipped.values() if why.startswith("timed out"))
        slowest = ", ".join(f"{name} {seconds:.0f} s" for seconds, name in sorted(self.took, reverse=True)[:5])
        late = f", {self.late} left for the time limit" if self.deadline is not None else ""
        self.notes.append(f"instruction pass: {len(self.counted)} benchmarks counted by callgrind, "
                          f"{len(self.skipped)} not ({timeouts} timed out{late}), in {self.processes} "
                          f"process{'' if self.processes == 1 else 'es'}, up to {self.workers} at a time, "
                          f"{time.time() - self.started:.0f} s, "
                          f"{sum(t for t, _ in self.took):.0f} s in all; the slowest: {slowest or '-'}")
        return self.counted, self.skipped, self.notes


def instruction_pass(jobs, workers, timeout, work_root, shared=None, group=True, deadline=None):
    """Counts each (program, executable path, benchmark run name) job under callgrind (InstructionPass):
    returns ({(program, normalised name): instructions per iteration}, {same key: why not counted}, notes)."""
    counting = InstructionPass(workers, timeout, work_root, shared, group, deadline)
    counting.submit(jobs)
    return counting.finish()


def per_op(rep, what):
    """A repetition's value per operation in seconds (or instructions)."""
    scale = TIME_SCALE.get(rep.get("time_unit", "ns"), 1e-9)
    if what == "wall" or what == "manual":
        return rep["real_time"] * scale
    if what == "cpu":
        return rep["cpu_time"] * scale
    if what == "instructions":
        return rep.get("INSTRUCTIONS")
    return None


def median_of(reps, what):
    values = [per_op(r, what) for r in reps if not r.get("error_occurred")]
    values = [v for v in values if v is not None and v > 0]
    return statistics.median(values) if values else None


def expand(goal, results):
    """The candidate/reference name pairs a goal covers in these results."""
    if isinstance(goal, Counter):
        return [(goal.benchmark, None)]
    if "*" not in goal.candidate:
        return [(goal.candidate, goal.reference)]
    prefix = goal.candidate.split("*")[0]
    pairs = []
    for name in sorted(results):
        if name.startswith(prefix):
            suffix = name[len(prefix):]
            pairs.append((name, goal.reference.replace("*", suffix)))
    return pairs or [(goal.candidate, goal.reference)]


def counter_value(reps, counter):
    if counter == "real_time_ms":
        values = [r["real_time"] * TIME_SCALE.get(r.get("time_unit", "ns"), 1e-9) * 1000 for r in reps]
    else:
        values = [r[counter] for r in reps if counter in r]
    return statistics.median(values) if values else None


def holds(value, op, limit):
    if value is None:
        return None
    return {"<=": value <= limit, ">=": value >= limit, "==": value == limit}[op]


def not_judged_here(goal, row, cores):
    """A goal that needs more cores of its own than the run has is shown but not judged."""
    if goal.cores and cores < goal.cores and row["holds"] is not None:
        row["holds"], row["cores_needed"] = None, goal.cores
        why = (f"not judged here: its figure needs {goal.cores} cores of its own, this run has {cores}")
        row["note"] = f"{row['note']}; {why}" if row["note"] else why


def threads_waited(goal, row, cand, ref):
    """A pair whose threads waited for a core more than its `busy` share, on either side, is shown but not
    judged: they did not run at once on cores of their own."""
    if goal.busy is None or row["holds"] is None:
        return
    shares = [counter_value(reps, "runqueue_wait_share") for reps in (cand, ref)]
    shares = [s for s in shares if s is not None]
    if not shares or max(shares) <= goal.busy:
        return
    row["holds"], row["busy"] = None, max(shares)
    why = (f"not judged here: its threads waited for a core {100 * max(shares):.0f}% of the time (over "
           f"{100 * goal.busy:.0f}%: the machine's other work took the {goal.cores} cores it needs)")
    row["note"] = f"{row['note']}; {why}" if row["note"] else why


def less_work(goal, row, cand):
    """A counter met while its benchmark's `work_done` counter says the candidate did less of the work than
    the reference is shown but not judged; a missing `work_done` counter leaves it unjudged too."""
    if goal.work_done is None or not row["holds"]:
        return
    counter, op, limit, what = goal.work_done
    done = counter_value(cand, counter)
    if holds(done, op, limit):
        return
    row["holds"] = None
    shown = "not reported" if done is None else f"{done:g}"
    why = f"not judged: {what} ({counter} {shown}, not {op} {limit:g}): the work was not the reference's"
    row["note"] = f"{row['note']}; {why}" if row["note"] else why


def judge(goals, results, use_instructions, counted=None, uncounted=None, cores=None):
    """The rows of the table. Instructions come from the repetitions where perf counted them, else from
    the callgrind pass's counts (`counted`, and why not in `uncounted`: {(program, name): ...}). `cores`:
    the cores the run has (default: this process's)."""
    counted, uncounted = counted or {}, uncounted or {}
    cores = usable_cores() if cores is None else cores
    rows = []
    for goal in goals:
        program_results = results.get(goal.program, {})
        for candidate, reference in expand(goal, program_results):
            row = {"program": goal.program, "candidate": candidate, "reference": reference, "note": goal.note,
                   "unsteady": getattr(goal, "unsteady", "")}
            cand = program_results.get(candidate, [])
            if isinstance(goal, Counter):
                value = counter_value(cand, goal.counter)
                row.update({"kind": "counter", "counter": goal.counter, "value": value, "judged_on": goal.on,
                            "goal": f"{goal.counter} {goal.op} {goal.limit:g}", "holds": holds(value, goal.op, goal.limit),
                            "repetitions": len(cand)})
                waited = counter_value(cand, "runqueue_wait_share")
                if goal.busy is not None and row["holds"] is False and waited is not None and waited > goal.busy:
                    row["holds"], row["busy"] = None, waited
                    busy = (f"not judged: its threads waited for a core {100 * waited:.0f}% of the time "
                            f"(over {100 * goal.busy:.0f}%: the machine's load)")
                    row["note"] = f"{row['note']}; {busy}" if row["note"] else busy
                less_work(goal, row, cand)
                if goal.sides and not use_instructions:
                    sides = counted.get((goal.program, candidate))
                    if sides:
                        row["candidate_instructions"], row["reference_instructions"] = sides
                        row["ratio_instructions"] = sides[0] / sides[1]
                        if row["holds"] is not None:
                            row["holds"] = row["holds"] and holds(row["ratio_instructions"], goal.op, goal.limit)
                    else:
                        row["ratio_instructions"] = None
                        if (goal.program, candidate) in uncounted:
                            row["instructions_not_counted"] = uncounted[(goal.program, candidate)]
                not_judged_here(goal, row, cores)
                rows.append(row)
                continue
            ref = program_results.get(reference, [])
            row.update({"kind": "ratio", "judged_on": goal.on, "goal": f"<= {goal.limit:g}x ({goal.on})",
                        "repetitions": min(len(cand), len(ref))})
            for what in ("wall", "cpu", "instructions", "manual"):
                if what == "instructions" and goal.uncounted:
                    row["instructions_not_counted"] = goal.uncounted
                    continue
                if what == "instructions" and not use_instructions:
                    if goal.on == "cpu" and (counted or uncounted):
                        c, r = counted.get((goal.program, candidate)), counted.get((goal.program, reference))
                        row["candidate_instructions"], row["reference_instructions"] = c, r
                        row["ratio_instructions"] = c / r if c and r else None
                        why = {}
                        for n in (candidate, reference):
                            if (goal.program, n) in uncounted:
                                why.setdefault(uncounted[(goal.program, n)], []).append(n)
                        if why:
                            row["instructions_not_counted"] = "; ".join(f"{' and '.join(names)}: {reason}"
                                                                        for reason, names in why.items())
                    continue
                if what == "manual" and goal.on != "manual":
                    continue
                c, r = median_of(cand, what), median_of(ref, what)
                row[f"candidate_{what}"], row[f"reference_{what}"] = c, r
                row[f"ratio_{what}"] = c / r if c and r else None
            judged = row.get("ratio_" + goal.on)
            verdicts = [holds(judged, "<=", goal.limit)]
            if goal.on == "cpu" and row.get("ratio_instructions") is not None:
                if goal.cpu_follows_load:
                    # Held or missed by the load of the moment on CPU time: judged on the instructions alone.
                    verdicts = []
                    row["cpu_not_judged"] = goal.cpu_follows_load
                    why = f"CPU time not judged here ({goal.cpu_follows_load}): judged on instructions"
                    row["note"] = f"{row['note']}; {why}" if row["note"] else why
                verdicts.append(holds(row["ratio_instructions"], "<=", goal.limit))
            row["holds"] = None if None in verdicts else all(verdicts)
            not_judged_here(goal, row, cores)
            threads_waited(goal, row, cand, ref)
            rows.append(row)
    return rows


def fmt_time(seconds):
    if seconds is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def fmt_ratio(value):
    return "-" if value is None else f"{value:.2f}"


def compared_key(row, previous, on="auto"):
    """The figure two runs of a row are compared on: the instruction ratio where both runs have one (unless
    `on` is "cpu"; a counter's from its counted sides), else the CPU ratio (a counter: its value)."""
    if on == "auto" and row.get("ratio_instructions") and previous and previous.get("ratio_instructions"):
        return "ratio_instructions"
    return "ratio_cpu" if row["kind"] == "ratio" else "value"


def compare(rows, other_path, on="auto"):
    """Marks every ratio judged on CPU time or instructions that differs by more than 15% from another run
    ("agrees" False, or "explained" where its goal says why it cannot agree) and returns the counts. A ratio
    is compared on instructions where both runs counted them, else on CPU time ("on instructions" counts
    the former)."""
    with open(other_path) as f:
        other = {(r["program"], r["candidate"], r.get("reference") or r.get("counter")): r for r in json.load(f)["rows"]}
    counts = {"agree": 0, "explained": 0, "disagree": 0, "one run only": 0, "on instructions": 0}
    for row in rows:
        if row["judged_on"] not in ("cpu",):
            continue
        previous = other.get((row["program"], row["candidate"], row.get("reference") or row.get("counter")))
        key = compared_key(row, previous, on)
        row["compared_on"] = key
        a, b = row.get(key), previous.get(key) if previous else None
        if not (a and b):
            counts["one run only"] += 1
            continue
        row["other_run"] = b
        counts["on instructions"] += key == "ratio_instructions"
        row["agrees"] = abs(a - b) / min(a, b) <= 0.15
        if not row["agrees"] and row.get("unsteady"):
            row["explained"] = True
        counts["agree" if row["agrees"] else "explained" if row.get("explained") else "disagree"] += 1
    return counts


def goal_of(row):
    """The goal in today's table a stored row was judged by (its reason to be unsteady may be newer)."""
    for goal in GOALS:
        if isinstance(goal, Counter) and goal.program == row["program"] and row["kind"] == "counter" and \
                goal.benchmark == row["candidate"] and goal.counter == row.get("counter"):
            return goal
        if not isinstance(goal, Pair) or goal.program != row["program"]:
            continue
        if goal.candidate == row["candidate"] and goal.reference == row.get("reference"):
            return goal
        prefix = goal.candidate.split("*")[0]
        if "*" in goal.candidate and row["candidate"].startswith(prefix) and \
                goal.reference.replace("*", row["candidate"][len(prefix):]) == row.get("reference"):
            return goal
    return None


def agreement_line(counts):
    return (f"{counts['agree']} agree, {counts['explained']} differ for the reason their goal gives, "
            f"{counts['disagree']} do not, {counts['one run only']} without a figure in one run; "
            f"{counts['on instructions']} compared on instructions (both runs counted them), the rest on CPU time")


def agreement_of(path, other_path, on="auto"):
    """Prints the agreement of two stored runs under today's goal table: the rows that differ, then the counts."""
    with open(path) as f:
        rows = json.load(f)["rows"]
    for row in rows:
        goal = goal_of(row)
        row["unsteady"] = goal.unsteady if goal else ""
        if getattr(goal, "uncounted", ""):
            row["ratio_instructions"] = None
    counts = compare(rows, other_path, on)
    for row in rows:
        if row.get("agrees") is False:
            verdict = "why" if row.get("explained") else "NO"
            key = row["compared_on"]
            what = " instructions" if key == "ratio_instructions" else ""
            print(f"{verdict:>3} {row['program']}: {row['candidate']} {row[key]:.3g} / {row['other_run']:.3g}"
                  f"{what} ({row['goal']})")
    print(agreement_line(counts))
    return 1 if counts["disagree"] else 0


def tile_summary(results):
    """The largest wall without a dropped frame, with its cores and latencies, and every wall's figures."""
    tiles = results.get("live_chain_bench", {})
    reached, cores_used, cores, latency = 0, None, None, (None, None)
    walls = []
    def wall_key(name):
        base, _, argument = name.partition("/")
        return base, int(argument) if argument.isdigit() else 0

    for name, reps in sorted(tiles.items(), key=lambda item: wall_key(item[0])):
        if not name.startswith("LiveChainTiles") or not reps:
            continue
        n = int(name.split("/")[1])
        figures = {k: counter_value(reps, k) for k in ("dropped", "dropped_after_first_second", "cores_used",
                                                        "cores", "latency_ms_median", "latency_ms_p99",
                                                        "runqueue_wait_share", "pool_wait_us_per_run",
                                                        "pool_runs_per_frame", "load", "cpu_ms_per_frame")}
        walls.append((name, figures))
        if name.startswith("LiveChainTiles/") and figures["dropped"] == 0 and n > reached:
            reached, cores_used, cores = n, figures["cores_used"], figures["cores"]
            latency = (figures["latency_ms_median"], figures["latency_ms_p99"])
    return reached, cores_used, cores, latency, walls


def fmt_figure(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


def table_problems():
    """What is wrong with GOALS and PROGRAMS: entries of the wrong kind (a merge can move a line into the
    other table), programs described twice, and goals whose program has no description."""
    problems = [f"GOALS holds a {type(g).__name__}: {vars(g)}" for g in GOALS if not isinstance(g, (Pair, Counter))]
    problems += [f"PROGRAMS holds a {type(p).__name__}: {vars(p)}" for p in PROGRAMS if not isinstance(p, Program)]
    # Only a ratio judged on CPU time is compared between runs; a reason on another one is never read.
    problems += [f"{g.program}: {g.candidate} says why it is unsteady but is judged on {g.on}"
                 for g in GOALS if isinstance(g, Pair) and g.unsteady and g.on != "cpu"]
    # A pair judged on its instructions must be one the pass can count.
    problems += [f"{g.program}: {g.candidate} is to be judged on instructions but is judged on {g.on} or not counted"
                 for g in GOALS if isinstance(g, Pair) and g.cpu_follows_load and (g.on != "cpu" or g.uncounted)]
    # Counted sides are a ratio of the candidate's instructions to the reference's, judged like the counter.
    problems += [f"{g.program}: {g.benchmark} counts its sides but its counter is {g.counter} {g.op}, on {g.on}"
                 for g in GOALS if isinstance(g, Counter) and g.sides
                 and (g.on != "cpu" or g.op != "<=" or not g.counter.endswith("ratio"))]
    names = [p.name for p in PROGRAMS if isinstance(p, Program)]
    problems += sorted(f"{name} is described {names.count(name)} times" for name in set(names) if names.count(name) > 1)
    problems += sorted(f"{program}: goals without a description in PROGRAMS"
                       for program in {g.program for g in GOALS if isinstance(g, (Pair, Counter))} - set(names))
    # A program is named after its benchmark file; a name of the executable instead is never found in the
    # build's list and the report only says "not built".
    files = {os.path.splitext(f)[0] for _, _, fs in os.walk(os.path.join(ROOT, "bench")) for f in fs
             if f.endswith(".cpp")}
    problems += sorted(f"{name}: no benchmark file bench/**/{name}.cpp" for name in set(names) - files)
    # Every benchmark file registers its goals (CONTRIBUTING.md); a merge that drops a goal line is found here
    # rather than in the next full report's "program without a goal".
    benchmark_files = {name for name in files if name.endswith("_bench")}
    problems += sorted(f"{name}: a benchmark file without a description in PROGRAMS"
                       for name in benchmark_files - set(names))
    problems += sorted(f"{name}: described in PROGRAMS without a goal"
                       for name in set(names) - {g.program for g in GOALS})
    return problems


def run_programs(build, programs, goals, built_into, use_instructions, loads, side_by_side, shared=None,
                 program_done=None, program_ran=None):
    """Runs the programs: first the benchmarks that need the machine to themselves (alone_names), one program
    at a time with nothing else running; then the rest, `side_by_side` programs at a time, each taking one of
    the `shared` Cores first (the instruction pass fills the cores they leave). `program_done(name, results)`
    is called once all of a program's benchmarks have run, `program_ran(name, timings)` after each of its
    phases with the wall and CPU seconds of its processes. Returns ({program: results}, {program: notes})."""
    import concurrent.futures
    import threading

    results, notes = {}, {}
    lock = threading.Lock()
    if shared is None:
        shared = Cores(usable_cores())
    phases_left = {}

    def one(program, names, share):
        label = " (beside others)" if share else " (alone)"
        with lock:
            print(f"== {program.name}{label} (load {load():.1f})", file=sys.stderr, flush=True)
        timings = []
        found, program_notes = run_program(build, program, built_into.get(program.name, "?"), names,
                                           use_instructions, label,
                                           program.repetitions if share else program.alone_repetitions, timings)
        with lock:
            for t in timings:
                print(f"== {t['run']}: {t['wall_s']:.0f} s, {t['cpu_s']:.0f} s CPU", file=sys.stderr, flush=True)
            if program_ran is not None:
                program_ran(program.name, timings)
            for name, reps in found.items():
                results.setdefault(program.name, {}).setdefault(name, []).extend(reps)
            results.setdefault(program.name, {})
            notes.setdefault(program.name, []).extend(program_notes)
            loads.append(load())
            phases_left[program.name] -= 1
            done = phases_left[program.name] == 0
            mine = dict(results[program.name])
        if done and program_done is not None:
            program_done(program.name, mine)

    alone, rest, waiting = [], [], []
    for program in programs:
        program_goals = [g for g in goals if g.program == program.name]
        names = {n for g in program_goals for n in goal_names(g)}
        if program.waits:
            waiting.append((program, names))
            phases_left[program.name] = 1
            continue
        by_itself = alone_names(program_goals)
        if by_itself:
            alone.append((program, by_itself))
        if names - by_itself:
            rest.append((program, names - by_itself))
        phases_left[program.name] = bool(by_itself) + bool(names - by_itself)
    # Nothing counts beside the benchmarks that need the machine to themselves.
    cores_held = shared.count if alone else 0
    for _ in range(cores_held):
        shared.take(first=True)
    try:
        for program, names in alone:
            one(program, names, False)
    finally:
        for _ in range(cores_held):
            shared.give()
    queue = list(reversed(rest))

    def worker():
        # A worker keeps its core from one program to the next: given back between them (while a program's
        # goals are judged), it went to a counting process, and the next program waited for that to end.
        shared.take(first=True)
        try:
            while True:
                with lock:
                    if not queue:
                        return
                    program, names = queue.pop()
                one(program, names, True)
        finally:
            shared.give()

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, side_by_side) + len(waiting)) as pool:
        # The waiting programs take no core: they start beside the first programs and keep to themselves.
        waits = [pool.submit(one, program, names, True) for program, names in waiting]
        for future in [pool.submit(worker) for _ in range(max(1, min(side_by_side, len(rest))))] + waits:
            future.result()
    return results, notes


# A side whose repetitions spread more than this (largest less smallest, against the median) has a CPU time
# that is noisy here: its pair is counted under callgrind. A steadier pair is judged on its CPU time.
NOISY_SPREAD = 0.10


def cpu_spread(reps):
    """(largest - smallest) / median of the CPU time per operation of the repetitions, None under three."""
    values = [per_op(r, "cpu") for r in reps if not r.get("error_occurred")]
    values = [v for v in values if v]
    if len(values) < 3:
        return None
    return (max(values) - min(values)) / statistics.median(values)


def counted_first(goals):
    """The names of the pairs judged on their instructions (`cpu_follows_load`): the pass counts them before
    the others, or they would be judged on the CPU time that follows the load."""
    return {n for g in goals if isinstance(g, Pair) and g.cpu_follows_load and g.on == "cpu" and not g.uncounted
            for n in goal_names(g)}


def counting_plan(goals, program_results):
    """For the CPU-judged goals of one program that has run: ({normalised name: why its pair is counted},
    {normalised name: why it is not}). A pair is counted where either side's CPU time is noisy here (or has
    too few repetitions to tell), a counter with sides where its value is; the most doubtful first."""
    wanted, steady = {}, {}
    for goal in goals:
        if isinstance(goal, Pair):
            if goal.on != "cpu" or goal.uncounted:
                continue
            for candidate, reference in expand(goal, program_results):
                spreads = [cpu_spread(program_results.get(n, [])) for n in (candidate, reference)]
                if goal.cpu_follows_load:
                    # Judged on its instructions however steady its repetitions were here: counted first.
                    for n in (candidate, reference):
                        wanted.setdefault(n, (0.0, "its CPU ratio follows the machine's load: judged on "
                                                   "instructions"))
                elif None in spreads or max(spreads) > NOISY_SPREAD:
                    why = ("fewer than three repetitions" if None in spreads else
                           f"its CPU time spread {100 * max(spreads):.0f}% over the repetitions")
                    c, r = median_of(program_results.get(candidate, []), "cpu"), \
                        median_of(program_results.get(reference, []), "cpu")
                    doubt = abs(math.log((c / r) / goal.limit)) / max(max(s or 1.0 for s in spreads), 0.01) \
                        if c and r else 0.0
                    for n in (candidate, reference):
                        wanted.setdefault(n, (doubt, why))
                else:
                    for n in (candidate, reference):
                        steady.setdefault(n, f"its CPU time is steady here (repetitions within "
                                             f"{100 * NOISY_SPREAD:.0f}%): judged on it alone")
        elif isinstance(goal, Counter) and goal.sides:
            reps = program_results.get(goal.benchmark, [])
            values = [r[goal.counter] for r in reps if goal.counter in r]
            spread = (max(values) - min(values)) / statistics.median(values) if len(values) >= 3 and \
                statistics.median(values) else None
            if spread is None or spread > NOISY_SPREAD:
                wanted.setdefault(goal.benchmark, (0.0, "its counter is noisy here or has fewer than three "
                                                        "repetitions"))
            else:
                steady.setdefault(goal.benchmark, f"its counter is steady here (repetitions within "
                                                  f"{100 * NOISY_SPREAD:.0f}%): judged on it alone")
    for n in wanted:
        steady.pop(n, None)
    order = sorted(wanted, key=lambda n: wanted[n][0])
    return {n: wanted[n][1] for n in order}, steady


def table_lines(row, with_compare):
    """The table's lines of one row."""
    name = f"{row['program'].replace('_bench', '')}: {row['candidate']}"
    if row["kind"] == "ratio":
        on = "manual" if row["judged_on"] == "manual" else "cpu"
        line = (f"{name[:58]:58} {fmt_time(row.get('candidate_' + on)):>10} "
                f"{fmt_time(row.get('reference_' + on)):>10} {fmt_ratio(row.get('ratio_wall')):>6} "
                f"{fmt_ratio(row.get('ratio_' + on)):>6} {fmt_ratio(row.get('ratio_instructions')):>6} ")
    else:
        value = row.get("value")
        line = (f"{name[:58]:58} {('-' if value is None else f'{value:.4g}'):>10} {'':>10} {'':>6} {'':>6} "
                f"{fmt_ratio(row.get('ratio_instructions')) if 'ratio_instructions' in row else '':>6} ")
    verdict = {True: "yes", False: "NO", None: "n/a"}[row["holds"]]
    line += f"{row['goal']:>24} {verdict:>5}"
    if with_compare:
        other = row.get("other_run")
        agrees = row.get("agrees")
        verdict = "why" if row.get("explained") else {True: "yes", False: "NO"}.get(agrees, "-")
        line += f" {fmt_ratio(other) if other else '-':>6} {verdict:>5}"
    lines = [line]
    if row["kind"] == "ratio" and row["reference"]:
        lines.append(f"    against {row['reference']}" + (f"; {row['note']}" if row["note"] else ""))
    elif row["note"]:
        lines.append(f"    {row['note']}")
    if row.get("instructions_not_counted"):
        lines.append(f"    instructions not counted: {row['instructions_not_counted']}")
    if row.get("explained"):
        lines.append(f"    differs from the other run: {row['unsteady']}")
    return lines


def row_key(row):
    return row["program"], row["candidate"], row.get("reference") or row.get("counter")


def write_json(path, document):
    """Writes the report's JSON beside its place and renames it there, so that a run stopped at any moment
    leaves the last whole document."""
    partial = path + ".part"
    with open(partial, "w") as f:
        json.dump(document, f, indent=1)
    os.replace(partial, path)


class LiveReport:
    """Judges each program's goals as soon as the program has run (and a CPU-judged pair's again once its
    instructions are counted), prints each goal as it is judged and rewrites the JSON after each, so that
    a run that is stopped keeps what it measured."""

    def __init__(self, goals, use_instructions, out, header, cores):
        import threading

        self.goals, self.use_instructions, self.out, self.header = goals, use_instructions, out, header
        self.cores = cores
        self.results, self.counted, self.uncounted, self.pending = {}, {}, {}, set()
        self.printed, self.rows = set(), []
        self.lock = threading.Lock()
        self.notes = []
        self.started = False
        # {program: [{"run", "wall_s", "cpu_s", "load"} of each of its processes]}
        self.timings = {}

    def program_ran(self, program, timings):
        with self.lock:
            self.timings.setdefault(program, []).extend(timings)

    def program_done(self, program, program_results, wanted=(), steady=None):
        """A program's results; `wanted`: names whose instructions are still to be counted, `steady`: names
        left uncounted with why."""
        with self.lock:
            self.results[program] = program_results
            self.pending.update((program, n) for n in wanted)
            for n, why in (steady or {}).items():
                self.uncounted.setdefault((program, n), why)
            self._refresh()

    def instructions_done(self, keys, counted, uncounted):
        with self.lock:
            for key in keys:
                self.pending.discard(key)
                if key in counted:
                    self.counted[key] = counted[key]
                    self.uncounted.pop(key, None)
                elif key in uncounted:
                    self.uncounted[key] = uncounted[key]
            self._refresh()

    def _refresh(self):
        goals = [g for g in self.goals if g.program in self.results]
        self.rows = judge(goals, self.results, self.use_instructions, self.counted, self.uncounted, self.cores)
        if not self.started:
            print("goals as they are judged:", flush=True)
            self.started = True
        for row in self.rows:
            names = [row["candidate"]] + ([row["reference"]] if row.get("reference") else [])
            if row_key(row) in self.printed or any((row["program"], n) in self.pending for n in names):
                continue
            self.printed.add(row_key(row))
            print("\n".join(table_lines(row, False)), flush=True)
        for row in self.rows:
            names = [row["candidate"]] + ([row["reference"]] if row.get("reference") else [])
            if any((row["program"], n) in self.pending for n in names):
                row["instructions_pending"] = True
        write_json(self.out, dict(self.header, complete=False, rows=self.rows, notes=self.notes,
                                  programs=self.timings))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-rel"))
    parser.add_argument("--filter", default="", help="regular expression over program and benchmark names")
    parser.add_argument("--out", default="", help="JSON file (default: <build>/bench-report.json)")
    parser.add_argument("--compare", default="", help="a JSON report of another run to check agreement with")
    parser.add_argument("--agreement", nargs=2, metavar=("RUN", "OTHER_RUN"),
                        help="the agreement of two stored JSON reports under today's goals, and exits")
    parser.add_argument("--list-programs", action="store_true")
    parser.add_argument("--jobs", type=int, default=0,
                        help="programs judged on CPU time only run this many at a time (default: half the cores)")
    parser.add_argument("--no-callgrind", action="store_true",
                        help="no instruction pass under callgrind where perf cannot count")
    parser.add_argument("--instructions-timeout", type=float, default=300,
                        help="seconds one benchmark may take under callgrind before it is left out")
    parser.add_argument("--time-limit", type=float, default=1200,
                        help="seconds the report may take: the instruction pass starts nothing it would not "
                             "finish by then (0: no limit)")
    parser.add_argument("--compare-on", choices=("auto", "cpu"), default="auto",
                        help="--compare/--agreement on the instruction ratio where both runs have one (auto) "
                             "or on the CPU ratio only")
    parser.add_argument("--check", action="store_true", help="checks the goal and program tables and exits")
    args = parser.parse_args()
    if args.agreement:
        return agreement_of(*args.agreement, on=args.compare_on)
    if args.check:
        problems = table_problems()
        print("\n".join(problems) if problems else "goal and program tables: well formed")
        return 1 if problems else 0

    goals = selected_goals(args.filter)
    programs = [p for p in PROGRAMS if any(g.program == p.name for g in goals)]
    built_into = executables(args.build)
    if args.list_programs:
        print("\n".join(sorted({built_into[p.name] for p in programs if p.name in built_into})))
        return 0
    registered = {g.program for g in GOALS}
    described = {p.name for p in PROGRAMS}
    missing = sorted(name for name in set(built_into) | described if name not in registered)
    missing += sorted(f"{name} (how it runs: not in PROGRAMS)" for name in registered - described)
    use_instructions, why_not = instructions_available()
    use_callgrind = not use_instructions and not args.no_callgrind and callgrind_available()
    started, loads = time.time(), [load()]
    uptime = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    cores = usable_cores()
    out = args.out or os.path.join(args.build, "bench-report.json")
    header = {"uptime": uptime, "cores": cores, "instructions": use_instructions, "why_not": why_not,
              "instructions_by_callgrind": use_callgrind}
    print(f"Benchmark report, {cores} of {os.cpu_count()} cores; at the start: {uptime}", flush=True)
    report = LiveReport(goals, use_instructions, out, header, cores)
    # valgrind runs a process's threads one at a time, and the report itself mostly waits: a process a core.
    shared = Cores(cores)
    counting, jobs_by_program = None, {}
    if use_callgrind:
        for job in instruction_jobs(args.build, goals, built_into):
            jobs_by_program.setdefault(job[0], []).append(job)
        # The pass ends by the report's time limit, leaving it room for its table.
        deadline = started + args.time_limit - 30 if args.time_limit > 0 else None

        def counted_now(keys):
            with counting.lock:
                counted_, skipped_ = dict(counting.counted), dict(counting.skipped)
            report.instructions_done(keys, counted_, skipped_)

        counting = InstructionPass(cores, args.instructions_timeout, os.path.join(args.build, "bench"), shared,
                                   deadline=deadline, on_counted=counted_now)

    def program_done(name, program_results):
        wanted, steady = {}, {}
        if counting is not None:
            wanted, steady = counting_plan([g for g in goals if g.program == name], program_results)
            by_name = {normalise(job[2]): job for job in jobs_by_program.get(name, [])}
            wanted = {n: why for n, why in wanted.items() if n in by_name}
        report.program_done(name, program_results, wanted, steady)
        first = counted_first([g for g in goals if g.program == name])
        if any(n in first for n in wanted):
            counting.submit([by_name[n] for n in wanted if n in first], first=True)
        if any(n not in first for n in wanted):
            counting.submit([by_name[n] for n in wanted if n not in first])

    results, program_notes = run_programs(args.build, programs, goals, built_into, use_instructions, loads,
                                          args.jobs or max(1, cores // 2), shared, program_done, report.program_ran)
    counted, pass_uncounted, pass_notes = counting.finish() if counting is not None else ({}, {}, [])
    uncounted = dict(report.uncounted)
    uncounted.update(pass_uncounted)
    notes = [n for p in programs for n in program_notes.get(p.name, [])] + pass_notes
    notes += [f"instructions not counted: {program}: {name}: {why}" for (program, name), why in sorted(uncounted.items())
              if (program, name) not in counted]
    rows = judge(goals, results, use_instructions, counted, uncounted, cores)
    # Benchmarks that ran without a registered goal.
    covered = {(r["program"], n) for r in rows for n in (r["candidate"], r.get("reference")) if n}
    unregistered = sorted(f"{p}: {n}" for p, found in results.items() for n in found if (p, n) not in covered)
    if not args.filter:
        unregistered += never_run(args.build, built_into)
    agreement = compare(rows, args.compare, args.compare_on) if args.compare else None
    reached, cores_used, tile_cores, latency, walls = tile_summary(results)

    lines = ["", f"Benchmark report, {time.strftime('%Y-%m-%d %H:%M:%S')}, {cores} of {os.cpu_count()} cores; "
             f"at the start: {uptime}",
             f"load during the run {min(loads):.1f}-{max(loads):.1f}; {time.time() - started:.0f} s",
             "instructions: " + ("user space, counted" if use_instructions else
                                 "counted by callgrind where the CPU time is noisy here (simulated user-space "
                                 "instructions; no hardware counter here)"
                                 if use_callgrind else "not counted: " + why_not),
             ""]
    header_line = (f"{'benchmark':58} {'candidate':>10} {'reference':>10} {'wall':>6} {'cpu':>6} {'instr':>6} "
                   f"{'goal':>24} {'holds':>5}")
    if args.compare:
        header_line += f" {'other':>6} {'agree':>5}"
    lines.append(header_line)
    for row in rows:
        lines += table_lines(row, bool(args.compare))
    lines.append("")
    if "live_chain_bench" in results:
        lines.append(f"live wall: {reached} full-HD 25 fps tiles without a dropped frame, "
                     f"{fmt_figure(cores_used)} of {fmt_figure(tile_cores, 0)} cores used, latency median "
                     f"{fmt_figure(latency[0])} ms, p99 {fmt_figure(latency[1])} ms")
        for name, f in walls:
            lines.append(f"  {name}: dropped {fmt_figure(f['dropped'], 0)} (after the first second "
                         f"{fmt_figure(f['dropped_after_first_second'], 0)}), {fmt_figure(f['cores_used'])} of "
                         f"{fmt_figure(f['cores'], 0)} cores used, waiting for a core "
                         f"{fmt_figure(None if f['runqueue_wait_share'] is None else 100 * f['runqueue_wait_share'], 0)}"
                         f"% of the time (the pool's threads: {fmt_figure(f['pool_wait_us_per_run'], 0)} us a "
                         f"run, {fmt_figure(f['pool_runs_per_frame'])} runs a frame), latency median "
                         f"{fmt_figure(f['latency_ms_median'])} ms, p99 "
                         f"{fmt_figure(f['latency_ms_p99'])} ms, load {fmt_figure(f['load'])}, CPU per shown frame "
                         f"{fmt_figure(f['cpu_ms_per_frame'], 2)} ms")
        # The answer to "how many fit" that holds under load: the CPU a shown frame costs, at 25 frames a
        # second per tile, against 8 whole cores, from the largest wall that kept up (a wall that drops
        # frames also pays for the ones it took in and could not show, and for its threads' contention).
        costs = [(name, f["cpu_ms_per_frame"]) for name, f in walls
                 if name.startswith("LiveChainTiles/") and f["cpu_ms_per_frame"] and f["dropped"] == 0]
        if costs:
            name, cost = costs[-1]
            lines.append(f"  by CPU time: {cost:.2f} ms per shown frame ({name}), so {8000 / (cost * 25):.0f} "
                         f"full-HD 25 fps tiles fit on 8 cores")
    failed = [r for r in rows if r["holds"] is False]
    lines.append(f"goals: {sum(1 for r in rows if r['holds'])} hold, {len(failed)} do not, "
                 f"{sum(1 for r in rows if r['holds'] is None)} not measured or not judged")
    if agreement:
        lines.append(f"agreement with {os.path.basename(args.compare)} (CPU-judged goals, within 15%): "
                     + agreement_line(agreement))
    if not args.filter:
        for name in missing:
            lines.append(f"program without a goal: {name}")
        for name in unregistered:
            lines.append(f"benchmark without a goal: {name}")
    lines += ["", "runs:"] + ["  " + n for n in notes]
    text = "\n".join(lines)
    print(text)
    write_json(out, dict(header, complete=True, loads=loads, seconds=round(time.time() - started),
                         tiles_reached=reached, tile_cores_used=cores_used, tile_latency_ms=latency,
                         walls=dict(walls), rows=rows, notes=notes, unregistered=unregistered,
                         programs=report.timings))
    with open(os.path.splitext(out)[0] + ".txt", "w") as f:
        f.write(text + "\n")
    return 1 if (not args.filter and (missing or unregistered)) else 0


if __name__ == "__main__":
    sys.exit(main())
