"""The outside auditors, run on the page as a user's browser loads it: axe-core inside the page
of any engine, and Lighthouse over the Debian Chromium. Both are the npm packages pinned by
harness/npm/package-lock.json, which scripts/auditors installs into build-auditors/."""
import json
import os
import subprocess
import tempfile

from harness.driver import require, script
from harness.project import ROOT

NODE_MODULES = os.path.join(ROOT, "build-auditors", "node_modules")


def _module(path):
    found = os.path.join(NODE_MODULES, path)
    if not os.path.exists(found):
        raise RuntimeError(f"{found} is missing: scripts/auditors installs Lighthouse and axe-core "
                           "(with Debian's nodejs and npm)")
    return found


def axe(browser):
    """axe-core's violations on the page the browser shows, each as (rule, impact, [the
    elements' selectors]). The WCAG 2 A and AA rules and axe's best practices."""
    with open(_module("axe-core/axe.min.js"), encoding="utf-8") as f:
        source = f.read()
    browser.js(source + "\nwindow.__axe = axe; return 1")
    found = browser.js(script("axe_run"))
    return [tuple(v) for v in found]


def axe_version():
    with open(_module("axe-core/package.json")) as f:
        return json.load(f)["version"]


# Lighthouse's runs can fail to record their trace (NO_NAVSTART, NO_FCP) on a busy machine: a
# run that says so is made again, this many times at most.
LIGHTHOUSE_TRIES = 3


def lighthouse(url, form="mobile", categories=("performance", "accessibility", "best-practices", "seo")):
    """One Lighthouse run of url in headless Chromium, as a phone (its default: a 412 x 823
    screen at ratio 1.75, a slow 4G link and a CPU four times slower, simulated) or a desktop:
    {"scores": {category: 0 to 100}, "audits": {id: audit}, "version": Lighthouse's}."""
    cli = _module("lighthouse/cli/index.js")
    node = require("node", "nodejs")
    chromium = require("chromium", "chromium")
    flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-default-apps"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    errors = []
    for _ in range(LIGHTHOUSE_TRIES):
        with tempfile.TemporaryDirectory(prefix="water-lighthouse-") as folder:
            out = os.path.join(folder, "report.json")
            run = subprocess.run(
                [node, cli, url, f"--chrome-path={chromium}", f"--chrome-flags={' '.join(flags)}",
                 "--output=json", f"--output-path={out}", "--quiet",
                 f"--only-categories={','.join(categories)}"]
                + (["--preset=desktop"] if form == "desktop" else []),
                capture_output=True, text=True, timeout=300,
                env=dict(os.environ, TMPDIR=folder))
            report = None
            if run.returncode == 0 and os.path.exists(out):
                with open(out, encoding="utf-8") as f:
                    report = json.load(f)
            # A run that could not record its page has a runtime error and no scores.
            if report and not report.get("runtimeError") and \
                    all(c["score"] is not None for c in report["categories"].values()):
                return {"scores": {k: round(c["score"] * 100) for k, c in report["categories"].items()},
                        "audits": report["audits"], "version": report["lighthouseVersion"]}
            why = report and report.get("runtimeError", {}).get("code")
            errors.append(why or (run.stderr.strip().splitlines() or [f"status {run.returncode}"])[-1])
    raise RuntimeError(f"Lighthouse failed {LIGHTHOUSE_TRIES} times on {url}: {errors}")


def failing(report):
    """The audits of a Lighthouse report that count in a category's score and did not pass:
    {id: (score, what it shows)}."""
    return {k: (a["score"], a.get("displayValue", "")) for k, a in report["audits"].items()
            if a.get("score") is not None and a["score"] < 1
            and a.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")}
