// For an engine whose driver reads no console (WebKit's): the console's messages, and errors
// no script caught, kept in the tab's sessionStorage as [level, text] until console_read.js
// takes them.
(() => {
  const key = 'water-harness-console';
  const keep = (level, args) => {
    try {
      const kept = JSON.parse(sessionStorage.getItem(key) || '[]');
      kept.push([level === 'log' ? 'info' : level, args.map(String).join(' ')]);
      sessionStorage.setItem(key, JSON.stringify(kept));
    } catch (e) { /* storage full or gone: the message is lost, not the page */ }
  };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const real = console[level].bind(console);
    console[level] = (...args) => { keep(level, args); real(...args); };
  }
  addEventListener('error', (e) => keep('error', [e.message]));
  addEventListener('unhandledrejection', (e) => keep('error', [e.reason]));
})();
