"""Firefox's driver: Firefox ESR headless, spoken to in WebDriver BiDi straight from here over a
websocket (Debian has no geckodriver), drawing WebGL through a private Xvfb."""
import base64
import json
import os
import re
import shutil
import subprocess
import tempfile

from harness.desktop import start_xvfb, stop_xvfb
from harness.driver import FRAME_CONTROL, PAGE_WATCH, EngineDriver, require
from harness.wait import wait_until


class _Bidi:
    """A WebDriver BiDi session over a websocket: commands answered in turn, events kept."""

    def __init__(self, url):
        import websocket
        self.socket = websocket.create_connection(url, suppress_origin=True, timeout=120)
        self.next_id = 0
        self.events = []

    def __call__(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("type") == "event":
                self.events.append(message)
            elif message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def close(self):
        self.socket.close()


def _bidi_value(value):
    """A Python value as a BiDi script argument."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [_bidi_value(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[k, _bidi_value(v)] for k, v in value.items()]}
    raise TypeError(f"no script value for {value!r}")


def _python_value(remote):
    """A BiDi script result as Python's (nodes stay BiDi references)."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number" and isinstance(value, str):
        return float(value.replace("Infinity", "inf"))
    if kind in ("array", "set"):
        return [_python_value(v) for v in value]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else str(_python_value(k)): _python_value(v) for k, v in value}
    if kind == "node":
        return {"sharedId": remote["sharedId"]}
    return value


# A quiet, offline Firefox: no updates, telemetry, first-run pages, remote settings or safe
# browsing lists; WebGL on the X server's software renderer, not blocked as an unknown one.
FIREFOX_PREFS = {
    "app.update.disabledForTesting": True, "app.update.auto": False,
    "app.normandy.enabled": False, "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore", "browser.startup.page": 0,
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False, "browser.tabs.warnOnClose": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False, "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False, "toolkit.telemetry.server": "data:,",
    "services.settings.server": "data:,", "messaging-system.rsexperimentloader.enabled": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False, "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "network.dns.disablePrefetch": True,
    "network.prefetch-next": False, "browser.newtabpage.enabled": False,
    "full-screen-api.warning.timeout": 0, "full-screen-api.transition-duration.enter": "0 0",
    "full-screen-api.transition-duration.leave": "0 0", "webgl.force-enabled": True,
}


class Firefox(EngineDriver):
    """Firefox ESR headless, spoken to in WebDriver BiDi straight from here (Debian has no
    geckodriver), drawing WebGL through a private Xvfb (headless Firefox makes no WebGL
    context without an X display)."""

    def __init__(self, width, height, webgl):
        binary = require("firefox-esr", "firefox-esr")
        self.xvfb, display = start_xvfb(f"{width + 200}x{height + 200}x24")
        self.profile = tempfile.mkdtemp(prefix="water-firefox-")
        prefs = dict(FIREFOX_PREFS, **{"webgl.disabled": not webgl})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.err = open(os.path.join(self.profile, "stderr.log"), "w+b")
        self.proc = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--remote-debugging-port=0",
             "--remote-allow-system-access", "--profile", self.profile, "about:blank"],
            env=dict(os.environ, DISPLAY=display, MOZ_CRASHREPORTER_DISABLE="1"),
            stdout=subprocess.DEVNULL, stderr=self.err)
        try:
            address = wait_until(self._listening, 60)
            if not address:
                raise RuntimeError(f"{binary} did not start its WebDriver BiDi server")
            self.bidi = _Bidi(address + "/session")
            self.version = self.bidi("session.new", capabilities={})["capabilities"]["browserVersion"]
            self.context = self.bidi("browsingContext.getTree")["contexts"][0]["context"]
            # The browser's own window, for what the page cannot ask (preferences).
            self.chrome = self.bidi("browsingContext.getTree",
                                    **{"moz:scope": "chrome"})["contexts"][0]["context"]
            self.bidi("session.subscribe", events=["log.entryAdded"])
            self.add_script(FRAME_CONTROL)
            self.add_script(PAGE_WATCH)
            self.screen(width, height, 1, False)
        except BaseException:
            self.close()
            raise

    def _listening(self):
        with open(self.err.name, errors="replace") as f:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", f.read())
        return found and found.group(1)

    def close(self):
        if getattr(self, "bidi", None):
            try:
                self.bidi("browser.close")
            except Exception:  # the browser went first: it is ended below all the same
                pass
            self.bidi.close()
        else:
            self.proc.terminate()
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.err.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        stop_xvfb(self.xvfb)

    def add_script(self, source):
        return self.bidi("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")["script"]

    def open(self, url, once):
        self.bidi("browsingContext.navigate", context=self.context, url="about:blank", wait="complete")
        script = self.add_script(once) if once else None
        self.bidi("browsingContext.navigate", context=self.context, url=url, wait="complete")
        if script:
            self.bidi("script.removePreloadScript", script=script)
        # A headless window does not give its tab the focus by itself, and full screen goes
        # only to a focused tab.
        self.chrome_js("window.focus(); gBrowser.selectedBrowser.focus();")

    def chrome_js(self, expression):
        self.bidi("script.evaluate", target={"context": self.chrome}, awaitPromise=False,
                  expression=expression)

    def js(self, script, *args):
        result = self.bidi("script.callFunction", functionDeclaration=f"function() {{ {script}\n}}",
                           arguments=[_bidi_value(a) for a in args],
                           target={"context": self.context}, awaitPromise=True,
                           resultOwnership="none")
        if result["type"] == "exception":
            raise RuntimeError(f"script failed: {result['exceptionDetails']['text']}")
        return _python_value(result["result"])

    def node(self, selector):
        result = self.bidi("script.callFunction", functionDeclaration="(s) => document.querySelector(s)",
                           arguments=[_bidi_value(selector)], target={"context": self.context},
                           awaitPromise=False)
        if result["type"] != "success" or result["result"]["type"] != "node":
            raise RuntimeError(f"no element {selector!r} in the page")
        return {"sharedId": result["result"]["sharedId"]}

    def keys(self, text):
        actions = []
        for key in text:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.bidi("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def click(self, selector):
        x, y = self.js("const e = document.querySelector(arguments[0]);"
                       "e.scrollIntoView({block: 'nearest'});"
                       "const r = e.getBoundingClientRect();"
                       "return [Math.floor(r.left + r.width / 2), Math.floor(r.top + r.height / 2)]",
                       selector)
        self.bidi("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def chord(self, modifiers, key):
        down = [{"type": "keyDown", "value": m} for m in modifiers]
        up = [{"type": "keyUp", "value": m} for m in reversed(modifiers)]
        self.bidi("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard",
            "actions": down + [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}] + up}])

    def choose_file(self, path, selector):
        self.bidi("input.setFiles", context=self.context, element=self.node(selector), files=[path])

    def screen(self, width, height, ratio, touch):
        # BiDi's devicePixelRatio keeps the viewport's CSS size, as a move to another screen does.
        self.bidi("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=ratio)
        # The pointers the platform reports (1 coarse, 2 fine, 4 hover): a touch screen alone,
        # or a mouse.
        pointers = 1 if touch else 2 | 4
        self.chrome_js(f"Services.prefs.setIntPref('ui.primaryPointerCapabilities', {pointers});"
                       f"Services.prefs.setIntPref('ui.allPointerCapabilities', {pointers});")
        return [width, height]

    def screenshot_png(self):
        data = self.bidi("browsingContext.captureScreenshot", context=self.context)["data"]
        return base64.b64decode(data)

    def console(self):
        self.bidi("session.status")  # events sent before its answer are in
        entries = [e["params"] for e in self.bidi.events if e["method"] == "log.entryAdded"]
        self.bidi.events = [e for e in self.bidi.events if e["method"] != "log.entryAdded"]
        return [(e.get("level") or "info", e.get("text") or "") for e in entries]


