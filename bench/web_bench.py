"""The page's figures, side by side in one headless Chromium run, each beside a reference
page measured in the same run: page weight (the bytes of everything it loads), time to its
first frame against a blank page that clears one WebGL frame on load (bench/web/blank.html),
the first frame on a slow link (this site, and another given with --before) against what the
link allows, and the cost of one frame (idle step and draw, then glFinish's WebGL
counterpart) against a floor page that draws the same 58 strips from one prebuilt buffer
(bench/web/floor.html) and against one that does the program's work of a frame by hand in
JavaScript, overlay and help panel included (bench/web/work.html); and Lighthouse's performance score on a phone and on a
desktop against a page of text alone on the same server (bench/web/plain.html).
    python3 -m bench.web_bench --site build-web/site [--before OTHER/site] [--runs N] [--frames N]
        [--lighthouse-runs N]
(from the root)
Prints one table as bench/run.py does."""
import argparse
import datetime
import os
import statistics
import sys

from bench.run import Table, ms
from harness import audit
from harness.browser import Browser
from harness.project import BANNER
from harness.site import Site
from harness.wait import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def us(seconds):
    return f"{seconds * 1e6:.0f} us"

# Run before the page's scripts: the page finds no OffscreenCanvas and runs the demo on its own
# thread, as in an engine whose worker has no WebGL.
ON_THE_PAGE_THREAD = "delete HTMLCanvasElement.prototype.transferControlToOffscreen;"


def weight(browser, url):
    browser.open(url)
    if not browser.wait_running():
        sys.exit(f"web_bench: the page did not start: {browser.log()}")
    entries = browser.js("""
        return performance.getEntriesByType('navigation').concat(
            performance.getEntriesByType('resource')).map((e) => [e.name, e.decodedBodySize]);""")
    return {name.rsplit("/", 1)[-1].split("?")[0] or "index.html": size for name, size in entries}


def first_frame(browser, url, ready, scripts=()):
    browser.open(url, scripts=scripts)
    shown = wait_until(lambda: browser.js("return window.__bench.firstShown"), 30)
    if shown is None or not ready():
        sys.exit(f"web_bench: {url} showed no frame")
    return shown / 1000


# The slow link: 1.5 Mbit/s down and up, 40 ms added to every request (Chromium's network
# emulation, which shares the bandwidth among the requests under way).
LINK_BITS = 1.5e6
LINK_LATENCY = 0.040
# Requests one after the other before the last byte can come: the page, the scripts it names,
# then what page.js asks for (the module and the texture, side by side).
LINK_REQUESTS_IN_CHAIN = 3


def slow_link(browser, url):
    """One load of url on the slow link: (first frame shown, s; bytes on the wire, headers
    and all; {file: (start, end) in s})."""
    browser.emulate_network(LINK_BITS, LINK_LATENCY)
    try:
        browser.open(url)
        shown = wait_until(lambda: browser.js("return window.__bench.firstShown"), 60)
        if shown is None or not browser.wait_running():
            sys.exit(f"web_bench: {url} showed no frame on the slow link: {browser.log()}")
        entries = browser.js("""
            return performance.getEntriesByType('navigation').concat(
                performance.getEntriesByType('resource')).map((e) =>
                    [e.name, e.startTime, e.responseEnd, e.transferSize]);""")
    finally:
        browser.emulate_network(None)
    wire = sum(e[3] for e in entries)
    spans = {e[0].rsplit("/", 1)[-1].split("?")[0] or "index.html": (e[1] / 1000, e[2] / 1000)
             for e in entries}
    return shown / 1000, wire, spans


def link_floor(wire):
    """The least time the slow link allows for that many bytes: their time on the wire and
    the requests' latencies one after the other."""
    return wire * 8 / LINK_BITS + LINK_REQUESTS_IN_CHAIN * LINK_LATENCY


# Animation frames run before the timing starts (a second at 60 frames a second): shaders
# compiled, the circular focus under way.
WARM_UP_FRAMES = 60


def frame_cost(browser, url, keys, frames):
    browser.open(url)
    if "index.html" in url:
        if not browser.wait_running():
            sys.exit(f"web_bench: the page did not start: {browser.log()}")
        browser.keys(*keys)
    browser.after_frames(WARM_UP_FRAMES)
    browser.js("window.__bench.times = []; window.__bench.timing = true;")
    wait_until(lambda: browser.js("return window.__bench.times.length") >= frames, 120)
    times = browser.js("window.__bench.timing = false; return window.__bench.times")
    return statistics.median(times[:frames]) / 1000


def first_frames(table, browser, water, blank, runs):
    """Load to first frame of the page with the demo in its worker and on its own thread, and of
    a blank WebGL page, taking turns."""
    firsts = {"worker": [], "page": [], "blank": []}
    started = lambda: browser.log()[:1] == [BANNER]
    for _ in range(runs):
        firsts["worker"].append(first_frame(browser, water, started))
        if browser.js("return window.__bench.thread") != "worker":
            sys.exit("web_bench: the page did not run the demo in its worker")
        firsts["page"].append(first_frame(browser, water, started, [ON_THE_PAGE_THREAD]))
        firsts["blank"].append(first_frame(browser, blank, lambda: True))
    med = {k: statistics.median(v) for k, v in firsts.items()}
    for key, where in (("worker", "in the page's worker"), ("page", "on the page's thread")):
        table.add(f"8. page: load to first frame, the demo {where}", ms(med[key]),
                  f"blank WebGL page: {ms(med['blank'])}", f"{med[key] / med['blank']:.2f}x", "(none)")
    table.add("8. page: first frame, the demo in the worker against on the page's thread",
              ms(med["worker"]), f"page's thread: {ms(med['page'])}",
              f"{med['worker'] / med['page']:.2f}x", "<= 1.05x", med["worker"] / med["page"] <= 1.05)


def frame_costs(table, browser, water, floor, work, runs, frames):
    """One frame's cost, help panel on and off, against the floor pages, taking turns."""
    costs = {"help": [], "nohelp": [], "floor": [], "work": []}
    for _ in range(runs):
        costs["help"].append(frame_cost(browser, water, ["m"], frames))
        costs["nohelp"].append(frame_cost(browser, water, ["m", "h"], frames))
        costs["floor"].append(frame_cost(browser, floor, [], frames))
        costs["work"].append(frame_cost(browser, work, [], frames))
    med = {k: statistics.median(v) for k, v in costs.items()}
    for key, label in (("help", "help panel on"), ("nohelp", "help panel off")):
        ratio = med[key] / med["floor"]
        table.add(f"9. page: one frame, idle step + draw + finish, {label}", us(med[key]),
                  f"58 prebuilt strips: {us(med['floor'])}", f"{ratio:.2f}x", "<= 1.5x",
                  ratio <= 1.5)
    # The work by hand draws the page's overlay with its help panel, as the page shows it.
    ratio = med["help"] / med["work"]
    table.add("11. page: one frame, help panel on, against the same work by hand", us(med["help"]),
              f"JavaScript step + 6,728 vertices + overlay and help panel: {us(med['work'])}",
              f"{ratio:.2f}x", "<= 1.3x", ratio <= 1.3)


# Lighthouse's performance score (0 to 100) the page is to reach: on a desktop, and on a phone
# (Lighthouse's default: its CPU taken as four times slower, a slow 4G link, simulated).
LIGHTHOUSE_TARGETS = {"desktop": 100, "mobile": 95}


def lighthouse(table, page, plain, runs):
    """Lighthouse's performance score of the page, median of runs, with the metrics of the
    run of the median score, beside a page of text alone; the two take turns."""
    for form, target in LIGHTHOUSE_TARGETS.items():
        reports = {"page": [], "plain": []}
        for _ in range(runs):
            for name, url in (("page", page), ("plain", plain)):
                reports[name].append(audit.lighthouse(url, form, ("performance",)))
        med = {}
        for name, found in reports.items():
            found.sort(key=lambda r: r["scores"]["performance"])
            med[name] = found[len(found) // 2]
        audits = med["page"]["audits"]
        metrics = ", ".join(f"{label} {audits[key]['displayValue']}".replace("\xa0", " ") for key, label in (
            ("first-contentful-paint", "FCP"), ("largest-contentful-paint", "LCP"),
            ("total-blocking-time", "TBT"), ("cumulative-layout-shift", "CLS"), ("speed-index", "SI")))
        score, floor = (med[name]["scores"]["performance"] for name in ("page", "plain"))
        # Total blocking time, median of each page's runs: what the page's main thread costs.
        blocking = {name: statistics.median(r["audits"]["total-blocking-time"]["numericValue"] for r in found)
                    for name, found in reports.items()}
        table.add(f"12. Lighthouse total blocking time, {form} (all runs, ms: "
                  f"{sorted(round(r['audits']['total-blocking-time']['numericValue']) for r in reports['page'])})",
                  f"{blocking['page']:.0f} ms", f"page of text alone: {blocking['plain']:.0f} ms",
                  f"{blocking['page'] - blocking['plain']:+.0f} ms", "<= +100 ms",
                  blocking["page"] - blocking["plain"] <= 100)
        table.add(f"12. Lighthouse {med['page']['version']} performance, {form} (median run: {metrics}; "
                  f"all runs: {sorted(r['scores']['performance'] for r in reports['page'])})",
                  str(score), f"page of text alone: {floor}", f"{score / floor:.2f}x", f">= {target}",
                  score >= target)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--site", required=True, help="the built site (build-web/site)")
    ap.add_argument("--runs", type=int, default=7, help="runs per figure")
    ap.add_argument("--frames", type=int, default=300, help="frames timed per frame-cost run")
    ap.add_argument("--before", help="another built site to load on the slow link beside this one")
    ap.add_argument("--lighthouse-runs", type=int, default=5, help="Lighthouse runs per score")
    ap.add_argument("--only", default="weight,link,first,frame,lighthouse",
                    help="the figures measured, of weight,link,first,frame,lighthouse")
    args = ap.parse_args()
    want = set(args.only.split(",")).__contains__

    pages = {name: open(os.path.join(HERE, "web", name), "rb").read()
             for name in ("blank.html", "floor.html", "floor.js", "work.html", "plain.html")}
    site = Site(args.site, pages, preload_hook=False)  # Chromium needs none
    before = Site(args.before, {}, preload_hook=False) if args.before else None
    browser = Browser()
    with open(os.path.join(HERE, "web", "probe.js"), encoding="utf-8") as f:
        browser.add_script(f.read())  # the timing in every page, before its own scripts
    table = Table()
    version = browser.version()
    try:
        water, blank, floor, work = (site.url + p for p in ("index.html?geometry=640x480", "blank.html",
                                                            "floor.html", "work.html"))
        if want("weight"):
            sizes = weight(browser, water)
            total = sum(sizes.values())
            parts = ", ".join(f"{n} {s / 1000:.0f}" for n, s in sorted(sizes.items(), key=lambda i: -i[1]))
            table.add("7. page weight (kB: " + parts + ")", f"{total / 1000:.0f} kB",
                      "", "", "< 1000 kB", total < 1e6)

        for label, site_url in (("before: " + (args.before or ""), before.url if before else None),
                                ("this build", site.url)):
            if not site_url or not want("link"):
                continue
            loads = [slow_link(browser, site_url + "index.html") for _ in range(args.runs)]
            shown = statistics.median(l[0] for l in loads)
            wire = statistics.median(l[1] for l in loads)
            spans = loads[len(loads) // 2][2]
            least = link_floor(wire)
            when = ", ".join(f"{n} {a * 1000:.0f}-{b * 1000:.0f}" for n, (a, b) in
                             sorted(spans.items(), key=lambda i: i[1]) if n in ("water.wasm", "pool.rgb"))
            table.add(f"10. first frame on a 1.5 Mbit/s, 40 ms link, {label} ({wire / 1000:.0f} kB "
                      f"on the wire; ms: {when})", ms(shown),
                      f"link floor: {ms(least)}", f"{shown / least:.2f}x", "<= 1.3x",
                      shown / least <= 1.3)

        if want("first"):
            first_frames(table, browser, water, blank, args.runs)
        if want("frame"):
            frame_costs(table, browser, water, floor, work, args.runs, args.frames)
        if want("lighthouse"):
            lighthouse(table, site.url + "index.html", site.url + "plain.html", args.lighthouse_runs)
    finally:
        browser.close()
        site.close()
        if before:
            before.close()
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    table.print(f"water in the browser, {when}, headless Chromium {version} (SwiftShader), "
                f"medians of {args.runs} runs, {args.frames} frames per frame-cost run")


if __name__ == "__main__":
    main()
