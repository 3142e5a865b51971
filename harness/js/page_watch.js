// What the page went through, for the harness's waits: the keys that reached it (keydown
// events of keys that are not modifiers, seen before any handler of the page's), and the
// errors that show it failed: an error no script caught, a promise rejected unhandled, or
// the page's own console.error (which it writes only when the demo cannot start or run).
(() => {
  const watch = {keys: 0, errors: []};
  window.__page = watch;
  const modifiers = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];
  addEventListener('keydown', (e) => { if (!modifiers.includes(e.key)) watch.keys++; }, true);
  addEventListener('error', (e) => watch.errors.push(`${e.message} (${e.filename}:${e.lineno})`));
  addEventListener('unhandledrejection', (e) => watch.errors.push(`unhandled rejection: ${e.reason}`));
  const error = console.error.bind(console);
  console.error = (...args) => { watch.errors.push(args.map(String).join(' ')); error(...args); };
})();
