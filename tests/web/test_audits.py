"""The page as the outside auditors see it, on web/serve.py's site: Lighthouse (its pinned npm
package, over the Debian Chromium) on a phone and on a desktop, for accessibility, best
practices and search engines, the back/forward cache and layout shifts. axe-core runs on
every screen in every engine (tests/web/test_screens.py); Lighthouse's performance score is
a benchmark's (bench/web_bench.py), never a test's.
    python3 -m tests.web.test_audits --web-build build-web --desktop build-ci/src/water \\
        --glyph-dump build-ci/tests/web/water_glyph_dump [unittest args]
(from the repository's root; the arguments are the harness's, harness.args, of which this
module reads only the web build)."""
import os
import sys
import unittest

from harness import args as harness_args
from harness import audit
from harness.site import Site

ARGS = harness_args.Settings()
site = None

# Lighthouse's categories the page must pass whole.
PASSED = ("accessibility", "best-practices", "seo")

# The layout shift Lighthouse may see: none to speak of, since the canvas's box is laid out
# before any script runs and page.js only rounds it to whole CSS pixels (the canvas 480 CSS
# pixels tall until the script fitted it gave 0.117).
LAYOUT_SHIFT = 0.01


def setUpModule():
    global site
    # The built site as it is: Lighthouse's Chromium needs no hook of the harness.
    site = Site(os.path.join(ARGS.web_build, "site"), {}, preload_hook=False)


def tearDownModule():
    if site:
        site.close()


class Lighthouse(unittest.TestCase):
    def test_a_phone_and_a_desktop_find_nothing_to_mend(self):
        for form in ("mobile", "desktop"):
            with self.subTest(form):
                report = audit.lighthouse(site.url + "index.html", form)
                print(f"  Lighthouse {report['version']}, {form}: {report['scores']}", file=sys.stderr)
                failing = audit.failing(report)
                for category in PASSED:
                    self.assertEqual(report["scores"][category], 100, f"{form}: {category}: {failing}")
                self.assertEqual(report["audits"]["bf-cache"]["score"], 1,
                                 f"{form}: the back/forward cache refuses the page: "
                                 f"{report['audits']['bf-cache'].get('details')}")
                shift = report["audits"]["cumulative-layout-shift"]["numericValue"]
                self.assertLessEqual(shift, LAYOUT_SHIFT, f"{form}: the page's layout shifts")


if __name__ == "__main__":
    harness_args.main(__doc__, ARGS)
